// One hand's result in the current shoe: the outcome and the scoreboard coordinates of the
// mark it came from.
#pragma once

#include <QString>

#include "models/svg_data.h"

struct BaccaratResult {
    QString outcome;
    QString dataX;
    QString dataY;

    static BaccaratResult fromMark(const SVGData& mark) {
        return BaccaratResult{mapSvgDataToOutcome(mark), mark.dataX, mark.dataY};
    }

    friend bool operator==(const BaccaratResult&, const BaccaratResult&) = default;
};
