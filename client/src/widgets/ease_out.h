// The usual "ease-out" curve: fast at the start, settling gently on the newest column. The
// boards scroll with it when they follow a new hand.
#pragma once

#include <QEasingCurve>
#include <QPointF>

inline QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
