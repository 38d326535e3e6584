#include "providers/result_cache.h"

#include <nlohmann/json.hpp>

QString encodeResultsCache(const QList<BaccaratResult>& results) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const BaccaratResult& result : results) {
        array.push_back({{"outcome", result.outcome.toStdString()},
                         {"dataX", result.dataX.toStdString()},
                         {"dataY", result.dataY.toStdString()}});
    }
    return QString::fromStdString(array.dump());
}
