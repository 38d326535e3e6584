#include "models/svg_data.h"

#include <nlohmann/json.hpp>

#include "models/bounded_json.h"
#include "models/outcome.h"

namespace {

QString stringMember(const nlohmann::ordered_json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_string()) {
        throw MarkTypeError(std::string("mark member \"") + key + "\" must be a string, got " +
                            it->type_name());
    }
    return QString::fromStdString(it->get_ref<const std::string&>());
}

}  // namespace

SVGData SVGData::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw MarkTypeError(std::string("a mark must be a JSON object, got ") + json.type_name());
    }
    return SVGData{
        .dataX = stringMember(json, "DataX", QString()),
        .dataY = stringMember(json, "DataY", QString()),
        .type = stringMember(json, "Type", Outcome::unknown.toString()),
        .text = stringMember(json, "Text", QString()),
    };
}

QString mapSvgDataToOutcome(const SVGData& mark) {
    if (mark.text == u"P") return Outcome::player.toString();
    if (mark.text == u"B") return Outcome::banker.toString();
    if (mark.text == u"T") return Outcome::tie.toString();
    if (mark.type == Outcome::player || mark.type == Outcome::banker || mark.type == Outcome::tie) {
        return mark.type;
    }
    return Outcome::unknown.toString();
}

QList<SVGData> parseMarks(const QString& body) {
    const auto json = parseBoundedJson(body.toStdString());
    if (!json.is_array()) {
        throw MarkTypeError(std::string("the marks answer must be a JSON array, got ") +
                            json.type_name());
    }
    QList<SVGData> marks;
    marks.reserve(static_cast<qsizetype>(json.size()));
    for (const auto& element : json) {
        marks.append(SVGData::fromJson(element));
    }
    return marks;
}
