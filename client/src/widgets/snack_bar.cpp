/*
 * Shows notices one at a time in each window. show() appends the notice to a queue held by a child
 * object of the window, which is found again by its object name, and starts it at once only when
 * no notice is showing. Each notice lives for kDurationMs; then it is deleted and the next pending
 * one is built. A notice is a label centred 16 pixels above the window's bottom edge, wrapped and
 * cut to kMaxLines by elidedToLines, and it re-fits itself whenever the window is resized.
 */
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QTextLayout>
#include <QTimer>

#include "theme/theme.h"

Q_LOGGING_CATEGORY(lcNotice, "obrix.notice")

namespace {

// The notices waiting in one window, shown one after the other.
class NoticeQueue : public QObject {
public:
    // The queue is parented to the window, so it and its pending notices go when the window does;
    // queueOf and current search for it by this object name.
    explicit NoticeQueue(QWidget* window) : QObject(window) {
        setObjectName(QStringLiteral("noticeQueue"));
    }

    struct Pending {
        QString text;
        NoticeKind kind;
    };
    QQueue<Pending> pending;
    // This is a guarded pointer: it reads null once the shown bar is destroyed, so current() never
    // returns a deleted bar.
    QPointer<SnackBar> showing;
};

NoticeQueue* queueOf(QWidget* window) {
    auto* queue =
        window->findChild<NoticeQueue*>(QStringLiteral("noticeQueue"), Qt::FindDirectChildrenOnly);
    // The queue is created on first use; current() only looks for it and returns null when there
    // is none.
    return queue ? queue : new NoticeQueue(window);
}

}  // namespace

QString elidedToLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Once maxLines - 1 lines are kept, the line being laid out is the last one allowed:
            // with maxLines 4, the fourth line takes everything that is left.
            if (lines.size() == maxLines - 1) {
                // The last line that fits: the rest of this paragraph, and the paragraphs after
                // it, elided into it when they do not fit.
                QString rest = paragraphs[p].mid(line.textStart());
                if (p + 1 < paragraphs.size()) {
                    // Later paragraphs are joined onto the last line with spaces, because it can
                    // show only one line.
                    rest += QLatin1Char(' ') + paragraphs.mid(p + 1).join(QLatin1Char(' '));
                }
                lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return lines.join(QLatin1Char('\n'));
            }
            // Wrapped lines drop the spaces left at their break.
            lines << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

QColor SnackBar::colorOf(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Success:
            return QColor(0xFF43A047);
        case NoticeKind::Failure:
            return QColor(0xFFE53935);
        case NoticeKind::Warning:
            return QColor(0xFFFB8C00);
    }
    // This is reached only for a value outside the three kinds.
    return Qt::darkGray;
}

SnackBar::SnackBar(QWidget* window, const QString& text, NoticeKind kind)
    : QLabel(window), fullText_(text), kind_(kind) {
    setObjectName(QStringLiteral("snackBar"));
    // Notices carry servers' texts (a refusal's body may be an HTML page): never markup.
    setTextFormat(Qt::PlainText);
    setMargin(14);
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(14);
    setFont(font);
    setStyleSheet(
        QStringLiteral("QLabel#snackBar { background: %1; color: white; border-radius: 4px; }")
            .arg(colorOf(kind).name()));
    // Window resizes reach eventFilter, so the bar re-fits its width and stays at the bottom.
    window->installEventFilter(this);
    placeInWindow();
    // The shown text ends in an ellipsis that the whole text lacks only when elidedToLines has cut
    // it; in that case the whole text goes to the log.
    if (QLabel::text().endsWith(QChar(0x2026)) && !fullText_.endsWith(QChar(0x2026))) {
        qCInfo(lcNotice).noquote() << "notice cut on screen; whole text:" << fullText_;
    }
    raise();
    QLabel::show();
}

void SnackBar::show(QWidget* context, const QString& text, NoticeKind kind) {
    QWidget* window = context->window();
    NoticeQueue* queue = queueOf(window);
    queue->pending.enqueue({text, kind});
    // The notice on screen will dequeue this one when its time is up.
    if (queue->showing) {
        return;
    }
    showNextNotice(queue, window);
}

void SnackBar::showNextNotice(QObject* queueObject, QWidget* window) {
    auto* queue = static_cast<NoticeQueue*>(queueObject);
    if (queue->pending.isEmpty()) {
        return;
    }
    const auto next = queue->pending.dequeue();
    auto* bar = new SnackBar(window, next.text, next.kind);
    queue->showing = bar;
    // The timer belongs to the bar, so it is cancelled if the bar goes first. When it fires, the
    // bar is released and the next pending notice, if any, takes its place.
    QTimer::singleShot(kDurationMs, bar, [bar, queue, window] {
        bar->deleteLater();
        queue->showing = nullptr;
        showNextNotice(queue, window);
    });
}

SnackBar* SnackBar::current(QWidget* context) {
    auto* queue = context->window()->findChild<NoticeQueue*>(QStringLiteral("noticeQueue"),
                                                             Qt::FindDirectChildrenOnly);
    return queue ? queue->showing.data() : nullptr;
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        placeInWindow();
    }
    return QLabel::eventFilter(watched, event);
}

void SnackBar::placeInWindow() {
    const QWidget* window = parentWidget();
    // The width is at most 640 and leaves at least 12 pixels on each side: a 500-pixel window
    // gives 476, and a 1000-pixel window gives 640.
    const int width = qMin(window->width() - 24, 640);
    setFixedWidth(width);
    const QMargins around = contentsMargins();
    // The label's 14-pixel margin counts on both sides, so a width of 640 leaves 612 for text when
    // the contents margins are zero.
    const int textWidth = width - around.left() - around.right() - 2 * margin();
    setText(elidedToLines(fullText_, font(), textWidth, kMaxLines));
    // adjustSize must come after setText so the height covers the wrapped lines, and before move,
    // which needs that height to place the bar 16 pixels above the bottom edge.
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 16);
}
