// The client's icons, drawn from vector paths in any colour and size, so they follow the theme
// and stay sharp on any screen.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class IconShape {
    Person,
    Lock,
    Visible,
    Hidden,
    SupportAgent,
    Exit,
    CheckCircle,
    Hourglass,
    HourglassEmpty,
    NewBadge,
    Bank,
    Question,
    ArrowUp,
    ArrowDown,
    Cross,
    Ring,
};

// A pixmap of `logicalSize` pixels, rendered for the device pixel ratio given.
QPixmap iconPixmap(IconShape shape, const QColor& color, int logicalSize,
                   qreal devicePixelRatio = 1.0);
QIcon makeIcon(IconShape shape, const QColor& color, int logicalSize = 24);
