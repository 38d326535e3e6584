#include "widgets/natural_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

NaturalScrollArea::NaturalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize NaturalScrollArea::sizeHint() const {
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return {content.width() + frame, content.height() + frame};
}

QSize NaturalScrollArea::minimumSizeHint() const {
    // A few lines of room, so a squeezed list still shows that it scrolls.
    return {QScrollArea::minimumSizeHint().width(), 2 * frameWidth() + fontMetrics().height() * 3};
}

bool NaturalScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // A row opened or closed inside: the natural height changed, so the column lays out again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}
