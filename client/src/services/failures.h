// The failures the server client raises. Every failure's text form is its what(): a refusal
// reads "Exception: " + message, a transport failure reads as the HTTP client reports it.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// A refusal by the login or data server, shown to the user as its text form.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString()), message_(message) {}

    const QString& message() const { return message_; }

private:
    QString message_;
};

// No answer at all: connection refused, name lookup, reset, time-out.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sign-out could not remove the session token from a credential storage that may hold it.
class SignOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline QString failureText(const std::exception& failure) {
    return QString::fromUtf8(failure.what());
}
