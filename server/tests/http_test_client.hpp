// A plain blocking HTTP/1.1 client over loopback for the endpoint tests: well-formed requests
// through Beast, raw bytes for the malformed ones, and a raw connection that watches for the
// server closing it.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace obrix::testing {

struct Answer {
    unsigned status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
    bool keep_alive = false;

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// One well-formed request on any stream, plain or TLS.
template <class Stream>
void write_request(Stream& stream, const std::string& method, const std::string& target,
                   const std::map<std::string, std::string>& headers, const std::string& body) {
    namespace http = boost::beast::http;
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) {
        request.set(name, value);
    }
    request.body() = body;
    request.prepare_payload();
    http::write(stream, request);
}

// One answer from any stream; `to_head`: it answers a HEAD request and has headers only.
template <class Stream>
Answer read_answer(Stream& stream, boost::beast::flat_buffer& buffer, bool to_head = false) {
    namespace http = boost::beast::http;
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    parser.skip(to_head);
    http::read(stream, buffer, parser);
    const auto& response = parser.get();
    Answer answer;
    answer.status = response.result_int();
    for (const auto& field : response) {
        answer.headers[std::string(field.name_string())] = std::string(field.value());
    }
    answer.body = response.body();
    answer.keep_alive = response.keep_alive();
    return answer;
}

class HttpConnection {
public:
    // `source`: the loopback address to connect from (127.0.0.0/8 is all this machine's), so
    // a test can play several clients.
    explicit HttpConnection(unsigned short port, const std::string& source = {}) : socket_(io_) {
        if (!source.empty()) {
            socket_.open(boost::asio::ip::tcp::v4());
            socket_.bind({boost::asio::ip::make_address(source), 0});
        }
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }

    Answer send(const std::string& method, const std::string& target,
                const std::map<std::string, std::string>& headers = {},
                const std::string& body = {}) {
        write_request(socket_, method, target, headers, body);
        return read_answer(socket_, buffer_);
    }

    // `to_head`: the bytes are a HEAD request, whose answer has headers only.
    Answer send_raw(const std::string& bytes, bool to_head = false) {
        boost::asio::write(socket_, boost::asio::buffer(bytes));
        return read_answer(socket_, buffer_, to_head);
    }

    // True when the server closes its side within `wait`: a read gives end of file. A server
    // that keeps the connection open fails the test instead of hanging it.
    bool closed_by_server(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        pollfd ready{socket_.native_handle(), POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
            return false;
        }
        char byte;
        boost::system::error_code ec;
        socket_.read_some(boost::asio::buffer(&byte, 1), ec);
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// A raw loopback connection that reads until the server closes it, within a deadline, so a
// server that never closes fails the test instead of hanging it.
class RawConnection {
public:
    explicit RawConnection(unsigned short port, const std::string& source = {}) : socket_(io_) {
        if (!source.empty()) {
            socket_.open(boost::asio::ip::tcp::v4());
            socket_.bind({boost::asio::ip::make_address(source), 0});
        }
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }

    // Sends bytes; false once the server has closed the connection.
    bool send(const std::string& bytes) {
        return ::send(socket_.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Reads what arrives for up to `wait`; true when the server closed the connection by then.
    bool closed_within(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        Arrival arrival;
        while ((arrival = read_some(deadline)) == Arrival::Bytes) {
        }
        return arrival == Arrival::Closed;
    }

    // Reads until `text` has arrived, for up to `wait`; false if it did not by then.
    bool received_within(const std::string& text, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (received.find(text) == std::string::npos) {
            if (read_some(deadline) != Arrival::Bytes) {
                return false;
            }
        }
        return true;
    }

    std::string received;

private:
    enum class Arrival { Bytes, Closed, Nothing };

    // Waits until `deadline` for what the server sends next and keeps it in `received`.
    Arrival read_some(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{socket_.native_handle(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return Arrival::Nothing;
        }
        char chunk[4096];
        const ssize_t got = ::recv(socket_.native_handle(), chunk, sizeof chunk, 0);
        if (got <= 0) {
            return Arrival::Closed;  // end of file, or a reset
        }
        received.append(chunk, static_cast<std::size_t>(got));
        return Arrival::Bytes;
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

// True once a connection to `port` on loopback is refused, trying now and then for up to
// `wait`: a listener that closes does so in its own time.
inline bool refuses_connections_within(unsigned short port, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket probe(io);
        boost::system::error_code ec;
        probe.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec == boost::asio::error::connection_refused) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of the probes
    }
}

}  // namespace obrix::testing
