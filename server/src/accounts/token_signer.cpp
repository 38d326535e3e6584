/*
 * Issues and checks HS256 JSON Web Tokens: a fixed header, the claims, and an HMAC-SHA256 over
 * both, each part base64url without padding and joined by dots. The header is encoded once and
 * verify demands it byte for byte, then compares the MAC in constant time before any JSON is
 * parsed. Only then are sub, iat and exp read, and a token whose expiry is not after `now` is
 * refused. The secret is kept for the signer's whole life and wiped when it ends.
 */
#include "accounts/token_signer.hpp"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace obrix::accounts {
namespace {

using nlohmann::ordered_json;
using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string base64url(const unsigned char* data, std::size_t size) {
    // The encoded length includes room for a terminating NUL, which the resize trims off again.
    std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, kVariant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::string base64url(std::string_view text) {
    return base64url(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::optional<std::string> from_base64url(std::string_view text) {
    // Decoded data is never longer than its encoding, so text.size() bytes are always room enough.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    // With no ignore set, padding, spaces or any character outside the URL-safe alphabet make
    // decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr, kVariant) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// The streaming form takes a key of any length; its state, which is derived from the key, is wiped
// afterwards.
Mac sign(const std::vector<unsigned char>& secret, std::string_view input) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, secret.data(), secret.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(input.data()),
                                  input.size());
    Mac mac{};
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);
    return mac;
}

// Whole seconds since the epoch, truncated toward zero.
std::int64_t unix_seconds(SystemTime time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

const std::string& encoded_header() {
    static const std::string header = base64url(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

}  // namespace

TokenSigner::TokenSigner(std::vector<unsigned char> secret, std::chrono::seconds lifetime)
    : secret_(std::move(secret)), lifetime_(lifetime) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    if (secret_.size() < kMinimumSecretBytes) {
        throw std::invalid_argument("the token secret must hold at least 32 bytes");
    }
    if (lifetime_.count() <= 0) {
        throw std::invalid_argument("the token lifetime must be positive");
    }
}

TokenSigner::~TokenSigner() {
    sodium_memzero(secret_.data(), secret_.size());
}

std::string TokenSigner::issue(std::string_view subject, SystemTime now) const {
    // ordered_json keeps sub, iat, exp in insertion order, so the same claims always dump to the
    // same text. With now at 1000 s and a 3600 s lifetime, iat is 1000 and exp 4600.
    ordered_json claims = ordered_json::object();
    claims["sub"] = std::string(subject);
    claims["iat"] = unix_seconds(now);
    claims["exp"] = unix_seconds(now + lifetime_);
    std::string token = encoded_header() + "." + base64url(claims.dump());
    const Mac mac = sign(secret_, token);
    token += ".";
    token += base64url(mac.data(), mac.size());
    return token;
}

std::optional<TokenClaims> TokenSigner::verify(std::string_view token, SystemTime now) const {
    const auto first_dot = token.find('.');
    // The second search starts after the first dot; any further dot lands in the MAC part, whose
    // decoding then fails.
    const auto second_dot =
        token.find('.', first_dot == std::string_view::npos ? 0 : first_dot + 1);
    if (first_dot == std::string_view::npos || second_dot == std::string_view::npos) {
        return std::nullopt;
    }
    // Only our own header is accepted, which rules out "alg":"none" and algorithm swaps.
    if (token.substr(0, first_dot) != encoded_header()) {
        return std::nullopt;
    }
    const auto mac = from_base64url(token.substr(second_dot + 1));
    // The size check comes first because crypto_verify_32 reads exactly 32 bytes from each side.
    if (!mac || mac->size() != crypto_auth_hmacsha256_BYTES) {
        return std::nullopt;
    }
    // The MAC is recomputed over the header and payload exactly as received.
    const Mac expected = sign(secret_, token.substr(0, second_dot));
    if (crypto_verify_32(expected.data(), reinterpret_cast<const unsigned char*>(mac->data())) !=
        0) {
        return std::nullopt;
    }
    const auto payload = from_base64url(token.substr(first_dot + 1, second_dot - first_dot - 1));
    if (!payload) {
        return std::nullopt;
    }
    // With exceptions off, bad JSON parses to a discarded value, which is not an object and so is
    // refused below.
    const auto claims = ordered_json::parse(*payload, nullptr, false);
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
        !claims.contains("iat") || !claims["iat"].is_number_integer() || !claims.contains("exp") ||
        !claims["exp"].is_number_integer()) {
        return std::nullopt;
    }
    TokenClaims result{claims["sub"].get<std::string>(), claims["iat"].get<std::int64_t>(),
                       claims["exp"].get<std::int64_t>()};
    // An expiry equal to the current second already counts as expired.
    if (result.expires_at <= unix_seconds(now)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace obrix::accounts
