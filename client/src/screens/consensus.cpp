/*
 * Reduces the strategies' predictions to one side. pickOf takes each prediction's strongest
 * non-tie entry. recommend sums those picks per side, divides each sum by the number of
 * predictions that had a pick, and then settles equal averages by vote count.
 */
#include "screens/consensus.h"

#include "models/outcome.h"

std::optional<Pick> pickOf(const Prediction& prediction) {
    std::optional<Pick> kept;
    for (const ProbabilityEntry& entry : prediction.probabilities) {
        if (entry.outcome == Outcome::tie) {
            continue;
        }
        // The negated comparison lets an equal probability replace the kept pick, so the later
        // entry wins ties. The first non-tie entry is always taken.
        if (!kept || !(kept->probability > entry.probability)) {
            kept = Pick{entry.outcome, entry.probability};
        }
    }
    return kept;
}

Recommendation recommend(const QList<Prediction>& predictions) {
    double playerScore = 0.0;
    double bankerScore = 0.0;
    int playerVotes = 0;
    int bankerVotes = 0;
    int counted = 0;
    for (const Prediction& prediction : predictions) {
        const auto pick = pickOf(prediction);
        if (!pick) {
            continue;
        }
        ++counted;
        if (pick->outcome == Outcome::player) {
            playerScore += pick->probability;
            ++playerVotes;
        } else if (pick->outcome == Outcome::banker) {
            bankerScore += pick->probability;
            ++bankerVotes;
        }
    }
    // With no pick at all the result is undecided at 0.5 with no agreement. This also keeps the
    // divisions below away from zero.
    if (counted == 0) {
        return {Recommendation::Side::Undecided, 0.5, 0};
    }

    // Both averages divide by every counted prediction, not by each side's votes. One Player pick
    // at 0.8 and one Banker pick at 0.6 give 0.4 against 0.3. A pick whose key is neither side
    // counts in the divisor but adds to neither score.
    const double playerAverage = playerScore / counted;
    const double bankerAverage = bankerScore / counted;
    if (playerAverage > bankerAverage) {
        return {Recommendation::Side::Player, playerAverage, playerVotes};
    }
    if (bankerAverage > playerAverage) {
        return {Recommendation::Side::Banker, bankerAverage, bankerVotes};
    }
    if (playerVotes > bankerVotes) {
        return {Recommendation::Side::Player, 0.5, playerVotes};
    }
    if (bankerVotes > playerVotes) {
        return {Recommendation::Side::Banker, 0.5, bankerVotes};
    }
    return {Recommendation::Side::Undecided, 0.5, playerVotes};
}
