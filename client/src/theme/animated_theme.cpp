/*
 * Holds the Theme on screen and moves it toward a target as a QVariantAnimation runs from 0 to 1
 * over kDurationMs. Each step, and the final one, goes through apply.
 */
#include "theme/animated_theme.h"

#include <QApplication>

AnimatedTheme::AnimatedTheme(const Theme& initial, QObject* parent)
    : QObject(parent), current_(initial), from_(initial), target_(&initial) {
    animation_.setDuration(kDurationMs);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        apply(Theme::blend(from_, *target_, value.toReal()));
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] { apply(*target_); });
    apply(initial);
}

void AnimatedTheme::animateTo(const Theme& theme) {
    animation_.stop();
    from_ = current_;
    // Only the address is kept, so `theme` must outlive the change, as the static lightTheme() and
    // darkTheme() do.
    target_ = &theme;
    animation_.start();
}

void AnimatedTheme::apply(const Theme& theme) {
    current_ = theme;
    // The palette is set only under a QApplication; with a bare QCoreApplication or none, only
    // changed() fires.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(current_.palette());
    }
    emit changed();
}
