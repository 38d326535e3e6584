// One mark of the live table's scoreboard as the data server sends it, and the rule that
// turns a mark into a hand result.
#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <array>
#include <stdexcept>
#include <string>

// What one member of a mark held, before the member rules are applied.
struct MemberSeen {
    enum Kind { Missing, Null, String, Other } kind = Missing;
    std::string text;          // the string, for String
    const char* type = "";     // the JSON type's name, for Other
};

inline constexpr int kMarkMemberCount = 4;
inline constexpr const char* kMarkMemberKeys[kMarkMemberCount] = {"DataX", "DataY", "Type", "Text"};

// A present member of a mark that is not a JSON string. It fails the whole poll.
class MarkTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SVGData {
    QString dataX;
    QString dataY;
    QString type = QStringLiteral("Unknown");
    QString text;

    // Missing or null members take the defaults above; any other non-string value throws
    // MarkTypeError, as does an element that is not an object.
    static SVGData fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const SVGData&, const SVGData&) = default;
};

// The member rules, one place for both ways of reading a mark: missing or null members take
// their defaults, strings are taken, anything else throws MarkTypeError.
SVGData markFromMembers(const std::array<MemberSeen, kMarkMemberCount>& members);

// The letter in `text` wins over the word in `type`; anything unreadable is "Unknown".
QString mapSvgDataToOutcome(const SVGData& mark);

// The marks answer of the data endpoint: a JSON array of mark objects. Throws on malformed or
// too deeply nested JSON, a top level that is not an array, or a mark that breaks the member
// rules.
QList<SVGData> parseMarks(const QString& body);
