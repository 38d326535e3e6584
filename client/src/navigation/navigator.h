// The stack of screens in the main window. Pushing shows a new screen on top; replacing swaps
// the top one; replaceAll leaves the new screen as the only one. Removed screens are deleted
// once control returns to the event loop, so a screen may replace itself.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>

class Navigator : public QObject {
    Q_OBJECT

public:
    explicit Navigator(QStackedWidget* stack, QObject* parent = nullptr);

    void push(QWidget* screen);
    void replace(QWidget* screen);
    void replaceAll(QWidget* screen);

    int depth() const { return static_cast<int>(screens_.size()); }
    QWidget* top() const { return screens_.isEmpty() ? nullptr : screens_.last().data(); }

signals:
    void topChanged(QWidget* screen);

private:
    void remove(QWidget* screen);

    QStackedWidget* stack_;
    QList<QPointer<QWidget>> screens_;
};
