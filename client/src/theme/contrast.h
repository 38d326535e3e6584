// Text contrast by the WCAG 2 measure: relative luminance, the contrast ratio of a text colour
// over its background, and the lightening that brings a text colour up to a wanted ratio.
#pragma once

#include <QColor>

// The WCAG readable minimum for ordinary text (level AA).
inline constexpr double kReadableContrast = 4.5;

// Relative luminance (0 black to 1 white) of the colour's opaque red, green and blue.
double relativeLuminance(const QColor& color);

// `over` painted on `under` (source-over); opaque when `under` is.
QColor composite(const QColor& over, const QColor& under);

// The contrast ratio (1 to 21) of `text` painted on the opaque `background`.
double contrastRatio(const QColor& text, const QColor& background);

// `text` as seen on the opaque `background`, its lightness raised (hue and saturation kept)
// until it reaches `minimum` against it. Text that reaches it already comes back unchanged.
QColor lightenedToContrast(const QColor& text, const QColor& background,
                           double minimum = kReadableContrast);
