// Fuzzes whole HTTP requests as a connection reads them: Beast's parser with the server's
// limits, the answer to a read error, the request view, the router and the real handlers of
// both listeners, and the response written back, once whole and once in pieces.
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/login_service.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "baccarat/shuffle_random.hpp"
#include "byte_stream.hpp"
#include "http/endpoints.hpp"
#include "http/exchange.hpp"
#include "invariant.hpp"
#include "table/shoe_session.hpp"

namespace {

namespace bhttp = boost::beast::http;
using namespace obrix;
using fuzz::require;
using nlohmann::json;

constexpr std::string_view kKey = "fuzz_data_key_2025";
constexpr std::string_view kPassword = "correct horse battery";
constexpr std::string_view kClient = "127.0.0.1";
// A fixed clock keeps tokens and expiry decisions the same from run to run.
const accounts::SystemTime kNow = accounts::SystemTime(std::chrono::seconds(1'750'000'000));

// A private folder for the account database, removed when the run ends normally.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "obrix-fuzz-XXXXXX");
        require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

std::string cheap_hash(std::string_view password) {
    // The least Argon2id allows: the rules around the hash are the same, at fuzzing speed.
    return accounts::hash_password(password, accounts::HashCost::minimal());
}

// What both listeners serve, built once: the account database (one usable account, one
// disabled, one expired), a table 15 hands into a shoe, the access key and the support contact.
struct Server {
    Server() {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(kNow.time_since_epoch()).count();
        store.add({"minji", "01012345678", cheap_hash(kPassword), std::nullopt}, now);
        store.add({"sleeper", std::nullopt, cheap_hash(kPassword), std::nullopt}, now);
        store.set_disabled("sleeper", true, now);
        store.add({"lapsed", std::nullopt, cheap_hash(kPassword), now - 1}, now);

        auto random = baccarat::ShuffleRandom::from_seed(3);
        table::ShoeSession session("a1b2c3d4", baccarat::Shoe::shuffled(random));
        for (int i = 0; i < 15; ++i) {
            session.deal();
        }
        board.publish(session.snapshot());
    }

    ScratchFolder folder;
    accounts::SqliteAccountStore store{folder.path / "accounts.db"};
    accounts::PasswordVerifier verifier{accounts::HashCost::minimal()};
    accounts::TokenSigner signer{std::vector<unsigned char>(32, 7), std::chrono::hours(1)};
    http::TelegramIdHandler telegram{"obrix_help"};
    table::SnapshotBoard board;
    http::AccessKey key{kKey};
    http::Router data = http::data_router(board, key);
    const http::ServerLimits limits{};  // what `obrix-server serve` runs with
};

Server& server() {
    static Server instance;
    return instance;
}

const std::set<unsigned> kStatuses = {200, 400, 401, 403, 404, 405, 413, 415, 429, 431};

void check_error_body(const std::string& text) {
    const json body = json::parse(text, nullptr, false);
    require(body.is_object() && body.value("status", "") == "error" && body.contains("error") &&
                body["error"].is_string() && body.contains("message") &&
                body["message"].is_string(),
            "an error answer's body is the error object");
}

// The bytes a connection would write for `reply`, read back by a client's parser: exactly one
// message, so the next answer on the connection starts where the client expects it.
void check_response(const http::Reply& reply, unsigned version, bool keep_alive,
                    bool to_head = false) {
    require(kStatuses.contains(reply.status), "the status is one the server means to give");
    require(reply.body != nullptr, "every answer has a body");
    std::ostringstream wire;
    wire << http::response_for(reply, version, keep_alive, to_head);
    const std::string bytes = wire.str();

    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    parser.eager(true);
    parser.skip(to_head);
    boost::beast::error_code ec;
    const std::size_t used = parser.put(boost::asio::buffer(bytes), ec);
    require(!ec && parser.is_done() && used == bytes.size(),
            "the response is one whole HTTP message");
    const auto& response = parser.get();
    require(response.result_int() == reply.status, "the status goes out as given");
    if (to_head) {
        require(response.body().empty(), "an answer to HEAD has no body");
        require(response[bhttp::field::content_length] == std::to_string(reply.body->size()),
                "an answer to HEAD states the body's length");
    } else {
        require(response.body() == *reply.body, "the body goes out as given");
    }
    require(response[bhttp::field::content_type] == http::kJsonContentType, "every answer is JSON");
    require(response.keep_alive() == keep_alive, "the connection's fate is stated");
    if (reply.status != 200) {
        check_error_body(*reply.body);
    }
}

// One connection's bytes through the same steps `serve` takes, against one router.
void run_connection(std::string_view bytes, std::vector<std::size_t> pieces,
                    const http::Router& router, bool data_listener) {
    Server& s = server();
    fuzz::ByteStream stream(bytes, std::move(pieces));
    boost::beast::flat_buffer buffer = http::connection_buffer(s.limits);
    for (;;) {
        http::RequestParser parser;
        http::apply_limits(parser, s.limits);
        boost::beast::error_code ec;
        bhttp::read(stream, buffer, parser, ec);
        if (ec) {
            if (const auto refusal = http::reply_for_read_error(ec)) {
                require(refusal->status == 400 || refusal->status == 413 || refusal->status == 431,
                        "a read error is answered with 400, 413 or 431");
                check_response(*refusal, 11, false);
            }
            return;
        }
        const auto& message = parser.get();
        require(message.body().size() <= s.limits.body_bytes, "the body limit holds");
        const http::Request request = http::request_from_message(message, kClient);
        require(request.path.find('?') == std::string_view::npos, "the path has no query");

        const http::Router::Match match = router.find(request.method, request.path);
        http::Reply reply =
            match.handler ? http::call_guarded(*match.handler, request) : match.refusal;
        // Work left for later (a sign-in waiting its turn) goes on at once: the wait is the
        // server's to keep, the answer the same.
        while (reply.then) {
            const std::function<http::Reply()> then = std::move(reply.then);
            reply = http::call_guarded(then);
        }
        if (data_listener && reply.status == 200) {
            require(request.api_key == kKey, "data goes out only for the right key");
            const auto snapshot = s.board.current();
            require(
                *reply.body == snapshot->marks_body || *reply.body == snapshot->predictions_body,
                "data is the current snapshot");
        }
        if (!data_listener && reply.status == 200 && request.path == "/api/login") {
            const json body = json::parse(*reply.body);
            const auto claims = s.signer.verify(body.at("token").get<std::string>(), kNow);
            require(claims.has_value() && claims->subject == "minji",
                    "a token is only for the account whose password was given");
        }
        const bool keep_alive = message.keep_alive();
        check_response(reply, message.version(), keep_alive, message.method() == bhttp::verb::head);
        if (!keep_alive) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_server_log();
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Server& s = server();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A fresh throttle per input, so each input is judged on its own.
    accounts::LoginThrottle throttle;
    accounts::LoginService logins(s.store, s.verifier, s.signer, throttle, [] { return kNow; });
    const http::Router login = http::login_router(logins, s.telegram);

    // All at once on the login listener; in pieces of varying size on the data listener.
    run_connection(bytes, {bytes.size() + 1}, login, false);
    run_connection(bytes, {1, 7, 64, 1460}, s.data, true);
    return 0;
}
