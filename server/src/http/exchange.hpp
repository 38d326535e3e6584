// The steps of one request and its answer that need no socket: the parser with the server's
// limits, the answer to a read error, the request as handlers see it, the guarded handler call
// and the response for a reply. The connection coroutine and the fuzz targets run the same ones.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/reply.hpp"
#include "http/router.hpp"
#include "http/server_limits.hpp"

namespace obrix::http {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
using RequestMessage = boost::beast::http::request<boost::beast::http::string_body>;
// Refers to the reply's body: the reply must outlive it.
using ResponseMessage = boost::beast::http::response<boost::beast::http::span_body<const char>>;

// A parser for the next request on a connection, bounded by `limits`.
void apply_limits(RequestParser& parser, const ServerLimits& limits);

// A connection's read buffer, bounded by `limits`: a request that does not fit is refused with
// a 400 (reply_for_read_error), however its bytes are arranged.
boost::beast::flat_buffer connection_buffer(const ServerLimits& limits);

// Read errors that deserve an answer before the connection closes (400, 413, 431); none for
// those that only close it (the peer went away, a time-out, a message cut short).
std::optional<Reply> reply_for_read_error(const boost::beast::error_code& ec);

// Every X-Forwarded-For header of `message`, joined with commas in the order they came.
std::string forwarded_for(const RequestMessage& message);

// A view of `message`: valid while the message and `client_address` live.
Request request_from_message(const RequestMessage& message, std::string_view client_address);

// Runs the handler (or the work a reply left for later); an exception becomes a 500 without
// internals, and a log line.
Reply call_guarded(const Handler& handler, const Request& request);
Reply call_guarded(const std::function<Reply()>& work);

// The response that carries `reply`, with the headers every answer has. An answer to HEAD
// (`to_head`) states the body's length but leaves the body out, as HTTP requires: a client
// would otherwise read the body as the start of the next answer.
ResponseMessage response_for(const Reply& reply, unsigned version, bool keep_alive,
                             bool to_head = false);

}  // namespace obrix::http
