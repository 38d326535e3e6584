/*
 * Builds the page fresh on each request by letting every registered source append to one
 * exposition, then serves its text with status 200.
 */
#include "http/metrics_page.hpp"

namespace obrix::http {

std::string MetricsPage::render() const {
    metrics::Exposition out;
    for (const Source& source : sources_) {
        source(out);
    }
    return out.text();
}

Reply handle_metrics(const Request&, const MetricsPage& page) {
    return text_reply(200, page.render(), metrics::kExpositionContentType);
}

}  // namespace obrix::http
