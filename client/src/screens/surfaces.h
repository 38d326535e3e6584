// The opaque colours the dashboard's texts stand on, as its translucent blocks paint them over
// the screen: what a text's contrast is measured against.
#pragma once

#include <QColor>

#include "theme/contrast.h"
#include "theme/theme.h"

// The left column's blocks: the card colour at 80 % over the screen.
inline QColor blockSurface(const Theme& theme) {
    return composite(withOpacity(theme.card, 0.8), theme.background);
}

// The prediction section: the card colour at 90 % over the screen.
inline QColor predictionsSurface(const Theme& theme) {
    return composite(withOpacity(theme.card, 0.9), theme.background);
}

// A tint of `color` at `opacity` over an opaque `under`.
inline QColor tintOver(const QColor& color, qreal opacity, const QColor& under) {
    return composite(withOpacity(color, opacity), under);
}
