// The theme in force on screen: follows ThemeProvider's choice with a 200 ms animated change.
// Views read current() and repaint on changed(), which fires on every step of the change.
#pragma once

#include <QObject>
#include <QVariantAnimation>

#include "theme/theme.h"

class AnimatedTheme : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 200;

    explicit AnimatedTheme(const Theme& initial, QObject* parent = nullptr);

    const Theme& current() const { return current_; }
    // The look the change is heading for (equal to current() once settled).
    const Theme& target() const { return *target_; }

    // Starts the change from whatever is on screen now to `theme`.
    void animateTo(const Theme& theme);

signals:
    void changed();

private:
    void apply(const Theme& theme);

    Theme current_;
    Theme from_;
    const Theme* target_;
    QVariantAnimation animation_;
};
