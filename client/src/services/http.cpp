/*
 * Builds requests, turns a finished QNetworkReply into an HttpAnswer, and reads answer bodies as
 * text in the charset their content type names. awaitAnswer owns the reply from the moment it is
 * handed in. It reports a reply with no HTTP status, or with a body cut short, as a
 * TransportError, and returns every complete answer whatever its status. decodeBody and
 * decodeBodyLeniently share one decoding path and differ only in whether invalid bytes throw.
 */
#include "services/http.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QSet>
#include <QStringDecoder>
#include <memory>
#include <string>

#include "services/failures.h"

Q_LOGGING_CATEGORY(lcHttp, "obrix.http")

QNetworkRequest makeRequest(const QString& address, std::chrono::milliseconds timeout) {
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<HttpAnswer> awaitAnswer(QNetworkReply* rawReply) {
    // deleteLater runs on every way out, including the throws below, and leaves the actual
    // deletion to the event loop.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        rawReply, [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // There is no status attribute when no HTTP header ever arrived, for example on a refused
    // connection, a failed name lookup or a time-out before the answer.
    if (!status.isValid()) {
        throw TransportError(reply->errorString().toStdString());
    }
    // A reply cut off mid-body still carries the status of its header; only a complete body
    // counts as an answer. A connection reset mid-body sometimes even ends the reply without an
    // error, so the body is measured against the length the header promised (unless it was
    // compressed: decoded, it no longer matches).
    QByteArray body = reply->readAll();
    bool lengthKnown = false;
    const qint64 promised =
        reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    // For example, a header promising 1000 bytes with 600 read throws "the answer broke off after
    // 600 of 1000 bytes". When the answer is compressed this check is skipped.
    if (lengthKnown && body.size() < promised && reply->rawHeader("Content-Encoding").isEmpty()) {
        throw TransportError("the answer broke off after " + std::to_string(body.size()) + " of " +
                             std::to_string(promised) + " bytes");
    }
    // Only these three errors count as a cut-off. Other reply errors, such as those Qt raises for
    // 4xx and 5xx statuses, still return as answers with their status.
    const bool cutOff = reply->error() == QNetworkReply::RemoteHostClosedError ||
                        reply->error() == QNetworkReply::OperationCanceledError ||
                        reply->error() == QNetworkReply::TimeoutError;
    if (cutOff) {
        throw TransportError(reply->errorString().toStdString());
    }
    co_return HttpAnswer{
        .statusCode = status.toInt(),
        .body = std::move(body),
        .contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
    };
}

namespace {

QByteArray charsetOf(const QByteArray& contentType) {
    // For `application/json; charset="utf-8"` the second part trims to `charset="utf-8"` and gives
    // utf-8. Only the parameter name is compared without case.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray value = trimmed.mid(8).trimmed();
            // The size check keeps a value that is a lone quote from being cut to a negative
            // length.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

QString decode(const QByteArray& body, const QByteArray& contentType, bool strict) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            // With `strict` false, invalid sequences stay in the text as U+FFFD instead.
            if (strict && decoder.hasError()) {
                throw BodyDecodeError("the body is not valid " + charset.toStdString());
            }
            return text;
        }
        // Once per name: the same server names the same charset in every answer, once a second.
        static QSet<QByteArray> reported;
        // The set is keyed on the lower-cased name, so "X" and "x" are logged once between them.
        const QByteArray name = charset.toLower();
        if (!reported.contains(name)) {
            reported.insert(name);
            qCInfo(lcHttp) << "unknown charset" << charset << "- reading the body as ISO-8859-1";
        }
    }
    // Latin-1 maps each byte to one character and cannot fail. So a body with no charset, or an
    // unknown one, never throws, not even in strict mode.
    return QString::fromLatin1(body);
}

}  // namespace

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    return decode(body, contentType, true);
}

QString decodeBodyLeniently(const QByteArray& body, const QByteArray& contentType) {
    return decode(body, contentType, false);
}
