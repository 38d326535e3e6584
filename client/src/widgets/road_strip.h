// One road of the roads card: a six-row grid that scrolls sideways and follows its newest column
// whenever its content changes, as the Big Road does. Draws either the bead plate's labelled
// discs or a derived road's marks in that road's customary shape.
#pragma once

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QStringView>
#include <QWidget>

#include "roads/bead_plate.h"
#include "roads/derived_roads.h"
#include "widgets/scroll_glide.h"

class AnimatedTheme;
class QPainter;
class QScrollArea;
class QScrollBar;

// How a mark is drawn: beads are labelled discs; 1군 hollow rings, 2군 filled dots, 3군 slashes.
enum class RoadShape : quint8 { Bead, Ring, Dot, Slash };

// The derived roads' red and blue.
inline constexpr QRgb kRoadRed = 0xFFE53935;
inline constexpr QRgb kRoadBlue = 0xFF1E88E5;

// The shape of the road of cycle 1, 2 or 3.
RoadShape shapeOfRoad(int cycle);

// One derived-road mark in its road's shape (Ring, Dot or Slash), filling `box`: the strips'
// cells and the preview lines draw them alike.
void paintRoadMark(QPainter& painter, RoadShape shape, roads::Mark mark, const QRectF& box);

class RoadStrip : public QWidget {
    Q_OBJECT

public:
    // `pitch`: the side of one grid cell in logical pixels, the mark inside it with a margin of 1.
    RoadStrip(const AnimatedTheme& theme, RoadShape shape, int pitch, QWidget* parent = nullptr);

    void setBeads(const QList<roads::Bead>& beads);
    void setMarks(const QList<roads::Mark>& marks, const roads::RoadLayout& layout);

    RoadShape shape() const { return shape_; }
    int pitch() const { return pitch_; }
    // Columns holding a mark: the content's width, 0 when empty.
    int usedColumns() const { return usedColumns_; }
    QScrollBar* scrollBar() const;
    bool isScrolling() const { return scrollGlide_.isRunning(); }

    // Left and Right by one column, Home and End to either end; false for any other key.
    bool scrollByKey(int key);

    // Scrolls (300 ms, easing out) so the newest column stands in view with one free column
    // after it; nothing while the strip is hidden.
    void _scrollToLatest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        int column;
        int row;
        quint8 kind;        // a roads::BeadKind or a roads::Mark, by the strip's shape
        QStringView label;  // beads only
        friend bool operator==(const Item&, const Item&) = default;
    };
    friend class RoadStripBand;

    void setItems(QList<Item> items, int usedColumns);
    void fitBand();
    void applyTheme();

    const AnimatedTheme& theme_;
    RoadShape shape_;
    int pitch_;
    QList<Item> items_;
    quint64 version_ = 0;  // counts changes of items_, for the band's cached drawing
    int usedColumns_ = 0;
    bool scrollPending_ = true;
    QScrollArea* scrollArea_;
    class RoadStripBand* band_;
    ScrollGlide scrollGlide_;
};
