/*
 * Formats a microsecond timestamp as local calendar time: the whole seconds go through
 * localtime_r, and the sub-second rest is written as three millisecond digits, plus three more
 * digits only when they are not zero.
 */
#include "models/local_time.h"

#include <ctime>

QString formatLocalTimestamp(Timestamp time, QChar separator) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    auto wholeSeconds = duration_cast<seconds>(sinceEpoch);
    // duration_cast truncates toward zero, so before the epoch it rounds up. For -1.5 s it gives
    // -1 s, which is stepped down to -2 s, so micros comes out as 500000 rather than a negative
    // value.
    if (wholeSeconds > sinceEpoch) {
        wholeSeconds -= seconds(1);  // floor for times before the epoch
    }
    const auto micros = (sinceEpoch - wholeSeconds).count();

    const std::time_t seconds = wholeSeconds.count();
    std::tm local{};
    localtime_r(&seconds, &local);

    QString text = QStringLiteral("%1-%2-%3%4%5:%6:%7.%8")
                       .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'))
                       .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
                       .arg(separator)
                       .arg(local.tm_hour, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_min, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_sec, 2, 10, QLatin1Char('0'))
                       .arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0) {
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    }
    return text;
}
