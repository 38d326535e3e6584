/*
 * Builds the dashboard screen. The left column holds the statistics, session, theme, status and
 * notice cards above a stacked collection page or charts, and the right column holds the
 * predictions, the big road and the roads card. The constructor builds both columns and then wires
 * data and provider changes to refresh, and animated theme changes to applyTheme, which restyles
 * and then refreshes. refresh reads the data provider and theme once and hands them to each
 * refresh step, and each step sets both text and colours. Sign-out and the API lookup are
 * coroutines that check the screen still exists after each wait.
 */
#include "screens/dashboard_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

#include "navigation/navigator.h"
#include "providers/svg_data_provider.h"
#include "screens/consensus.h"
#include "screens/dashboard_model.h"
#include "screens/recommendation_panel.h"
#include "screens/strategy_panel.h"
#include "screens/surfaces.h"
#include "services/api_service.h"
#include "theme/animated_theme.h"
#include "theme/theme_provider.h"
#include "widgets/accessible_widget.h"
#include "widgets/big_road.h"
#include "widgets/card.h"
#include "widgets/charts_section.h"
#include "widgets/enter_presses.h"
#include "widgets/fit_or_hide.h"
#include "widgets/focus_ring.h"
#include "widgets/icons.h"
#include "widgets/natural_scroll_area.h"
#include "widgets/progress_ring.h"
#include "widgets/roads_card.h"
#include "widgets/snack_bar.h"
#include "widgets/text_color.h"
#include "widgets/toggle_switch.h"

// The data-collection bar: filled to the share of the ten results the analysis needs.
class CollectionBar : public QWidget {
public:
    // The bar is fixed at 160 by 6 pixels, and the 3-pixel corner radius rounds both of its ends.
    explicit CollectionBar(QWidget* parent) : QWidget(parent) { setFixedSize(160, 6); }

    void set(double fill, const QColor& color, const QColor& track) {
        // The fill is clamped to 0..1, so 14 results out of 10 still draw one full bar.
        fill_ = qBound(0.0, fill, 1.0);
        color_ = color;
        track_ = track;
        // update only schedules a repaint. The bar is redrawn when the event loop handles it.
        update();
    }
    double fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track_);
        // The track covers the whole bar first, and the fill is drawn over it from the left edge.
        painter.drawRoundedRect(rect(), 3, 3);
        if (fill_ > 0) {
            painter.setBrush(color_);
            // Example: a fill of 0.3 colours 48 of the 160 pixels.
            painter.drawRoundedRect(QRectF(0, 0, width() * fill_, height()), 3, 3);
        }
    }

private:
    double fill_ = 0;
    QColor color_;
    QColor track_;
};

namespace {

// This is the number of results that the status text and the collection bar count towards. Whether
// the analysis is ready comes from the data provider, not from this value.
constexpr int kAnalysisThreshold = 10;
// These fixed colours do not follow the theme. refreshStatus and refreshStatistics pass them
// through theme.readable before using them as text colours.
const QColor kReadyGreen(0xFF2E7D32);
const QColor kPlayerBlue(0xFF64B5F6);
const QColor kBankerRed(0xFFE57373);
const QColor kTieGreen(0xFF81C784);

// Labels are set to plain text, so text that looks like markup is shown as written. The optional
// name becomes the object name.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* created = new QLabel(text, parent);
    created->setTextFormat(Qt::PlainText);
    if (name) {
        created->setObjectName(QString::fromLatin1(name));
    }
    return created;
}

Card* card(QWidget* parent) {
    auto* created = new Card(parent);
    created->setRadius(8);
    return created;
}

// The layout is installed on the card, so the card owns it, and the card's contents sit inside
// 12-pixel side and 8-pixel top and bottom margins.
QVBoxLayout* cardColumn(Card* owner, int spacing = 4) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(spacing);
    return column;
}

// A row of a label on the left and its bold value on the right.
QLabel* addStatRow(QVBoxLayout* column, const QString& name, const char* valueName,
                   QList<QLabel*>& labels) {
    auto* row = new QHBoxLayout;
    // column->parentWidget() is the widget the layout is installed on, so both labels are children
    // of the card or holder that shows them.
    auto* nameLabel = label(name, column->parentWidget());
    // The name label's object name is the value's object name plus "Name", for example statTotal
    // and statTotalName.
    nameLabel->setObjectName(QString::fromLatin1(valueName) + QStringLiteral("Name"));
    auto* value = label(QString(), column->parentWidget(), valueName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(nameLabel);
    row->addStretch(1);
    row->addWidget(value);
    column->addLayout(row);
    // Name labels are collected so that styleCards can set their font and colour together. The
    // value label is returned so its refresh step can fill it.
    labels << nameLabel;
    return value;
}

}  // namespace

// The screen is two columns sharing the width 2 to 3. Signals are wired only after both columns
// exist, because the connections use widgets created inside them.
DashboardScreen::DashboardScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);
    columns->addWidget(buildLeftColumn(), 2);
    columns->addWidget(buildRightColumn(), 3);

    SvgDataProvider& data = context_.gameData();
    // Any change to the game data refreshes the whole screen.
    connect(&data, &SvgDataProvider::changed, this, &DashboardScreen::refresh);
    // A change of the animated theme restyles and then refreshes. A change of the theme provider
    // only refreshes, and refreshSession reads the provider's mode for the switch's label and
    // checked state.
    connect(context_.theme, &AnimatedTheme::changed, this, &DashboardScreen::applyTheme);
    connect(context_.themeProvider, &ThemeProvider::changed, this, &DashboardScreen::refresh);
    connect(strategyPanel_, &StrategyPanel::toggled, this,
            &DashboardScreen::_toggleStrategyExpansion);
    // When the panel rebuilds its rows, the tab chain is laid again so that the new rows take
    // their place in it.
    connect(strategyPanel_, &StrategyPanel::rowsChanged, this, &DashboardScreen::orderFocusChain);
    // The switch only asks the provider to toggle. Its checked state comes back through the
    // refresh that the provider's change triggers.
    connect(themeSwitch_, &ToggleSwitch::clicked, context_.themeProvider,
            &ThemeProvider::toggleTheme);
    // The sign-out coroutine is started here and its task is not kept. It checks for itself
    // whether the screen still exists after its wait.
    connect(resetButton_, &QPushButton::clicked, this, [this] { _signOut(); });
    // The rows present now are chained once here, and rowsChanged keeps the chain current
    // afterwards.
    orderFocusChain();
    // applyTheme ends in refresh, so the screen shows the current data before the API service
    // arrives.
    applyTheme();
    // This runs until it awaits the service, and the screen refreshes again once the service is
    // stored.
    _initApiService();
}

void DashboardScreen::orderFocusChain() {
    // Tab goes through the controls from the top of the screen down: the switch and the chart
    // tabs, the strategy rows, the two boards, and the sign-out last.
    QList<QWidget*> chain{themeSwitch_, charts_->tabBar()};
    // Each strategy row is a tab stop of its own, and the panel around them is not in the chain.
    for (StrategyRow* row : strategyPanel_->rows()) {
        chain << row;
    }
    chain << bigRoad_ << roadsCard_ << resetButton_;
    // setTabOrder links one pair at a time, so linking each widget to the one before it builds the
    // whole order. A list of n widgets takes n - 1 calls.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

// Every widget here is a child of the column or of a card inside it, so Qt deletes them with the
// screen. The member pointers only refer to them.
QWidget* DashboardScreen::buildLeftColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    header_ = card(column);
    auto* headerColumn = cardColumn(header_, 2);
    headerTitle_ = label(QStringLiteral("바카라 예측 AI"), header_, "headerTitle");
    headerTitle_->setAlignment(Qt::AlignCenter);
    headerSubtitle_ = label(QStringLiteral("데이터 기반 분석"), header_, "headerSubtitle");
    headerSubtitle_->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(headerTitle_);
    headerColumn->addWidget(headerSubtitle_);

    statistics_ = card(column);
    auto* statisticsColumn = cardColumn(statistics_);
    statisticsTitle_ = label(QStringLiteral("요약 통계"), statistics_, "statisticsTitle");
    // This line is shown instead of the rows while there are no results, and refreshStatistics
    // switches between the two.
    collecting_ = label(QStringLiteral("데이터 수집 중..."), statistics_, "statisticsCollecting");
    statisticsRows_ = new QWidget(statistics_);
    auto* rows = new QVBoxLayout(statisticsRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // All six name labels, from this card and the session card, go into statLabels_ for styleCards
    // to style.
    totalValue_ = addStatRow(rows, QStringLiteral("총 게임:"), "statTotal", statLabels_);
    playerValue_ = addStatRow(rows, QStringLiteral("플레이어:"), "statPlayer", statLabels_);
    bankerValue_ = addStatRow(rows, QStringLiteral("뱅커:"), "statBanker", statLabels_);
    tieValue_ = addStatRow(rows, QStringLiteral("타이:"), "statTie", statLabels_);
    statisticsColumn->addWidget(statisticsTitle_);
    statisticsColumn->addWidget(collecting_);
    statisticsColumn->addWidget(statisticsRows_);

    session_ = card(column);
    auto* sessionColumn = cardColumn(session_);
    sessionTitle_ = label(QStringLiteral("현재 세션 정보"), session_, "sessionTitle");
    sessionColumn->addWidget(sessionTitle_);
    sessionIdValue_ =
        addStatRow(sessionColumn, QStringLiteral("세션 ID:"), "sessionId", statLabels_);
    resultCountValue_ =
        addStatRow(sessionColumn, QStringLiteral("결과 수:"), "resultCount", statLabels_);

    themeCard_ = card(column);
    auto* themeRow = new QHBoxLayout(themeCard_);
    themeRow->setContentsMargins(12, 4, 8, 4);
    themeLabel_ = label(QString(), themeCard_, "themeLabel");
    themeSwitch_ = new ToggleSwitch(themeCard_);
    themeSwitch_->setObjectName(QStringLiteral("themeSwitch"));
    // The label is the switch's name for a screen reader, which also hears what it does.
    themeLabel_->setBuddy(themeSwitch_);
    themeSwitch_->setAccessibleDescription(QStringLiteral("켜면 야간 모드, 끄면 주간 모드"));
    themeRow->addWidget(themeLabel_);
    themeRow->addStretch(1);
    themeRow->addWidget(themeSwitch_);

    status_ = card(column);
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(12, 8, 12, 8);
    statusRow->addStretch(1);
    statusIcon_ = label(QString(), status_);
    statusText_ = label(QString(), status_, "statusText");
    statusRow->addWidget(statusIcon_);
    statusRow->addWidget(statusText_);
    statusRow->addStretch(1);

    newGame_ = card(column);
    newGame_->setObjectName(QStringLiteral("newGameNotice"));
    auto* newGameRow = new QHBoxLayout(newGame_);
    newGameRow->setContentsMargins(12, 8, 12, 8);
    newGameIcon_ = label(QString(), newGame_);
    newGameTitle_ = label(QStringLiteral("새로운 게임 시작됨"), newGame_, "newGameTitle");
    newGameText_ = label(QStringLiteral("데이터 업데이트 중..."), newGame_, "newGameText");
    newGameRow->addWidget(newGameIcon_);
    auto* newGameTexts = new QVBoxLayout;
    newGameTexts->setSpacing(0);
    newGameTexts->addWidget(newGameTitle_);
    newGameTexts->addWidget(newGameText_);
    newGameRow->addLayout(newGameTexts, 1);

    // Page 0 is the collection notice and page 1 the charts. refreshNotices chooses a page by
    // index, so the two addWidget calls below must keep this order.
    flexibleArea_ = new QStackedWidget(column);
    auto* collectionPage = new QWidget(flexibleArea_);
    auto* collectionCentre = new QVBoxLayout(collectionPage);
    collectionCentre->setContentsMargins(0, 0, 0, 0);
    collection_ = card(collectionPage);
    collection_->setObjectName(QStringLiteral("collectionNotice"));
    auto* collectionColumn = cardColumn(collection_, 4);
    collectionColumn->setContentsMargins(16, 12, 16, 12);
    collectionRing_ = new ProgressRing(20, 2, collection_);
    collectionTitle_ = label(QStringLiteral("게임 결과 수집 중"), collection_, "collectionTitle");
    collectionHint_ = label(QStringLiteral("정확한 분석을 위해 잠시만 기다려주세요."), collection_,
                            "collectionHint");
    collectionHint_->setAlignment(Qt::AlignCenter);
    collectionCount_ = label(QString(), collection_, "collectionCount");
    collectionBar_ = new CollectionBar(collection_);
    // Each part is centred on its own line inside the card.
    for (QWidget* part :
         std::initializer_list<QWidget*>{collectionRing_, collectionTitle_, collectionHint_,
                                         collectionCount_, collectionBar_}) {
        collectionColumn->addWidget(part, 0, Qt::AlignHCenter);
    }
    // The stretches above and below keep the card vertically centred in its page.
    collectionCentre->addStretch(1);
    collectionCentre->addWidget(collection_, 0, Qt::AlignHCenter);
    collectionCentre->addStretch(1);
    // The charts are given the game data and the animated theme directly, so they are not
    // refreshed by this screen's refresh.
    charts_ = new ChartsSection(context_.gameData(), *context_.theme, flexibleArea_);
    flexibleArea_->addWidget(collectionPage);
    flexibleArea_->addWidget(charts_);

    resetButton_ = new QPushButton(QStringLiteral("세션 초기화"), column);
    resetButton_->setObjectName(QStringLiteral("resetButton"));
    resetButton_->setCursor(Qt::PointingHandCursor);
    resetButton_->setMinimumHeight(36);
    FocusRing::setShape(resetButton_, 3, 11);
    pressOnEnter(resetButton_);

    layout->addWidget(header_);
    layout->addWidget(statistics_);
    layout->addWidget(session_);
    layout->addWidget(themeCard_);
    layout->addWidget(status_);
    layout->addWidget(newGame_);
    // The stacked area and the stretch after it share the spare height equally. The button always
    // comes last, 6 pixels below the stretch.
    layout->addWidget(flexibleArea_, 1);
    layout->addStretch(1);
    layout->addSpacing(6);
    layout->addWidget(resetButton_);
    return column;
}

// The predictions card takes its natural height, the fixed board box stands below it, and the
// roads area receives all the height that is left.
QWidget* DashboardScreen::buildRightColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    predictions_ = card(column);
    predictions_->setObjectName(QStringLiteral("predictionSection"));
    auto* predictionColumn = cardColumn(predictions_, 6);
    predictionsTitle_ = label(QStringLiteral("다음 게임 예측"), predictions_, "predictionsTitle");
    // Page 0 is the placeholder and page 1 the content. refreshPredictions chooses a page by
    // index, so the add order below must stay.
    predictionPages_ = new QStackedWidget(predictions_);

    auto* placeholder = new QWidget(predictionPages_);
    auto* placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->addStretch(1);
    placeholderIcon_ = label(QString(), placeholder);
    placeholderTitle_ = label(QStringLiteral("분석 데이터 부족"), placeholder, "placeholderTitle");
    placeholderHint_ =
        label(QStringLiteral("최소 10개 게임 결과 필요"), placeholder, "placeholderHint");
    for (QLabel* part : {placeholderIcon_, placeholderTitle_, placeholderHint_}) {
        placeholderColumn->addWidget(part, 0, Qt::AlignHCenter);
    }
    placeholderColumn->addStretch(1);

    auto* content = new QWidget(predictionPages_);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    recommendation_ = new RecommendationPanel(content);
    strategiesHeading_ = label(QStringLiteral("전략별 상세 분석"), content, "strategiesHeading");
    strategiesHeading_->setAlignment(Qt::AlignCenter);
    // The rows take their whole height while the column has room and scroll inside when not.
    auto* rowsScroll = new NaturalScrollArea(content);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    // The rows are the keyboard's stops; the list around them is not one.
    rowsScroll->setFocusPolicy(Qt::NoFocus);
    rowsScroll->setObjectName(QStringLiteral("strategyRows"));
    // The scroll area and its viewport's child widget are made transparent, so the prediction
    // card's fill shows behind the rows.
    rowsScroll->setStyleSheet(
        QStringLiteral("QScrollArea#strategyRows, QScrollArea#strategyRows > QWidget > QWidget { "
                       "background: transparent; }"));
    auto* rowsHolder = new QWidget(rowsScroll);
    auto* rowsColumn = new QVBoxLayout(rowsHolder);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    strategyPanel_ = new StrategyPanel(rowsHolder);
    rowsColumn->addWidget(strategyPanel_);
    // The stretch under the panel keeps the rows at the top when the area is taller than they are.
    rowsColumn->addStretch(1);
    rowsScroll->setWidget(rowsHolder);
    contentColumn->addWidget(recommendation_);
    contentColumn->addSpacing(6);
    contentColumn->addWidget(strategiesHeading_);
    contentColumn->addSpacing(4);
    contentColumn->addWidget(rowsScroll, 1);

    predictionPages_->addWidget(placeholder);
    predictionPages_->addWidget(content);
    predictionColumn->addWidget(predictionsTitle_);
    predictionColumn->addWidget(predictionPages_, 1);

    auto* boardBox = new QWidget(column);
    boardBox->setObjectName(QStringLiteral("bigRoadBox"));
    // The box has a fixed 166-pixel height, so the board's height does not change with the column,
    // and the board inside uses 16-pixel cells.
    boardBox->setFixedHeight(166);
    auto* boardLayout = new QVBoxLayout(boardBox);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    bigRoad_ = new BigRoad(*context_.theme, boardBox);
    bigRoad_->setCellSize(16);
    boardLayout->addWidget(bigRoad_);

    // The free height under the board holds the roads card whenever the card fits there whole.
    roadsCard_ = new RoadsCard(*context_.theme);
    auto* roadsArea = new FitOrHide(roadsCard_, column);
    roadsArea->setContentsMargins(0, 0, 0, 0);

    // The prediction section takes its natural height, the board stands 8 pixels under it, and
    // what is left of the column goes below the board.
    predictions_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(predictions_);
    layout->addSpacing(8);
    layout->addWidget(boardBox);
    layout->addSpacing(6);
    // Only the roads area has a stretch factor, so all the free height of the column goes to it.
    layout->addWidget(roadsArea, 1);
    return column;
}

// Fills the whole screen with the current theme's background on every paint, and the cards paint
// themselves over it.
void DashboardScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), context_.theme->current().background);
}

// Reads the provider and the theme once, so every step works from the same data. Each step writes
// only its own widgets, so no step depends on another having run first.
void DashboardScreen::refresh() {
    const SvgDataProvider& data = context_.gameData();
    const Theme& theme = context_.theme->current();
    refreshStatistics(data, theme);
    refreshSession(data, theme);
    refreshStatus(data, theme);
    refreshNotices(data, theme);
    refreshPredictions(data, theme);
    // Both boards receive the full result list on every refresh, whatever caused it.
    bigRoad_->setResults(data.results());
    roadsCard_->setResults(data.results());
    // No repaint of the whole screen: every part repaints itself when what it shows changes.
}

// Sets the styling that depends on the theme alone, then calls refresh, whose steps set the
// remaining colours together with the text.
void DashboardScreen::applyTheme() {
    const Theme& theme = context_.theme->current();
    styleCards(theme);
    resetButton_->setIcon(makeIcon(IconShape::Exit, theme.error, 18));
    resetButton_->setFont(theme.labelLarge.font());
    // The stylesheet takes the theme's error colour at full, half and 0.08 opacity. HexArgb keeps
    // the alpha, which name() with no argument leaves out.
    resetButton_->setStyleSheet(
        // No focus frame of the style's: the window's focus ring marks keyboard focus.
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                       " border-radius: 8px; padding: 4px 12px; outline: none; }"
                       "QPushButton:hover { background: %3; }")
            .arg(theme.error.name(), withOpacity(theme.error, 0.5).name(QColor::HexArgb),
                 withOpacity(theme.error, 0.08).name(QColor::HexArgb)));
    refresh();
    // The background is the theme's.
    update();
}

void DashboardScreen::styleCards(const Theme& theme) {
    const QColor border = withOpacity(theme.divider, 0.5);
    for (Card* block : {header_, statistics_, session_, themeCard_}) {
        block->setFill(withOpacity(theme.card, 0.8));
        block->setBorder(border, 1);
    }
    for (Card* block :
         {statistics_, session_, themeCard_, status_, newGame_, collection_, predictions_}) {
        block->setElevation(0.5, theme.shadow);
    }
    // The header is not in the shadow loop above, and its elevation is set to zero here.
    header_->setElevation(0);
    for (Card* block : {predictions_, collection_}) {
        block->setFill(withOpacity(theme.card, 0.9));
        block->setBorder(border, 1);
    }
    status_->setBorder(border, 1);
    newGame_->setBorder(border, 1);

    const QFont title = theme.titleMedium.withSize(15).font();
    for (QLabel* heading : {headerTitle_, statisticsTitle_, sessionTitle_, predictionsTitle_}) {
        heading->setFont(title);
        setTextColor(heading, theme.titleMedium.color);
    }
    // The four headings share a 15-point title font first, then headerTitle_ is set to 18. This
    // line must stay after the loop or the loop would undo it.
    headerTitle_->setFont(theme.titleLarge.withSize(18).font());
    headerSubtitle_->setFont(theme.bodySmall.font());
    setTextColor(headerSubtitle_, theme.bodySmall.color);
    for (QLabel* name : statLabels_) {
        name->setFont(theme.bodySmall.withSize(13).font());
        setTextColor(name, theme.text);
    }
    collecting_->setFont(theme.bodySmall.withSize(13).font());
    // The collecting text uses the disabled colour as adjusted by theme.readable against the
    // blockSurface colour.
    setTextColor(collecting_, theme.readable(theme.disabled, blockSurface(theme)));
}

void DashboardScreen::refreshStatistics(const SvgDataProvider& data, const Theme& theme) {
    const ShoeStatistics counts = countOutcomes(data.results());
    // With no results only the collecting line shows. The rows are hidden, and the return below
    // leaves their previous text unchanged.
    collecting_->setVisible(counts.total == 0);
    statisticsRows_->setVisible(counts.total > 0);
    if (counts.total == 0) {
        return;
    }
    const QFont bold = theme.bodySmall.withSize(13).withWeight(QFont::Bold).font();
    // The total uses the theme's text colour and the three outcomes use the fixed side colours.
    // Each colour goes through theme.readable against blockSurface before it is applied.
    const std::pair<QLabel*, QColor> colours[] = {{totalValue_, theme.text},
                                                  {playerValue_, kPlayerBlue},
                                                  {bankerValue_, kBankerRed},
                                                  {tieValue_, kTieGreen}};
    for (const auto& [value, colour] : colours) {
        value->setFont(bold);
        setTextColor(value, theme.readable(colour, blockSurface(theme)));
    }
    totalValue_->setText(QString::number(counts.total));
    // Shares are of all results, unknown ones included, so 1 Player out of 2 results, where the
    // other is unknown, is given a share of 0.5.
    playerValue_->setText(countWithPercent(counts.player, counts.total));
    bankerValue_->setText(countWithPercent(counts.banker, counts.total));
    tieValue_->setText(countWithPercent(counts.tie, counts.total));
}

void DashboardScreen::refreshSession(const SvgDataProvider& data, const Theme& theme) {
    const QFont bold = theme.bodySmall.withSize(13).withWeight(QFont::Bold).font();
    for (QLabel* value : {sessionIdValue_, resultCountValue_}) {
        value->setFont(bold);
        setTextColor(value, theme.text);
    }
    sessionIdValue_->setText(shortSessionId(data.currentGameSessionId()));
    resultCountValue_->setText(QString::number(data.currentResultCount()));

    // The label and the checked state follow the provider's mode, while the accent colours below
    // follow the animated theme's isDark.
    const bool dark = context_.themeProvider->isDarkMode();
    const QString mode = dark ? QStringLiteral("야간 모드") : QStringLiteral("주간 모드");
    // The text is set and announced only when it differs, so a screen reader hears a mode change
    // once rather than on every refresh.
    if (themeLabel_->text() != mode) {
        themeLabel_->setText(mode);
        announceChange(themeSwitch_, QAccessible::NameChanged);
    }
    themeLabel_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::DemiBold).font());
    setTextColor(themeLabel_, theme.text);
    // Setting the checked state from the provider keeps the switch in step when the mode changes
    // through anything other than the switch.
    themeSwitch_->setChecked(dark);
    themeSwitch_->setAccent(theme.primary, QColor::fromRgba(theme.isDark ? 0x61FFFFFF : 0x61000000),
                            theme.isDark ? QColor(0xFFBDBDBD) : QColor(0xFFFAFAFA));
}

void DashboardScreen::refreshStatus(const SvgDataProvider& data, const Theme& theme) {
    const bool ready = data.isAnalysisReady();
    // Readiness comes from the provider. While it is not ready, the text shows the result count
    // against kAnalysisThreshold, for example (4/10).
    const QColor colour = ready ? kReadyGreen : theme.secondary;
    // The card is tinted with the state colour at 0.15 opacity. The text colour is chosen by
    // theme.readable against that same tint laid over the background, computed by tintOver.
    status_->setFill(withOpacity(colour, 0.15));
    statusIcon_->setPixmap(iconPixmap(ready ? IconShape::CheckCircle : IconShape::Hourglass, colour,
                                      18, devicePixelRatioF()));
    statusText_->setText(ready ? QStringLiteral("분석 준비 완료")
                               : QStringLiteral("분석 데이터 수집 중 (%1/%2)")
                                     .arg(data.results().size())
                                     .arg(kAnalysisThreshold));
    statusText_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::Bold).font());
    setTextColor(statusText_, theme.readable(colour, tintOver(colour, 0.15, theme.background)));
}

void DashboardScreen::refreshNotices(const SvgDataProvider& data, const Theme& theme) {
    // The new-game card is shown only while the provider flags a new game, but it is restyled on
    // every refresh either way.
    newGame_->setVisible(data.isNewGame());
    newGame_->setFill(withOpacity(theme.tertiaryContainer, 0.7));
    newGameIcon_->setPixmap(
        iconPixmap(IconShape::NewBadge, theme.onTertiaryContainer, 24, devicePixelRatioF()));
    newGameTitle_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::Bold).font());
    newGameText_->setFont(theme.bodySmall.font());
    setTextColor(newGameTitle_, theme.onTertiaryContainer);
    setTextColor(newGameText_, theme.onTertiaryContainer);

    // The collection page stays up while the provider is not ready or a new game is flagged. The
    // charts show only when both conditions clear.
    const bool collecting = !data.isAnalysisReady() || data.isNewGame();
    flexibleArea_->setCurrentIndex(collecting ? 0 : 1);
    const auto count = data.results().size();
    collectionRing_->setColor(theme.primary);
    collectionTitle_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::Bold).font());
    setTextColor(collectionTitle_, theme.text);
    for (QLabel* line : {collectionHint_, collectionCount_}) {
        line->setFont(theme.bodySmall.font());
        setTextColor(line, theme.bodySmall.color);
    }
    // The bar's fill is the count over 10, so 4 results give 0.4, and anything from 10 up is
    // clamped to a full bar by CollectionBar::set.
    collectionCount_->setText(QStringLiteral("수집: %1/%2").arg(count).arg(kAnalysisThreshold));
    collectionBar_->set(static_cast<double>(count) / kAnalysisThreshold, theme.primary,
                        theme.surfaceVariant);
}

void DashboardScreen::refreshPredictions(const SvgDataProvider& data, const Theme& theme) {
    // The content page is shown only when the provider is ready, no new game is flagged, and at
    // least one prediction exists. Otherwise the placeholder page stays.
    const bool show = data.isAnalysisReady() && !data.isNewGame() && !data.predictions().isEmpty();
    predictionPages_->setCurrentIndex(show ? 1 : 0);
    // Only the page shown counts towards the section's natural height.
    for (int page = 0; page < predictionPages_->count(); ++page) {
        const bool current = page == predictionPages_->currentIndex();
        // A stacked widget otherwise sizes to its largest page, so the hidden page is marked
        // Ignored and a long strategy list cannot hold the section tall behind the placeholder.
        predictionPages_->widget(page)->setSizePolicy(
            QSizePolicy::Preferred, current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    if (!show) {
        placeholderIcon_->setPixmap(
            iconPixmap(IconShape::HourglassEmpty, theme.disabled, 36, devicePixelRatioF()));
        placeholderTitle_->setFont(theme.bodyMedium.withWeight(QFont::Bold).font());
        placeholderHint_->setFont(theme.bodySmall.font());
        const QColor placeholder = theme.readable(theme.disabled, predictionsSurface(theme));
        setTextColor(placeholderTitle_, placeholder);
        setTextColor(placeholderHint_, placeholder);
        // Returning here skips presenting the recommendation and the rows, so they keep their last
        // content while hidden.
        return;
    }
    // The recommendation and the rows are built from the same predictions. The rows also receive
    // the expansion map that _toggleStrategyExpansion changes.
    recommendation_->present(recommend(data.predictions()), theme);
    strategiesHeading_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::Bold).font());
    setTextColor(strategiesHeading_, theme.text);
    strategyPanel_->present(data.predictions(), data, _expandedStrategies, theme);
}

void DashboardScreen::_toggleStrategyExpansion(const QString& strategy) {
    // A strategy not yet in the map reads as collapsed, so its first toggle expands it. The full
    // refresh then redraws the rows with the new state.
    _expandedStrategies.insert(strategy, !_expandedStrategies.value(strategy, false));
    refresh();
}

QCoro::Task<> DashboardScreen::_initApiService() {
    // The QPointer is taken before the wait because the screen can be deleted while the service is
    // being fetched. After the wait, apiService_ is written and refresh called only if the screen
    // still exists.
    QPointer<DashboardScreen> self(this);
    ApiService* service = co_await ApiService::getInstance();
    if (self) {
        apiService_ = service;
        refresh();
    }
}

QCoro::Task<> DashboardScreen::_signOut() {
    // If the service has not arrived yet, pressing the button does nothing.
    if (!apiService_) {
        co_return;
    }
    QPointer<DashboardScreen> self(this);
    // Only std::exception is caught here. The snack bar is shown only if the screen still exists
    // after the failed wait.
    try {
        co_await apiService_->logout();
    } catch (const std::exception&) {
        // The login screen would tell the user they are signed out while the token may still
        // be stored: they stay here, told why, and may press the button again.
        if (self) {
            SnackBar::show(this,
                           QStringLiteral("로그아웃하지 못했습니다: 저장된 로그인 정보를 삭제할 수 "
                                          "없습니다. 잠시 후 다시 시도해주세요."),
                           NoticeKind::Failure);
        }
        co_return;
    }
    // Only a completed logout leads on, and the navigator's replaceAll is given a new login screen
    // from the context.
    if (self) {
        context_.navigator->replaceAll(context_.makeLoginScreen());
    }
}
