/*
 * Buckets forecasts per favoured side into 101 cells of width 0.01, by the probability they
 * stated. Each cell sums counts, hits, stated probabilities and p(1 - p), so merging cells is
 * plain addition and joined rows keep exact statistics. rows() folds neighbouring non-empty cells
 * upward into rows of at least kMinForecastsPerRow. largest_gap() scans those rows for the largest
 * deviation, and total() merges every cell of a side.
 */
#include "table/backtest_reliability.hpp"

#include <algorithm>
#include <cmath>

namespace obrix::table {

void ReliabilityCell::add(double probability, bool hit) {
    ++forecasts;
    hits += hit ? 1 : 0;
    stated += probability;
    // This is the Bernoulli variance of one forecast if its p were true; summed, it is the
    // variance of the hit count, so its square root is the standard error.
    variance += probability * (1.0 - probability);
}

void ReliabilityCell::merge(const ReliabilityCell& other) {
    forecasts += other.forecasts;
    hits += other.hits;
    stated += other.stated;
    variance += other.variance;
}

double ReliabilityCell::mean_stated() const {
    return forecasts ? stated / static_cast<double>(forecasts) : 0.0;
}

double ReliabilityCell::hit_rate() const {
    return forecasts ? static_cast<double>(hits) / static_cast<double>(forecasts) : 0.0;
}

double ReliabilityCell::gap_in_standard_errors() const {
    if (forecasts == 0 || variance <= 0.0) {
        return 0.0;
    }
    // Example: 1000 forecasts at 0.6 give stated 600 and variance 240; 630 hits give (630 - 600) /
    // sqrt(240) ≈ 1.94.
    return (static_cast<double>(hits) - stated) / std::sqrt(variance);
}

void Reliability::add(Side favoured, double stated, bool hit) {
    // A probability that is a whole number of hundredths belongs to the bin it starts.
    const double scaled = std::floor(stated * kBinsPerUnit + 1e-9);
    // The clamp keeps the index in 0..100, so a stated 1.0 lands in bin 100, the extra cell, and
    // anything out of range goes to an end bin.
    const auto bin = static_cast<std::size_t>(std::clamp(scaled, 0.0, double{kBinsPerUnit}));
    bins_[side_index(favoured)][bin].add(stated, hit);
    double& highest = highest_[side_index(favoured)];
    highest = std::max(highest, stated);
}

std::vector<ReliabilityRow> Reliability::rows(Side favoured) const {
    const auto& bins = bins_[side_index(favoured)];
    std::vector<ReliabilityRow> rows;
    std::optional<ReliabilityRow> open;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        if (bins[i].forecasts == 0) {
            continue;
        }
        const double from = static_cast<double>(i) / kBinsPerUnit;
        if (!open) {
            open = ReliabilityRow{.from = from, .to = from, .cell = {}};
        }
        open->to = static_cast<double>(i + 1) / kBinsPerUnit;
        open->cell.merge(bins[i]);
        // A row closes as soon as it reaches the minimum. Empty bins are skipped without ending a
        // row, so a row can span gaps, and its to is the top of its last non-empty bin.
        if (open->cell.forecasts >= kMinForecastsPerRow) {
            rows.push_back(*open);
            open.reset();
        }
    }
    // A remainder below the minimum joins the previous row; if no row ever closed, the remainder
    // stands alone even though it is short.
    if (open) {
        if (rows.empty()) {
            rows.push_back(*open);
        } else {
            rows.back().to = open->to;
            rows.back().cell.merge(open->cell);
        }
    }
    return rows;
}

std::optional<ReliabilityRow> Reliability::largest_gap(Side favoured) const {
    std::optional<ReliabilityRow> largest;
    for (const ReliabilityRow& row : rows(favoured)) {
        // The strict comparison keeps the first row among equal gaps; the result is empty when the
        // side has no forecasts.
        if (!largest || std::fabs(row.cell.gap_in_standard_errors()) >
                            std::fabs(largest->cell.gap_in_standard_errors())) {
            largest = row;
        }
    }
    return largest;
}

ReliabilityCell Reliability::total(Side favoured) const {
    ReliabilityCell total;
    for (const ReliabilityCell& bin : bins_[side_index(favoured)]) {
        total.merge(bin);
    }
    return total;
}

double Reliability::highest_stated(Side favoured) const {
    return highest_[side_index(favoured)];
}

}  // namespace obrix::table
