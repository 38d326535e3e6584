#include "widgets/road_strip.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <tuple>

#include "theme/animated_theme.h"
#include "theme/scroll_bar_style.h"
#include "theme/theme.h"
#include "widgets/big_road_grid.h"
#include "widgets/board_keys.h"
#include "widgets/painted_cache.h"
#include "widgets/scroll_glide.h"

namespace {

constexpr int kScrollBarThickness = 6;

QRgb beadFill(roads::BeadKind kind) {
    switch (kind) {
        case roads::BeadKind::Banker:
            return big_road::kBankerFill;
        case roads::BeadKind::Player:
            return big_road::kPlayerFill;
        case roads::BeadKind::Tie:
            return big_road::kTieFill;
        case roads::BeadKind::Other:
            break;
    }
    return big_road::kOtherFill;
}

}  // namespace

// Paints the grid lines and every mark inside the exposed columns, over the card's own colour:
// the strips stand on a card of the theme's card colour, and a band that paints that colour
// itself is opaque, so a glide moves the pixels already drawn and paints only the columns coming
// into view, instead of repainting the card and the screen behind the whole view every frame.
class RoadStripBand : public QWidget {
public:
    explicit RoadStripBand(RoadStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Columns `first` to `last` with their grid, drawn with (0, 0) at column `first`'s left.
    void paintColumns(QPainter& painter, int first, int last, const Theme& theme);
    // One cell's mark drawn once and copied wherever it stands: the bead plate's labels are the
    // dearest part of the card to draw, and every bead of a kind looks the same.
    const QPixmap& sprite(const RoadStrip::Item& item, qreal ratio);
    void paintMark(QPainter& painter, const RoadStrip::Item& item, const QRectF& cell) const;

    RoadStrip& strip_;
    QHash<quint8, QPixmap> sprites_;  // by the item's kind
    QColor spritesDivider_;           // the one theme colour a mark uses (a grey bead's border)
    // The columns in view as last drawn, copied on frames where nothing about them changed:
    // content version, first column, divider colour, dark or not.
    PaintedCache<std::tuple<quint64, int, QColor, bool>> view_;
};

void RoadStripBand::paintEvent(QPaintEvent* event) {
    const Theme& theme = strip_.theme_.current();
    const int pitch = strip_.pitch_;
    const int first = std::max(0, event->rect().left() / pitch);
    const int last = std::max(first, event->rect().right() / pitch);
    const QRect box =
        QRect(first * pitch, 0, (last - first + 1) * pitch + 1, height()).intersected(rect());
    QPainter painter(this);
    painter.fillRect(event->rect(), theme.card);
    if (box.isEmpty()) {
        return;
    }
    view_.draw(painter, box, std::tuple(strip_.version_, first, theme.divider, theme.isDark),
               [&](QPainter& columns) { paintColumns(columns, first, last, theme); });
}

void RoadStripBand::paintColumns(QPainter& painter, int first, int last, const Theme& theme) {
    const int pitch = strip_.pitch_;
    painter.translate(-first * pitch, 0);
    // The grid on whole pixels, unblended, so its lines stay one pixel thin and sharp.
    painter.setPen(QPen(withOpacity(theme.divider, theme.isDark ? 0.35 : 0.45), 1));
    const int bottom = roads::kRows * pitch;
    const int right = std::min((last + 1) * pitch, width() - 1);
    QVarLengthArray<QLine, 64> lines;
    for (int x = first * pitch; x <= right; x += pitch) {
        lines.append(QLine(x, 0, x, bottom));
    }
    for (int row = 0; row <= roads::kRows; ++row) {
        lines.append(QLine(first * pitch, row * pitch, right, row * pitch));
    }
    painter.drawLines(lines.constData(), static_cast<int>(lines.size()));

    const qreal ratio = painter.device()->devicePixelRatioF();
    if (spritesDivider_ != theme.divider) {
        sprites_.clear();
        spritesDivider_ = theme.divider;
    }
    for (const RoadStrip::Item& item : strip_.items_) {
        if (item.column >= first && item.column <= last) {
            painter.drawPixmap(QPoint(item.column * pitch, item.row * pitch), sprite(item, ratio));
        }
    }
}

const QPixmap& RoadStripBand::sprite(const RoadStrip::Item& item, qreal ratio) {
    QPixmap& drawn = sprites_[item.kind];
    if (drawn.isNull() || drawn.devicePixelRatio() != ratio) {
        const int pitch = strip_.pitch_;
        drawn = QPixmap(QSize(pitch, pitch) * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        paintMark(painter, item, QRectF(0, 0, pitch, pitch));
    }
    return drawn;
}

void RoadStripBand::paintMark(QPainter& painter, const RoadStrip::Item& item,
                              const QRectF& cell) const {
    // One pixel of margin inside the grid line on every side, as on the Big Road.
    const QRectF box = cell.adjusted(1.5, 1.5, -0.5, -0.5);
    if (strip_.shape_ == RoadShape::Bead) {
        const QRgb fill = beadFill(static_cast<roads::BeadKind>(item.kind));
        const QRgb border =
            big_road::borderColorForFill(fill).value_or(strip_.theme_.current().divider.rgba());
        painter.setPen(QPen(QColor::fromRgba(border), 1));
        painter.setBrush(QColor::fromRgba(fill));
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        if (!item.label.isEmpty()) {
            QFont font(QString::fromLatin1(kFontFamily));
            font.setPixelSize(qMax(8, qRound(box.height() * 0.58)));
            font.setWeight(QFont::Bold);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, item.label.toString());
        }
        return;
    }
    paintRoadMark(painter, strip_.shape_, static_cast<roads::Mark>(item.kind), box);
}

RoadShape shapeOfRoad(int cycle) {
    return cycle == 1 ? RoadShape::Ring : cycle == 2 ? RoadShape::Dot : RoadShape::Slash;
}

void paintRoadMark(QPainter& painter, RoadShape shape, roads::Mark mark, const QRectF& box) {
    const QColor color = QColor::fromRgba(mark == roads::Mark::Red ? kRoadRed : kRoadBlue);
    const qreal side = box.width();
    const qreal stroke = qMax<qreal>(1.5, side / 5);
    switch (shape) {
        case RoadShape::Ring: {
            painter.setPen(QPen(color, stroke));
            painter.setBrush(Qt::NoBrush);
            const qreal inset = stroke / 2;
            painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
            break;
        }
        case RoadShape::Dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(box);
            break;
        case RoadShape::Slash: {
            // A short stroke rising to the right, as the cockroach road is written.
            painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
            const qreal inset = stroke / 2 + side * 0.08;
            painter.drawLine(QPointF(box.left() + inset, box.bottom() - inset),
                             QPointF(box.right() - inset, box.top() + inset));
            break;
        }
        case RoadShape::Bead:
            break;
    }
}

RoadStrip::RoadStrip(const AnimatedTheme& theme, RoadShape shape, int pitch, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      shape_(shape),
      pitch_(pitch),
      scrollArea_(new QScrollArea(this)),
      band_(new RoadStripBand(*this, scrollArea_)) {
    // The card the strips stand on takes the keyboard focus for all of them.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // A bar only when there is something to scroll to; its room is kept either way.
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setWidget(band_);
    // setWidget() turns background filling on; the marks stand on the card itself.
    band_->setAutoFillBackground(false);
    // The band fills the view: it follows the view's own size, which settles after ours.
    scrollArea_->viewport()->installEventFilter(this);
    scrollArea_->setFixedHeight(roads::kRows * pitch_ + 1 + kScrollBarThickness);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(4 * pitch_);

    connect(&theme_, &AnimatedTheme::changed, this, &RoadStrip::applyTheme);
    applyTheme();
    fitBand();
}

QScrollBar* RoadStrip::scrollBar() const {
    return scrollArea_->horizontalScrollBar();
}

void RoadStrip::setBeads(const QList<roads::Bead>& beads) {
    QList<Item> items;
    items.reserve(beads.size());
    for (const roads::Bead& bead : beads) {
        items.append(Item{bead.column, bead.row, static_cast<quint8>(bead.kind), bead.label});
    }
    setItems(std::move(items), roads::beadColumns(beads.size()));
}

void RoadStrip::setMarks(const QList<roads::Mark>& marks, const roads::RoadLayout& layout) {
    QList<Item> items;
    items.reserve(marks.size());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const roads::Cell cell = layout.cells[i];
        items.append(Item{cell.column, cell.row, static_cast<quint8>(marks[i]), {}});
    }
    setItems(std::move(items), layout.columns);
}

void RoadStrip::setItems(QList<Item> items, int usedColumns) {
    if (items == items_) {
        return;
    }
    items_ = std::move(items);
    usedColumns_ = usedColumns;
    ++version_;
    fitBand();
    band_->update();
    // The next frame shows the new width; scrolling waits for it, as on the Big Road.
    scrollPending_ = true;
    update();
}

void RoadStrip::fitBand() {
    // The grid fills the view; once the marks reach its end it keeps one free column after the
    // newest and grows by whole columns, so the view scrolled to its end starts on a grid line.
    const int view = scrollArea_->viewport()->width();
    const int content = (usedColumns_ + 1) * pitch_ + 1;
    const int extraColumns = content > view ? (content - view + pitch_ - 1) / pitch_ : 0;
    band_->setFixedSize(view + extraColumns * pitch_, roads::kRows * pitch_ + 1);
}

bool RoadStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize) {
        fitBand();
        scrollPending_ = true;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void RoadStrip::paintEvent(QPaintEvent*) {
    if (scrollPending_) {
        scrollPending_ = false;
        QTimer::singleShot(0, this, &RoadStrip::_scrollToLatest);
    }
}

void RoadStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again after giving way to other blocks: the marks may have moved on meanwhile.
    scrollPending_ = true;
    update();
}

bool RoadStrip::scrollByKey(int key) {
    scrollGlide_.stop();
    return scrollBoardByKey(scrollBar(), key, pitch_);
}

void RoadStrip::_scrollToLatest() {
    if (!isVisible()) {
        return;
    }
    // The newest column and the free one after it in view, the view starting on a grid line.
    const int view = scrollArea_->viewport()->width();
    const int content = (usedColumns_ + 1) * pitch_ + 1;
    const int target = content > view ? (content - view + pitch_ - 1) / pitch_ * pitch_ : 0;
    scrollGlide_.glide(scrollBar(), target);
}

void RoadStrip::applyTheme() {
    scrollBar()->setStyleSheet(
        horizontalScrollBarStyle(theme_.current(), {.thickness = kScrollBarThickness,
                                                    .margin = QStringLiteral("1px 0 0 0"),
                                                    .radius = 2,
                                                    .minimumLength = 20}));
    band_->update();
}
