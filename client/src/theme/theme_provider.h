// The day/night choice: an observable holder with one flag. Not stored across starts, so every
// start of the client is light.
#pragma once

#include <QObject>

#include "theme/theme.h"

class ThemeProvider : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isDarkMode() const { return isDarkMode_; }
    const Theme& themeData() const { return isDarkMode_ ? darkTheme() : lightTheme(); }

    // Every call flips the choice, whatever state the calling control reports.
    void toggleTheme();

    // Releases the listeners; called when the application shell is torn down.
    void dispose() { disconnect(this, &ThemeProvider::changed, nullptr, nullptr); }

signals:
    void changed();

private:
    bool isDarkMode_ = false;
};
