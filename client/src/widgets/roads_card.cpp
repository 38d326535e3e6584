/*
 * Builds the roads card: the bead plate strip on the left, and the three derived-road strips with
 * two preview lines on the right, all restyled whenever the animated theme changes. setResults is
 * the only way data comes in. It builds one scoreboard from the results and hands each strip and
 * preview line its part, and does nothing when the outcomes have not changed. Key presses go to
 * every strip at once so their scrolling stays together.
 */
#include "widgets/roads_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "roads/scoreboard.h"
#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/accessible_widget.h"
#include "widgets/big_road_grid.h"
#include "widgets/focus_ring.h"
#include "widgets/road_strip.h"
#include "widgets/text_color.h"

namespace {

// Card insets are 8 pixels at top and bottom and 10 at the sides; kColumnGap spaces both the
// card's two columns and the derived roads beside one another.
constexpr int kPadding = 8;
constexpr int kTitleGap = 3;
constexpr int kColumnGap = 12;
constexpr int kPreviewMark = 12;
constexpr int kPreviewGap = 6;

// Titles and captions are shown as plain text, so nothing in them is read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A title over its road.
QVBoxLayout* titled(QLabel* title, QWidget* road) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTitleGap);
    column->addWidget(title);
    column->addWidget(road);
    return column;
}

}  // namespace

PreviewMarks::PreviewMarks(const AnimatedTheme& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A theme change only repaints, because the dash colour is read from the theme during
    // painting.
    connect(&theme_, &AnimatedTheme::changed, this, qOverload<>(&QWidget::update));
}

void PreviewMarks::setMarks(const Marks& marks) {
    // Equal marks skip the repaint; setResults calls this on every change of results, even when
    // this line's marks stay the same.
    if (marks != marks_) {
        marks_ = marks;
        update();
    }
}

// Each preview cell is 12 pixels square with 6 between cells, so for three roads the hint is 3 ×
// 12 + 2 × 6 = 48 wide and 14 tall.
QSize PreviewMarks::sizeHint() const {
    return {roads::kRoadCount * kPreviewMark + (roads::kRoadCount - 1) * kPreviewGap,
            kPreviewMark + 2};
}

void PreviewMarks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Marks are centred vertically in whatever height the grid gives the widget.
    const qreal top = (height() - kPreviewMark) / 2.0;
    for (int road = 0; road < roads::kRoadCount; ++road) {
        // Each cell is shifted by half a pixel and shrunk by one so a thin pen lands on pixel
        // centres; for example, road index 1 spans x from 18.5 to 29.5.
        const QRectF box(road * (kPreviewMark + kPreviewGap) + 0.5, top + 0.5, kPreviewMark - 1,
                         kPreviewMark - 1);
        const std::optional<roads::Mark> mark = marks_[road];
        if (!mark) {
            // Nothing to gain: a short dash in the disabled colour.
            painter.setPen(QPen(theme_.current().disabled, 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(box.left() + 3, box.center().y()),
                             QPointF(box.right() - 3, box.center().y()));
            continue;
        }
        // Index 0 is cycle 1. The mark's box is inset by another half pixel on each side, making
        // it 10 pixels square so its stroke stays inside the cell.
        paintRoadMark(painter, shapeOfRoad(road + 1), *mark, box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

RoadsCard::RoadsCard(const AnimatedTheme& theme, QWidget* parent)
    : Card(parent),
      theme_(theme),
      beads_(new RoadStrip(theme, RoadShape::Bead, kBeadPitch, this)),
      derived_{new RoadStrip(theme, shapeOfRoad(1), kDerivedPitch, this),
               new RoadStrip(theme, shapeOfRoad(2), kDerivedPitch, this),
               new RoadStrip(theme, shapeOfRoad(3), kDerivedPitch, this)},
      ifBanker_(new PreviewMarks(theme, this)),
      ifPlayer_(new PreviewMarks(theme, this)) {
    setObjectName(QStringLiteral("roadsCard"));
    setRadius(8);
    // The card is one keyboard stop: it takes the keys and hands them to every strip in
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setShape(this, 2, 10);
    beads_->setObjectName(QStringLiteral("beadPlate"));
    for (int cycle = 1; cycle <= roads::kRoadCount; ++cycle) {
        derived_[cycle - 1]->setObjectName(QStringLiteral("derivedRoad%1").arg(cycle));
    }
    ifBanker_->setObjectName(QStringLiteral("ifBanker"));
    ifPlayer_->setObjectName(QStringLiteral("ifPlayer"));

    // titles_ keeps this order: index 0 heads the bead plate and indexes 1 to 3 head the derived
    // roads by cycle, as the layout code below expects.
    const QStringList names{QStringLiteral("육매"), QStringLiteral("중국점 1군"),
                            QStringLiteral("2군"), QStringLiteral("3군")};
    for (const QString& name : names) {
        titles_ << plainLabel(name, this);
    }

    // The bead plate on the left at full size; the derived roads side by side at the right,
    // their preview under them, all within the height of the bead plate.
    auto* preview = new QGridLayout;
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setHorizontalSpacing(8);
    preview->setVerticalSpacing(2);
    const std::pair<QString, PreviewMarks*> lines[] = {
        {QStringLiteral("뱅커 나오면"), ifBanker_}, {QStringLiteral("플레이어 나오면"), ifPlayer_}};
    int line = 0;
    for (const auto& [text, marks] : lines) {
        auto* label = plainLabel(text, this);
        previewLabels_ << label;
        preview->addWidget(label, line, 0);
        preview->addWidget(marks, line, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++line;
    }
    // Column 2 holds nothing and takes all spare width, which keeps the captions and marks packed
    // to the left at their natural size.
    preview->setColumnStretch(2, 1);

    auto* derivedRow = new QHBoxLayout;
    derivedRow->setContentsMargins(0, 0, 0, 0);
    derivedRow->setSpacing(kColumnGap);
    // Equal stretch gives the three derived roads equal shares of the right column's width.
    for (int road = 0; road < roads::kRoadCount; ++road) {
        derivedRow->addLayout(titled(titles_[road + 1], derived_[road]), 1);
    }
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(6);
    right->addLayout(derivedRow);
    right->addLayout(preview);
    right->addStretch(1);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(kPadding + 2, kPadding, kPadding + 2, kPadding);
    columns->setSpacing(kColumnGap);
    auto* left = titled(titles_[0], beads_);
    left->addStretch(1);
    // With stretch 4 to 9, the bead plate column gets 4 parts in 13 of the spare width and the
    // right column gets 9.
    columns->addLayout(left, 4);
    columns->addLayout(right, 9);
    // The vertical policy is fixed, so the card's height comes from its layout's size hint and not
    // from the space it is offered.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&theme_, &AnimatedTheme::changed, this, &RoadsCard::applyTheme);
    applyTheme();
    // presented_ is still false here, so even this empty list goes through, and every strip and
    // preview line gets its first, empty content.
    setResults({});
}

void RoadsCard::setResults(const QList<BaccaratResult>& results) {
    // presented_ lets the first call through even though results_ starts out equal to an empty
    // list. After that, equal results leave the strips, previews and accessible description
    // untouched.
    if (presented_ && big_road::_areResultsEqual(results_, results)) {
        return;
    }
    presented_ = true;
    results_ = results;
    const roads::Scoreboard board = roads::buildScoreboard(results_);
    beads_->setBeads(board.beads);
    for (int road = 0; road < roads::kRoadCount; ++road) {
        derived_[road]->setMarks(board.derived[road].marks, board.derived[road].layout);
    }
    ifBanker_->setMarks(board.ifBanker);
    ifPlayer_->setMarks(board.ifPlayer);
    announceChange(this, QAccessible::DescriptionChanged);
}

void RoadsCard::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        bool scrolled = beads_->scrollByKey(event->key());
        for (RoadStrip* road : derived_) {
            // The call is placed before && so every strip scrolls even after one has returned
            // false; scrolled stays true only if every strip took the key.
            scrolled = road->scrollByKey(event->key()) && scrolled;
        }
        if (scrolled) {
            return;
        }
    }
    // Keys with modifiers, and keys not taken by every strip, go on to Card's own handling.
    Card::keyPressEvent(event);
}

void RoadsCard::applyTheme() {
    const Theme& theme = theme_.current();
    setFill(theme.card);
    setBorder(withOpacity(theme.divider, 0.5), 1);
    setElevation(0.5, theme.shadow);
    const TextStyle title = theme.labelSmall.withWeight(QFont::Bold).withSize(12);
    for (QLabel* label : titles_) {
        label->setFont(title.font());
        setTextColor(label, title.color);
    }
    const TextStyle previewText = theme.bodySmall.withWeight(QFont::DemiBold);
    for (QLabel* label : previewLabels_) {
        label->setFont(previewText.font());
        // Unlike the titles, preview captions take the theme's text colour rather than the colour
        // of their own text style.
        setTextColor(label, theme.text);
    }
}
