// A blocking HTTPS client over loopback that trusts only the authority it is given and checks
// that the certificate names 127.0.0.1, as a careful client would; it can also trickle raw
// bytes and notice the server hanging up, to play a slow client.
#pragma once

#include <poll.h>

#include <utility>

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <string>

#include "http_test_client.hpp"

namespace obrix::testing {

class TlsConnection {
public:
    // Throws boost::system::system_error when the connection or the handshake fails.
    // `highest_version`: offer no TLS version above this one (0: any). `source`: the loopback
    // address to connect from (127.0.0.0/8 is all this machine's), to play several clients.
    TlsConnection(unsigned short port, const std::string& authority_pem, int highest_version = 0,
                  const std::string& source = {})
        : context_(client_context(authority_pem, highest_version)), stream_(io_, context_) {
        stream_.set_verify_callback(boost::asio::ssl::host_name_verification("127.0.0.1"));
        auto& socket = stream_.next_layer();
        if (!source.empty()) {
            socket.open(boost::asio::ip::tcp::v4());
            socket.bind({boost::asio::ip::make_address(source), 0});
        }
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        stream_.handshake(boost::asio::ssl::stream_base::client);
    }

    // The protocol version agreed on, e.g. TLS1_3_VERSION.
    int version() { return ::SSL_version(stream_.native_handle()); }

    Answer send(const std::string& method, const std::string& target,
                const std::map<std::string, std::string>& headers = {},
                const std::string& body = {}) {
        write_request(stream_, method, target, headers, body);
        return read_answer(stream_, buffer_);
    }

    // Sends bytes as they are; false when the server no longer takes them.
    bool send_raw(const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(stream_, boost::asio::buffer(bytes), ec);
        return !ec;
    }

    // The answer to what send_raw sent, once it has arrived whole.
    Answer read_raw_answer() { return read_answer(stream_, buffer_); }

    // True when the server has hung up: closed or reset the connection. Looks without reading,
    // so TLS records the server sent meanwhile (session tickets) are not mistaken for it.
    bool hung_up() {
        pollfd state{stream_.next_layer().native_handle(), POLLRDHUP, 0};
        return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

private:
    static boost::asio::ssl::context client_context(const std::string& authority_pem,
                                                    int highest_version) {
        boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
        context.add_certificate_authority(boost::asio::buffer(authority_pem));
        context.set_verify_mode(boost::asio::ssl::verify_peer);
        if (highest_version != 0) {
            // Let this client offer old versions at all, so that refusing them is the server's.
            ::SSL_CTX_set_security_level(context.native_handle(), 0);
            ::SSL_CTX_set_min_proto_version(context.native_handle(), 0);
            ::SSL_CTX_set_max_proto_version(context.native_handle(), highest_version);
        }
        return context;
    }

    boost::asio::io_context io_;
    boost::asio::ssl::context context_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace obrix::testing
