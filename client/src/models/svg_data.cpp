/*
 * Applies the mark member rules shared by the streaming reader and by fromJson, maps a mark to an
 * outcome, and passes a QString answer to readMarks as UTF-8. Both readers fill the same four
 * MemberSeen slots, in kMarkMemberKeys order, so they accept and reject the same members with the
 * same messages.
 */
#include "models/svg_data.h"

#include <nlohmann/json.hpp>

#include "models/marks_reader.h"
#include "models/outcome.h"

namespace {

QString memberValue(int index, const MemberSeen& seen, const QString& fallback) {
    switch (seen.kind) {
        case MemberSeen::Missing:
        case MemberSeen::Null:
            return fallback;
        case MemberSeen::String:
            return QString::fromStdString(seen.text);
        case MemberSeen::Other:
            break;
    }
    // Only Other reaches here. The message names the key and the JSON type, for example mark
    // member "Text" must be a string, got number.
    throw MarkTypeError(std::string("mark member \"") + kMarkMemberKeys[index] +
                        "\" must be a string, got " + seen.type);
}

}  // namespace

SVGData markFromMembers(const std::array<MemberSeen, kMarkMemberCount>& members) {
    return SVGData{
        .dataX = memberValue(0, members[0], QString()),
        .dataY = memberValue(1, members[1], QString()),
        .type = memberValue(2, members[2], Outcome::unknown.toString()),
        .text = memberValue(3, members[3], QString()),
    };
}

SVGData SVGData::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw MarkTypeError(std::string("a mark must be a JSON object, got ") + json.type_name());
    }
    std::array<MemberSeen, kMarkMemberCount> members;
    for (int i = 0; i < kMarkMemberCount; ++i) {
        const auto it = json.find(kMarkMemberKeys[i]);
        if (it == json.end()) {
            continue;
        }
        if (it->is_null()) {
            members[i].kind = MemberSeen::Null;
        } else if (it->is_string()) {
            members[i] = {MemberSeen::String, it->get<std::string>(), "string"};
        } else {
            members[i] = {MemberSeen::Other, {}, it->type_name()};
        }
    }
    return markFromMembers(members);
}

QString mapSvgDataToOutcome(const SVGData& mark) {
    // The letters are compared exactly and with case. Text "B" with type "Player" gives Banker;
    // text "b" falls through to the type; a type outside the three words gives Unknown.
    if (mark.text == u"P") return Outcome::player.toString();
    if (mark.text == u"B") return Outcome::banker.toString();
    if (mark.text == u"T") return Outcome::tie.toString();
    if (mark.type == Outcome::player || mark.type == Outcome::banker || mark.type == Outcome::tie) {
        return mark.type;
    }
    return Outcome::unknown.toString();
}

QList<SVGData> parseMarks(const QString& body) {
    // The UTF-8 bytes must outlive readMarks, which reads them in place; the returned marks own
    // copies of their strings.
    const QByteArray utf8 = body.toUtf8();
    return readMarks(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
