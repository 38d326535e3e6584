#include "console_capture.h"

#include <cstring>
#include <utility>

namespace {
ConsoleCapture* active = nullptr;
QStringList* activeLines = nullptr;
}  // namespace

ConsoleCapture::ConsoleCapture() : previous_(qInstallMessageHandler(&ConsoleCapture::handler)) {
    Q_ASSERT(!active);
    active = this;
    activeLines = &lines_;
}

ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(previous_);
    active = nullptr;
    activeLines = nullptr;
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

void ConsoleCapture::handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    const bool productLine =
        type == QtInfoMsg && (!context.category || std::strcmp(context.category, "default") == 0);
    if (productLine && activeLines) {
        activeLines->append(message);
        if (active->trigger_ && message.startsWith(active->triggerPrefix_)) {
            std::exchange(active->trigger_, nullptr)();
        }
    } else if (active && active->previous_) {
        active->previous_(type, context, message);
    }
}
