// Displayed percentages: a ratio times 100 with no decimal places, an exact half rounded up.
#pragma once

#include <QString>
#include <cmath>

inline long long roundedPercent(double ratio) {
    return static_cast<long long>(std::floor(ratio * 100.0 + 0.5));
}

// "63%" for 0.625.
inline QString percentText(double ratio) {
    return QString::number(roundedPercent(ratio)) + QLatin1Char('%');
}
