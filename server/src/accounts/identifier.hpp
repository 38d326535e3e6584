// What a person may type to sign in: a user name or a telephone number. Telephone numbers are
// stored as digits only, so "010-1234-5678" and "01012345678" name the same account.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace obrix::accounts {

// The longest user name; telephone numbers are shorter still, so nothing longer names anyone.
inline constexpr std::size_t kMaxIdentifierBytes = 64;

std::string_view trim_spaces(std::string_view text);

// Whether `text` holds a C0 control character (NUL included) or DEL, which no user name or
// telephone number has.
bool has_control_character(std::string_view text);

// What the sign-in throttle counts a typed identifier under, read the way look-ups read it:
// "phone:" and its digits, or "name:" and the name in lower ASCII case. It never depends on
// which account, if any, the identifier names.
std::string throttle_identifier(std::string_view typed);

// Digits with an optional leading "+", from text made only of digits and the usual
// separators (space, "-", ".", "(", ")"), 7 to 15 digits long; none for anything else.
std::optional<std::string> normalize_phone(std::string_view text);

// An error to show the operator, or none when `name` can be a user name: 1 to 64 bytes of
// valid UTF-8 without control characters or surrounding spaces, and not a telephone number,
// so that what someone types can never name two accounts.
std::optional<std::string> username_problem(std::string_view name);

// Passwords are taken as typed; only their length is checked (8 characters to 1024 bytes).
std::optional<std::string> password_problem(std::string_view password);

bool is_valid_utf8(std::string_view text);

}  // namespace obrix::accounts
