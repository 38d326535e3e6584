// The six strategies as pure rules: given the decided hands of the shoe so far, oldest first,
// each names the side it backs next, or none when it has nothing to go on.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "baccarat/outcome.hpp"

namespace obrix::strategies {

using baccarat::Side;
using Decisions = std::span<const Side>;
using Rule = std::optional<Side> (*)(Decisions);

// 연승법: the streak goes on.
std::optional<Side> follow_last(Decisions decisions);
// 퐁당법: the sides alternate.
std::optional<Side> opposite_of_last(Decisions decisions);
// 빈도법: the side with more decisions in the shoe; none on equal counts.
std::optional<Side> majority_side(Decisions decisions);
// 패턴법: find the longest earlier run equal to the newest decisions (the most recent one when
// several are as long) and back what came after it.
std::optional<Side> longest_pattern(Decisions decisions);
// 마르코프법: what most often followed the last two decisions; none on equal counts.
std::optional<Side> second_order_markov(Decisions decisions);
// 배가법: a doubling progression. It stays on its side after a miss and takes the side of the
// last decision after a hit, and a shoe starts like a hit: on the first decision's side.
std::optional<Side> doubling_side(Decisions decisions);

struct Strategy {
    std::string_view name;
    Rule rule;
};

inline constexpr std::size_t kStrategyCount = 6;

// The order in which every answer lists them.
inline constexpr std::array<Strategy, kStrategyCount> kStrategies = {{
    {"연승법", follow_last},
    {"퐁당법", opposite_of_last},
    {"빈도법", majority_side},
    {"패턴법", longest_pattern},
    {"마르코프법", second_order_markov},
    {"배가법", doubling_side},
}};

}  // namespace obrix::strategies
