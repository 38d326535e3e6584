/*
 * Builds the record's external JSON as ordered_json, so the keys come out in the order written
 * here and the probability object keeps the map's entry order.
 */
#include "models/prediction_history.h"

#include <nlohmann/json.hpp>

nlohmann::ordered_json PredictionHistory::toJson() const {
    nlohmann::ordered_json probabilities = nlohmann::ordered_json::object();
    for (const auto& entry : allProbabilities) {
        // A repeated outcome keeps its first position and takes the last value.
        probabilities[entry.outcome.toStdString()] = entry.probability;
    }
    return nlohmann::ordered_json{
        {"strategy", strategy.toStdString()},
        {"predictedOutcome", predictedOutcome.toStdString()},
        {"actualOutcome", actualOutcome.toStdString()},
        {"timestamp", formatLocalTimestamp(timestamp).toStdString()},
        {"predictionProbability", predictionProbability},
        {"isCorrect", isCorrect},
        {"turnNumber", turnNumber},
        {"gameSessionId", gameSessionId.toStdString()},
        {"allProbabilities", std::move(probabilities)},
    };
}
