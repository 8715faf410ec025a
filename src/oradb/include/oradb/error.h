#pragma once
// Database errors carry the ORA code and the server text ("ORA-01403: no data found");
// the technical text keeps the embedded engine's own detail. Code 0 is an error of the client
// layer itself (unknown field, missing parameter value...).
#include <QString>
#include <stdexcept>

namespace oradb {

class Error : public std::runtime_error {
public:
    Error(int code, const QString& message, const QString& technical = QString());
    int code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& technical() const { return technical_; }

    // "ORA-" + 5 digits + ": " + text
    static Error ora(int code, const QString& text, const QString& technical = QString());

private:
    int code_;
    QString message_;
    QString technical_;
};

}  // namespace oradb
