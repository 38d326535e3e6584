/*
 * Serves scripted HTTP/1.1 answers on a loopback port for tests. Each connection's bytes collect
 * in a buffer per socket. serve cuts complete requests out of it, records them and answers with
 * the route registered for the exact path, or a JSON 404. An answer may be delayed, held until
 * release, never sent, cut short or reset mid-body. shutDown closes the listener and every
 * connection, and reopen listens again on the same port so the base URL stays valid.
 */
#include "scripted_http_server.h"

#include <sys/socket.h>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

QByteArray RecordedRequest::header(const QByteArray& lowerCaseName) const {
    // Names are lower-cased when parsed, so the caller passes a lower-case name; the first match
    // wins and a missing header gives an empty array.
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) {
            return value;
        }
    }
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("scripted server cannot listen: %s", qPrintable(server_.errorString()));
    }
    port_ = server_.serverPort();
}

QString ScriptedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void ScriptedHttpServer::route(const QByteArray& path, Handler handler) {
    // A later route for the same path replaces the earlier one.
    routes_.insert(path, std::move(handler));
}

void ScriptedHttpServer::respond(const QByteArray& path, ScriptedResponse response) {
    route(path, [response](const RecordedRequest&) { return response; });
}

QList<RecordedRequest> ScriptedHttpServer::requestsTo(const QByteArray& path) const {
    QList<RecordedRequest> matching;
    for (const auto& request : requests_) {
        // The path is the request line's target, so a query string must match too.
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

int ScriptedHttpServer::heldCount(const QByteArray& path) const {
    return static_cast<int>(std::count_if(
        held_.begin(), held_.end(), [&](const HeldAnswer& held) { return held.path == path; }));
}

bool ScriptedHttpServer::release(const QByteArray& path) {
    for (auto held = held_.begin(); held != held_.end(); ++held) {
        // The oldest held answer for the path is sent first, since held answers are appended in
        // order.
        if (held->path == path) {
            // Copied before erase, which invalidates the iterator.
            const HeldAnswer answer = *held;
            held_.erase(held);
            send(answer.socket, answer.head, answer.response);
            return true;
        }
    }
    return false;
}

void ScriptedHttpServer::shutDown() {
    server_.close();
    // Only sockets parented to the server in onNewConnection are found here.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        socket->abort();
        socket->deleteLater();
    }
}

void ScriptedHttpServer::reopen() {
    if (!server_.listen(QHostAddress::LocalHost, port_)) {
        qFatal("scripted server cannot listen again: %s", qPrintable(server_.errorString()));
    }
}

void ScriptedHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer for a socket is dropped when the socket is destroyed, so a later socket at
        // the same address starts empty.
        connect(socket, &QObject::destroyed, this, [this, socket] { pending_.remove(socket); });
    }
}

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

void resetConnection(QTcpSocket* socket) {
    // A zero linger time makes close() send a reset instead of an orderly shutdown.
    const linger hardClose{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose,
                 sizeof hardClose);
    socket->abort();
}

}  // namespace

void ScriptedHttpServer::serve(QTcpSocket* socket) {
    // Requests on one keep-alive connection are handled one after the other; a request whose
    // header or body has not fully arrived waits for the next readyRead.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();

    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        // For "GET /api/svgdata HTTP/1.1" the method is GET and the path /api/svgdata.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines without a colon, or starting with one, are not headers.
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name == "content-length") {
                contentLength = value.toLongLong();
            }
        }
        // With headerEnd 96 the body starts at 100, so a Content-Length of 20 needs 120 buffered
        // bytes before the request is handled.
        if (buffer.size() < headerEnd + 4 + contentLength) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // Consumed bytes are removed so the loop can parse a following request on the same
        // connection.
        buffer.remove(0, headerEnd + 4 + contentLength);
        requests_.append(request);

        const auto handler = routes_.value(request.path);
        const ScriptedResponse response =
            handler ? handler(request) : ScriptedResponse::json(404, R"({"error":"not found"})");
        emit requestReceived(request.path);
        if (response.fault == ScriptedResponse::Fault::Hang) {
            // A hanging answer is recorded and signalled but never sent.
            continue;
        }

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty()) {
            head += "Content-Type: " + response.contentType + "\r\n";
        }
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
        }
        // Content-Length always states the full body, so a truncated or reset answer arrives short
        // of it.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: keep-alive\r\n\r\n";

        // The guarded pointer turns null if the socket is deleted before a delayed or held answer
        // goes out.
        const QPointer<QTcpSocket> target(socket);
        if (response.held) {
            held_.append({request.path, target, head, response});
            continue;
        }
        // Even a zero delay goes through the event loop, so the answer is written after serve
        // returns.
        QTimer::singleShot(response.delay, this,
                           [target, head, response] { send(target, head, response); });
    }
}

void ScriptedHttpServer::send(const QPointer<QTcpSocket>& target, const QByteArray& head,
                              const ScriptedResponse& response) {
    if (!target) {
        return;
    }
    switch (response.fault) {
        case ScriptedResponse::Fault::TruncatedBody:
            target->write(head + response.body.left(response.body.size() / 2));
            target->flush();
            target->disconnectFromHost();
            break;
        case ScriptedResponse::Fault::ResetMidBody:
            target->write(head + response.body.left(response.body.size() / 2));
            target->flush();
            // The timer is tied to the socket, so it does not fire once the socket is gone.
            QTimer::singleShot(20, target, [target] { resetConnection(target); });
            break;
        default:
            target->write(head + response.body);
            break;
    }
}
