// The game-data holder: polls the live table once a second, keeps the current shoe's results,
// the strategies' next-hand predictions and the session record, caches the shoe and resets
// everything when the data server refuses. Views only read it and refresh on changed().
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/baccarat_result.h"
#include "models/local_time.h"
#include "models/prediction.h"
#include "models/prediction_history.h"
#include "models/svg_data.h"
#include "providers/answer_order.h"

class ApiService;
class Connectivity;
class CredentialStore;

class SvgDataProvider : public QObject {
    Q_OBJECT

public:
    // A real wait on the event loop.
    static QCoro::Task<> sleepFor(std::chrono::milliseconds duration);

    // Everything the holder reaches outside itself, handed in by the composition root.
    struct Dependencies {
        std::function<QCoro::Task<ApiService*>()> apiService;
        // Opens the per-user preferences store (a QSettings file).
        std::function<std::unique_ptr<QSettings>()> openPreferences;
        std::shared_ptr<Connectivity> connectivity;
        std::shared_ptr<CredentialStore> credentials;
        // Replaces every screen by a new login screen, unless it is already the only one.
        std::function<void()> navigateToLogin;
        std::function<Timestamp()> clock = currentTimestamp;
        // The cache retry waits; tests shorten them.
        std::function<QCoro::Task<>(std::chrono::milliseconds)> wait = sleepFor;
        std::chrono::milliseconds pollPeriod{1000};
    };

    explicit SvgDataProvider(Dependencies dependencies, QObject* parent = nullptr);
    ~SvgDataProvider() override;

    const QList<BaccaratResult>& results() const { return results_; }
    const QList<Prediction>& predictions() const { return predictions_; }
    bool isAnalysisReady() const { return isAnalysisReady_; }
    bool isNewGame() const { return isNewGame_; }
    const QList<SVGData>& lastSvgData() const { return lastSvgData_; }
    const QString& currentGameSessionId() const { return currentGameSessionId_; }
    int currentResultCount() const { return currentResultCount_; }

    // The current shoe's record of one strategy, in stored order; a new list.
    QList<PredictionHistory> generateFullHistoryForStrategy(const QString& strategy) const;

    // One poll. Never fails towards its caller.
    QCoro::Task<> fetchSvgData();

    // Stops the poll timer and releases the listeners; a poll under way runs to its end.
    void dispose();

signals:
    void changed();

private:
    bool _isNewGameSession(const QList<SVGData>& marks) const;
    bool _hasDataChanged(const QList<SVGData>& marks) const;
    QCoro::Task<> _updateResultsAndPredictions(QList<SVGData> marks);
    // The refresh's predictions, or nothing when a newer refresh has already applied its own.
    QCoro::Task<std::optional<QList<Prediction>>> _generatePredictions(quint64 refresh);
    QCoro::Task<std::pair<QList<Prediction>, QList<PredictionHistory>>> _fetchGoPredictions();
    QCoro::Task<> _saveCache();
    QCoro::Task<> _handleCacheSaveFailure();
    QCoro::Task<> _clearAllData();
    QCoro::Task<> _initApiService();
    void _navigateToLogin();
    // Keys and values written together, in this order, with one flush.
    using PreferenceWrites = QList<std::pair<QString, QVariant>>;
    void writePreferences(const PreferenceWrites& writes);
    QSettings& preferences();

    Dependencies deps_;
    ApiService* apiService_ = nullptr;

    QList<BaccaratResult> results_;
    QList<Prediction> predictions_;
    bool isAnalysisReady_ = false;
    bool isNewGame_ = false;
    QList<SVGData> lastSvgData_;
    QString currentGameSessionId_;
    int currentResultCount_ = 0;
    QTimer* pollTimer_ = nullptr;
    std::unique_ptr<QSettings> preferences_;
    bool preferencesFailed_ = false;  // reopen before the next use
    int cacheSaveAttempts_ = 0;

    // Overlapping polls may complete out of order; refreshes of the predictions come on
    // connections of their own and may arrive (or time out) after a newer refresh's answer.
    AnswerOrder polls_;
    AnswerOrder refreshes_;
};
