#include "widgets/scroll_glide.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <algorithm>

ScrollGlide::ScrollGlide() {
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation_.setPropertyName("value");
    animation_.setDuration(kDurationMs);
    animation_.setEasingCurve(easeOut);
}

ScrollGlide::~ScrollGlide() {
    animation_.stop();
}

void ScrollGlide::glide(QScrollBar* bar, int target) {
    animation_.stop();
    const int end = std::clamp(target, bar->minimum(), bar->maximum());
    // A bar already there would stand still through the glide, which would still run its
    // frames: most hands add no column.
    if (bar->value() == end) {
        return;
    }
    animation_.setTargetObject(bar);
    animation_.setStartValue(bar->value());
    animation_.setEndValue(end);
    animation_.start();
}
