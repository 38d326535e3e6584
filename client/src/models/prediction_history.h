// One logged prediction of one strategy for one turn, with the result that followed, and its
// external JSON form.
#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "models/local_time.h"
#include "models/prediction.h"

struct PredictionHistory {
    QString strategy;
    QString predictedOutcome;
    QString actualOutcome;
    Timestamp timestamp;
    double predictionProbability = 0.0;
    bool isCorrect = false;
    int turnNumber = 0;
    QString gameSessionId;
    ProbabilityMap allProbabilities;

    // Keys in the order of the fields above; the timestamp in local ISO 8601 form.
    nlohmann::ordered_json toJson() const;
};
