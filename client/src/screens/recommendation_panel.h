// The final recommendation block: the side all strategies come to, its percentage and how many
// of the six strategies agree, tinted in the side's colour.
#pragma once

#include <QLabel>

#include "screens/consensus.h"
#include "widgets/card.h"

struct Theme;

class RecommendationPanel : public Card {
    Q_OBJECT

public:
    explicit RecommendationPanel(QWidget* parent = nullptr);

    void present(const Recommendation& recommendation, const Theme& theme);

    static QString labelOf(Recommendation::Side side);
    static QColor colorOf(Recommendation::Side side, const Theme& theme);

    // As last presented; a screen reader reads the block as one sentence made from it.
    const Recommendation& recommendation() const { return recommendation_; }
    QLabel* sideLabel() const { return side_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* agreementLabel() const { return agreement_; }

private:
    Recommendation recommendation_;
    bool presented_ = false;
    QLabel* title_;
    QLabel* icon_;
    QLabel* side_;
    QLabel* percent_;
    QLabel* agreement_;
};
