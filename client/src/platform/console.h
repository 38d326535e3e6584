// One diagnostic line on the console, exactly as given. The application installs the message
// pattern "%{message}", so the line appears as written.
#pragma once

#include <QString>
#include <QtGlobal>

inline void consoleLine(const QString& line) {
    qInfo("%s", qUtf8Printable(line));
}
