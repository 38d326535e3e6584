/*
 * Builds the light and dark themes once, turns a Theme into a QPalette for stock widgets, and
 * blends two themes for the animated change. blend starts from a copy of the nearer end, then
 * mixes every listed colour and text style by t. A text style's size is interpolated, while its
 * weight switches at the halfway point. TextStyle's with… helpers return altered copies, and
 * font() rounds the size to whole pixels.
 */
#include "theme/theme.h"

#include "theme/contrast.h"

namespace {

// fromRgba reads 0xAARRGGBB with alpha in the top byte; 0xDD000000 is black at 221/255, about 87 %
// opacity.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    // t = 0 gives `a` and t = 1 gives `b`. Every channel, alpha included, is mixed straight, so
    // alphas 0.70 and 1.0 meet at 0.85 when t = 0.5.
    const auto lerp = [t](float x, float y) { return x + static_cast<float>(t) * (y - x); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

TextStyle mix(const TextStyle& a, const TextStyle& b, qreal t) {
    // For sizes 14 and 20 at t = 0.25 the size is 15.5 and the weight is still `a`'s.
    return {a.pixelSize + t * (b.pixelSize - a.pixelSize), t < 0.5 ? a.weight : b.weight,
            mix(a.color, b.color, t)};
}

Theme buildLight() {
    Theme theme;
    theme.isDark = false;
    theme.primary = argb(0xFF009688);
    theme.onPrimary = argb(0xFFFFFFFF);
    theme.secondary = argb(0xFF4A6360);
    theme.error = argb(0xFFBA1A1A);
    theme.tertiaryContainer = argb(0xFFCCE8FF);
    theme.onTertiaryContainer = argb(0xFF001E30);
    theme.surface = argb(0xFFF4FBF9);
    theme.surfaceVariant = argb(0xFFDAE5E2);
    theme.background = argb(0xFFFFFFFF);
    theme.card = argb(0xFFFFFFFF);
    theme.shadow = withOpacity(Qt::black, 0.12);
    theme.divider = argb(0x1F000000);
    theme.disabled = argb(0x61000000);
    theme.text = argb(0xDD000000);
    theme.icon = argb(0xFF00695C);

    theme.titleLarge = {20, QFont::Bold, argb(0xFF00695C)};
    theme.titleMedium = {16, QFont::Bold, argb(0xFF00695C)};
    theme.bodyMedium = {14, QFont::Normal, argb(0xFF004D40)};
    theme.bodySmall = {12, QFont::Normal, argb(0x8A000000)};
    theme.labelLarge = {14, QFont::Medium, argb(0xDD000000)};
    theme.labelSmall = {11, QFont::Medium, argb(0xDD000000)};
    return theme;
}

Theme buildDark() {
    Theme theme;
    theme.isDark = true;
    theme.primary = argb(0xFF4DB6AC);
    theme.onPrimary = argb(0xFF00201D);
    theme.secondary = argb(0xFFB1CCC8);
    theme.error = argb(0xFFFFB4AB);
    theme.tertiaryContainer = argb(0xFF324B5E);
    theme.onTertiaryContainer = argb(0xFFCCE8FF);
    theme.surface = argb(0xFF303030);
    theme.surfaceVariant = argb(0xFF5A5A5A);
    theme.background = argb(0xFF212121);
    theme.card = argb(0xFF424242);
    theme.shadow = withOpacity(Qt::black, 0.54);
    theme.divider = argb(0x1FFFFFFF);
    theme.disabled = argb(0x62FFFFFF);
    theme.text = argb(0xFFFFFFFF);
    theme.icon = withOpacity(Qt::white, 0.70);

    const QColor white70 = withOpacity(Qt::white, 0.70);
    theme.titleLarge = {20, QFont::Bold, white70};
    theme.titleMedium = {16, QFont::Bold, white70};
    theme.bodyMedium = {14, QFont::Normal, withOpacity(Qt::white, 0.60)};
    theme.bodySmall = {12, QFont::Normal, white70};
    theme.labelLarge = {14, QFont::Medium, argb(0xFFFFFFFF)};
    theme.labelSmall = {11, QFont::Medium, argb(0xFFFFFFFF)};
    return theme;
}

}  // namespace

QFont TextStyle::font() const {
    QFont font(QString::fromLatin1(kFontFamily));
    // A blended size such as 15.5 becomes 16, and qMax keeps a size below 0.5 from reaching
    // setPixelSize as 0.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // Qt 6 QFont::Weight uses the same 100-to-900 numbers that `weight` holds, so the cast keeps
    // the value.
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

TextStyle TextStyle::withSize(qreal size) const {
    TextStyle style = *this;
    style.pixelSize = size;
    return style;
}

TextStyle TextStyle::withWeight(int newWeight) const {
    TextStyle style = *this;
    style.weight = newWeight;
    return style;
}

TextStyle TextStyle::withColor(QColor newColor) const {
    TextStyle style = *this;
    style.color = newColor;
    return style;
}

QColor Theme::readable(const QColor& text, const QColor& background) const {
    // Only the dark theme adjusts the colour, lifting it to kReadableContrast against
    // `background`.
    return isDark ? lightenedToContrast(text, background) : text;
}

QPalette Theme::palette() const {
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, card);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Button, card);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    // Tooltips keep a fixed grey box with black or white text rather than a theme colour.
    palette.setColor(QPalette::ToolTipBase,
                     isDark ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x61, 0x61, 0x61));
    palette.setColor(QPalette::ToolTipText, isDark ? Qt::black : Qt::white);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::Mid, divider);
    palette.setColor(QPalette::Shadow, shadow);
    // The roles set above without a group apply to every group; only these three text roles get a
    // separate disabled colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

Theme Theme::blend(const Theme& from, const Theme& to, qreal t) {
    // The copy carries isDark and any member the lists below leave out. These switch all at once
    // at t = 0.5.
    Theme theme = t < 0.5 ? from : to;
    for (auto member : {&Theme::primary, &Theme::onPrimary, &Theme::secondary, &Theme::error,
                        &Theme::tertiaryContainer, &Theme::onTertiaryContainer, &Theme::surface,
                        &Theme::surfaceVariant, &Theme::background, &Theme::card, &Theme::shadow,
                        &Theme::divider, &Theme::disabled, &Theme::text, &Theme::icon}) {
        // A colour member missing from this list would jump at the halfway point instead of
        // fading.
        theme.*member = mix(from.*member, to.*member, t);
    }
    for (auto member : {&Theme::titleLarge, &Theme::titleMedium, &Theme::bodyMedium,
                        &Theme::bodySmall, &Theme::labelLarge, &Theme::labelSmall}) {
        theme.*member = mix(from.*member, to.*member, t);
    }
    return theme;
}

const Theme& lightTheme() {
    // Built on the first call and kept for the whole process, so the reference stays valid for
    // AnimatedTheme's target pointer.
    static const Theme theme = buildLight();
    return theme;
}

const Theme& darkTheme() {
    static const Theme theme = buildDark();
    return theme;
}
