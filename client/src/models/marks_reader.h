// Reads the marks answer in one streaming pass, straight into marks: no JSON document is built,
// nesting is bounded as it is read, and the member rules are those of SVGData::fromJson.
#pragma once

#include <QList>
#include <string_view>

#include "models/svg_data.h"

// Throws nlohmann's parse error text for malformed JSON, JsonTooDeepError past the nesting
// bound, and MarkTypeError for a top level that is not an array or a mark that breaks a rule
// (a syntax error anywhere wins over a type error, as when the whole text is parsed first).
QList<SVGData> readMarks(std::string_view json);
