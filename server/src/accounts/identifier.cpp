/*
 * Checks and normalises what a person types to sign in. This covers trimming, control-character
 * and UTF-8 checks, turning a telephone number into digits, the key the throttle counts a typed
 * identifier under, and the rules a new user name and password must meet. throttle_identifier and
 * username_problem share normalize_phone's and is_phone_separator's idea of a telephone number. A
 * name that passes username_problem holds some character outside digits, '+' and separators, so
 * normalize_phone never reads it as a number.
 */
#include "accounts/identifier.hpp"

#include <cstddef>
#include <cstdint>

namespace obrix::accounts {
namespace {

bool is_phone_separator(char c) {
    return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')';
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Counts every byte that is not a continuation byte (10xxxxxx), so a two-byte "é" counts
        // once; validity is not checked here.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

std::string_view trim_spaces(std::string_view text) {
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool has_control_character(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // C0 includes tab and newline, so a tab inside a name is refused even though trim_spaces
        // strips tabs at the ends.
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string throttle_identifier(std::string_view typed) {
    // A telephone number is tried first: "010-1234-5678" and "01012345678" both give
    // "phone:01012345678". Anything else is lowercased in ASCII only, and bytes from 0x80 up are
    // kept as they are.
    typed = trim_spaces(typed);
    if (const auto phone = normalize_phone(typed)) {
        return "phone:" + *phone;
    }
    std::string name = "name:";
    for (const char c : typed) {
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

std::optional<std::string> normalize_phone(std::string_view text) {
    text = trim_spaces(text);
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == '+' && i == 0) {
            digits += c;
        } else if (!is_phone_separator(c)) {
            return std::nullopt;
        }
    }
    // The '+' is not counted: "+1234567" counts 7 and passes, "123456" counts 6 and fails. Empty
    // text or a lone "+" counts 0.
    const std::size_t count = digits.size() - (digits.starts_with('+') ? 1 : 0);
    if (count < 7 || count > 15) {
        return std::nullopt;
    }
    return digits;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The continuation bytes sit at i+1 to i+extra, so the last of them, i+extra, must lie
        // inside the text.
        if (i + extra >= text.size()) {
            return false;  // cut short
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // This is the smallest code point each length may carry: C0 80 decodes to 0 with one extra
        // byte, which is below 0x80, so it is refused as overlong.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;  // overlong forms, surrogates and values past Unicode
        }
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> username_problem(std::string_view name) {
    if (name.empty()) {
        return "the user name is empty";
    }
    if (name.size() > kMaxIdentifierBytes) {
        return "the user name is longer than 64 bytes";
    }
    // Any whitespace at either end, tab included, makes the trimmed view shorter than the name.
    if (trim_spaces(name) != name) {
        return "the user name begins or ends with a space";
    }
    if (!is_valid_utf8(name)) {
        return "the user name is not valid UTF-8";
    }
    if (has_control_character(name)) {
        return "the user name contains a control character";
    }
    bool phone_like = true;
    for (const char c : name) {
        // A name made only of digits, '+' and separators is refused: "12 34" fails, while "12a34"
        // passes.
        phone_like = phone_like && ((c >= '0' && c <= '9') || c == '+' || is_phone_separator(c));
    }
    if (phone_like) {
        return "a user name needs at least one letter, so it cannot be taken for a telephone "
               "number";
    }
    return std::nullopt;
}

std::optional<std::string> password_problem(std::string_view password) {
    // The minimum counts characters and the maximum counts bytes: eight two-byte characters pass
    // with 16 bytes.
    if (utf8_length(password) < 8) {
        return "the password is shorter than 8 characters";
    }
    if (password.size() > 1024) {
        return "the password is longer than 1024 bytes";
    }
    return std::nullopt;
}

}  // namespace obrix::accounts
