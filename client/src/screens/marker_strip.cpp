#include "screens/marker_strip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include "screens/dashboard_model.h"
#include "widgets/icons.h"

namespace {
const QColor kCorrectGreen(0xFF00E676);
const QColor kWrongRed(0xFFFF5252);
}  // namespace

MarkerStrip::MarkerStrip(QWidget* parent) : QWidget(parent) {
    // The strip's box is painted by the row behind it; this widget only adds the marks and
    // claims no background of its own (see clearBackground).
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearBackground();
}

void MarkerStrip::clearBackground() {
    // A widget that fills its background counts as opaque, and Qt then paints nothing under
    // it; QScrollArea::setWidget turns the filling on. Left on without a painted background,
    // the strip would show whatever an earlier frame left there.
    setAutoFillBackground(false);
}

void MarkerStrip::setRecords(const QList<PredictionHistory>& records) {
    marks_.clear();
    marks_.reserve(records.size());
    for (const PredictionHistory& record : records) {
        marks_.append({record.isCorrect, markerTooltip(record)});
    }
    resize(sizeHint());
    updateGeometry();
    update();
}

QStringList MarkerStrip::tooltips() const {
    QStringList texts;
    for (const Mark& mark : marks_) {
        texts << mark.tooltip;
    }
    return texts;
}

QSize MarkerStrip::sizeHint() const {
    const auto count = static_cast<int>(marks_.size());
    return {2 * kPadding + count * kMarkerSize + qMax(0, count - 1) * kGap, kMarkerSize + 2 * 3};
}

int MarkerStrip::markerAt(const QPoint& position) const {
    const int offset = position.x() - kPadding;
    if (offset < 0 || position.y() < 0 || position.y() > height()) {
        return -1;
    }
    const int index = offset / (kMarkerSize + kGap);
    const bool onMark = offset % (kMarkerSize + kGap) < kMarkerSize;
    return onMark && index < marks_.size() ? index : -1;
}

bool MarkerStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = markerAt(help->pos());
        if (index >= 0) {
            // The outcomes in it come from the prediction server: shown as text, never markup.
            QToolTip::showText(
                help->globalPos(),
                Qt::convertFromPlainText(marks_[index].tooltip, Qt::WhiteSpaceNormal), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void MarkerStrip::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QPixmap right = iconPixmap(IconShape::Ring, kCorrectGreen, kMarkerSize, ratio);
    const QPixmap wrong = iconPixmap(IconShape::Cross, kWrongRed, kMarkerSize, ratio);
    const int first = qMax(0, (event->rect().left() - kPadding) / (kMarkerSize + kGap));
    const int last = qMin(static_cast<int>(marks_.size()) - 1,
                          (event->rect().right() - kPadding) / (kMarkerSize + kGap));
    for (int i = first; i <= last; ++i) {
        painter.drawPixmap(kPadding + i * (kMarkerSize + kGap), 3,
                           marks_[i].correct ? right : wrong);
    }
}
