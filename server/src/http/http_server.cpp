#include "http/http_server.hpp"

// Asio's coroutine headers rely on <utility> without including it on some compilers.
#include <utility>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <exception>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>
#include <thread>

#include "accounts/private_files.hpp"
#include "http/connection_gate.hpp"
#include "http/exchange.hpp"
#include "http/log.hpp"
#include "http/request_metrics.hpp"

namespace obrix::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr auto kTuple = net::as_tuple(net::use_awaitable);

// A pause that holds no thread: the connection's loop serves others meanwhile.
net::awaitable<void> wait_for(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) {
        co_return;
    }
    net::steady_timer timer(co_await net::this_coro::executor, delay);
    co_await timer.async_wait(kTuple);
}

std::string openssl_reason() {
    const unsigned long code = ::ERR_get_error();
    ::ERR_clear_error();
    if (code == 0) {
        return "unknown reason";
    }
    char text[256];
    ::ERR_error_string_n(code, text, sizeof text);
    return text;
}

// The TLS private key, read as the other secrets are: only from a private file (see
// read_private_file), and never by asking for a passphrase on a terminal. Null when the PEM
// text holds no usable key.
std::unique_ptr<EVP_PKEY, decltype(&::EVP_PKEY_free)> read_private_key(
    const std::string& listener, const std::filesystem::path& file) {
    std::string pem;
    try {
        pem = accounts::read_private_file(file);
    } catch (const accounts::PrivateFileError& error) {
        throw accounts::PrivateFileError(listener +
                                         " listener: the TLS private key: " + error.what());
    } catch (const std::exception& error) {
        throw std::runtime_error(listener + " listener: the TLS private key: " + error.what());
    }
    const std::unique_ptr<BIO, decltype(&::BIO_free)> text(
        ::BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &::BIO_free);
    const auto no_passphrase = [](char*, int, int, void*) { return 0; };
    std::unique_ptr<EVP_PKEY, decltype(&::EVP_PKEY_free)> key(
        text ? ::PEM_read_bio_PrivateKey(text.get(), nullptr, no_passphrase, nullptr) : nullptr,
        &::EVP_PKEY_free);
    ::sodium_memzero(pem.data(), pem.size());
    return key;
}

// A server context for `files`: TLS 1.2 and newer, OpenSSL's default ciphers for them.
std::unique_ptr<net::ssl::context> tls_context(const std::string& listener, const TlsFiles& files) {
    auto context = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    ::SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    ::SSL_CTX_set_options(
        native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    const auto fail = [&](const std::string& what) {
        return std::runtime_error(listener + " listener: " + what + ": " + openssl_reason());
    };
    ::ERR_clear_error();
    if (::SSL_CTX_use_certificate_chain_file(native, files.certificate_chain.c_str()) != 1) {
        throw fail("cannot use the TLS certificate " + files.certificate_chain.string());
    }
    if (::SSL_CTX_use_PrivateKey(native, read_private_key(listener, files.private_key).get()) !=
        1) {
        throw fail("cannot use the TLS private key " + files.private_key.string());
    }
    if (::SSL_CTX_check_private_key(native) != 1) {
        throw fail("the TLS private key " + files.private_key.string() +
                   " does not belong to the certificate " + files.certificate_chain.string());
    }
    return context;
}

// One line when a listener starts refusing connections, then at most one every ten seconds
// with the count, so a flood cannot flood the log as well.
class RefusalLog {
public:
    void refused(const std::string& listener, ConnectionGate::Verdict why) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto next = next_line_.load(std::memory_order_relaxed);
        const auto pause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::seconds(10))
                               .count();
        if (now < next || !next_line_.compare_exchange_strong(next, now + pause)) {
            return;
        }
        log_warning(listener + " listener: refusing connections, " +
                    (why == ConnectionGate::Verdict::AllTaken
                         ? std::string("every connection it may use is open")
                         : std::string("too many from one address")) +
                    " (" + std::to_string(refused_.exchange(0)) + " refused since the last line)");
    }

private:
    std::atomic<std::size_t> refused_{0};
    std::atomic<std::chrono::steady_clock::rep> next_line_{0};
};

}  // namespace

struct HttpServer::Impl {
    // A connection as the polite stop sees it: whether it only waits for a request (and can be
    // closed at once) and how to wake it.
    struct Connection {
        bool waiting = true;
        std::function<void()> cancel;
    };

    struct Loop {
        explicit Loop(std::size_t index) : index(index) {}
        const std::size_t index;
        // Declared before the context: destroying the context destroys the connections'
        // coroutines, which take themselves off this list.
        std::list<Connection*> connections;  // touched by the loop's own thread only
        net::io_context context{1};
        // When the loop last ran its heartbeat, in steady_clock ticks.
        std::atomic<std::chrono::steady_clock::rep> last_beat{0};
    };

    Impl(std::vector<ListenerSpec> specs, ServerLimits limits, ServerThreads threads,
         RequestCounting counting)
        : specs(std::move(specs)),
          limits(limits),
          gate(limits.max_connections, limits.max_connections_per_address,
               reserved_of(this->specs)),
          refusals(this->specs.size()),
          blocking_threads(static_cast<std::size_t>(std::max(1, threads.blocking))),
          blocking(std::in_place, blocking_threads) {
        // One event loop per thread, each connection on one loop for its whole life: no
        // locking between threads on the hot path and no strands to keep handlers apart.
        for (int i = 0; i < std::max(1, threads.io); ++i) {
            loops.push_back(std::make_unique<Loop>(loops.size()));
        }
        if (counting == RequestCounting::On) {
            std::vector<RequestMetrics::Listener> counted;
            for (const ListenerSpec& spec : this->specs) {
                counted.push_back({spec.name, spec.router.paths()});
            }
            request_metrics = std::make_unique<RequestMetrics>(std::move(counted), loops.size());
        }
    }

    static std::vector<std::size_t> reserved_of(const std::vector<ListenerSpec>& specs) {
        std::vector<std::size_t> reserved;
        for (const ListenerSpec& spec : specs) {
            reserved.push_back(spec.reserved_connections);
        }
        return reserved;
    }

    Loop& next_loop() { return *loops[next_loop_index++ % loops.size()]; }
    void take(tcp::socket socket, std::size_t listener, Loop& loop);

    net::awaitable<void> accept_loop(std::size_t listener);
    net::awaitable<void> serve(tcp::socket socket, std::size_t listener, std::string client,
                               ConnectionGate::Ticket ticket, Loop& loop);
    template <class Stream>
    net::awaitable<void> serve_requests(Stream& stream, std::size_t listener,
                                        const std::string& client, Connection& connection,
                                        const Loop& loop);
    std::string request_client(const ListenerSpec& spec, const std::string& peer,
                               std::string_view forwarded_for);
    net::awaitable<Reply> answer(const Router& router, const Request& request,
                                 std::size_t& path_index);
    template <class Work>
    net::awaitable<Reply> on_blocking_pool(Work work);
    net::awaitable<void> heartbeat(Loop& loop);
    template <class Stream>
    net::awaitable<void> send(Stream& stream, const Reply& reply, unsigned version, bool keep_alive,
                              bool to_head = false);
    template <class Stream>
    net::awaitable<void> drain(Stream& stream);

    const std::vector<ListenerSpec> specs;
    const ServerLimits limits;
    ConnectionGate gate;
    std::vector<RefusalLog> refusals;                     // one per listener
    std::vector<std::unique_ptr<net::ssl::context>> tls;  // one per listener, or none
    std::vector<std::unique_ptr<Loop>> loops;
    std::size_t next_loop_index = 0;  // used by the accepting loop only
    const std::size_t blocking_threads;
    // Goes before the loops when the server stops: work still queued there holds connections
    // of the loops, which must be alive when that work is dropped.
    std::optional<net::thread_pool> blocking;
    std::atomic<std::size_t> blocking_in_flight{0};
    std::atomic<std::size_t> waiting_for_turn{0};  // blocking work left for later, waiting
    std::atomic<bool> draining{false};
    std::atomic<bool> told_of_untrusted_proxy{false};
    std::vector<tcp::acceptor> acceptors;
    std::vector<unsigned short> ports;
    std::vector<std::thread> threads;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
    std::unique_ptr<RequestMetrics> request_metrics;  // none: counting is off
    std::chrono::milliseconds heartbeat_period{0};
    std::function<void()> beat;
    bool started = false;
    bool stopped = false;
};

// `socket` was accepted onto `loop`, where the connection lives if the gate lets it in.
void HttpServer::Impl::take(tcp::socket socket, std::size_t listener, Loop& loop) {
    const ListenerSpec& spec = specs[listener];
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) {
        return;  // gone already
    }
    std::string client = peer.address().to_string();
    ConnectionGate::Ticket ticket;
    const auto verdict = gate.admit(listener, client, !spec.trusted_proxies.trusts(client), ticket);
    if (verdict != ConnectionGate::Verdict::Admitted) {
        // Closed at once and unanswered: an answer would cost what the limit is there to save.
        refusals[listener].refused(spec.name, verdict);
        if (request_metrics) {
            request_metrics->refused(listener, verdict == ConnectionGate::Verdict::AllTaken
                                                   ? RequestMetrics::Limit::Total
                                                   : RequestMetrics::Limit::PerAddress);
        }
        return;
    }
    // Every answer goes out in one write; Nagle's algorithm would only hold back its tail.
    socket.set_option(tcp::no_delay(true), ec);
    net::co_spawn(loop.context,
                  serve(std::move(socket), listener, std::move(client), std::move(ticket), loop),
                  [](std::exception_ptr failure) {
                      if (!failure) {
                          return;
                      }
                      try {
                          std::rethrow_exception(failure);
                      } catch (const std::exception& error) {
                          log_warning(std::string("connection dropped: ") + error.what());
                      } catch (...) {
                          log_warning("connection dropped after an unknown failure");
                      }
                  });
}

net::awaitable<void> HttpServer::Impl::accept_loop(std::size_t listener) {
    tcp::acceptor& acceptor = acceptors[listener];
    const ListenerSpec& spec = specs[listener];
    // Only the synchronous accepts below see this: they return "would block" instead of waiting.
    acceptor.non_blocking(true);
    for (;;) {
        Loop* loop = &next_loop();
        auto [ec, socket] = co_await acceptor.async_accept(loop->context, kTuple);
        if (ec == net::error::operation_aborted || !acceptor.is_open()) {
            co_return;
        }
        if (ec) {
            // Usually out of file descriptors: pause instead of spinning on the error.
            log_warning(spec.name + " listener: accept failed: " + ec.message());
            net::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
            co_await pause.async_wait(kTuple);
            continue;
        }
        take(std::move(socket), listener, *loop);
        // When a crowd connects at once, take everyone already waiting now: one accept per
        // turn of a busy event loop would leave the last of them waiting for seconds.
        // A loop's turn passes only when it gets a connection: one taken alone, then a
        // failed look for more, must not leave every lone connection on the same loop.
        for (int taken = 0; taken < 1024; ++taken) {
            beast::error_code more_ec;
            Loop& candidate = *loops[next_loop_index % loops.size()];
            tcp::socket more = acceptor.accept(candidate.context, more_ec);
            if (more_ec) {
                break;
            }
            ++next_loop_index;
            take(std::move(more), listener, candidate);
        }
    }
}

// Whom a request is from (see TrustedProxies::client_address). A proxy of the operator's own
// whose X-Forwarded-For is ignored is told of once, since all its clients then count as one.
std::string HttpServer::Impl::request_client(const ListenerSpec& spec, const std::string& peer,
                                             std::string_view forwarded_for) {
    if (forwarded_for.empty()) {
        return peer;
    }
    if (spec.trusted_proxies.ignores_likely_proxy(peer) &&
        !told_of_untrusted_proxy.exchange(true, std::memory_order_relaxed)) {
        log_warning(untrusted_proxy_warning(spec.name, peer));
    }
    return spec.trusted_proxies.client_address(peer, forwarded_for);
}

net::awaitable<Reply> HttpServer::Impl::answer(const Router& router, const Request& request,
                                               std::size_t& path_index) {
    const Router::Match match = router.find(request.method, request.path);
    path_index = match.path_index;
    if (match.handler == nullptr) {
        co_return match.refusal;
    }
    const Handler& handler = *match.handler;
    if (match.work == Work::Quick) {
        co_return call_guarded(handler, request);
    }
    // Given back however the work ends, thrown past included: a count that leaked would,
    // one failure at a time, turn every later blocking request away as busy.
    struct InFlight {
        std::atomic<std::size_t>& count;
        bool held = true;
        ~InFlight() {
            if (held) {
                count.fetch_sub(1);
            }
        }
    };
    InFlight in_flight{blocking_in_flight};
    if (blocking_in_flight.fetch_add(1) >= limits.blocking_backlog) {
        co_return error_reply(503, "busy",
                              "요청이 많아 처리하지 못했습니다. 잠시 후 다시 시도해 주세요.");
    }
    Reply reply = co_await on_blocking_pool([&] { return call_guarded(handler, request); });
    // Work left for later (a sign-in waiting for its account's turn) waits holding no thread
    // and no place in the backlog, which is there for work that needs a thread now; once its
    // time has come it goes on, however full the backlog.
    while (reply.then) {
        const std::function<Reply()> then = std::move(reply.then);
        in_flight.held = false;
        blocking_in_flight.fetch_sub(1);
        waiting_for_turn.fetch_add(1, std::memory_order_relaxed);
        co_await wait_for(reply.delay);
        waiting_for_turn.fetch_sub(1, std::memory_order_relaxed);
        blocking_in_flight.fetch_add(1);
        in_flight.held = true;
        reply = co_await on_blocking_pool([&] { return call_guarded(then); });
    }
    co_return reply;
}

// The work runs on the blocking pool; the connection goes on on its own event loop as soon as
// the work ends. (Awaiting a coroutine spawned on the pool would hand the ending back through
// the pool's queue, behind every password check still waiting there: answers whose checks had
// long ended would leave together once the queue drained.)
template <class Work>
net::awaitable<Reply> HttpServer::Impl::on_blocking_pool(Work work) {
    co_return co_await net::async_initiate<const net::use_awaitable_t<>&, void(Reply)>(
        [this](auto resume, Work work) {
            const auto loop = net::prefer(net::get_associated_executor(resume),
                                          net::execution::outstanding_work.tracked);
            net::post(*blocking, [work = std::move(work), resume = std::move(resume),
                                  loop]() mutable {
                Reply reply = work();
                net::post(loop, [resume = std::move(resume), reply = std::move(reply)]() mutable {
                    std::move(resume)(std::move(reply));
                });
            });
        },
        net::use_awaitable, std::move(work));
}

template <class Stream>
net::awaitable<void> HttpServer::Impl::send(Stream& stream, const Reply& reply, unsigned version,
                                            bool keep_alive, bool to_head) {
    const ResponseMessage response = response_for(reply, version, keep_alive, to_head);
    beast::get_lowest_layer(stream).expires_after(limits.write_timeout);
    auto [ec, written] = co_await bhttp::async_write(stream, response, kTuple);
    (void)written;
    if (ec) {
        throw beast::system_error(ec);
    }
}

// Closing a socket with unread input makes the kernel send a reset, which can destroy the error
// answer before the client reads it. So, like nginx's lingering close, stop sending and swallow
// what the client still sends, for a short while and up to a bound. Over TLS the closing
// handshake stands in for it.
template <class Stream>
net::awaitable<void> HttpServer::Impl::drain(Stream& stream) {
    beast::tcp_stream& lowest = beast::get_lowest_layer(stream);
    lowest.expires_after(std::chrono::seconds(2));
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        co_return;  // serve() closes TLS politely
    } else {
        beast::error_code ignored;
        lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
        std::array<char, 16 * 1024> scratch;
        std::size_t swallowed = 0;
        while (swallowed < 1024 * 1024) {
            auto [ec, read] = co_await stream.async_read_some(net::buffer(scratch), kTuple);
            if (ec) {
                break;
            }
            swallowed += read;
        }
    }
}

template <class Stream>
net::awaitable<void> HttpServer::Impl::serve_requests(Stream& stream, std::size_t listener,
                                                      const std::string& client,
                                                      Connection& connection, const Loop& loop) {
    const ListenerSpec& spec = specs[listener];
    const Router& router = spec.router;
    RequestMetrics* const counted = request_metrics.get();
    beast::tcp_stream& lowest = beast::get_lowest_layer(stream);
    beast::flat_buffer buffer = connection_buffer(limits);
    try {
        for (bool first = true; !draining.load(std::memory_order_relaxed); first = false) {
            connection.waiting = true;
            RequestParser parser;
            apply_limits(parser, limits);
            beast::error_code ec;
            if (!first && buffer.size() == 0) {
                // Between requests a poller may idle; the next request's clock starts with its
                // first bytes. (Beast's own read_some would keep reading until a whole header
                // came in, so the first bytes are read here, as they come.)
                lowest.expires_after(limits.idle_timeout);
                auto [idle_ec, read] =
                    co_await stream.async_read_some(buffer.prepare(4096), kTuple);
                buffer.commit(read);
                ec = idle_ec;
            }
            if (!ec) {
                // On a new connection the clock started when it was accepted (serve() set it).
                if (!first) {
                    lowest.expires_after(limits.request_timeout);
                }
                auto [read_ec, read] = co_await bhttp::async_read(stream, buffer, parser, kTuple);
                (void)read;
                ec = read_ec;
            }
            connection.waiting = false;
            const auto began = counted ? std::chrono::steady_clock::now()
                                       : std::chrono::steady_clock::time_point();
            if (ec) {
                if (auto refusal = reply_for_read_error(ec)) {
                    co_await send(stream, *refusal, 11, false);
                    if (counted) {
                        counted->request(loop.index, listener, router.paths().size(),
                                         refusal->status, std::chrono::steady_clock::now() - began);
                    }
                    co_await drain(stream);
                }
                break;
            }
            const auto& message = parser.get();
            const std::string forwarded = request_client(spec, client, forwarded_for(message));
            const Request request = request_from_message(message, forwarded);
            std::size_t path_index = 0;
            const Reply reply = co_await answer(router, request, path_index);
            co_await wait_for(reply.delay);
            // A server on its way down answers what it took on, then closes.
            const bool keep_alive = message.keep_alive() && !draining.load();
            co_await send(stream, reply, message.version(), keep_alive,
                          message.method() == bhttp::verb::head);
            if (counted) {
                counted->request(loop.index, listener, path_index, reply.status,
                                 std::chrono::steady_clock::now() - began);
            }
            if (!keep_alive) {
                break;
            }
        }
    } catch (const beast::system_error&) {
        // The peer went away or timed out mid-answer; nothing more to say to it.
    }
}

net::awaitable<void> HttpServer::Impl::serve(tcp::socket socket, std::size_t listener,
                                             std::string client, ConnectionGate::Ticket ticket,
                                             Loop& loop) {
    Connection connection;
    const auto registered = loop.connections.insert(loop.connections.end(), &connection);
    struct Unregister {
        Loop& loop;
        std::list<Connection*>::iterator entry;
        ~Unregister() { loop.connections.erase(entry); }
    } unregister{loop, registered};
    (void)ticket;  // held until the connection's end

    beast::tcp_stream plain(std::move(socket));
    // The first request, TLS handshake included, must arrive within the request time.
    plain.expires_after(limits.request_timeout);
    if (!tls[listener]) {
        connection.cancel = [&plain] { plain.cancel(); };
        co_await serve_requests(plain, listener, client, connection, loop);
        beast::error_code ignored;
        plain.socket().shutdown(tcp::socket::shutdown_send, ignored);
        co_return;
    }
    TlsStream secure(std::move(plain), *tls[listener]);
    connection.cancel = [&secure] { beast::get_lowest_layer(secure).cancel(); };
    auto [handshake_ec] = co_await secure.async_handshake(net::ssl::stream_base::server, kTuple);
    if (handshake_ec) {
        // Plain text on a TLS port, a scanner, a time-out: nothing can be said to it over TLS.
        co_return;
    }
    co_await serve_requests(secure, listener, client, connection, loop);
    beast::get_lowest_layer(secure).expires_after(std::chrono::seconds(2));
    co_await secure.async_shutdown(kTuple);
}

net::awaitable<void> HttpServer::Impl::heartbeat(Loop& loop) {
    using Clock = std::chrono::steady_clock;
    net::steady_timer timer(loop.context);
    for (;;) {
        const auto now = Clock::now();
        loop.last_beat.store(now.time_since_epoch().count(), std::memory_order_relaxed);
        if (loop.index == 0) {
            const auto since = (now - 2 * heartbeat_period).time_since_epoch().count();
            const bool all_ran =
                std::all_of(loops.begin(), loops.end(), [since](const auto& other) {
                    return other->last_beat.load(std::memory_order_relaxed) >= since;
                });
            if (all_ran) {
                beat();
            }
        }
        timer.expires_after(heartbeat_period);
        auto [ec] = co_await timer.async_wait(kTuple);
        if (ec) {
            co_return;
        }
    }
}

HttpServer::HttpServer(std::vector<ListenerSpec> listeners, ServerLimits limits,
                       ServerThreads threads, RequestCounting counting)
    : impl_(std::make_unique<Impl>(std::move(listeners), limits, threads, counting)) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    Impl& impl = *impl_;
    if (impl.started) {
        return;
    }
    for (const ListenerSpec& spec : impl.specs) {
        impl.tls.push_back(spec.tls ? tls_context(spec.name, *spec.tls) : nullptr);
    }
    net::io_context& accepting = impl.loops.front()->context;
    for (const ListenerSpec& spec : impl.specs) {
        beast::error_code ec;
        const auto address = net::ip::make_address(spec.address, ec);
        if (ec) {
            throw std::runtime_error(spec.name + " listener: \"" + spec.address +
                                     "\" is not an IP address");
        }
        tcp::acceptor acceptor(accepting);
        const tcp::endpoint endpoint(address, spec.port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(net::socket_base::reuse_address(true));
        acceptor.bind(endpoint, ec);
        if (ec) {
            throw std::runtime_error(spec.name + " listener: cannot listen on " + spec.address +
                                     ":" + std::to_string(spec.port) + ": " + ec.message());
        }
        acceptor.listen(net::socket_base::max_listen_connections);
        impl.ports.push_back(acceptor.local_endpoint().port());
        impl.acceptors.push_back(std::move(acceptor));
    }
    for (std::size_t i = 0; i < impl.acceptors.size(); ++i) {
        net::co_spawn(accepting, impl.accept_loop(i), net::detached);
    }
    if (impl.beat) {
        for (auto& loop : impl.loops) {
            net::co_spawn(loop->context, impl.heartbeat(*loop), net::detached);
        }
    }
    impl.started = true;
    for (auto& loop : impl.loops) {
        // Keeps a loop running while it has no connection yet.
        impl.work.push_back(net::make_work_guard(loop->context));
        impl.threads.emplace_back([&context = loop->context] { context.run(); });
    }
}

bool HttpServer::shutdown(std::chrono::milliseconds grace) {
    Impl& impl = *impl_;
    if (!impl.started || impl.stopped) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    impl.draining = true;
    net::post(impl.loops.front()->context, [&impl] {
        for (tcp::acceptor& acceptor : impl.acceptors) {
            beast::error_code ignored;
            acceptor.close(ignored);
        }
    });
    for (auto& loop : impl.loops) {
        net::post(loop->context, [&loop = *loop] {
            for (Impl::Connection* connection : loop.connections) {
                if (connection->waiting && connection->cancel) {
                    connection->cancel();
                }
            }
        });
    }
    const bool all_closed = impl.gate.wait_until_closed(deadline);
    stop();
    return all_closed;
}
void HttpServer::stop() {
    Impl& impl = *impl_;
    if (!impl.started || impl.stopped) {
        return;
    }
    impl.stopped = true;
    for (auto& loop : impl.loops) {
        loop->context.stop();
    }
    for (std::thread& thread : impl.threads) {
        thread.join();
    }
    impl.blocking->stop();
    impl.blocking->join();
    impl.blocking.reset();
    impl.work.clear();
    impl.acceptors.clear();
    // Destroying a loop destroys the coroutines of its connections, and with them their
    // sockets: open connections are closed now, not when the server object goes away.
    impl.loops.clear();
}

unsigned short HttpServer::port(std::size_t listener) const {
    return impl_->ports.at(listener);
}

void HttpServer::on_heartbeat(std::chrono::milliseconds period, std::function<void()> beat) {
    if (impl_->started) {
        throw std::logic_error("on_heartbeat after start");
    }
    impl_->heartbeat_period = std::max(period, std::chrono::milliseconds(1));
    impl_->beat = std::move(beat);
}

void HttpServer::write_metrics(metrics::Exposition& out) const {
    const Impl& impl = *impl_;
    if (impl.request_metrics) {
        impl.request_metrics->write(out);
    }
    out.family("obrix_http_connections_open", "gauge", "Connections open, by listener.");
    for (std::size_t i = 0; i < impl.specs.size(); ++i) {
        out.sample("obrix_http_connections_open", {{"listener", impl.specs[i].name}},
                   std::uint64_t{impl.gate.open(i)});
    }
    // Those under way hold a thread each; the rest wait for one.
    const std::size_t in_flight = impl.blocking_in_flight.load(std::memory_order_relaxed);
    out.family("obrix_password_checks_queued", "gauge",
               "Requests waiting for a thread of the blocking pool: sign-ins waiting for their "
               "password check.");
    out.sample(
        "obrix_password_checks_queued", {},
        std::uint64_t{in_flight > impl.blocking_threads ? in_flight - impl.blocking_threads : 0});
    out.family("obrix_password_checks_waiting", "gauge",
               "Sign-ins waiting for a turn of their account's allowance before their password "
               "check, holding no thread: accounts being tried from many addresses.");
    out.sample("obrix_password_checks_waiting", {},
               std::uint64_t{impl.waiting_for_turn.load(std::memory_order_relaxed)});
}

}  // namespace obrix::http
