/*
 * Runs the `user` subcommand. run_user parses the flags, takes the action from the first
 * positional word and checks the rest of the command line before open_store opens the account
 * database, so a usage mistake touches nothing. Each action returns kExitDone, or
 * kExitNoSuchAccountOrTaken with a message on err; wrong usage throws UsageError. The helpers
 * format accounts for list and show, padding columns by terminal width, and they read and check a
 * new password, which is wiped once hashed.
 */
#include "cli/user_command.hpp"

#include <array>
#include <chrono>
#include <iomanip>
#include <istream>
#include <ostream>

#include "accounts/account_store.hpp"
#include "accounts/identifier.hpp"
#include "accounts/password_hasher.hpp"
#include "cli/account_database.hpp"
#include "cli/dates.hpp"
#include "cli/password_prompt.hpp"

namespace obrix::cli {
namespace {

// Only db reads a variable; --phone, --expires and --password-stdin come from the command line
// alone.
constexpr std::array kUserFlags = {
    FlagSpec{"db", true, "OBRIX_DB"}, FlagSpec{"phone", true, ""},
    FlagSpec{"expires", true, ""},    FlagSpec{"password-stdin", false, ""},
    FlagSpec{"help", false, ""},
};

// Whole seconds since the Unix epoch, the unit passed to the store and to usable_at.
std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A disabled account reads "disabled" whatever its expiry; otherwise usable_at decides between
// active and expired.
std::string state_of(const accounts::Account& account, std::int64_t now) {
    if (account.disabled) {
        return "disabled";
    }
    return account.usable_at(now) ? "active" : "expired";
}

// Terminal columns a text takes: Hangul and other wide scripts take two.
std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) are skipped, so each UTF-8 character counts once, by its
        // lead byte. For example, "é" is C3 A9 and counts 1, while "한" is ED 95 9C and counts 2.
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        width += byte >= 0xE1 ? 2 : 1;  // three- and four-byte forms start at U+1000
    }
    return width;
}

// At least one space is always added: "NAME" in 24 columns gets 20 spaces, and a name 30 columns
// wide gets 1, so an overlong cell still leaves a gap before the next column.
std::string padded(const std::string& text, std::size_t width) {
    const std::size_t used = display_width(text);
    return text + std::string(used < width ? width - used : 1, ' ');
}

void print_account(const accounts::Account& account, std::ostream& out) {
    const std::int64_t now = now_seconds();
    out << "name:    " << account.username << '\n'
        << "phone:   " << account.phone.value_or("-") << '\n'
        << "state:   " << state_of(account, now) << '\n'
        << "expires: "
        << (account.expires_at ? format_utc(*account.expires_at) : std::string("never")) << '\n'
        << "created: " << format_utc(account.created_at) << '\n';
}

// With no --phone the result is empty; a given number comes back in its normalized form, which is
// the form add stores and looks up.
std::optional<std::string> checked_phone(const ParsedFlags& flags, const Environment& env) {
    const auto phone = flags.setting("phone", env);
    if (!phone) {
        return std::nullopt;
    }
    const auto normalized = accounts::normalize_phone(*phone);
    if (!normalized) {
        throw UsageError("\"" + *phone + "\" is not a telephone number (7 to 15 digits)");
    }
    return normalized;
}

// The password is wiped before the refusal is thrown, so a rejected one does not stay in memory; a
// good one is the caller's to wipe after hashing.
std::string new_password(const ParsedFlags& flags, std::istream& in, std::ostream& err) {
    std::string password = read_new_password(flags.has("password-stdin"), in, err);
    if (const auto problem = accounts::password_problem(password)) {
        wipe(password);
        throw UsageError(*problem);
    }
    return password;
}

// `count` includes the action word itself ("show NAME" is 2 words); any other count throws the
// usage line passed in.
const std::string& one_name(const std::vector<std::string>& positional, std::size_t count,
                            const char* usage) {
    if (positional.size() != count) {
        throw UsageError(std::string("usage: obrix-server user ") + usage);
    }
    return positional[1];
}

int missing(const std::string& name, std::ostream& err) {
    err << "obrix-server: no account named \"" << name << "\"\n";
    return kExitNoSuchAccountOrTaken;
}

}  // namespace

int run_user(std::span<const std::string> args, const Environment& env, std::istream& in,
             std::ostream& out, std::ostream& err) {
    const ParsedFlags flags = ParsedFlags::parse(args, kUserFlags);
    const auto& positional = flags.positional();
    // Asking for help exits 0 and a bare `user` exits 2; both print the usage to out.
    if (flags.has("help") || positional.empty()) {
        out << user_usage();
        return flags.has("help") ? kExitDone : kExitUsage;
    }
    const std::string& action = positional[0];
    const std::string database = database_setting(flags, env);
    // Opened only once the command line is known good, so a usage mistake touches nothing.
    auto open_store = [&database] { return open_account_database(database).store; };

    if (action == "list") {
        one_name(positional, 1, "list");
        const auto store = open_store();
        const std::int64_t now = now_seconds();
        const auto accounts = store->list();
        // Headers and cells use the same widths (24, 17, 10 and 22 columns), so names with wide
        // characters still line up.
        out << padded("NAME", 24) << padded("PHONE", 17) << padded("STATE", 10)
            << padded("EXPIRES", 22) << "CREATED\n";
        for (const auto& account : accounts) {
            out << padded(account.username, 24) << padded(account.phone.value_or("-"), 17)
                << padded(state_of(account, now), 10)
                << padded(account.expires_at ? format_utc(*account.expires_at) : "never", 22)
                << format_utc(account.created_at) << '\n';
        }
        return kExitDone;
    }

    if (action == "add") {
        const std::string& name = one_name(
            positional, 2, "add NAME [--phone NUMBER] [--expires YYYY-MM-DD] [--password-stdin]");
        if (const auto problem = accounts::username_problem(name)) {
            throw UsageError(*problem);
        }
        const auto phone = checked_phone(flags, env);
        const auto expires =
            flags.has("expires") ? parse_expiry(*flags.setting("expires", env)) : std::nullopt;
        const auto store = open_store();
        // Both the name and the telephone number are checked before the password is read, so no
        // one types a password for an add that cannot succeed.
        if (store->find_by_username(name) || (phone && store->find_by_identifier(*phone))) {
            err << "obrix-server: an account with this name or telephone number exists\n";
            return kExitNoSuchAccountOrTaken;
        }
        std::string password = new_password(flags, in, err);
        std::string hash = accounts::hash_password(password);
        wipe(password);
        // add may still throw AccountExists if another process added the same name or number
        // between the check above and this call.
        try {
            store->add(accounts::NewAccount{name, phone, hash, expires}, now_seconds());
        } catch (const accounts::AccountExists&) {
            err << "obrix-server: an account with this name or telephone number exists\n";
            return kExitNoSuchAccountOrTaken;
        }
        out << "added " << name << '\n';
        return kExitDone;
    }

    if (action == "show") {
        const std::string& name = one_name(positional, 2, "show NAME");
        const auto store = open_store();
        // find_by_identifier is used rather than find_by_username, so show also takes a telephone
        // number, as the usage says.
        const auto account = store->find_by_identifier(name);
        if (!account) {
            return missing(name, err);
        }
        print_account(*account, out);
        return kExitDone;
    }

    if (action == "passwd") {
        const std::string& name = one_name(positional, 2, "passwd NAME [--password-stdin]");
        const auto store = open_store();
        // Checked before the prompt so a wrong name fails at once; set_password_hash returning
        // false still covers an account removed in between.
        if (!store->find_by_username(name)) {
            return missing(name, err);
        }
        std::string password = new_password(flags, in, err);
        const std::string hash = accounts::hash_password(password);
        wipe(password);
        if (!store->set_password_hash(name, hash, now_seconds())) {
            return missing(name, err);
        }
        out << "password of " << name << " changed\n";
        return kExitDone;
    }

    if (action == "disable" || action == "enable") {
        const std::string& name = one_name(positional, 2, "disable|enable NAME");
        const auto store = open_store();
        // One branch serves both words; the flag passed is true only for "disable".
        if (!store->set_disabled(name, action == "disable", now_seconds())) {
            return missing(name, err);
        }
        out << name << (action == "disable" ? " disabled\n" : " enabled\n");
        return kExitDone;
    }

    if (action == "expire") {
        if (positional.size() != 3) {
            throw UsageError("usage: obrix-server user expire NAME YYYY-MM-DD|never");
        }
        const std::string& name = positional[1];
        // parse_expiry runs before the store opens. An empty result means never, which the message
        // below prints as "never expires".
        const auto expires = parse_expiry(positional[2]);
        const auto store = open_store();
        if (!store->set_expiry(name, expires, now_seconds())) {
            return missing(name, err);
        }
        out << name << " "
            << (expires ? "works until " + format_utc(*expires) : std::string("never expires"))
            << '\n';
        return kExitDone;
    }

    throw UsageError("unknown user command \"" + action + "\"\n" + user_usage());
}

// The exit statuses listed at the end match kExitDone, kExitNoSuchAccountOrTaken and kExitUsage.
std::string user_usage() {
    return R"(usage: obrix-server user COMMAND [--db FILE]

  add NAME [--phone NUMBER] [--expires YYYY-MM-DD] [--password-stdin]
                          create an account; the password is asked twice without echo,
                          or read as one line from standard input
  passwd NAME [--password-stdin]
                          set a new password
  disable NAME | enable NAME
                          refuse or allow sign-in (403 while disabled)
  expire NAME YYYY-MM-DD|never
                          the account works through that day (UTC), then gets 403
  show NAME               print one account (NAME may be a telephone number)
  list                    print every account

--db FILE (or OBRIX_DB) names the database; the default is
$XDG_DATA_HOME/obrix-server/accounts.db (~/.local/share/obrix-server/accounts.db).
A postgresql://HOST/DATABASE URI names the PostgreSQL database shared by several instances.
A password in a --db URI is refused, since the process list shows it to every user: keep it in
a password file (PGPASSFILE, by default ~/.pgpass) or in PGPASSWORD, or give the URI in OBRIX_DB.
Exit status: 0 done, 1 no such account (or, for add, the name or number is taken), 2 wrong usage.
)";
}

}  // namespace obrix::cli
