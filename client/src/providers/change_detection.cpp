/*
 * Each returned line is ready for the console. describeMark writes a mark as its text followed by
 * its position, for example P (3, 1).
 */
#include "providers/change_detection.h"

namespace {

QString describeMark(const SVGData& mark) {
    return mark.text + QStringLiteral(" (") + mark.dataX + QStringLiteral(", ") + mark.dataY +
           QLatin1Char(')');
}

}  // namespace

QStringList describeChange(const QList<SVGData>& previous, const QList<SVGData>& next) {
    if (previous.size() != next.size()) {
        return {QStringLiteral("데이터 길이 변경 감지: 이전=%1, 새로운=%2")
                    .arg(previous.size())
                    .arg(next.size())};
    }
    if (!previous.isEmpty()) {
        const SVGData& before = previous.last();
        const SVGData& after = next.last();
        // The type is left out here, so a change of type alone in the last mark is reported by the
        // index scan below.
        if (before.dataX != after.dataX || before.dataY != after.dataY || before.text != after.text) {
            return {QStringLiteral("새로운 결과 감지:"),
                    QStringLiteral("  이전 마지막: ") + describeMark(before),
                    QStringLiteral("  새로운 마지막: ") + describeMark(after)};
        }
    }
    // The sizes are equal by now, so next[i] is in range. Two empty lists end here with no lines.
    for (qsizetype i = 0; i < previous.size(); ++i) {
        const SVGData& before = previous[i];
        const SVGData& after = next[i];
        if (before.dataX != after.dataX || before.dataY != after.dataY ||
            before.text != after.text || before.type != after.type) {
            return {QStringLiteral("데이터 변경 감지 (인덱스 %1):").arg(i),
                    QStringLiteral("  이전: ") + describeMark(before),
                    QStringLiteral("  새로운: ") + describeMark(after)};
        }
    }
    return {};
}
