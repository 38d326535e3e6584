/*
 * Parses the marks answer through nlohmann's SAX interface, building an SVGData from each object
 * element of the top-level array when its closing brace arrives. The reader tracks the nesting
 * depth, whether the top level is an array and whether it is inside a mark, and collects up to
 * four member values per mark for markFromMembers. Callbacks record errors instead of throwing: a
 * type error lets the parse run on, so a later syntax error is still found, while a depth or
 * syntax error stops it.
 */
#include "models/marks_reader.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "models/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

class MarksSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MarksReader final : public nlohmann::json_sax<Json> {
public:
    QList<SVGData> marks;
    std::optional<std::string> syntaxError;
    std::optional<MarkTypeError> typeError;
    bool tooDeep = false;

    bool null() override { return scalar(MemberSeen{MemberSeen::Null, {}, "null"}); }
    bool boolean(bool) override { return scalar(other("boolean")); }
    bool number_integer(number_integer_t) override { return scalar(other("number")); }
    bool number_unsigned(number_unsigned_t) override { return scalar(other("number")); }
    bool number_float(number_float_t, const string_t&) override { return scalar(other("number")); }
    bool binary(binary_t&) override { return scalar(other("binary")); }
    bool string(string_t& text) override {
        return scalar(MemberSeen{MemberSeen::String, std::move(text), "string"});
    }

    bool start_object(std::size_t) override { return open("object"); }
    bool start_array(std::size_t) override { return open("array"); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // Only keys directly inside a mark matter. member_ becomes the key's index in
        // kMarkMemberKeys, or -1 for any other key so that its value is ignored. A repeated key
        // overwrites the earlier value.
        if (depth_ == 2 && inMark_) {
            member_ = -1;
            for (int i = 0; i < kMarkMemberCount; ++i) {
                if (name == kMarkMemberKeys[i]) {
                    member_ = i;
                }
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        syntaxError = error.what();
        return false;
    }

private:
    static MemberSeen other(const char* type) { return MemberSeen{MemberSeen::Other, {}, type}; }

    // A value where the top level, an element or a member is expected.
    bool scalar(MemberSeen seen) {
        place(std::move(seen));
        return true;
    }

    bool open(const char* type) {
        place(other(type));
        // The container counts toward the depth before the check, so 100 nested levels pass and
        // the 101st stops the parse by returning false.
        if (++depth_ > kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        if (depth_ == 1) {
            topIsArray_ = std::string_view(type) == "array";
        } else if (depth_ == 2 && topIsArray_ && std::string_view(type) == "object") {
            inMark_ = true;
            members_ = {};
            member_ = -1;
        }
        return true;
    }

    bool close() {
        if (depth_ == 2 && inMark_) {
            inMark_ = false;
            if (!typeError) {
                try {
                    // Marks are built only while no type error is recorded. The first
                    // MarkTypeError is kept and every later mark is skipped.
                    marks.append(markFromMembers(members_));
                } catch (const MarkTypeError& error) {
                    typeError = error;
                }
            }
        }
        --depth_;
        return true;
    }

    // Called for every value, containers included, before the depth changes. A nested object under
    // a mark member is therefore stored as Other with its type name, and it later fails the member
    // rules.
    void place(MemberSeen seen) {
        if (typeError) {
            return;
        }
        if (depth_ == 0 && seen.type != std::string_view("array")) {
            typeError.emplace(std::string("the marks answer must be a JSON array, got ") +
                              seen.type);
        } else if (depth_ == 1 && topIsArray_ && seen.type != std::string_view("object")) {
            typeError.emplace(std::string("a mark must be a JSON object, got ") + seen.type);
        } else if (depth_ == 2 && inMark_ && member_ >= 0) {
            members_[member_] = std::move(seen);
        }
    }

    int depth_ = 0;
    bool topIsArray_ = false;
    bool inMark_ = false;
    int member_ = -1;
    std::array<MemberSeen, kMarkMemberCount> members_;
};

}  // namespace

QList<SVGData> readMarks(std::string_view json) {
    MarksReader reader;
    // The result of sax_parse is not needed: every failure sets one of the reader's fields, and
    // they are checked below in order, depth first, then syntax, then type.
    Json::sax_parse(json.begin(), json.end(), &reader);
    if (reader.tooDeep) {
        throw JsonTooDeepError();
    }
    if (reader.syntaxError) {
        throw MarksSyntaxError(*reader.syntaxError);
    }
    if (reader.typeError) {
        throw *reader.typeError;
    }
    return std::move(reader.marks);
}
