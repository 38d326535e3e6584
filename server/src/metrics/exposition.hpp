// Writes metrics in Prometheus' text exposition format (version 0.0.4): a HELP and a TYPE line
// per family, then its samples, with label values and help texts escaped as the format asks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "metrics/instruments.hpp"

namespace obrix::metrics {

inline constexpr std::string_view kExpositionContentType =
    "text/plain; version=0.0.4; charset=utf-8";

using Labels = std::initializer_list<std::pair<std::string_view, std::string_view>>;

class Exposition {
public:
    // Starts a family; every sample of it must follow before the next family starts.
    // `type`: "counter", "gauge" or "histogram".
    void family(std::string_view name, std::string_view type, std::string_view help);

    void sample(std::string_view name, Labels labels, double value);
    void sample(std::string_view name, Labels labels, std::uint64_t value);
    // The _bucket (cumulative, with le="+Inf"), _sum (seconds) and _count samples of one
    // histogram reading.
    void histogram(std::string_view name, Labels labels, const LatencyHistogram::Reading& reading);

    const std::string& text() const { return text_; }

private:
    void sample_start(std::string_view name, std::string_view suffix, Labels labels,
                      std::string_view extra_name = {}, std::string_view extra_value = {});

    std::string text_;
};

// A number as the format writes it: the shortest text that reads back the same, or +Inf, -Inf
// and NaN.
std::string format_number(double value);

}  // namespace obrix::metrics
