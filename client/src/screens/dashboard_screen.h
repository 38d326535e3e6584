// The main screen after sign-in: statistics, session, theme switch, status and charts on the
// left; the recommendation, the strategy rows, the Big Road board and the roads card on the
// right. Everything shown is read afresh from the holders whenever one of them notifies.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include "navigation/app_context.h"

class ApiService;
class BigRoad;
class Card;
class ChartsSection;
class ProgressRing;
class RecommendationPanel;
class RoadsCard;
class StrategyPanel;
class SvgDataProvider;
class ToggleSwitch;
struct Theme;

class DashboardScreen : public QWidget {
    Q_OBJECT

public:
    explicit DashboardScreen(const AppContext& context, QWidget* parent = nullptr);

    // Reads the holders and updates every block.
    void refresh();

    StrategyPanel* strategyPanel() const { return strategyPanel_; }
    ChartsSection* charts() const { return charts_; }
    BigRoad* bigRoad() const { return bigRoad_; }
    RoadsCard* roadsCard() const { return roadsCard_; }
    ToggleSwitch* themeSwitch() const { return themeSwitch_; }
    QPushButton* resetButton() const { return resetButton_; }
    // True once apiService_ has been set; it stays null until _initApiService has stored the
    // service.
    bool isApiServiceReady() const { return apiService_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs as a coroutine, so the screen may be destroyed before the awaited service arrives.
    QCoro::Task<> _initApiService();
    QCoro::Task<> _signOut();
    void _toggleStrategyExpansion(const QString& strategy);
    void orderFocusChain();

    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    // These refresh steps take the data provider and the theme as arguments rather than reading
    // them themselves, so one call to refresh can hand the same snapshot to each.
    void refreshStatistics(const SvgDataProvider& data, const Theme& theme);
    void refreshSession(const SvgDataProvider& data, const Theme& theme);
    void refreshStatus(const SvgDataProvider& data, const Theme& theme);
    void refreshNotices(const SvgDataProvider& data, const Theme& theme);
    void refreshPredictions(const SvgDataProvider& data, const Theme& theme);
    // What changes only with the theme in force.
    void applyTheme();
    void styleCards(const Theme& theme);

    // Held by value, so the screen keeps its own AppContext object rather than a reference to the
    // caller's.
    AppContext context_;
    ApiService* apiService_ = nullptr;
    // Keyed by strategy name, with a bool per strategy; _toggleStrategyExpansion takes that same
    // name.
    QHash<QString, bool> _expandedStrategies;

    Card* header_;
    QLabel* headerTitle_;
    QLabel* headerSubtitle_;
    Card* statistics_;
    QLabel* statisticsTitle_;
    QLabel* collecting_;
    QWidget* statisticsRows_;
    QLabel* totalValue_;
    QLabel* playerValue_;
    QLabel* bankerValue_;
    QLabel* tieValue_;
    Card* session_;
    QLabel* sessionTitle_;
    QLabel* sessionIdValue_;
    QLabel* resultCountValue_;
    Card* themeCard_;
    QLabel* themeLabel_;
    ToggleSwitch* themeSwitch_;
    Card* status_;
    QLabel* statusIcon_;
    QLabel* statusText_;
    Card* newGame_;
    QLabel* newGameIcon_;
    QLabel* newGameTitle_;
    QLabel* newGameText_;
    QStackedWidget* flexibleArea_;
    Card* collection_;
    ProgressRing* collectionRing_;
    QLabel* collectionTitle_;
    QLabel* collectionHint_;
    QLabel* collectionCount_;
    // Declared inline with an elaborated type specifier, since CollectionBar has no forward
    // declaration above.
    class CollectionBar* collectionBar_;
    ChartsSection* charts_;
    QPushButton* resetButton_;
    Card* predictions_;
    QLabel* predictionsTitle_;
    QStackedWidget* predictionPages_;
    QLabel* placeholderIcon_;
    QLabel* placeholderTitle_;
    QLabel* placeholderHint_;
    RecommendationPanel* recommendation_;
    QLabel* strategiesHeading_;
    StrategyPanel* strategyPanel_;
    BigRoad* bigRoad_;
    RoadsCard* roadsCard_;
    // Kept as a list so theme and font changes can be applied to every label in it in one loop.
    QList<QLabel*> statLabels_;
};
