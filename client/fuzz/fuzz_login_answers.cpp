// libFuzzer target: the login server's answers as the client reads them, the sign-in's
// session token and the support contact's Telegram id, from body bytes through body text.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "services/answers.h"
#include "services/http.h"

namespace {

// A malformed answer is refused with an exception; anything else that escapes is a finding.
void readBoth(const QString& text) {
    try {
        (void)tokenFromLoginAnswer(text);
    } catch (const std::exception&) {
    }
    try {
        (void)telegramIdFromAnswer(text);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // As the reference server labels its answers, and as an answer that names no charset.
    for (const QByteArray& contentType :
         {QByteArray("application/json; charset=utf-8"), QByteArray()}) {
        try {
            readBoth(decodeBody(body, contentType));
        } catch (const BodyDecodeError&) {
        }
    }
    return 0;
}
