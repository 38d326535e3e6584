// The record of one strategy as a line of marks, oldest turn at the left: a hollow green ring
// for a right prediction, a red cross for a wrong one, each with its turn in a tooltip.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "models/prediction_history.h"

class MarkerStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMarkerSize = 13;
    static constexpr int kGap = 3;  // 1.5 on each side of every mark
    static constexpr int kPadding = 4;

    explicit MarkerStrip(QWidget* parent = nullptr);

    // `records` in the order to show, usually sorted by turn.
    void setRecords(const QList<PredictionHistory>& records);
    // The tooltips of the marks, left to right.
    QStringList tooltips() const;

    QSize sizeHint() const override;
    // Turns off the background filling that QScrollArea::setWidget turns on.
    void clearBackground();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int markerAt(const QPoint& position) const;

    struct Mark {
        bool correct;
        QString tooltip;
    };
    QList<Mark> marks_;
};
