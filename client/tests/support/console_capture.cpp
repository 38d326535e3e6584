/*
 * Keeps a stack of live captures through innermost and each capture's outer_. Default-category
 * info lines go to every capture on the stack, newest first. All other messages go on to the
 * handler that was installed before the outermost capture. Captures must end innermost first,
 * which the destructor asserts.
 */
#include "console_capture.h"

#include <cstring>
#include <utility>

namespace {
ConsoleCapture* innermost = nullptr;
}  // namespace

ConsoleCapture::ConsoleCapture()
    : previous_(qInstallMessageHandler(&ConsoleCapture::handler)), outer_(innermost) {
    innermost = this;
}

ConsoleCapture::~ConsoleCapture() {
    Q_ASSERT(innermost == this);
    innermost = outer_;
    qInstallMessageHandler(previous_);
}

QStringList ConsoleCapture::startingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& line : lines_) {
        if (line.startsWith(prefix)) {
            matching.append(line);
        }
    }
    return matching;
}

void ConsoleCapture::take(const QString& line) {
    lines_.append(line);
    if (trigger_ && line.startsWith(triggerPrefix_)) {
        // The trigger is cleared before it runs, so it fires once.
        std::exchange(trigger_, nullptr)();
    }
}

void ConsoleCapture::handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    if (!innermost) {
        return;
    }
    const bool productLine =
        type == QtInfoMsg && (!context.category || std::strcmp(context.category, "default") == 0);
    if (productLine) {
        for (ConsoleCapture* capture = innermost; capture; capture = capture->outer_) {
            capture->take(message);
        }
        return;
    }
    // Anything else goes to the handler that was in place before the outermost capture.
    ConsoleCapture* outermost = innermost;
    while (outermost->outer_) {
        outermost = outermost->outer_;
    }
    if (outermost->previous_) {
        outermost->previous_(type, context, message);
    }
}
