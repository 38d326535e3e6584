/*
 * Supplies the token signing secret, either taken raw from a setting or kept as hexadecimal in a
 * private file. The first start writes fresh random digits plus a newline and keeps their decoded
 * bytes; later starts parse the file back and demand whole byte pairs and at least
 * kMinimumSecretBytes. If another process creates the file first, the write is refused and the
 * function reads that file instead. Strings that held the secret as text are wiped before they go.
 */
#include "accounts/token_secret.hpp"

#include <sodium.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "accounts/identifier.hpp"
#include "accounts/private_files.hpp"
#include "accounts/token_signer.hpp"

namespace obrix::accounts {
namespace {

// Wipes a string that held a secret when it goes out of scope, thrown past or not.
struct WipeOnExit {
    // Held by reference, so the wipe covers the string as it stands at scope end, including the
    // newline appended later.
    std::string& text;
    ~WipeOnExit() { sodium_memzero(text.data(), text.size()); }
};

// The new secret, or nothing when another process made the file first.
std::optional<std::vector<unsigned char>> create_secret(const std::filesystem::path& file) {
    std::string hex = random_hex(kMinimumSecretBytes);
    const WipeOnExit wipe{hex};
    std::vector<unsigned char> secret(kMinimumSecretBytes);
    // Decodes the very digits written to the file, so the bytes in memory are the ones every later
    // start reads back.
    sodium_hex2bin(secret.data(), secret.size(), hex.data(), hex.size(), nullptr, nullptr, nullptr);
    hex += '\n';
    if (!write_new_private_file(file, hex)) {
        sodium_memzero(secret.data(), secret.size());
        return std::nullopt;
    }
    return secret;
}

std::vector<unsigned char> read_secret(const std::filesystem::path& file) {
    std::string text = read_private_file(file);
    const std::string_view hex = trim_spaces(text);
    // One spare byte lets an odd digit count still fit. The length check then rejects it: 65
    // digits decode to 32 bytes, and 64 is not 65.
    std::vector<unsigned char> secret(hex.size() / 2 + 1);
    std::size_t length = 0;
    const bool parsed = sodium_hex2bin(secret.data(), secret.size(), hex.data(), hex.size(),
                                       nullptr, &length, nullptr) == 0 &&
                        length * 2 == hex.size();
    // The file's text is wiped before any refusal is thrown.
    sodium_memzero(text.data(), text.size());
    if (!parsed || length < kMinimumSecretBytes) {
        throw std::runtime_error(file.string() +
                                 " must hold at least 32 bytes of secret as hexadecimal digits");
    }
    secret.resize(length);
    return secret;
}

}  // namespace

LoadedSecret load_or_create_secret_file(const std::filesystem::path& file) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    // If another process creates the file between this check and the write, create_secret yields
    // nothing and the file is read like any existing one.
    if (!std::filesystem::exists(file)) {
        if (auto made = create_secret(file)) {
            return LoadedSecret{std::move(*made), true};
        }
    }
    return LoadedSecret{read_secret(file), false};
}

// The setting's characters are the secret as they stand, not decoded as hex, so it needs 32 or
// more of them.
std::vector<unsigned char> secret_from_setting(std::string_view text) {
    if (text.size() < kMinimumSecretBytes) {
        throw std::invalid_argument("the token secret setting must hold at least 32 bytes");
    }
    return std::vector<unsigned char>(text.begin(), text.end());
}

}  // namespace obrix::accounts
