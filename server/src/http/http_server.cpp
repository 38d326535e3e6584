#include "http/http_server.hpp"

// Asio's coroutine headers rely on <utility> without including it on some compilers.
#include <utility>

#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "http/exchange.hpp"
#include "http/log.hpp"

namespace obrix::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

constexpr auto kTuple = net::as_tuple(net::use_awaitable);

// A pause that holds no thread: the connection's loop serves others meanwhile.
net::awaitable<void> wait_for(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) {
        co_return;
    }
    net::steady_timer timer(co_await net::this_coro::executor, delay);
    co_await timer.async_wait(kTuple);
}

}  // namespace

struct HttpServer::Impl {
    Impl(std::vector<ListenerSpec> specs, ServerLimits limits, ServerThreads threads)
        : specs(std::move(specs)),
          limits(limits),
          blocking(static_cast<std::size_t>(std::max(1, threads.blocking))) {
        // One event loop per thread, each connection on one loop for its whole life: no
        // locking between threads on the hot path and no strands to keep handlers apart.
        for (int i = 0; i < std::max(1, threads.io); ++i) {
            loops.push_back(std::make_unique<net::io_context>(1));
        }
    }

    net::any_io_executor next_loop() {
        return loops[next_loop_index++ % loops.size()]->get_executor();
    }
    void start_connection(tcp::socket socket, const ListenerSpec& spec);

    net::awaitable<void> accept_loop(tcp::acceptor& acceptor, const ListenerSpec& spec);
    net::awaitable<void> serve(beast::tcp_stream stream, const ListenerSpec& spec);
    net::awaitable<Reply> answer(const Router& router, const Request& request);
    net::awaitable<void> send(beast::tcp_stream& stream, const Reply& reply, unsigned version,
                              bool keep_alive, bool to_head = false);
    net::awaitable<void> drain(beast::tcp_stream& stream);

    const std::vector<ListenerSpec> specs;
    const ServerLimits limits;
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::size_t next_loop_index = 0;  // used by the accepting loop only
    net::thread_pool blocking;
    std::atomic<std::size_t> blocking_in_flight{0};
    std::vector<tcp::acceptor> acceptors;
    std::vector<unsigned short> ports;
    std::vector<std::thread> threads;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
    bool started = false;
    bool stopped = false;
};

void HttpServer::Impl::start_connection(tcp::socket socket, const ListenerSpec& spec) {
    // Every answer goes out in one write; Nagle's algorithm would only hold back its tail.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto executor = socket.get_executor();
    net::co_spawn(executor, serve(beast::tcp_stream(std::move(socket)), spec),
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

net::awaitable<void> HttpServer::Impl::accept_loop(tcp::acceptor& acceptor,
                                                   const ListenerSpec& spec) {
    // Only the synchronous accepts below see this: they return "would block" instead of waiting.
    acceptor.non_blocking(true);
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(next_loop(), kTuple);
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
        start_connection(std::move(socket), spec);
        // When a crowd connects at once, take everyone already waiting now: one accept per
        // turn of a busy event loop would leave the last of them waiting for seconds.
        for (int taken = 0; taken < 1024; ++taken) {
            beast::error_code more_ec;
            tcp::socket more = acceptor.accept(next_loop(), more_ec);
            if (more_ec) {
                break;
            }
            start_connection(std::move(more), spec);
        }
    }
}

net::awaitable<Reply> HttpServer::Impl::answer(const Router& router, const Request& request) {
    const Router::Match match = router.find(request.method, request.path);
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
        ~InFlight() { count.fetch_sub(1); }
    };
    const InFlight in_flight{blocking_in_flight};
    if (blocking_in_flight.fetch_add(1) >= limits.blocking_backlog) {
        co_return error_reply(503, "busy",
                              "요청이 많아 처리하지 못했습니다. 잠시 후 다시 시도해 주세요.");
    }
    co_return co_await net::co_spawn(
        blocking.get_executor(),
        [&]() -> net::awaitable<Reply> { co_return call_guarded(handler, request); },
        net::use_awaitable);
}

net::awaitable<void> HttpServer::Impl::send(beast::tcp_stream& stream, const Reply& reply,
                                            unsigned version, bool keep_alive, bool to_head) {
    const ResponseMessage response = response_for(reply, version, keep_alive, to_head);
    stream.expires_after(limits.write_timeout);
    auto [ec, written] = co_await bhttp::async_write(stream, response, kTuple);
    (void)written;
    if (ec) {
        throw beast::system_error(ec);
    }
}

// Closing a socket with unread input makes the kernel send a reset, which can destroy the error
// answer before the client reads it. So, like nginx's lingering close, stop sending and swallow
// what the client still sends, for a short while and up to a bound.
net::awaitable<void> HttpServer::Impl::drain(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(std::chrono::seconds(2));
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

net::awaitable<void> HttpServer::Impl::serve(beast::tcp_stream stream, const ListenerSpec& spec) {
    const Router& router = spec.router;
    beast::error_code ignored;
    const auto peer = stream.socket().remote_endpoint(ignored);
    const std::string client = ignored ? std::string("unknown") : peer.address().to_string();
    beast::flat_buffer buffer;
    try {
        for (;;) {
            RequestParser parser;
            apply_limits(parser, limits);
            stream.expires_after(limits.idle_timeout);
            auto [ec, read] = co_await bhttp::async_read(stream, buffer, parser, kTuple);
            (void)read;
            if (ec) {
                if (auto refusal = reply_for_read_error(ec)) {
                    co_await send(stream, *refusal, 11, false);
                    co_await drain(stream);
                }
                break;
            }
            const auto& message = parser.get();
            const std::string forwarded =
                spec.trusted_proxies.empty()
                    ? std::string()
                    : spec.trusted_proxies.client_address(client, forwarded_for(message));
            const Request request =
                request_from_message(message, forwarded.empty() ? client : forwarded);
            const Reply reply = co_await answer(router, request);
            co_await wait_for(reply.delay);
            const bool keep_alive = message.keep_alive();
            co_await send(stream, reply, message.version(), keep_alive,
                          message.method() == bhttp::verb::head);
            if (!keep_alive) {
                break;
            }
        }
    } catch (const beast::system_error&) {
        // The peer went away or timed out mid-answer; nothing more to say to it.
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

HttpServer::HttpServer(std::vector<ListenerSpec> listeners, ServerLimits limits,
                       ServerThreads threads)
    : impl_(std::make_unique<Impl>(std::move(listeners), limits, threads)) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    Impl& impl = *impl_;
    if (impl.started) {
        return;
    }
    for (const ListenerSpec& spec : impl.specs) {
        beast::error_code ec;
        const auto address = net::ip::make_address(spec.address, ec);
        if (ec) {
            throw std::runtime_error(spec.name + " listener: \"" + spec.address +
                                     "\" is not an IP address");
        }
        tcp::acceptor acceptor(*impl.loops.front());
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
        net::co_spawn(*impl.loops.front(), impl.accept_loop(impl.acceptors[i], impl.specs[i]),
                      net::detached);
    }
    impl.started = true;
    for (auto& loop : impl.loops) {
        // Keeps a loop running while it has no connection yet.
        impl.work.push_back(net::make_work_guard(*loop));
        impl.threads.emplace_back([&context = *loop] { context.run(); });
    }
}

void HttpServer::stop() {
    Impl& impl = *impl_;
    if (!impl.started || impl.stopped) {
        return;
    }
    impl.stopped = true;
    for (auto& loop : impl.loops) {
        loop->stop();
    }
    for (std::thread& thread : impl.threads) {
        thread.join();
    }
    impl.blocking.stop();
    impl.blocking.join();
    impl.work.clear();
    impl.acceptors.clear();
    // Destroying a loop destroys the coroutines of its connections, and with them their
    // sockets: open connections are closed now, not when the server object goes away.
    impl.loops.clear();
}

unsigned short HttpServer::port(std::size_t listener) const {
    return impl_->ports.at(listener);
}

}  // namespace obrix::http
