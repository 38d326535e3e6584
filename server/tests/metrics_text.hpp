// Reads one sample back from a metrics page in Prometheus' text format, by its series exactly
// as the page writes it: `name` or `name{label="value",...}`.
#pragma once

#include <optional>
#include <sstream>
#include <string>

namespace obrix::testing {

inline std::optional<double> sample_value(const std::string& page, const std::string& series) {
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 &&
            line[series.size()] == ' ') {
            return std::stod(line.substr(series.size() + 1));
        }
    }
    return std::nullopt;
}

}  // namespace obrix::testing
