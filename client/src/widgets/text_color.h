// Colouring a label's text through its palette: cheap enough for every refresh, unlike a
// style sheet, which makes Qt restyle the widget each time it is set.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

inline void setTextColor(QWidget* widget, const QColor& color) {
    if (widget->palette().color(QPalette::WindowText) == color) {
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}
