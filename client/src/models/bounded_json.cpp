#include "models/bounded_json.h"

#include <string>

namespace {

using Json = nlohmann::ordered_json;

// A first pass over the text that only follows how deeply arrays and objects nest, and stops
// at the first level too many, before anything is built. (nlohmann's parse callback could do
// this in one pass, but its parser slows down more than linearly with the answer's size.)
class NestingCheck final : public nlohmann::json_sax<Json> {
public:
    bool tooDeep = false;

    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    // Malformed text is left to the real parse, which reports it in its own words.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool open() {
        tooDeep = ++depth_ > kMaxJsonDepth;
        return !tooDeep;
    }
    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
};

}  // namespace

Json parseBoundedJson(std::string_view text) {
    NestingCheck check;
    Json::sax_parse(text.begin(), text.end(), &check);
    if (check.tooDeep) {
        throw JsonTooDeepError();
    }
    return Json::parse(text.begin(), text.end());
}
