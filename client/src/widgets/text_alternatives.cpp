/*
 * Turns game results, the roads scoreboard and chart series into short Korean sentences for screen
 * readers. Each public function first checks its input and returns a fixed no-results or no-data
 * sentence when there is nothing to read. Otherwise it builds the sentence from parts joined with
 * commas. The unnamed helpers give words for marks, preview each road's next mark and read the
 * newest run of a road, and no state is kept between calls.
 */
#include "widgets/text_alternatives.h"

#include <QStringList>

#include "models/outcome.h"
#include "models/percent.h"

namespace text_alternative {

namespace {

const QString kNoResults = QStringLiteral("결과 데이터가 없습니다.");
const QString kNoData = QStringLiteral("데이터 없음");

QString markWord(roads::Mark mark) {
    return mark == roads::Mark::Red ? QStringLiteral("빨강") : QStringLiteral("파랑");
}

QString markWord(const std::optional<roads::Mark>& mark) {
    // An empty optional reads as the none word.
    return mark ? markWord(*mark) : QStringLiteral("없음");
}

// "1군 빨강, 2군 파랑, 3군 없음".
QString previewLine(const std::array<std::optional<roads::Mark>, roads::kRoadCount>& marks) {
    QStringList parts;
    // Roads are numbered from 1 in the text, so road index 0 reads as the first road.
    for (int road = 0; road < roads::kRoadCount; ++road) {
        parts << QStringLiteral("%1군 %2").arg(road + 1).arg(markWord(marks[road]));
    }
    return parts.join(QStringLiteral(", "));
}

// "빨강 2연속": the newest mark and how many equal marks end the road; "없음" for no marks.
QString newestMarks(const QList<roads::Mark>& marks) {
    if (marks.isEmpty()) {
        return QStringLiteral("없음");
    }
    qsizetype repeats = 0;
    // Walks back from the newest mark while each mark equals it: for Blue, Red, Red it counts 2.
    for (auto mark = marks.crbegin(); mark != marks.crend() && *mark == marks.last(); ++mark) {
        ++repeats;
    }
    return QStringLiteral("%1 %2연속").arg(markWord(marks.last())).arg(repeats);
}

QString percentOf(double rate) {
    // The rate arrives in percent units and is handed to roundedPercent as a fraction; a percent
    // sign is appended to what it returns.
    return QString::number(roundedPercent(rate / 100.0)) + QLatin1Char('%');
}

}  // namespace

QString outcomeWord(QStringView outcome) {
    if (outcome.compare(Outcome::player, Qt::CaseInsensitive) == 0) {
        return QStringLiteral("플레이어");
    }
    if (outcome.compare(Outcome::banker, Qt::CaseInsensitive) == 0) {
        return QStringLiteral("뱅커");
    }
    if (outcome.compare(Outcome::tie, Qt::CaseInsensitive) == 0) {
        return QStringLiteral("타이");
    }
    return QStringLiteral("알 수 없음");
}

QString bigRoad(const QList<BaccaratResult>& results) {
    if (results.isEmpty()) {
        return kNoResults;
    }
    QStringList parts{QStringLiteral("%1게임").arg(results.size())};

    // The board opens a column whenever a placed outcome differs from the last one placed, and
    // places every outcome but exactly "Tie": the current run is the last column's count.
    const BaccaratResult* runOutcome = nullptr;
    qsizetype run = 0;
    // Walks newest first: for P, B, T, B (oldest to newest) it counts B, skips T, counts B, then
    // stops at P, giving a run of 2 Bankers.
    for (auto result = results.crbegin(); result != results.crend(); ++result) {
        if (result->outcome == Outcome::tie) {
            continue;
        }
        if (runOutcome && result->outcome != runOutcome->outcome) {
            break;
        }
        runOutcome = &*result;
        ++run;
    }
    // When every result is a tie, no run exists and that part is left out.
    if (runOutcome) {
        parts << QStringLiteral("%1 %2연속").arg(outcomeWord(runOutcome->outcome)).arg(run);
    }

    QStringList recent;
    for (auto result = results.crbegin(); result != results.crend() && recent.size() < kRecentCount;
         ++result) {
        recent << outcomeWord(result->outcome);
    }
    parts << QStringLiteral("최근 결과(최신순): ") + recent.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(", "));
}

QString roads(const roads::Scoreboard& board, qsizetype hands) {
    if (hands == 0) {
        return kNoResults;
    }
    QStringList roadsNow;
    for (int road = 0; road < roads::kRoadCount; ++road) {
        roadsNow << QStringLiteral("%1군 %2").arg(road + 1).arg(
            newestMarks(board.derived[road].marks));
    }
    // The three string arguments fill %1 to %3 in one pass, so text inside a preview is never
    // taken for a placeholder; the hand count then fills %4.
    return QStringLiteral("뱅커 나오면: %1. 플레이어 나오면: %2. 중국점 %3. 육매 %4게임.")
        .arg(previewLine(board.ifBanker), previewLine(board.ifPlayer),
             roadsNow.join(QStringLiteral(", ")))
        .arg(hands);
}

QString gameFlow(const chart_data::SeriesMap<chart_data::ChartDataNumeric>& data) {
    const QString player = Outcome::player.toString();
    const QString banker = Outcome::banker.toString();
    // Both series must exist and hold a point, since last() is read from each.
    if (!data.contains(player) || !data.contains(banker) || data[player].isEmpty() ||
        data[banker].isEmpty()) {
        return kNoData;
    }
    const chart_data::ChartDataNumeric lastPlayer = data[player].last();
    const chart_data::ChartDataNumeric lastBanker = data[banker].last();
    return QStringLiteral("최근 10게임 승률(%1턴): 플레이어 %2, 뱅커 %3")
        .arg(qRound64(qMax(lastPlayer.x, lastBanker.x)))
        .arg(percentOf(lastPlayer.y), percentOf(lastBanker.y));
}

QString streaks(const chart_data::SeriesMap<chart_data::ChartDataCategory>& data) {
    const QString player = Outcome::player.toString();
    const QString banker = Outcome::banker.toString();
    if (!data.contains(player) || !data.contains(banker) ||
        (data[player].isEmpty() && data[banker].isEmpty())) {
        return kNoData;
    }
    const auto side = [&](const QString& key, const QString& word) {
        QStringList counts;
        for (const chart_data::ChartDataCategory& point : data[key]) {
            if (point.y > 0) {
                // A point with x 3 and y 2 reads as a streak length of 3 seen twice; y is rounded
                // first.
                counts << QStringLiteral("%1연승 %2회").arg(point.x).arg(qRound64(point.y));
            }
        }
        return word + QStringLiteral(": ") +
               (counts.isEmpty() ? QStringLiteral("없음") : counts.join(QStringLiteral(", ")));
    };
    return side(player, QStringLiteral("플레이어")) + QStringLiteral(". ") +
           side(banker, QStringLiteral("뱅커"));
}

}  // namespace text_alternative
