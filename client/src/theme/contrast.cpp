/*
 * Computes WCAG relative luminance and contrast ratio. A translucent text colour is first
 * composited over its background, so the ratio uses the colour actually seen. lightenedToContrast
 * searches upward in lightness for the first colour that reaches the ratio.
 */
#include "theme/contrast.h"

#include <cmath>

namespace {

double linear(float channel) {
    // Converts an sRGB channel to linear light: a straight segment up to 0.04045, the 2.4 power
    // curve above it.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor composite(const QColor& over, const QColor& under) {
    const float a = over.alphaF();
    const float b = under.alphaF() * (1 - a);
    const float alpha = a + b;
    // Both colours fully transparent: returning here avoids dividing by zero below.
    if (alpha <= 0) {
        return QColor(Qt::transparent);
    }
    const auto mix = [&](float top, float bottom) { return (top * a + bottom * b) / alpha; };
    return QColor::fromRgbF(mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()),
                            mix(over.blueF(), under.blueF()), alpha);
}

double contrastRatio(const QColor& text, const QColor& background) {
    const double seen = relativeLuminance(composite(text, background));
    const double behind = relativeLuminance(background);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(seen, behind) + 0.05) / (std::min(seen, behind) + 0.05);
}

QColor lightenedToContrast(const QColor& text, const QColor& background, double minimum) {
    if (contrastRatio(text, background) >= minimum) {
        return text;
    }
    const QColor seen = composite(text, background).toHsl();
    const float hue = seen.hslHueF();
    const float saturation = seen.hslSaturationF();
    // Lightness only grows, so the first step that reaches the ratio is the least change.
    for (int step = qRound(seen.lightnessF() * 1000); step <= 1000; ++step) {
        const QColor candidate = QColor::fromHslF(hue, saturation, step / 1000.0F).toRgb();
        if (contrastRatio(candidate, background) >= minimum) {
            return candidate;
        }
    }
    return QColor(Qt::white);
}
