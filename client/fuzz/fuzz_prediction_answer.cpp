// libFuzzer target: the prediction server's answer turned into next-hand predictions and the
// record of earlier ones, and each record's external JSON form.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>

#include "invariant.h"
#include "models/outcome.h"
#include "providers/prediction_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString session = QStringLiteral("155d0ade_1740805509120");
    const Timestamp now{std::chrono::microseconds(1'740'805'509'120'000)};

    PredictionAnswer answer;
    try {
        answer = parsePredictionAnswer(body, session, now);
    } catch (const std::exception&) {
        return 0;  // a refused answer: the holder shows no predictions until the next one
    }

    for (const PredictionHistory& record : answer.history) {
        require(record.predictedOutcome == Outcome::player ||
                    record.predictedOutcome == Outcome::banker,
                "a recorded prediction names a side");
        require(record.gameSessionId == session && record.timestamp == now,
                "a record is filed under the session and time of the conversion");
        const auto player = probabilityOf(record.allProbabilities, Outcome::player);
        require(player && probabilityOf(record.allProbabilities, Outcome::banker),
                "a record keeps both sides' probabilities");
        require(record.predictionProbability == *player,
                "a record's probability is the Player probability");
        (void)record.toJson().dump();
    }
    return 0;
}
