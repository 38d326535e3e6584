// The bounds every connection works within: request sizes, how long it may idle or take to
// send a request, how many connections may be open, and how much blocking work may wait. The
// server and its fuzz targets share them.
#pragma once

#include <chrono>
#include <cstddef>

namespace obrix::http {

struct ServerLimits {
    std::size_t header_bytes = 8 * 1024;
    std::size_t body_bytes = 8 * 1024;
    // Beyond a whole request, what one read may bring of the next. The parser keeps whatever
    // it has not parsed yet, and a chunk extension or a trailer is parsed only once its line
    // has ended: without this bound one endless line would grow a connection without limit.
    std::size_t buffer_slack_bytes = 4 * 1024;
    // How long a kept-alive connection may sit between requests.
    std::chrono::seconds idle_timeout{30};
    // How long a request may take to arrive once it has begun (on a new connection: from the
    // connection, TLS handshake included). Shorter than the idle time, so a client trickling
    // its headers holds a connection for less time than an honest idle poller.
    std::chrono::seconds request_timeout{10};
    std::chrono::seconds write_timeout{15};
    // Open connections in all, and from one address (an IPv6 /64 counts as one); a trusted
    // reverse proxy is bound by the total only.
    std::size_t max_connections = 10000;
    std::size_t max_connections_per_address = 256;
    // Requests waiting for the blocking pool beyond this get a 503 instead of a queue.
    std::size_t blocking_backlog = 64;

    // The most a connection buffers of what it has received and not yet parsed.
    std::size_t connection_buffer_bytes() const {
        return header_bytes + body_bytes + buffer_slack_bytes;
    }
};

}  // namespace obrix::http
