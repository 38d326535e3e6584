/*
 * Shows the final recommendation as a tinted card: a title, then an icon, a side name and a
 * rounded percentage on one centred line, and the strategy agreement below. The constructor only
 * lays out empty labels; present fills and colours them all from a Recommendation and the theme in
 * force. The side picks both the label and the colour through labelOf and colorOf, and the colour
 * sets the card's fill, border, icon and text. present keeps the last recommendation so it can
 * tell assistive technology about a change only when a shown value differs.
 */
#include "screens/recommendation_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "models/percent.h"
#include "screens/surfaces.h"
#include "theme/theme.h"
#include "widgets/accessible_widget.h"
#include "widgets/icons.h"
#include "widgets/text_color.h"

namespace {

// Fixed colours for the two sides, used whatever the theme; an undecided side takes the theme's
// disabled colour.
const QColor kPlayerBlue(0xFF1E88E5);
const QColor kBankerRed(0xFFE53935);

}  // namespace

RecommendationPanel::RecommendationPanel(QWidget* parent) : Card(parent) {
    setObjectName(QStringLiteral("recommendation"));
    setRadius(8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);

    title_ = new QLabel(QStringLiteral("최종 추천"), this);
    title_->setObjectName(QStringLiteral("recommendationTitle"));
    title_->setAlignment(Qt::AlignCenter);
    icon_ = new QLabel(this);
    side_ = new QLabel(this);
    side_->setObjectName(QStringLiteral("recommendationSide"));
    percent_ = new QLabel(this);
    percent_->setObjectName(QStringLiteral("recommendationPercent"));
    agreement_ = new QLabel(this);
    agreement_->setObjectName(QStringLiteral("recommendationAgreement"));
    agreement_->setAlignment(Qt::AlignCenter);

    auto* mainLine = new QHBoxLayout;
    mainLine->setSpacing(6);
    mainLine->addStretch(1);
    mainLine->addWidget(icon_);
    mainLine->addWidget(side_);
    mainLine->addWidget(percent_);
    mainLine->addStretch(1);

    column->addWidget(title_);
    column->addLayout(mainLine);
    column->addWidget(agreement_);
}

// The return after the switch covers values outside the three listed sides.
QString RecommendationPanel::labelOf(Recommendation::Side side) {
    switch (side) {
        case Recommendation::Side::Player:
            return QStringLiteral("Player");
        case Recommendation::Side::Banker:
            return QStringLiteral("Banker");
        case Recommendation::Side::Undecided:
            return QStringLiteral("미정");
    }
    return {};
}

QColor RecommendationPanel::colorOf(Recommendation::Side side, const Theme& theme) {
    switch (side) {
        case Recommendation::Side::Player:
            return kPlayerBlue;
        case Recommendation::Side::Banker:
            return kBankerRed;
        case Recommendation::Side::Undecided:
            return theme.disabled;
    }
    return theme.disabled;
}

void RecommendationPanel::present(const Recommendation& recommendation, const Theme& theme) {
    // The first presentation always counts as a change. The percentage is compared after rounding,
    // so 61.2 followed by 61.4 both show 61 and announce nothing.
    const bool changed =
        !presented_ || recommendation.side != recommendation_.side ||
        roundedPercent(recommendation.percentage) != roundedPercent(recommendation_.percentage) ||
        recommendation.agreement != recommendation_.agreement;
    recommendation_ = recommendation;
    presented_ = true;
    if (changed) {
        announceChange(this, QAccessible::NameChanged);
    }
    const QColor color = colorOf(recommendation.side, theme);
    setFill(withOpacity(color, 0.10));
    // The text colour is chosen against the fill as it appears, the side colour at 10% over the
    // predictions surface, so it stays readable on the tint.
    const QColor text = theme.readable(color, tintOver(color, 0.10, predictionsSurface(theme)));
    setBorder(withOpacity(color, 0.5), 1);

    title_->setFont(theme.titleMedium.font());
    setTextColor(title_, theme.titleMedium.color);

    // Player takes the person icon, Banker the bank icon, and Undecided a question mark.
    const IconShape shape = recommendation.side == Recommendation::Side::Player ? IconShape::Person
                            : recommendation.side == Recommendation::Side::Banker
                                ? IconShape::Bank
                                : IconShape::Question;
    icon_->setPixmap(iconPixmap(shape, color, 26, devicePixelRatioF()));

    QFont big = theme.titleLarge.font();
    big.setPixelSize(22);
    side_->setFont(big);
    side_->setText(labelOf(recommendation.side));
    setTextColor(side_, text);
    percent_->setFont(big);
    // A percentage of 61.4 is shown as "(61%)".
    percent_->setText(QStringLiteral("(%1%)").arg(roundedPercent(recommendation.percentage)));
    setTextColor(percent_, text);

    agreement_->setFont(theme.bodySmall.withWeight(QFont::DemiBold).font());
    // The denominator is fixed at 6, so an agreement of 4 reads "(4/6 전략 일치)".
    agreement_->setText(QStringLiteral("(%1/6 전략 일치)").arg(recommendation.agreement));
    setTextColor(agreement_, text);
}
