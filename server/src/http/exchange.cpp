/*
 * Turns a parsed Beast request into the Request view that handlers see, turns a Reply into a Beast
 * response, and maps read errors to answers. request_from_message borrows from the message, and
 * response_for's span body borrows from the reply, so each source must outlive what is built from
 * it.
 */
#include "http/exchange.hpp"

#include <boost/beast/http/error.hpp>
#include <exception>
#include <string>

#include "http/log.hpp"

namespace obrix::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// A missing header gives an empty view, so callers cannot tell it from an empty header; the API
// key below uses find directly to keep that difference.
std::string_view header_value(const RequestMessage& message, bhttp::field field) {
    const auto found = message.find(field);
    if (found == message.end()) {
        return {};
    }
    return std::string_view(found->value().data(), found->value().size());
}

}  // namespace

void apply_limits(RequestParser& parser, const ServerLimits& limits) {
    parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
    parser.body_limit(limits.body_bytes);
}

beast::flat_buffer connection_buffer(const ServerLimits& limits) {
    return beast::flat_buffer(limits.connection_buffer_bytes());
}

std::optional<Reply> reply_for_read_error(const beast::error_code& ec) {
    if (ec == bhttp::error::body_limit) {
        return error_reply(413, "body_too_large", "요청 본문이 너무 큽니다.");
    }
    if (ec == bhttp::error::header_limit) {
        return error_reply(431, "headers_too_large", "요청 헤더가 너무 큽니다.");
    }
    // The peer closed the connection or cut a message short, so there is nobody left to answer.
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) {
        return std::nullopt;
    }
    // buffer_overflow among them: a line longer than a whole request may be, such as an endless
    // chunk extension or trailer.
    if (ec.category() == beast::error_code(bhttp::error::bad_method).category()) {
        return error_reply(400, "bad_request", "잘못된 HTTP 요청입니다.");
    }
    return std::nullopt;
}

std::string forwarded_for(const RequestMessage& message) {
    std::string joined;
    // Repeated headers are joined into one list in order: "a" and then "b, c" give "a,b, c".
    const auto [first, last] = message.equal_range("X-Forwarded-For");
    for (auto field = first; field != last; ++field) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined.append(field->value().data(), field->value().size());
    }
    return joined;
}

Request request_from_message(const RequestMessage& message, std::string_view client_address) {
    const std::string_view target(message.target().data(), message.target().size());
    const auto api_key = message.find("X-API-Key");
    return Request{
        .method = std::string_view(message.method_string().data(), message.method_string().size()),
        .path = target.substr(0, target.find('?')),
        .body = message.body(),
        .content_type = header_value(message, bhttp::field::content_type),
        .api_key = api_key == message.end()
                       ? std::nullopt
                       : std::optional<std::string_view>(
                             std::string_view(api_key->value().data(), api_key->value().size())),
        .client_address = client_address,
    };
}

Reply call_guarded(const Handler& handler, const Request& request) {
    return call_guarded([&] { return handler(request); });
}

Reply call_guarded(const std::function<Reply()>& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        log_warning(std::string("handler failed: ") + error.what());
    } catch (...) {
        // Whatever else a handler or a library under it throws: the same 500, and the
        // connection and the counts around it carry on as after any other answer.
        log_warning("handler failed with an exception of an unknown type");
    }
    return error_reply(500, "internal_error", "서버 내부 오류가 발생했습니다.");
}

ResponseMessage response_for(const Reply& reply, unsigned version, bool keep_alive, bool to_head) {
    static const std::string kEmpty;
    // A reply without a body sends an empty one. kEmpty is static because the response's span
    // still points at it after return.
    const std::string& body = reply.body ? *reply.body : kEmpty;
    ResponseMessage response{static_cast<bhttp::status>(reply.status), version};
    response.set(bhttp::field::content_type, kJsonContentType);
    response.set(bhttp::field::cache_control, "no-store");
    for (const auto& [name, value] : reply.headers) {
        response.set(name, value);
    }
    response.keep_alive(keep_alive);
    response.body() = beast::span<const char>(body.data(), body.size());
    // Content-Length is set from the full body before a HEAD answer drops that body, so the header
    // still states the real length.
    response.prepare_payload();
    if (to_head) {
        response.body() = {};
    }
    return response;
}

}  // namespace obrix::http
