/*
 * Turns a shoe's results into chart series. _calculateStreaks counts the runs of one side,
 * _prepareStreakComparisonData runs it for both sides and lines the counts up by length, and
 * _prepareGameFlowData slides a ten-hand window over the results. The two label helpers place the
 * game-flow chart's horizontal labels. Series are keyed by the Player and Banker outcome strings.
 */
#include "widgets/chart_data.h"

#include <algorithm>
#include <cmath>

#include "models/outcome.h"

namespace chart_data {

namespace {

const QString kPlayer = Outcome::player.toString();
const QString kBanker = Outcome::banker.toString();

int countOf(const StreakTable& table, int length) {
    const auto found = table.find(length);
    return found == table.end() ? 0 : found->second;
}

int longestLength(const StreakTable& table) {
    return table.empty() ? 0 : table.rbegin()->first;
}

}  // namespace

StreakTable _calculateStreaks(QStringView side, const QList<BaccaratResult>& results) {
    StreakTable table;
    int run = 0;
    // Ties leave lastOutcome untouched, so a run carries on across them: P P T P B records one
    // streak of 3.
    QStringView lastOutcome;
    for (const BaccaratResult& result : results) {
        const QString& outcome = result.outcome;
        if (outcome == Outcome::tie) {
            continue;
        }
        if (outcome == side) {
            run = lastOutcome == side ? run + 1 : 1;
        } else {
            // Only a run of `side` that this outcome interrupts is recorded; run resets either
            // way.
            if (run > 0 && lastOutcome == side) {
                ++table[run];
            }
            run = 0;
        }
        lastOutcome = outcome;
    }
    // The run still open at the end of the list is recorded too.
    if (run > 0 && lastOutcome == side) {
        ++table[run];
    }
    return table;
}

SeriesMap<ChartDataCategory> _prepareStreakComparisonData(const QList<BaccaratResult>& results) {
    const StreakTable player = _calculateStreaks(Outcome::player, results);
    const StreakTable banker = _calculateStreaks(Outcome::banker, results);
    int longest = std::max(longestLength(player), longestLength(banker));
    // Results with no Player or Banker streak, such as all ties, still get one length, so the
    // chart shows a single zero column rather than no series.
    if (longest == 0 && !results.isEmpty()) {
        longest = 1;
    }

    QList<ChartDataCategory> playerPoints;
    QList<ChartDataCategory> bankerPoints;
    playerPoints.reserve(longest);
    bankerPoints.reserve(longest);
    for (int length = 1; length <= longest; ++length) {
        const QString label = QString::number(length);
        playerPoints.append({label, double(countOf(player, length)), kPlayerSeriesColor});
        bankerPoints.append({label, double(countOf(banker, length)), kBankerSeriesColor});
    }
    return {{kPlayer, playerPoints}, {kBanker, bankerPoints}};
}

SeriesMap<ChartDataNumeric> _prepareGameFlowData(const QList<BaccaratResult>& results) {
    if (results.size() < kGameFlowWindow) {
        return {};
    }
    QList<ChartDataNumeric> playerPoints;
    QList<ChartDataNumeric> bankerPoints;
    playerPoints.reserve(results.size() - kGameFlowWindow + 1);
    bankerPoints.reserve(results.size() - kGameFlowWindow + 1);

    // Each outcome is read once; the window's counts then slide one hand at a time.
    QList<int> isPlayer(results.size());
    QList<int> isBanker(results.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        isPlayer[i] = results[i].outcome == Outcome::player;
        isBanker[i] = results[i].outcome == Outcome::banker;
    }
    int players = 0;
    int bankers = 0;
    for (qsizetype newest = 0; newest < results.size(); ++newest) {
        players += isPlayer[newest];
        bankers += isBanker[newest];
        // From the eleventh hand on, the hand leaving the window is subtracted, so the counts
        // always cover the last ten hands.
        if (newest >= kGameFlowWindow) {
            players -= isPlayer[newest - kGameFlowWindow];
            bankers -= isBanker[newest - kGameFlowWindow];
        }
        const int decided = players + bankers;
        // The first point is at index 9. A window of ten ties has no decided hand and makes no
        // point, which avoids dividing by zero.
        if (newest < kGameFlowWindow - 1 || decided == 0) {
            continue;
        }
        const double x = double(newest);
        playerPoints.append({x, double(players) / decided * 100});
        bankerPoints.append({x, double(bankers) / decided * 100});
    }
    return {{kPlayer, playerPoints}, {kBanker, bankerPoints}};
}

int gameFlowLabelInterval(qsizetype pointCount) {
    // For example, 30 points give an interval of 7.
    return pointCount <= 20 ? 5 : int(pointCount / 4);
}

QList<double> gameFlowLabelPositions(double first, double last, int interval) {
    QList<double> positions{first};
    // A step of at least 1 keeps the loop finite when the interval is zero or negative.
    const double step = std::max(interval, 1);
    for (double value = std::ceil(first / step) * step; value < last; value += step) {
        // For example, with first 9, last 30 and interval 5: 10 is only 1 from 9 and is skipped,
        // giving 9, 15, 20, 25, 30.
        if (value - first >= step / 2 && last - value >= step / 2) {
            positions.append(value);
        }
    }
    // When first equals last, only a single label is produced.
    if (last > first) {
        positions.append(last);
    }
    return positions;
}

}  // namespace chart_data
