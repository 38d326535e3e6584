// The bounds every connection works within: request sizes, how long it may idle or take to
// answer, and how much blocking work may wait. The server and its fuzz targets share them.
#pragma once

#include <chrono>
#include <cstddef>

namespace obrix::http {

struct ServerLimits {
    std::size_t header_bytes = 8 * 1024;
    std::size_t body_bytes = 8 * 1024;
    // How long a connection may sit between requests, or take to send one.
    std::chrono::seconds idle_timeout{30};
    std::chrono::seconds write_timeout{15};
    // Requests waiting for the blocking pool beyond this get a 503 instead of a queue.
    std::size_t blocking_backlog = 64;
};

}  // namespace obrix::http
