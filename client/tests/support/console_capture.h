// Collects the console lines written while it lives, so a test can compare them exactly and in
// order. Lines of the logging categories (diagnostics beyond the product's own) are left out.
// Captures nest: a fixture may watch for a line while the test captures too, and both see it.
#pragma once

#include <QStringList>
#include <QtGlobal>
#include <functional>

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    bool contains(const QString& line) const { return lines_.contains(line); }
    // Lines that start with `prefix`.
    QStringList startingWith(const QString& prefix) const;
    // Runs `action` right after a line starting with `prefix` is written: a test uses the
    // line as the moment to change the world (for example to end a transient failure).
    void onLine(const QString& prefix, std::function<void()> action) {
        triggerPrefix_ = prefix;
        trigger_ = std::move(action);
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void take(const QString& line);

    QStringList lines_;
    QtMessageHandler previous_;
    ConsoleCapture* outer_;
    QString triggerPrefix_;
    std::function<void()> trigger_;
};
