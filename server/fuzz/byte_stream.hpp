// A synchronous read stream over a fixed run of bytes, handed out in pieces of changing size, so
// Beast's own read loop parses a fuzz input as it would bytes arriving on a socket.
#pragma once

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace obrix::fuzz {

class ByteStream {
public:
    // Each read returns at most the next size of `pieces` (cycling) bytes; then end of file.
    ByteStream(std::string_view bytes, std::vector<std::size_t> pieces)
        : rest_(bytes), pieces_(std::move(pieces)) {}

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
        if (rest_.empty()) {
            ec = boost::asio::error::eof;
            return 0;
        }
        ec = {};
        const std::size_t piece = std::min(pieces_[next_++ % pieces_.size()], rest_.size());
        const std::size_t copied =
            boost::asio::buffer_copy(buffers, boost::asio::buffer(rest_.data(), piece));
        rest_.remove_prefix(copied);
        return copied;
    }

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers) {
        boost::system::error_code ec;
        const std::size_t copied = read_some(buffers, ec);
        if (ec) {
            throw boost::system::system_error(ec);
        }
        return copied;
    }

private:
    std::string_view rest_;
    std::vector<std::size_t> pieces_;
    std::size_t next_ = 0;
};

}  // namespace obrix::fuzz
