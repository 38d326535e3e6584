// One strategy's prediction for the next hand, with its probability map in the server's key
// order (the order decides which side wins a tie in the pick rule).
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct ProbabilityEntry {
    QString outcome;
    double probability = 0.0;

    friend bool operator==(const ProbabilityEntry&, const ProbabilityEntry&) = default;
};

// An ordered map: entries keep the order in which the server listed them.
using ProbabilityMap = QList<ProbabilityEntry>;

std::optional<double> probabilityOf(const ProbabilityMap& map, QStringView outcome);

struct Prediction {
    QString strategy;
    ProbabilityMap probabilities;

    // Equal when the strategies match and every entry of this map has a counterpart in the
    // other's map less than 0.0001 away. Only this side's keys are walked, so the relation is
    // not symmetric when the key sets differ.
    bool operator==(const Prediction& other) const;
};

// Equal predictions always share their strategy, so hashing the name alone keeps the rule
// that equal values hash equally (the tolerance makes the probabilities unhashable).
inline size_t qHash(const Prediction& prediction, size_t seed = 0) {
    return qHash(prediction.strategy, seed);
}

template <>
struct std::hash<Prediction> {
    size_t operator()(const Prediction& prediction) const noexcept { return qHash(prediction); }
};
