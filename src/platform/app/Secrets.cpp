#include "platform/app/Secrets.h"

#include <QMutex>
#include <QStringList>

namespace platform::secrets {
namespace {
QMutex mutex;
QStringList& values() {
    static QStringList v;
    return v;
}
}  // namespace

void add(const QString& value) {
    if (value.isEmpty()) return;
    QMutexLocker lock(&mutex);
    if (!values().contains(value)) values().append(value);
}

void clear() {
    QMutexLocker lock(&mutex);
    values().clear();
}

QString scrub(const QString& text) {
    QMutexLocker lock(&mutex);
    QString r = text;
    for (const QString& v : values()) r.replace(v, QStringLiteral("********"));
    return r;
}

}  // namespace platform::secrets
