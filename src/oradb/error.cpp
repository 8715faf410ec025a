#include "oradb/error.h"

namespace oradb {

Error::Error(int code, const QString& message, const QString& technical)
    : std::runtime_error(message.toStdString()), code_(code), message_(message), technical_(technical)
{
}

Error Error::ora(int code, const QString& text, const QString& technical)
{
    return Error(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text), technical);
}

}  // namespace oradb
