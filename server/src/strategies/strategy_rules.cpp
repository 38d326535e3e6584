#include "strategies/strategy_rules.hpp"

#include <algorithm>
#include <cstddef>

namespace obrix::strategies {

std::optional<Side> follow_last(Decisions decisions) {
    if (decisions.empty()) {
        return std::nullopt;
    }
    return decisions.back();
}

std::optional<Side> opposite_of_last(Decisions decisions) {
    if (decisions.empty()) {
        return std::nullopt;
    }
    return baccarat::opposite(decisions.back());
}

std::optional<Side> majority_side(Decisions decisions) {
    const auto banker = std::count(decisions.begin(), decisions.end(), Side::Banker);
    const auto player = static_cast<std::ptrdiff_t>(decisions.size()) - banker;
    if (banker == player) {
        return std::nullopt;
    }
    return banker > player ? Side::Banker : Side::Player;
}

std::optional<Side> longest_pattern(Decisions decisions) {
    const std::size_t n = decisions.size();
    if (n < 2) {
        return std::nullopt;
    }
    std::size_t best_length = 0;
    std::size_t best_end = 0;
    // An earlier run ends at `end` (inclusive) and must leave a decision after it to back.
    for (std::size_t end = n - 1; end-- > 0;) {
        if (end + 1 <= best_length) {
            break;  // runs ending further back are too short to beat the best one
        }
        std::size_t length = 0;
        while (length <= end && decisions[end - length] == decisions[n - 1 - length]) {
            ++length;
        }
        // Scanning from the newest end, a strictly longer run is needed to displace one found
        // earlier, so the most recent of equally long runs wins.
        if (length > best_length) {
            best_length = length;
            best_end = end;
        }
    }
    if (best_length == 0) {
        return std::nullopt;
    }
    return decisions[best_end + 1];
}

std::optional<Side> second_order_markov(Decisions decisions) {
    const std::size_t n = decisions.size();
    if (n < 3) {
        return std::nullopt;
    }
    int banker = 0;
    int player = 0;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        if (decisions[i] == decisions[n - 2] && decisions[i + 1] == decisions[n - 1]) {
            ++(decisions[i + 2] == Side::Banker ? banker : player);
        }
    }
    if (banker == player) {
        return std::nullopt;
    }
    return banker > player ? Side::Banker : Side::Player;
}

std::optional<Side> doubling_side(Decisions decisions) {
    std::optional<Side> side;
    for (const Side decision : decisions) {
        const bool hit = !side || *side == decision;
        if (hit) {
            side = decision;
        }
    }
    return side;
}

}  // namespace obrix::strategies
