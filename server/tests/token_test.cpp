// Session tokens and their secret: HS256 tokens that verify only unaltered and unexpired, and a
// secret file created private on first start and read back afterwards.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "accounts/token_secret.hpp"
#include "accounts/token_signer.hpp"
#include "accounts_test_support.hpp"

namespace obrix::accounts {
namespace {

using namespace std::chrono_literals;

// A fixed instant, so the claims can be checked as numbers: iat is 1'750'000'000 and exp, 12 hours
// on, is 1'750'043'200.
const SystemTime kNow{std::chrono::seconds(1'750'000'000)};

// Decodes URL-safe, unpadded base64. The buffer is as long as the input, which is enough because
// decoding shrinks it; the result is then cut to the bytes actually written, and bad input fails
// the expectation.
std::string decode(std::string_view part) {
    std::string out(part.size(), '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                part.data(), part.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              0);
    out.resize(length);
    return out;
}

// sodium_base64_ENCODED_LEN counts the terminating NUL, so the string is cut back to strlen to
// drop it and any slack.
std::string encode(std::string_view text) {
    std::string out(
        sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Each test gets one token for "minji", issued at kNow under 32 bytes of 0x5a and valid for 12h.
// The two dots split it into header, payload and signature; without two distinct dots the splits
// below are meaningless.
class TokenTest : public ::testing::Test {
protected:
    TokenSigner signer{std::vector<unsigned char>(32, 0x5a), 12h};
    std::string token = signer.issue("minji", kNow);
    std::size_t first_dot = token.find('.');
    std::size_t second_dot = token.rfind('.');
};

TEST_F(TokenTest, IsAStandardHs256Token) {
    ASSERT_NE(first_dot, second_dot);
    EXPECT_EQ(decode(token.substr(0, first_dot)), R"({"alg":"HS256","typ":"JWT"})");
    const auto claims =
        nlohmann::json::parse(decode(token.substr(first_dot + 1, second_dot - first_dot - 1)));
    EXPECT_EQ(claims["sub"], "minji");
    EXPECT_EQ(claims["iat"], 1'750'000'000);
    EXPECT_EQ(claims["exp"], 1'750'000'000 + 12 * 3600);

    // The signature is HMAC-SHA256 of "header.payload" under the secret.
    const std::string input = token.substr(0, second_dot);
    const std::vector<unsigned char> key(32, 0x5a);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                           key.data());
    EXPECT_EQ(decode(token.substr(second_dot + 1)),
              std::string(reinterpret_cast<const char*>(mac), sizeof mac));
}

// Expiry is exclusive: the token holds one second before exp and fails at exactly exp.
TEST_F(TokenTest, VerifiesOnlyUnalteredAndUnexpired) {
    EXPECT_TRUE(signer.verify(token, kNow + 12h - 1s).has_value());
    EXPECT_FALSE(signer.verify(token, kNow + 12h).has_value()) << "expired";

    TokenSigner other{std::vector<unsigned char>(32, 0x5b), 12h};
    EXPECT_FALSE(other.verify(token, kNow).has_value()) << "another secret";

    // The forged payload keeps the original header and signature, so only the signature check can
    // catch it.
    const std::string forged_payload =
        token.substr(0, first_dot + 1) +
        encode(R"({"sub":"admin","iat":1750000000,"exp":1850000000})") + token.substr(second_dot);
    EXPECT_FALSE(signer.verify(forged_payload, kNow).has_value());

    // An "alg":"none" header with the genuine payload and an empty signature must still be
    // refused.
    const std::string unsigned_token = encode(R"({"alg":"none","typ":"JWT"})") +
                                       token.substr(first_dot, second_dot - first_dot) + ".";
    EXPECT_FALSE(signer.verify(unsigned_token, kNow).has_value());

    // Malformed shapes: empty, only two parts, a signature with an extra byte, and a token with no
    // signature part.
    for (const std::string& broken :
         {std::string(), std::string("a.b"), token + "x", token.substr(0, second_dot)}) {
        EXPECT_FALSE(signer.verify(broken, kNow).has_value()) << broken;
    }
}

// A 31-byte secret is refused, so the signer needs at least 32 bytes. A 40-character setting comes
// back as 40 bytes.
TEST(TokenSigner, RefusesShortSecrets) {
    EXPECT_THROW(TokenSigner(std::vector<unsigned char>(31, 1), 1h), std::invalid_argument);
    EXPECT_THROW(secret_from_setting("too short"), std::invalid_argument);
    EXPECT_EQ(secret_from_setting(std::string(40, 'k')).size(), 40u);
}

// The first load creates the file, and here its missing "state" folder too, holding 32 bytes with
// mode 0600. The second load returns the same bytes with created false. Opening it to others makes
// loading throw.
TEST(TokenSecretFile, CreatedPrivateOnceThenReadBack) {
    obrix::testing::TemporaryFolder folder;
    const auto file = folder / "state/token.secret";
    const LoadedSecret first = load_or_create_secret_file(file);
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.bytes.size(), 32u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const LoadedSecret second = load_or_create_secret_file(file);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.bytes, first.bytes);

    ::chmod(file.c_str(), 0644);
    EXPECT_THROW(load_or_create_secret_file(file), std::runtime_error) << "readable by others";
}

TEST(TokenSecretFile, InstancesStartingTogetherShareOneSecret) {
    obrix::testing::expect_made_once_and_shared("token.secret", load_or_create_secret_file,
                                                [](const LoadedSecret& one) { return one.bytes; });
}

// Each content is rewritten with mode 0600, so only the content can be at fault: 62 characters, 64
// 'g' characters, and an empty file.
TEST(TokenSecretFile, RefusesAShortOrGarbledSecret) {
    obrix::testing::TemporaryFolder folder;
    const auto file = folder / "token.secret";
    for (const std::string& content : {std::string(62, 'a'), std::string(64, 'g'), std::string()}) {
        {
            std::ofstream out(file, std::ios::trunc);
            out << content;
        }
        ::chmod(file.c_str(), 0600);
        EXPECT_THROW(load_or_create_secret_file(file), std::runtime_error) << content;
    }
}

}  // namespace
}  // namespace obrix::accounts
