// Whether stated probabilities come true: forecasts grouped by the probability they gave the
// side they favoured, per side, each group's mean stated probability against its hit rate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "baccarat/outcome.hpp"

namespace obrix::table {

using baccarat::Side;

struct ReliabilityCell {
    std::uint64_t forecasts = 0;
    std::uint64_t hits = 0;
    double stated = 0.0;    // sum of the stated probabilities
    double variance = 0.0;  // sum of p (1 - p): the variance of the hits were every p true

    void add(double probability, bool hit);
    void merge(const ReliabilityCell& other);

    double mean_stated() const;
    double hit_rate() const;
    // How far the hits fell from the stated probabilities, in standard errors: positive when
    // the forecasts came true more often than they said. 0 for an empty cell.
    double gap_in_standard_errors() const;
};

// One line of the table: the forecasts that stated from `from` up to below `to`.
struct ReliabilityRow {
    double from = 0.0;
    double to = 0.0;
    ReliabilityCell cell;
};

class Reliability {
public:
    static constexpr int kBinsPerUnit = 100;  // bins of width 0.01
    // A row holds at least this many forecasts, so its normal interval means something;
    // neighbouring bins are joined until it does.
    static constexpr std::uint64_t kMinForecastsPerRow = 1000;

    // `stated` is the probability the forecast gave `favoured`, at least one half.
    void add(Side favoured, double stated, bool hit);

    // The bins of one side in rising order, joined upwards until each row holds
    // kMinForecastsPerRow; a short remainder joins the row before it.
    std::vector<ReliabilityRow> rows(Side favoured) const;
    // The row furthest from its stated probability, in standard errors either way.
    std::optional<ReliabilityRow> largest_gap(Side favoured) const;
    ReliabilityCell total(Side favoured) const;
    // The largest probability any forecast stated for this side; 0 when none favoured it.
    double highest_stated(Side favoured) const;

private:
    static std::size_t side_index(Side side) { return static_cast<std::size_t>(side); }

    std::array<std::array<ReliabilityCell, kBinsPerUnit + 1>, 2> bins_{};
    std::array<double, 2> highest_{};
};

}  // namespace obrix::table
