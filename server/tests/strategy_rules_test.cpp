// Each strategy's rule on short runs of decisions, written as P and B letters, oldest first;
// "-" means the rule has nothing to go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strategies/strategy_rules.hpp"

namespace obrix::strategies {
namespace {

std::vector<Side> decisions_from(const std::string& letters) {
    std::vector<Side> decisions;
    for (const char c : letters) {
        decisions.push_back(c == 'P' ? Side::Player : Side::Banker);
    }
    return decisions;
}

std::string letter(std::optional<Side> side) {
    if (!side) {
        return "-";
    }
    return *side == Side::Player ? "P" : "B";
}

struct RuleCase {
    Rule rule;
    const char* rule_name;
    std::string decisions;
    std::string expected;
};

#define RULE(fn) fn, #fn

const std::vector<RuleCase> kCases = {
    {RULE(follow_last), "", "-"},
    {RULE(follow_last), "P", "P"},
    {RULE(follow_last), "PB", "B"},
    {RULE(follow_last), "BBP", "P"},

    {RULE(opposite_of_last), "", "-"},
    {RULE(opposite_of_last), "P", "B"},
    {RULE(opposite_of_last), "BBP", "B"},
    {RULE(opposite_of_last), "PPB", "P"},

    {RULE(majority_side), "", "-"},
    {RULE(majority_side), "PB", "-"},
    {RULE(majority_side), "PPB", "P"},
    {RULE(majority_side), "PBPBB", "B"},

    {RULE(longest_pattern), "", "-"},
    {RULE(longest_pattern), "P", "-"},
    {RULE(longest_pattern), "PB", "-"},  // B never came before
    {RULE(longest_pattern), "PPPB", "-"},
    {RULE(longest_pattern), "PP", "P"},      // P was followed by P
    {RULE(longest_pattern), "PBPB", "P"},    // PB matched at the start, then P
    {RULE(longest_pattern), "BBPBBP", "B"},  // BBP matched, then B
    {RULE(longest_pattern), "PBBPB", "B"},   // PB (then B) beats the shorter B (then P)
    {RULE(longest_pattern), "BPBPP", "P"},   // two runs of one P: the more recent decides

    {RULE(second_order_markov), "PB", "-"},
    {RULE(second_order_markov), "PBP", "-"},  // BP never came before
    {RULE(second_order_markov), "PBPB", "P"},
    {RULE(second_order_markov), "BBPBBB", "-"},  // BB was followed once by P and once by B
    {RULE(second_order_markov), "BBPBBBB", "B"},
    {RULE(second_order_markov), "PPBPPBPP", "B"},

    {RULE(doubling_side), "", "-"},
    {RULE(doubling_side), "P", "P"},
    {RULE(doubling_side), "PB", "P"},    // a miss: stay
    {RULE(doubling_side), "PBBB", "P"},  // still missing: stay
    {RULE(doubling_side), "PBBP", "P"},  // the hit takes the last decision's side
    {RULE(doubling_side), "BP", "B"},
};

TEST(StrategyRules, PickOnShortRuns) {
    for (const RuleCase& c : kCases) {
        const auto decisions = decisions_from(c.decisions);
        EXPECT_EQ(letter(c.rule(decisions)), c.expected)
            << c.rule_name << " after \"" << c.decisions << "\"";
    }
}

TEST(StrategyRules, NamesAndOrder) {
    const std::vector<std::string> names = {"연승법", "퐁당법",     "빈도법",
                                            "패턴법", "마르코프법", "배가법"};
    ASSERT_EQ(kStrategies.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::string(kStrategies[i].name), names[i]);
    }
    EXPECT_EQ(kStrategies[0].rule, &follow_last);
    EXPECT_EQ(kStrategies[5].rule, &doubling_side);
}

}  // namespace
}  // namespace obrix::strategies
