// A fixture that cannot set itself up fails the running test at once, with its reason, instead
// of leaving a warning and a half-built world for the test's own checks to trip over.
#pragma once

#include <QString>
#include <QTest>
#include <stdexcept>

struct SetupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Qt Test cannot end a test function from inside a helper: the reason is recorded as the
// test's failure, and the exception then ends the test function (Qt Test reports it and
// stops the run, so nothing carries on in a broken world).
[[noreturn]] inline void failSetup(const QString& reason, const char* file, int line) {
    const QByteArray text = QByteArrayLiteral("fixture set-up failed: ") + reason.toUtf8();
    QTest::qFail(text.constData(), file, line);
    throw SetupFailure(text.toStdString());
}

// The failure, reported at the line that gave up.
#define FAIL_SETUP(reason) failSetup((reason), __FILE__, __LINE__)
