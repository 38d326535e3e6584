// One row per strategy under "전략별 상세 분석": its predicted side, its hit rate in the current
// session, and, when opened, its record as a strip of right and wrong marks in turn order.
// A focused row opens and closes with Space or Enter, and Up and Down move between the rows.
#pragma once

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <tuple>

#include "models/prediction.h"
#include "models/prediction_history.h"
#include "widgets/painted_cache.h"

struct Theme;
class SvgDataProvider;

// The predicted side of a row: its text and colour.
struct PredictedSide {
    QString outcome;  // the picked key as the prediction holds it, "" when it has none
    QColor color;
};
PredictedSide predictedSideOf(const Prediction& prediction);

class StrategyRow : public QFrame {
    Q_OBJECT

public:
    static constexpr int kExpandMs = 200;
    static constexpr int kStripScrollMs = 300;
    static constexpr int kStripBarHeight = 8;

    StrategyRow(const QString& strategy, QWidget* parent = nullptr);

    // `records` are the strategy's records of the current session, in stored order.
    void present(const Prediction& prediction, const QList<PredictionHistory>& records, bool open,
                 const Theme& theme);

    const QString& strategy() const { return strategy_; }
    bool isOpen() const { return open_; }
    QLabel* sideLabel() const { return side_; }
    QLabel* rateLabel() const { return rate_; }
    double barFill() const { return barFill_; }
    // The tooltips of the open row's marks, left to right.
    QStringList markerTooltips() const;
    QScrollArea* strip() const { return strip_; }
    // Shown in an open row without records.
    QLabel* emptyRecordLabel() const { return emptyRecord_; }
    // The open row's records in the strip's order; empty while closed.
    const QList<PredictionHistory>& recordsByTurn() const { return recordsByTurn_; }

    // Asks for the row to be opened or closed, as a click on it does.
    void toggle() { emit toggled(strategy_); }

signals:
    void toggled(const QString& strategy);
    // Up (-1) or Down (+1) pressed on the focused row.
    void stepRequested(int step);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildExpansion(const QList<PredictionHistory>& records, const Theme& theme);
    void animateHeight(bool open);
    void scrollStripToEnd();
    // Tells assistive technology what changed since it last read the row.
    void announce(const QString& nameBefore, bool openBefore);

    QString strategy_;
    QList<PredictionHistory> recordsByTurn_;
    bool open_ = false;
    bool presented_ = false;
    double barFill_ = 0;
    QColor sideColor_;
    QColor fill_;
    QColor border_;
    qreal borderWidth_ = 0.5;
    PaintedCache<std::tuple<QColor, QColor, qreal>> box_;  // fill, border, border width

    QWidget* line_;
    QLabel* name_;
    QLabel* sideIcon_;
    QLabel* side_;
    QWidget* bar_;
    QLabel* rate_;
    QLabel* arrow_;
    QWidget* expansion_;
    QLabel* emptyRecord_;
    QLabel* newest_;
    QScrollArea* strip_;
    class MarkerStrip* markers_;
    QColor stripFill_;
    QPropertyAnimation heightAnimation_;
    QPropertyAnimation stripScroll_;
};

// The column of rows, one per prediction in the holder's order. Rows are kept by strategy
// name, so an open row stays open and a focused row keeps the focus across refreshes.
class StrategyPanel : public QWidget {
    Q_OBJECT

public:
    explicit StrategyPanel(QWidget* parent = nullptr);

    void present(const QList<Prediction>& predictions, const SvgDataProvider& data,
                 const QHash<QString, bool>& expanded, const Theme& theme);

    QList<StrategyRow*> rows() const { return rows_; }

signals:
    void toggled(const QString& strategy);
    // Rows were added, removed or put in another order: the focus chain needs them anew.
    void rowsChanged();

private:
    void stepFocus(StrategyRow* from, int step);

    QVBoxLayout* column_;
    QList<StrategyRow*> rows_;
};
