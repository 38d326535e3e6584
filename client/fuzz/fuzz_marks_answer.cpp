// libFuzzer target: the data endpoint's marks answer as a poll reads it. Bytes become body
// text, the text becomes marks, the marks are compared with a previous list and become results.
//
// An input is one answer, or two separated by a NUL byte (which JSON text never holds): the
// previous poll's answer, then this poll's. A single answer is also compared with a real shoe.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "invariant.h"
#include "models/baccarat_result.h"
#include "models/bounded_json.h"
#include "models/outcome.h"
#include "models/svg_data.h"
#include "providers/change_detection.h"
#include "providers/result_cache.h"
#include "services/http.h"

namespace {

constexpr qsizetype kMaxResults = 600;

// How the reference server labels its answers, and an answer that names no charset.
const QByteArray kUtf8Json = "application/json; charset=utf-8";
const QByteArray kNoContentType;

const QList<SVGData>& realShoe() {
    static const QList<SVGData> shoe = parseMarks(
        QStringLiteral(R"([{"DataX":"155d0ade","DataY":"1","Type":"Banker","Text":"B"},)"
                       R"({"DataX":"155d0ade","DataY":"2","Type":"Player","Text":"P"},)"
                       R"({"DataX":"155d0ade","DataY":"3","Type":"Tie","Text":"T"},)"
                       R"({"DataX":"155d0ade","DataY":"4","Type":"Banker","Text":"B"}])"));
    return shoe;
}

// The marks read the slow, obvious way: a whole JSON document first, then each element by the
// member rules. The streaming reader the poll uses must agree with it on every input.
std::optional<QList<SVGData>> marksByDocument(const QString& text) {
    try {
        const auto json = parseBoundedJson(text.toStdString());
        if (!json.is_array()) {
            return std::nullopt;
        }
        QList<SVGData> marks;
        for (const auto& element : json) {
            marks.append(SVGData::fromJson(element));
        }
        return marks;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A malformed answer is refused with an exception, as the poll expects; anything else that
// escapes (a crash, a non-standard exception) is a finding.
std::optional<QList<SVGData>> readMarks(const QByteArray& body, const QByteArray& contentType) {
    QString text;
    try {
        text = decodeBody(body, contentType);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<QList<SVGData>> marks;
    try {
        marks = parseMarks(text);
    } catch (const std::exception&) {
    }
    require(marks == marksByDocument(text), "streaming and whole-document reading agree");
    return marks;
}

void compare(const QList<SVGData>& previous, const QList<SVGData>& next) {
    const QStringList lines = describeChange(previous, next);
    require(lines.isEmpty() == (previous == next),
            "a change is reported exactly when the two lists differ");
}

void buildResults(const QList<SVGData>& marks) {
    QList<BaccaratResult> results;
    for (const SVGData& mark : marks) {
        results.append(BaccaratResult::fromMark(mark));
        const QString& outcome = results.last().outcome;
        require(outcome == Outcome::player || outcome == Outcome::banker ||
                    outcome == Outcome::tie || outcome == Outcome::unknown,
                "every mark maps into the outcome vocabulary");
    }
    if (results.size() > kMaxResults) {
        results.remove(0, results.size() - kMaxResults);
    }
    // The cached form must read back as one object per result.
    const auto cached = nlohmann::ordered_json::parse(encodeResultsCache(results).toStdString());
    require(cached.is_array() && cached.size() == static_cast<std::size_t>(results.size()),
            "the cache holds one entry per result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype separator = input.indexOf('\0');
    const QByteArray answer = separator < 0 ? input : input.mid(separator + 1);
    const std::optional<QList<SVGData>> previous =
        separator < 0 ? std::nullopt : readMarks(input.left(separator), kUtf8Json);

    for (const QByteArray& contentType : {kUtf8Json, kNoContentType}) {
        const std::optional<QList<SVGData>> marks = readMarks(answer, contentType);
        if (!marks) {
            continue;
        }
        compare(*marks, *marks);
        compare(realShoe(), *marks);
        if (previous) {
            compare(*previous, *marks);
        }
        buildResults(*marks);
    }
    return 0;
}
