/*
 * Renders named icon shapes into pixmaps of any colour and size. Each call wraps one path into a
 * 24 by 24 SVG document, renders it with QSvgRenderer onto a transparent pixmap at the requested
 * device pixel ratio, and keeps the result in the global QPixmapCache under a key built from every
 * input. makeIcon bundles the 1x and 2x renderings into a QIcon.
 */
#include "widgets/icons.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

// Material Design icon paths (Apache License 2.0), on a 24 by 24 grid.
// Path data broken where it reads best, not where a formatter would.
// clang-format off
const char* pathOf(IconShape shape) {
    // Returns a 24 by 24 path for every listed shape; the empty string after the switch is reached
    // only for a value outside the enumeration.
    switch (shape) {
        case IconShape::Person:
            return "M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 "
                   "4v2h16v-2c0-2.66-5.33-4-8-4z";
        case IconShape::Lock:
            return "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 "
                   "2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 "
                   "2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z";
        case IconShape::Visible:
            return "M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-"
                   "7.5-11-7.5zM12 17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-"
                   "3 1.34-3 3s1.34 3 3 3 3-1.34 3-3-1.34-3-3-3z";
        case IconShape::Hidden:
            return "M12 7c2.76 0 5 2.24 5 5 0 .65-.13 1.26-.36 1.83l2.92 2.92c1.51-1.26 2.7-2.89 "
                   "3.43-4.75-1.73-4.39-6-7.5-11-7.5-1.4 0-2.74.25-3.98.7l2.16 2.16C10.74 7.13 11.35 7 "
                   "12 7zM2 4.27l2.28 2.28.46.46C3.08 8.3 1.78 10.02 1 12c1.73 4.39 6 7.5 11 7.5 1.55 0 "
                   "3.03-.3 4.38-.84l.42.42L19.73 22 21 20.73 3.27 3 2 4.27zM7.53 9.8l1.55 1.55c-.05.21-"
                   ".08.43-.08.65 0 1.66 1.34 3 3 3 .22 0 .44-.03.65-.08l1.55 1.55c-.67.33-1.41.53-2.2.53-"
                   "2.76 0-5-2.24-5-5 0-.79.2-1.53.53-2.2zm4.31-.78l3.15 3.15.02-.16c0-1.66-1.34-3-3-3l-"
                   ".17.01z";
        case IconShape::SupportAgent:
            return "M12 1c-4.97 0-9 4.03-9 9v7c0 1.66 1.34 3 3 3h3v-8H5v-2c0-3.87 3.13-7 7-7s7 3.13 7 "
                   "7v2h-4v8h4v1h-7v2h6c1.66 0 3-1.34 3-3V10c0-4.97-4.03-9-9-9z";
        case IconShape::Exit:
            return "M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5zM4 5h8V3H4c-1.1 0-2 .9-2 "
                   "2v14c0 1.1.9 2 2 2h8v-2H4V5z";
        case IconShape::CheckCircle:
            return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 "
                   "1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z";
        case IconShape::Hourglass:
            return "M6 2l.01 6L10 12l-3.99 4.01L6 22h12v-6l-4-4 4-3.99V2H6zm10 14.5V20H8v-3.5l4-4 4 4z";
        case IconShape::HourglassEmpty:
            return "M6 2v6h.01L6 8.01 10 12l-4 4 .01.01H6V22h12v-5.99h-.01L18 16l-4-4 4-3.99-.01-"
                   ".01H18V2H6zm10 14.5V20H8v-3.5l4-4 4 4zm-4-5l-4-4V4h8v3.5l-4 4z";
        case IconShape::NewBadge:
            return "M20 4H4c-1.11 0-1.99.89-1.99 2L2 18c0 1.11.89 2 2 2h16c1.11 0 2-.89 2-2V6c0-1.11-"
                   ".89-2-2-2zM8.5 15H7.3l-2.55-3.5V15H3.5V9h1.25l2.5 3.5V9H8.5v6zm5-4.74H11v1.12h2.5v1."
                   "26H11v1.11h2.5V15h-4V9h4v1.26zm7 3.74c0 .55-.45 1-1 1h-4c-.55 0-1-.45-1-1V9h1.25v4."
                   "51h1.13V9.99h1.25v3.51h1.12V9h1.25v5z";
        case IconShape::Bank:
            return "M4 10v7h3v-7H4zm6 0v7h3v-7h-3zM2 22h19v-3H2v3zm14-12v7h3v-7h-3zm-4.5-9L2 6v2h19V6l-"
                   "9.5-5z";
        case IconShape::Question:
            return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2."
                   "07-7.75l-.9.92C13.45 12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-"
                   ".36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 "
                   "1.68-.93 2.25z";
        case IconShape::ArrowUp:
            return "M7.41 15.41L12 10.83l4.59 4.58L18 14l-6-6-6 6z";
        case IconShape::ArrowDown:
            return "M7.41 8.59L12 13.17l4.59-4.58L18 10l-6 6-6-6 1.41-1.41z";
        case IconShape::Cross:
            return "M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 "
                   "19 17.59 13.41 12z";
        case IconShape::Ring:
            return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.42 0-8-"
                   "3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z";
    }
    return "";
}
// clang-format on

}  // namespace

// The cache key holds the shape, the full ARGB colour in hex, the logical size and the ratio, so a
// change in any of them renders afresh. The cache has a global size limit, so an entry can be
// evicted and simply drawn again.
QPixmap iconPixmap(IconShape shape, const QColor& color, int logicalSize, qreal devicePixelRatio) {
    // Screens ask for the same few icons on every refresh; drawing a vector path is far dearer
    // than looking up the pixmap drawn last time.
    const QString key = QStringLiteral("obrix-icon:%1:%2:%3:%4")
                            .arg(static_cast<int>(shape))
                            .arg(color.rgba(), 8, 16)
                            .arg(logicalSize)
                            .arg(devicePixelRatio);
    // A hit returns the stored pixmap, including its device pixel ratio.
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    // The fill takes the colour without alpha, and the alpha goes into fill-opacity with three
    // decimals, so an alpha of 128 becomes 0.502.
    const QByteArray svg = QByteArrayLiteral(
                               "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                               "<path fill='") +
                           color.name(QColor::HexRgb).toLatin1() + "' fill-opacity='" +
                           QByteArray::number(color.alphaF(), 'f', 3) + "' d='" + pathOf(shape) +
                           "'/></svg>";
    // The renderer scales the 24 by 24 view box to the whole pixmap.
    QSvgRenderer renderer(svg);
    // The size is rounded up to whole device pixels: 24 at ratio 1.5 gives 36, and 20 at 1.25
    // gives 25.
    const int pixels = qCeil(logicalSize * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    // Starts transparent, so only the path covers any pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    // Marks the pixmap as high-DPI, so painters draw it at its logical size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Stored only after painting has ended, so the cached pixmap is complete.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon makeIcon(IconShape shape, const QColor& color, int logicalSize) {
    QIcon icon;
    // The 1x and 2x renderings let QIcon pick the sharper one for each screen; other ratios are
    // scaled from these.
    icon.addPixmap(iconPixmap(shape, color, logicalSize, 1.0));
    icon.addPixmap(iconPixmap(shape, color, logicalSize, 2.0));
    return icon;
}
