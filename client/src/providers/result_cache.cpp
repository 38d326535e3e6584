#include "providers/result_cache.h"

#include <QByteArray>

namespace {

// A JSON string the way a compact JSON writer puts it: quotes, backslashes and control
// characters escaped, everything else as UTF-8. Written by hand because the cache is encoded
// on every poll and building a JSON document first costs several times as much.
void appendJsonString(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

QString encodeResultsCache(const QList<BaccaratResult>& results) {
    QByteArray out;
    out.reserve(results.size() * 48 + 2);
    out += '[';
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "{\"outcome\":";
        appendJsonString(out, results[i].outcome);
        out += ",\"dataX\":";
        appendJsonString(out, results[i].dataX);
        out += ",\"dataY\":";
        appendJsonString(out, results[i].dataY);
        out += '}';
    }
    out += ']';
    return QString::fromUtf8(out);
}
