/*
 * Polls the data server for the live table's marks and keeps the current shoe, its next-hand
 * predictions and the stored session record in step with them. A timer starts each poll without
 * waiting for the one before, so every poll and every prediction refresh takes a number from an
 * AnswerOrder, and an answer that a newer one has already overtaken is dropped. After each await a
 * QPointer checks that the holder still exists before any member is touched. A refused poll wipes
 * the preferences store, the token and memory, then sends the user to login. Each accepted poll
 * ends with a cache save that writes its keys in one flush, rolls back on failure and retries with
 * growing waits.
 */
#include "providers/svg_data_provider.h"

#include <QCoroTimer>
#include <QNetworkReply>
#include <QPointer>

#include "models/prediction_history_manager.h"
#include "platform/connectivity.h"
#include "platform/console.h"
#include "platform/credential_store.h"
#include "providers/change_detection.h"
#include "providers/prediction_answer.h"
#include "providers/result_cache.h"
#include "services/api_service.h"
#include "services/failures.h"
#include "services/http.h"

namespace {

// Results are trimmed to the newest 600: with 650 marks, the first 50 are removed.
constexpr qsizetype kMaxResults = 600;
// Predictions are asked for only from 10 results on; with 9, the prediction list is empty and no
// request is sent.
constexpr qsizetype kAnalysisThreshold = 10;
constexpr int kMaxCacheSaveAttempts = 3;

class PreferencesWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotReadyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Formats a result for the log as its outcome followed by its dataX and dataY in parentheses.
QString describeResult(const BaccaratResult& result) {
    return result.outcome + QStringLiteral(" (") + result.dataX + QStringLiteral(", ") +
           result.dataY + QLatin1Char(')');
}

}  // namespace

// Neither task started here is awaited. Until the server client arrives, polls throw NotReadyError
// and only log it. The store opened by the reset is what _saveCache later checks for.
SvgDataProvider::SvgDataProvider(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    _initApiService();
    _clearAllData();
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(deps_.pollPeriod);
    // Each timeout starts a fresh poll coroutine even if the last one is still waiting, so polls
    // can overlap.
    connect(pollTimer_, &QTimer::timeout, this, [this] { fetchSvgData(); });
    pollTimer_->start();
}

SvgDataProvider::~SvgDataProvider() = default;

QCoro::Task<> SvgDataProvider::sleepFor(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

QCoro::Task<> SvgDataProvider::_initApiService() {
    // The holder may be destroyed while the server client is awaited, so the member is written
    // only if it still exists.
    QPointer<SvgDataProvider> self(this);
    ApiService* service = co_await deps_.apiService();
    if (self) {
        apiService_ = service;
    }
}

void SvgDataProvider::dispose() {
    if (pollTimer_) {
        pollTimer_->stop();
    }
    // Only the listeners of changed() are removed, so a poll still under way can no longer reach a
    // view.
    disconnect(this, &SvgDataProvider::changed, nullptr, nullptr);
}

QList<PredictionHistory> SvgDataProvider::generateFullHistoryForStrategy(
    const QString& strategy) const {
    QList<PredictionHistory> session;
    // Keeps only the records filed under the current session id, in the order the manager returns
    // them.
    for (const PredictionHistory& record : PredictionHistoryManager::getHistories(strategy)) {
        if (record.gameSessionId == currentGameSessionId_) {
            session.append(record);
        }
    }
    return session;
}

// ---- the poll ---------------------------------------------------------------------------

QCoro::Task<> SvgDataProvider::fetchSvgData() {
    QPointer<SvgDataProvider> self(this);
    // Numbered before any await, so the numbers follow the order in which polls started.
    const quint64 poll = polls_.start();
    try {
        // Offline polls change nothing but the ready flag, and they emit only when that flag
        // actually flips.
        if (!deps_.connectivity->isConnected()) {
            if (isAnalysisReady_) {
                isAnalysisReady_ = false;
                emit changed();
            }
            co_return;
        }

        if (!apiService_) {
            throw NotReadyError("the server client is not ready yet");
        }
        const ApiResponse response = co_await apiService_->fetchSvgData();
        if (!self) {
            co_return;
        }
        // A poll that finishes after a newer one has been applied is logged with both numbers and
        // ignored.
        if (!polls_.apply(poll)) {
            consoleLine(QStringLiteral("오래된 응답 무시: 폴링 #%1 (이미 반영된 폴링 #%2)")
                            .arg(poll)
                            .arg(polls_.newestApplied()));
            co_return;
        }

        // Any status other than 200 is treated as a logout: the full reset runs first, then
        // navigation.
        if (response.statusCode != 200) {
            consoleLine(QStringLiteral("로그아웃 트리거: 서버에서 200이 아닌 응답을 받음"));
            consoleLine(QStringLiteral("응답 코드: %1, 응답 내용: ").arg(response.statusCode) +
                        response.body);
            co_await _clearAllData();
            if (self) {
                _navigateToLogin();
            }
            co_return;
        }

        const QList<SVGData> marks = parseMarks(response.body);
        // lastSvgData_ is kept here, so the next non-empty list is still compared with the ended
        // shoe's marks.
        if (marks.isEmpty()) {
            consoleLine(QStringLiteral(
                "[VANTIO] Empty svgDataList received, entering new game wait state"));
            isAnalysisReady_ = false;
            isNewGame_ = true;
            results_.clear();
            predictions_.clear();
            currentResultCount_ = 0;
            // A refresh still under way was asked for the shoe that has just ended.
            refreshes_.supersedeAll();
            emit changed();
            co_return;
        }

        if (_isNewGameSession(marks)) {
            consoleLine(QStringLiteral("[VANTIO] New game session detected"));
            const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deps_.clock().time_since_epoch())
                                     .count();
            // The id joins the first mark's dataX and the clock in epoch milliseconds: dataX "a"
            // at 5000 ms gives "a_5000".
            currentGameSessionId_ =
                marks.first().dataX + QLatin1Char('_') + QString::number(epochMs);
            isNewGame_ = true;
        }

        co_await _updateResultsAndPredictions(marks);
        if (!self) {
            co_return;
        }
        // The cache is saved even when the update found no change and returned early.
        co_await _saveCache();
    } catch (const std::exception& e) {
        if (self) {
            consoleLine(QStringLiteral("fetchSvgData 예외 발생: ") + failureText(e));
        }
    }
}

bool SvgDataProvider::_isNewGameSession(const QList<SVGData>& marks) const {
    // A shoe counts as new when there are no earlier marks or when the first mark's dataX differs.
    return lastSvgData_.isEmpty() || lastSvgData_.first().dataX != marks.first().dataX;
}

bool SvgDataProvider::_hasDataChanged(const QList<SVGData>& marks) const {
    // describeChange yields log lines; any line at all means the marks changed.
    const QStringList lines = describeChange(lastSvgData_, marks);
    for (const QString& line : lines) {
        consoleLine(line);
    }
    return !lines.isEmpty();
}

QCoro::Task<> SvgDataProvider::_updateResultsAndPredictions(QList<SVGData> marks) {
    QPointer<SvgDataProvider> self(this);
    if (marks.isEmpty()) {
        co_return;
    }
    if (!_hasDataChanged(marks)) {
        consoleLine(QStringLiteral("데이터 변화 없음 - 업데이트 스킵"));
        co_return;
    }

    consoleLine(QStringLiteral("\n[새로운 게임 결과 감지] ") + QString(42, QLatin1Char('=')));
    consoleLine(QStringLiteral("이전 결과 수: %1").arg(results_.size()));

    // The marks are recorded before the predictions are awaited, so a later poll compares against
    // them even if this refresh is overtaken.
    lastSvgData_ = marks;
    currentResultCount_ = static_cast<int>(marks.size());
    consoleLine(QStringLiteral("새로운 결과 수: %1").arg(currentResultCount_));

    QList<BaccaratResult> fresh = BaccaratResult::fromMarks(marks);

    // Decided on the untrimmed lists: the oldest results identify the shoe.
    const bool shoeChanged = !results_.isEmpty() && results_.first().dataX != fresh.first().dataX;
    if (shoeChanged) {
        consoleLine(QStringLiteral("새로운 게임 시작 감지!"));
        consoleLine(QStringLiteral("이전 게임 마지막 결과: ") + describeResult(results_.last()));
        consoleLine(QStringLiteral("새 게임 첫 결과: ") + describeResult(fresh.first()));
    }

    if (fresh.size() > kMaxResults) {
        fresh.remove(0, fresh.size() - kMaxResults);
    }
    results_ = std::move(fresh);
    consoleLine(QStringLiteral("업데이트된 결과 수: %1").arg(results_.size()));

    isAnalysisReady_ = results_.size() >= kAnalysisThreshold;
    // On the first poll results_ starts empty, so shoeChanged is false and the true set in
    // fetchSvgData is replaced by false.
    isNewGame_ = shoeChanged;

    const quint64 refresh = refreshes_.start();
    std::optional<QList<Prediction>> next = co_await _generatePredictions(refresh);
    if (!self) {
        co_return;
    }
    // Empty only when a newer refresh already applied its predictions; these are then dropped.
    if (!next) {
        consoleLine(QStringLiteral("오래된 예측 응답 무시: 갱신 #%1 (이미 반영된 갱신 #%2)")
                        .arg(refresh)
                        .arg(refreshes_.newestApplied()));
        co_return;
    }
    predictions_ = std::move(*next);
    consoleLine(QStringLiteral("예측 업데이트 완료: %1개 전략").arg(predictions_.size()));
    consoleLine(QString(59, QLatin1Char('=')) + QLatin1Char('\n'));
    emit changed();
}

QCoro::Task<std::optional<QList<Prediction>>> SvgDataProvider::_generatePredictions(
    quint64 refresh) {
    QPointer<SvgDataProvider> self(this);
    if (!isAnalysisReady_) {
        // Nothing awaited yet, so no newer refresh can have been applied.
        refreshes_.apply(refresh);
        co_return QList<Prediction>{};
    }
    // Any failure in the fetch yields two empty lists; these still replace the predictions and
    // clear the session's stored records below.
    auto [next, history] = co_await _fetchGoPredictions();
    if (!self) {
        co_return std::nullopt;
    }
    if (!refreshes_.apply(refresh)) {
        co_return std::nullopt;
    }
    // The session's stored records are replaced as a whole by those in the answer.
    PredictionHistoryManager::clearHistoriesBySession(currentGameSessionId_);
    for (const PredictionHistory& record : history) {
        PredictionHistoryManager::saveHistory(record);
    }
    co_return next;
}

QCoro::Task<std::pair<QList<Prediction>, QList<PredictionHistory>>>
SvgDataProvider::_fetchGoPredictions() {
    QPointer<SvgDataProvider> self(this);
    try {
        if (!apiService_) {
            throw NotReadyError("the server client is not ready yet");
        }
        const ApiService::Endpoints& endpoints = apiService_->endpoints();
        QNetworkRequest request =
            makeRequest(endpoints.dataServerUrl + QStringLiteral("/api/predict"),
                        apiService_->requestTimeout());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("X-API-Key", endpoints.dataApiKey.toUtf8());
        const HttpAnswer answer =
            co_await awaitAnswer(apiService_->predictionNetwork().get(request));
        if (!self) {
            co_return {};
        }
        // A non-200 answer is logged and gives no predictions; it does not trigger a logout.
        if (answer.statusCode != 200) {
            consoleLine(QStringLiteral("Go server error: %1").arg(answer.statusCode));
            co_return {};
        }
        // The session is read now, not when the request left: an answer that arrives after a
        // new shoe began is filed under the new shoe.
        PredictionAnswer parsed =
            parsePredictionAnswer(answer.body, currentGameSessionId_, deps_.clock());
        co_return std::pair{std::move(parsed.nextPredictions), std::move(parsed.history)};
    } catch (const std::exception& e) {
        if (self) {
            consoleLine(QStringLiteral("Error fetching Go predictions: ") + failureText(e));
        }
    }
    // Reached only after a caught exception.
    co_return {};
}

void SvgDataProvider::_navigateToLogin() {
    consoleLine(QStringLiteral("Session expired: Max API failures reached, redirecting to login"));
    // Analysis is marked not ready and views are notified before the screens are replaced.
    isAnalysisReady_ = false;
    emit changed();
    if (deps_.navigateToLogin) {
        deps_.navigateToLogin();
    }
}

// ---- the cache and the reset -----------------------------------------------------------

// Writes to the preferences store, flushed at once and together: every flush rewrites the whole
// file and syncs it to disk, so a save of the cache flushes once, not once a key. A flush that
// does not take is a failure of all of them, named after the first key. Failed writes are taken
// back, so the store reads as it did before them (QSettings would otherwise show the unwritten
// values as if they were stored). QSettings also keeps reporting an error once one happened, so
// the store is opened afresh before its next use: the next write reports its own outcome.
void SvgDataProvider::writePreferences(const PreferenceWrites& writes) {
    QSettings& store = preferences();
    QList<QVariant> before;
    before.reserve(writes.size());
    // Each key's previous value is read before it is overwritten, so it can be restored if the
    // flush fails.
    for (const auto& [key, value] : writes) {
        before.append(store.value(key));
        store.setValue(key, value);
    }
    store.sync();
    if (store.status() == QSettings::NoError) {
        return;
    }
    // The rollback runs in reverse, so a key written twice ends at the value it had before the
    // first write.
    for (qsizetype i = writes.size() - 1; i >= 0; --i) {
        // An invalid QVariant means the key did not exist, so it is removed instead of being set.
        if (before[i].isValid()) {
            store.setValue(writes[i].first, before[i]);
        } else {
            store.remove(writes[i].first);
        }
    }
    const std::string where = store.fileName().toStdString();
    // Makes preferences() open a new store before its next use.
    preferencesFailed_ = true;
    throw PreferencesWriteError("the preferences store could not write \"" +
                                writes.first().first.toStdString() + "\" to " + where);
}

QSettings& SvgDataProvider::preferences() {
    // Reopens only after a failed write; otherwise the same store object is returned.
    if (preferencesFailed_) {
        preferences_ = deps_.openPreferences();
        preferencesFailed_ = false;
    }
    return *preferences_;
}

QCoro::Task<> SvgDataProvider::_saveCache() {
    // Skipped when no store was ever opened.
    if (!preferences_) {
        co_return;
    }
    try {
        PreferenceWrites writes;
        const QVariant previous = preferences().value(ResultCacheKeys::results);
        // The backup receives the cache as it was before this save, so it stays one save behind.
        if (previous.isValid()) {
            writes.append({ResultCacheKeys::backup, previous});
        }
        writes.append({ResultCacheKeys::results, encodeResultsCache(results_)});
        writes.append({ResultCacheKeys::lastUpdateTime, formatLocalTimestamp(deps_.clock())});
        writes.append({ResultCacheKeys::gameSession, currentGameSessionId_});
        writes.append({ResultCacheKeys::resultCount, currentResultCount_});
        writePreferences(writes);
        // A successful save resets the retry count.
        cacheSaveAttempts_ = 0;
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral("Error saving cache: ") + failureText(e));
        _handleCacheSaveFailure();  // runs on by itself; the poll does not wait for it
    }
}

QCoro::Task<> SvgDataProvider::_handleCacheSaveFailure() {
    QPointer<SvgDataProvider> self(this);
    // Retries stop after three attempts. Each attempt first tries to write the backup back as the
    // cache, and only without a backup does it wait and save again.
    if (cacheSaveAttempts_ >= kMaxCacheSaveAttempts) {
        consoleLine(QStringLiteral("Max retry attempts reached for cache save"));
        co_return;
    }
    // The count rises with each attempt, so the waits grow: attempt 1 waits 1 s, attempt 3 waits 3
    // s. A fourth failure finds the count at 3 and stops.
    const int attempt = ++cacheSaveAttempts_;
    consoleLine(QStringLiteral("Cache save failed, attempt %1 of %2")
                    .arg(attempt)
                    .arg(kMaxCacheSaveAttempts));

    bool recoveryFailed = false;
    try {
        const QVariant backup =
            preferences_ ? preferences().value(ResultCacheKeys::backup) : QVariant();
        if (backup.isValid()) {
            writePreferences({{ResultCacheKeys::results, backup}});
            consoleLine(QStringLiteral("Restored from backup cache"));
            // A restore that works ends the retries and resets the count.
            cacheSaveAttempts_ = 0;
            co_return;
        }
    } catch (const std::exception& e) {
        consoleLine(QStringLiteral("Error during cache recovery: ") + failureText(e));
        recoveryFailed = true;
    }

    if (recoveryFailed) {
        if (cacheSaveAttempts_ < kMaxCacheSaveAttempts) {
            // After a failed restore, the restore itself is tried again, not the save.
            co_await deps_.wait(std::chrono::seconds(cacheSaveAttempts_));
            if (self) {
                co_await _handleCacheSaveFailure();
            }
        }
        co_return;
    }
    co_await deps_.wait(std::chrono::seconds(attempt));
    if (self) {
        co_await _saveCache();
    }
}

QCoro::Task<> SvgDataProvider::_clearAllData() {
    QPointer<SvgDataProvider> self(this);
    // A new store replaces the old one, so an error status kept by the old store does not carry
    // over.
    preferences_ = deps_.openPreferences();
    preferencesFailed_ = false;
    try {
        // If the clear fails, the throw skips both the token removal and the reset of memory.
        preferences_->clear();
        preferences_->sync();
        if (preferences_->status() != QSettings::NoError) {
            throw PreferencesWriteError("the preferences store could not be cleared");
        }
        try {
            co_await deps_.credentials->remove(QString::fromLatin1(ApiService::tokenName));
        } catch (const CredentialStoreError& e) {
            // Without a credential storage there is no stored token to remove; the reset of
            // the shoe must still happen, or a refused poll would leave stale data on screen.
            consoleLine(QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: ") +
                        failureText(e));
        }
        // The credential removal is awaited, so the holder may be gone before the members are
        // reset.
        if (!self) {
            co_return;
        }
        results_.clear();
        predictions_.clear();
        lastSvgData_.clear();
        isAnalysisReady_ = false;
        isNewGame_ = false;
        currentGameSessionId_.clear();
        currentResultCount_ = 0;
        cacheSaveAttempts_ = 0;
        // A refresh still under way would bring back predictions and file its records under
        // the emptied session id.
        refreshes_.supersedeAll();
        consoleLine(QStringLiteral("All data cleared: cache and memory initialized"));
        emit changed();
    } catch (const std::exception& e) {
        if (self) {
            consoleLine(QStringLiteral("Error clearing all data: ") + failureText(e));
        }
    }
}
