// GET /metrics: every part of the server writes its own metrics into one page in Prometheus'
// text format when it is asked for, so nothing is gathered between scrapes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "http/reply.hpp"
#include "metrics/exposition.hpp"

namespace obrix::http {

class MetricsPage {
public:
    using Source = std::function<void(metrics::Exposition&)>;

    // Sources are added before the server starts and read from its threads afterwards.
    void add(Source source) { sources_.push_back(std::move(source)); }
    std::string render() const;

private:
    std::vector<Source> sources_;
};

Reply handle_metrics(const Request& request, const MetricsPage& page);

}  // namespace obrix::http
