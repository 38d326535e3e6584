/*
 * Validates and converts a prediction answer. The body is parsed with the depth bound, then
 * nextPredictions and history are walked in that order, and small helpers check each element,
 * throwing PredictionAnswerError at the first rule broken. Any failure rejects the whole answer,
 * so no partial result is returned.
 */
#include "providers/prediction_answer.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "models/bounded_json.h"
#include "models/outcome.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string& what) {
    throw PredictionAnswerError(what);
}

// The text form of whatever stands under `key`: a string as it is, anything else as JSON text,
// a missing member as "null".
QString textForm(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return QStringLiteral("null");
    }
    // A number 3 gives "3", an explicit null gives "null", and an object gives its compact JSON.
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

const Json& arrayMember(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) {
        fail(std::string("\"") + key + "\" is missing or not an array");
    }
    return *it;
}

ProbabilityMap probabilities(const Json& element) {
    const auto it = element.find("probabilities");
    if (it == element.end() || !it->is_object()) {
        fail("\"probabilities\" is missing or not an object");
    }
    ProbabilityMap map;
    // items() on ordered_json keeps the server's key order, which the pick rule relies on. An
    // integer such as 1 is read as 1.0, and a boolean does not count as a number here.
    for (const auto& [key, value] : it->items()) {
        if (!value.is_number()) {
            fail("probability of \"" + key + "\" is not a number");
        }
        map.append({QString::fromStdString(key), value.get<double>()});
    }
    return map;
}

const Json& objectElement(const Json& element, const char* arrayName) {
    if (!element.is_object()) {
        fail(std::string("an element of \"") + arrayName + "\" is not an object");
    }
    return element;
}

int turnNumber(const Json& element) {
    const auto it = element.find("turn");
    if (it == element.end() || !it->is_number()) {
        fail("\"turn\" is missing or not a number");
    }
    // Fractions are truncated toward zero, 3.9 to 3 and -2.5 to -2. A value beyond int, such as
    // 3e9, is refused before the cast.
    const double turn = std::trunc(it->get<double>());
    if (!(turn >= std::numeric_limits<int>::min() && turn <= std::numeric_limits<int>::max())) {
        fail("\"turn\" is out of range");
    }
    return static_cast<int>(turn);
}

}  // namespace

PredictionAnswer parsePredictionAnswer(const QByteArray& body, const QString& gameSessionId,
                                       Timestamp now) {
    // Too deep or malformed text throws JsonTooDeepError or nlohmann's parse_error, not
    // PredictionAnswerError.
    const Json json =
        parseBoundedJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!json.is_object()) {
        fail(std::string("the answer is not a JSON object but ") + json.type_name());
    }

    PredictionAnswer answer;
    for (const Json& raw : arrayMember(json, "nextPredictions")) {
        const Json& element = objectElement(raw, "nextPredictions");
        answer.nextPredictions.append({textForm(element, "strategy"), probabilities(element)});
    }
    for (const Json& raw : arrayMember(json, "history")) {
        const Json& element = objectElement(raw, "history");
        ProbabilityMap map = probabilities(element);
        const auto player = probabilityOf(map, Outcome::player);
        const auto banker = probabilityOf(map, Outcome::banker);
        // Both figures are needed for the pick below: Player wins only when strictly greater, so
        // 0.5 against 0.5 predicts Banker.
        if (!player || !banker) {
            fail("a history element lacks the \"Player\" or the \"Banker\" probability");
        }
        const auto isCorrect = element.find("isCorrect");
        if (isCorrect == element.end() || !isCorrect->is_boolean()) {
            fail("\"isCorrect\" is missing or not a boolean");
        }
        // All records of one answer carry the same now and gameSessionId.
        answer.history.append(PredictionHistory{
            .strategy = textForm(element, "strategy"),
            .predictedOutcome = (*player > *banker ? Outcome::player : Outcome::banker).toString(),
            .actualOutcome = textForm(element, "actualOutcome"),
            .timestamp = now,
            .predictionProbability = *player,
            .isCorrect = isCorrect->get<bool>(),
            .turnNumber = turnNumber(element),
            .gameSessionId = gameSessionId,
            .allProbabilities = std::move(map),
        });
    }
    return answer;
}
