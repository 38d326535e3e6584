#include "accounts/account_store.hpp"

#include "accounts/identifier.hpp"

namespace obrix::accounts {

std::optional<Account> AccountStore::find_by_identifier(std::string_view identifier) {
    identifier = trim_spaces(identifier);
    // No name or number has one; and a database may read a NUL as the end of the text.
    if (has_control_character(identifier)) {
        return std::nullopt;
    }
    // A user name can never look like a telephone number, so only one lookup can match.
    if (const auto phone = normalize_phone(identifier)) {
        return find_by_phone(*phone);
    }
    return find_by_username(identifier);
}

}  // namespace obrix::accounts
