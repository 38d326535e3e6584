/*
 * Turns a login server answer into the one string the caller needs. parseObject reads the text
 * with parseBoundedJson and refuses anything but a JSON object, then each reader takes its key.
 */
#include "services/answers.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "models/bounded_json.h"
#include "services/failures.h"

namespace {

class NotAnObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

nlohmann::ordered_json parseObject(const QString& text) {
    auto json = parseBoundedJson(text.toStdString());
    if (!json.is_object()) {
        // type_name() names what arrived instead, such as "array" or "string".
        throw NotAnObjectError(std::string("the answer is not a JSON object but ") + json.type_name());
    }
    return json;
}

}  // namespace

QString tokenFromLoginAnswer(const QString& body) {
    // A missing "token" throws nlohmann's out_of_range and a non-string value throws its
    // type_error; neither becomes an ApiException.
    return QString::fromStdString(parseObject(body).at("token").get<std::string>());
}

QString telegramIdFromAnswer(const QString& body) {
    const auto json = parseObject(body);
    // A missing key becomes an ApiException with a message for the user. A value that is not a
    // string still throws nlohmann's type_error from get.
    if (!json.contains("telegram_id")) {
        throw ApiException(QStringLiteral("응답에 \"telegram_id\" 키가 없습니다."));
    }
    return QString::fromStdString(json.at("telegram_id").get<std::string>());
}
