// One hand's result in the current shoe: the outcome and the scoreboard coordinates of the
// mark it came from.
#pragma once

#include <QList>
#include <QString>

#include "models/svg_data.h"

struct BaccaratResult {
    QString outcome;
    QString dataX;
    QString dataY;

    static BaccaratResult fromMark(const SVGData& mark) {
        return BaccaratResult{mapSvgDataToOutcome(mark), mark.dataX, mark.dataY};
    }

    static QList<BaccaratResult> fromMarks(const QList<SVGData>& marks) {
        QList<BaccaratResult> results;
        results.reserve(marks.size());
        for (const SVGData& mark : marks) {
            results.append(fromMark(mark));
        }
        return results;
    }

    friend bool operator==(const BaccaratResult&, const BaccaratResult&) = default;
};
