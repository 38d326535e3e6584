// A real HTTP/1.1 server on a loopback port that answers from a script: tests point the client
// at it instead of mocking the HTTP client. Runs on the test's own event loop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <functional>

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;  // names in lower case, in arrival order
    QByteArray body;

    QByteArray header(const QByteArray& lowerCaseName) const;
};

struct ScriptedResponse {
    enum class Fault {
        None,
        TruncatedBody,  // promises the whole body, sends half, then closes the connection
        ResetMidBody,   // sends half of the body, then resets the connection
        Hang,           // never answers
    };

    int status = 200;
    QByteArray body;
    // Sent as the Content-Type header; an empty value sends no Content-Type at all.
    QByteArray contentType = "application/json; charset=utf-8";
    // Further headers, sent as given (e.g. a redirect's Location).
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};
    // Kept back until the test calls release(): an answer that must come after something else
    // the test does is ordered by the test, not by a clock.
    bool held = false;
    Fault fault = Fault::None;

    static ScriptedResponse json(int status, const QByteArray& body) {
        ScriptedResponse response;
        response.status = status;
        response.body = body;
        return response;
    }
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit ScriptedHttpServer(QObject* parent = nullptr);

    // "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const;

    // Answers every request for `path` with the handler's response; unrouted paths get 404.
    void route(const QByteArray& path, Handler handler);
    void respond(const QByteArray& path, ScriptedResponse response);

    QList<RecordedRequest> requestsTo(const QByteArray& path) const;
    int requestCount(const QByteArray& path) const { return requestsTo(path).size(); }

    // Answers to `path` held back and not released yet.
    int heldCount(const QByteArray& path) const;
    // Sends the oldest answer held back for `path`; false when none is held.
    bool release(const QByteArray& path);

    // Stops accepting and drops every open connection, so the port refuses from now on.
    void shutDown();
    // Accepts connections on the same port again after shutDown: a server that comes back.
    void reopen();

signals:
    void requestReceived(const QByteArray& path);

private:
    struct HeldAnswer {
        QByteArray path;
        QPointer<QTcpSocket> socket;
        QByteArray head;
        ScriptedResponse response;
    };

    void onNewConnection();
    void serve(QTcpSocket* socket);
    static void send(const QPointer<QTcpSocket>& socket, const QByteArray& head,
                     const ScriptedResponse& response);

    QTcpServer server_;
    quint16 port_ = 0;  // kept, as the server forgets it once closed
    QHash<QByteArray, Handler> routes_;
    QList<RecordedRequest> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;  // bytes of a request that has not fully arrived
    QList<HeldAnswer> held_;                  // oldest first
};
