#include "widgets/snack_bar.h"

#include <QEvent>
#include <QTimer>

#include "app/theme.h"

namespace {

// The notices waiting in one window, shown one after the other.
class NoticeQueue : public QObject {
public:
    explicit NoticeQueue(QWidget* window) : QObject(window) {
        setObjectName(QStringLiteral("noticeQueue"));
    }

    struct Pending {
        QString text;
        NoticeKind kind;
    };
    QQueue<Pending> pending;
    QPointer<SnackBar> showing;
};

NoticeQueue* queueOf(QWidget* window) {
    auto* queue =
        window->findChild<NoticeQueue*>(QStringLiteral("noticeQueue"), Qt::FindDirectChildrenOnly);
    return queue ? queue : new NoticeQueue(window);
}

}  // namespace

QColor SnackBar::colorOf(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Success:
            return QColor(0xFF43A047);
        case NoticeKind::Failure:
            return QColor(0xFFE53935);
        case NoticeKind::Warning:
            return QColor(0xFFFB8C00);
    }
    return Qt::darkGray;
}

SnackBar::SnackBar(QWidget* window, const QString& text, NoticeKind kind)
    : QLabel(text, window), kind_(kind) {
    setObjectName(QStringLiteral("snackBar"));
    setWordWrap(true);
    setMargin(14);
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(14);
    setFont(font);
    setStyleSheet(
        QStringLiteral("QLabel#snackBar { background: %1; color: white; border-radius: 4px; }")
            .arg(colorOf(kind).name()));
    window->installEventFilter(this);
    placeInWindow();
    raise();
    QLabel::show();
}

void SnackBar::show(QWidget* context, const QString& text, NoticeKind kind) {
    QWidget* window = context->window();
    NoticeQueue* queue = queueOf(window);
    queue->pending.enqueue({text, kind});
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
    const int width = qMin(window->width() - 24, 640);
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 16);
}
