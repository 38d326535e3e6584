// Turns the prediction server's answer into next-hand predictions and their record. All or
// nothing: the first element that breaks a rule fails the whole answer.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

#include "models/local_time.h"
#include "models/prediction.h"
#include "models/prediction_history.h"

class PredictionAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PredictionAnswer {
    QList<Prediction> nextPredictions;
    QList<PredictionHistory> history;
};

// `body` is read as UTF-8 whatever the answer's charset. Every record is filed under
// `gameSessionId` and stamped with `now`. Throws on any broken rule.
PredictionAnswer parsePredictionAnswer(const QByteArray& body, const QString& gameSessionId,
                                       Timestamp now);
