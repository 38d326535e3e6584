// Short notices at the bottom of the window, one at a time for 4 seconds each, coloured by
// their kind. They belong to the window, not to a screen, so a notice outlives the screen
// that raised it (a sign-in notice shows over the dashboard). A notice may carry a server's
// text: it is shown as plain text, and cut with "…" after a few lines.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QQueue>

enum class NoticeKind { Success, Failure, Warning };

// `text` wrapped into lines of at most `width` pixels in `font` (at word boundaries where it
// can, anywhere where a word is too long), joined by line breaks; when it needs more than
// `maxLines` lines, the last one shown ends in "…".
QString elidedToLines(const QString& text, const QFont& font, int width, int maxLines);

class SnackBar : public QLabel {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 4000;
    static constexpr int kMaxLines = 4;

    // Queues a notice in the window of `context`.
    static void show(QWidget* context, const QString& text, NoticeKind kind);
    // The notice on screen in the window of `context`, if any.
    static SnackBar* current(QWidget* context);

    NoticeKind kind() const { return kind_; }
    // The notice's whole text; text() is what fits on screen.
    const QString& fullText() const { return fullText_; }
    static QColor colorOf(NoticeKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, NoticeKind kind);
    void placeInWindow();
    static void showNextNotice(QObject* queue, QWidget* window);

    QString fullText_;
    NoticeKind kind_;
};
