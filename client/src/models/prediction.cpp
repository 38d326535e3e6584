/*
 * Looks up a probability by outcome with a linear scan that returns the first matching entry, and
 * compares predictions with a tolerance over this side's entries.
 */
#include "models/prediction.h"

#include <algorithm>
#include <cmath>

std::optional<double> probabilityOf(const ProbabilityMap& map, QStringView outcome) {
    const auto it = std::find_if(map.begin(), map.end(),
                                 [&](const ProbabilityEntry& e) { return e.outcome == outcome; });
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->probability;
}

bool Prediction::operator==(const Prediction& other) const {
    if (this == &other) {
        return true;
    }
    if (strategy != other.strategy) {
        return false;
    }
    return std::all_of(probabilities.begin(), probabilities.end(), [&](const ProbabilityEntry& e) {
        const auto theirs = probabilityOf(other.probabilities, e.outcome);
        // The difference must be strictly under 0.0001, so 0.5 against 0.50005 matches. A key
        // absent from the other map fails, and an empty map matches any map with the same
        // strategy.
        return theirs && std::abs(e.probability - *theirs) < 0.0001;
    });
}
