#pragma once
// Error kinds of the application: a plain error with a message for the operator, and a
// silent abort that leaves an operation without any message.
#include <QString>
#include <exception>
#include <stdexcept>

namespace platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Raises the silent abort.
[[noreturn]] void abort();

// The text an exception shows to the operator: the ORA text of a database error, the message of
// an application error, what() of anything else.
QString exceptionMessage(const std::exception& e);

}  // namespace platform
