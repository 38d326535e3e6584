// Glides a horizontal scroll bar to a new value with the usual ease-out curve: fast at the
// start, settling gently. The boards follow their newest column with it.
#pragma once

#include <QPropertyAnimation>

class QScrollBar;

class ScrollGlide {
public:
    static constexpr int kDurationMs = 300;

    ScrollGlide();
    ~ScrollGlide();

    // From the bar's value now to `target`, kept within the bar's range; nothing when the bar is
    // there already.
    void glide(QScrollBar* bar, int target);
    // Leaves the bar where the glide has brought it so far.
    void stop() { animation_.stop(); }
    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

private:
    QPropertyAnimation animation_;
};
