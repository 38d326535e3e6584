// Short notices at the bottom of the window, one at a time for 4 seconds each, coloured by
// their kind. They belong to the window, not to a screen, so a notice outlives the screen
// that raised it (a sign-in notice shows over the dashboard).
#pragma once

#include <QLabel>
#include <QPointer>
#include <QQueue>

enum class NoticeKind { Success, Failure, Warning };

class SnackBar : public QLabel {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 4000;

    // Queues a notice in the window of `context`.
    static void show(QWidget* context, const QString& text, NoticeKind kind);
    // The notice on screen in the window of `context`, if any.
    static SnackBar* current(QWidget* context);

    NoticeKind kind() const { return kind_; }
    static QColor colorOf(NoticeKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, NoticeKind kind);
    void placeInWindow();
    static void showNextNotice(QObject* queue, QWidget* window);

    NoticeKind kind_;
};
