/*
 * Fills a Qt style sheet for a horizontal scroll bar from the shape, with a thumb in the theme's
 * text colour. The arrow buttons get zero width and the page areas no background.
 */
#include "theme/scroll_bar_style.h"

#include "theme/theme.h"

QString horizontalScrollBarStyle(const Theme& theme, const ScrollBarShape& shape) {
    // HexArgb writes #AARRGGBB, which the style sheet reads with alpha first, so the thumb's
    // opacity is kept.
    const QColor thumb = withOpacity(theme.text, theme.isDark ? 0.45 : 0.35);
    return QStringLiteral(
               "QScrollBar:horizontal { height: %1px; background: transparent; margin: %2; }"
               "QScrollBar::handle:horizontal { background: %3; border-radius: %4px;"
               " min-width: %5px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"
               " { background: none; }")
        .arg(shape.thickness)
        .arg(shape.margin, thumb.name(QColor::HexArgb))
        .arg(shape.radius)
        .arg(shape.minimumLength);
}
