#include "platform/app/Exception.h"

#include "oradb/error.h"

namespace platform {

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

void abort() { throw Abort(); }

QString exceptionMessage(const std::exception& e) {
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->message();
    if (auto* ora = dynamic_cast<const oradb::Error*>(&e)) return ora->message();
    return QString::fromUtf8(e.what());
}

}  // namespace platform
