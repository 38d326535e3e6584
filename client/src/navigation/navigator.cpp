/*
 * Keeps its own list of screens beside the QStackedWidget. The list holds QPointer, so a screen
 * destroyed elsewhere reads as null and is skipped on removal.
 */
#include "navigation/navigator.h"

Navigator::Navigator(QStackedWidget* stack, QObject* parent) : QObject(parent), stack_(stack) {}

void Navigator::push(QWidget* screen) {
    screens_.append(screen);
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    emit topChanged(screen);
}

void Navigator::replace(QWidget* screen) {
    QWidget* old = top();
    if (!screens_.isEmpty()) {
        screens_.removeLast();
    }
    // The new screen is shown before the old one leaves the stack, and removal only schedules
    // deletion, so the caller may be the screen being replaced.
    push(screen);
    remove(old);
}

void Navigator::replaceAll(QWidget* screen) {
    const QList<QPointer<QWidget>> old = screens_;
    screens_.clear();
    push(screen);
    for (const auto& previous : old) {
        remove(previous);
    }
}

void Navigator::remove(QWidget* screen) {
    if (!screen) {
        return;
    }
    stack_->removeWidget(screen);
    screen->hide();
    screen->deleteLater();
}
