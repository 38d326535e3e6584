// Awaiting one HTTP exchange on QNetworkAccessManager and reading its body as text by the
// rules the servers' answers follow.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <chrono>
#include <stdexcept>

class QNetworkReply;

// The client sets no deadline of its own beyond this guard against a server that never
// answers, which would otherwise pile up one open request per poll.
inline constexpr std::chrono::milliseconds kRequestTimeout{15'000};

struct HttpAnswer {
    int statusCode = 0;
    QByteArray body;
    QByteArray contentType;
};

// A request to `address` with the transfer guard set. Redirects are not followed: Qt would
// copy the request's headers (the access key among them) to whatever host the answer names,
// and a 3xx is an answer with that status like any other that is not 200.
QNetworkRequest makeRequest(const QString& address,
                            std::chrono::milliseconds timeout = kRequestTimeout);

// Waits for the reply (which it deletes later) and returns status and body whatever the status.
// Throws TransportError when no HTTP answer arrived.
QCoro::Task<HttpAnswer> awaitAnswer(QNetworkReply* reply);

class BodyDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The body as text in the charset the content type names, ISO-8859-1 when it names none or
// one that is not known. Throws BodyDecodeError when the bytes are not valid in that charset.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

// The same reading for a body that is only shown, never parsed: bytes that are not valid in the
// charset become U+FFFD instead of failing.
QString decodeBodyLeniently(const QByteArray& body, const QByteArray& contentType);
