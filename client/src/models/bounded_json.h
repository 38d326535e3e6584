// Reading JSON text that comes from outside the client, refused when it nests too deeply.
// An ordered object grows by copying its members, recursively, so a deep enough answer would
// exhaust the stack (about 60000 levels, a 120 KB body, crash a release build).
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

// No answer the client reads nests beyond a few levels; this leaves ample room for members the
// client ignores.
inline constexpr int kMaxJsonDepth = 100;

class JsonTooDeepError : public std::runtime_error {
public:
    JsonTooDeepError()
        : std::runtime_error("the JSON text nests deeper than " + std::to_string(kMaxJsonDepth) +
                             " levels") {}
};

// Throws JsonTooDeepError past kMaxJsonDepth levels of arrays and objects, and nlohmann's
// parse_error on text that is not JSON.
nlohmann::ordered_json parseBoundedJson(std::string_view text);
