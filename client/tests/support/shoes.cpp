/*
 * Turns a string of hand letters into BaccaratResult values, one per letter in the same order,
 * each carrying the same dataX.
 */
#include "shoes.h"

QList<BaccaratResult> shoe(const QString& letters, const QString& dataX) {
    QList<BaccaratResult> results;
    results.reserve(letters.size());
    for (const QChar letter : letters) {
        const QString outcome = letter == QLatin1Char('P')   ? QStringLiteral("Player")
                                : letter == QLatin1Char('B') ? QStringLiteral("Banker")
                                : letter == QLatin1Char('T') ? QStringLiteral("Tie")
                                                             : QStringLiteral("Unknown");
        // results.size() is read before the append, so the first hand gets "1", the second "2",
        // and so on.
        results.append({outcome, dataX, QString::number(results.size() + 1)});
    }
    return results;
}
