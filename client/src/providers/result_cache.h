// The stored form of the current shoe in the preferences store: its keys and the compact JSON
// array of results, members "outcome", "dataX", "dataY" in that order.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "models/baccarat_result.h"

namespace ResultCacheKeys {
inline const QString results = QStringLiteral("baccarat_results_cache");
inline const QString backup = QStringLiteral("baccarat_results_backup");
inline const QString lastUpdateTime = QStringLiteral("last_update_time");
inline const QString gameSession = QStringLiteral("current_game_session");
inline const QString resultCount = QStringLiteral("current_result_count");
}  // namespace ResultCacheKeys

QString encodeResultsCache(const QList<BaccaratResult>& results);
