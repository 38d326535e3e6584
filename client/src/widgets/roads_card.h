// The roads card under the Big Road: the bead plate (육매), the three derived roads (중국점 1군,
// 2군, 3군) and what each derived road would gain if the next hand were Banker or Player.
// Redrawn from the holder's results whenever the dashboard refreshes. One keyboard stop: Left,
// Right, Home and End scroll all its roads together.
#pragma once

#include <QList>
#include <array>

#include "models/baccarat_result.h"
#include "roads/derived_roads.h"
#include "widgets/card.h"

class AnimatedTheme;
class QLabel;
class RoadStrip;

// The three marks of one preview line, each in its road's shape; a dash where a road would
// gain nothing.
class PreviewMarks : public QWidget {
    Q_OBJECT

public:
    using Marks = std::array<std::optional<roads::Mark>, roads::kRoadCount>;

    PreviewMarks(const AnimatedTheme& theme, QWidget* parent = nullptr);

    void setMarks(const Marks& marks);
    const Marks& marks() const { return marks_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const AnimatedTheme& theme_;
    Marks marks_;
};

class RoadsCard : public Card {
    Q_OBJECT

public:
    // Bead plate cells are the Big Road's (a 16-pixel disc in 18); derived marks half of that.
    static constexpr int kBeadPitch = 18;
    static constexpr int kDerivedPitch = 10;

    explicit RoadsCard(const AnimatedTheme& theme, QWidget* parent = nullptr);

    // The holder's results, oldest first. Equal outcomes in the same order change nothing.
    void setResults(const QList<BaccaratResult>& results);

    const QList<BaccaratResult>& results() const { return results_; }
    RoadStrip* beadPlate() const { return beads_; }
    // 1군, 2군, 3군.
    RoadStrip* derivedRoad(int cycle) const { return derived_[cycle - 1]; }
    PreviewMarks* ifBanker() const { return ifBanker_; }
    PreviewMarks* ifPlayer() const { return ifPlayer_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();

    const AnimatedTheme& theme_;
    QList<BaccaratResult> results_;
    bool presented_ = false;
    QList<QLabel*> titles_;
    QList<QLabel*> previewLabels_;
    RoadStrip* beads_;
    std::array<RoadStrip*, roads::kRoadCount> derived_;
    PreviewMarks* ifBanker_;
    PreviewMarks* ifPlayer_;
};
