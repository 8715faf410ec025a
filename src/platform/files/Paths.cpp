#include "platform/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace platform::files {
namespace {
QMutex mutex;
QString workOverride, hostOverride;
}  // namespace

QString workFolder() {
    QMutexLocker lock(&mutex);
    if (!workOverride.isEmpty()) return workOverride;
    QString env = qEnvironmentVariable("DESOSSA_WORK");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/work");
}

void setWorkFolder(const QString& path) {
    QMutexLocker lock(&mutex);
    workOverride = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString tempFolder() {
    QString p = QDir::tempPath() + QStringLiteral("/QUILLFEN/");
    QDir().mkpath(p);
    return p;
}

QString hostFolder() {
    {
        QMutexLocker lock(&mutex);
        if (!hostOverride.isEmpty()) return hostOverride;
    }
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void setHostFolder(const QString& path) {
    QMutexLocker lock(&mutex);
    hostOverride = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString matchCase(const QString& path) {
    QFileInfo fi(path);
    if (fi.exists()) return path;
    QDir dir = fi.dir();
    const auto entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return path;
}

QString inWorkFolder(const QString& name) { return matchCase(workFolder() + QLatin1Char('/') + name); }

QString mapWindowsPath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QString prefix = QStringLiteral("c:/work/");
    if (p.startsWith(prefix, Qt::CaseInsensitive)) return inWorkFolder(p.mid(prefix.size()));
    if (p.size() > 2 && p.at(1) == QLatin1Char(':')) return inWorkFolder(QFileInfo(p).fileName());
    return matchCase(p);
}

QString setting(const QString& key, const char* envVar) {
    if (envVar && qEnvironmentVariableIsSet(envVar)) return qEnvironmentVariable(envVar);
    QString file = inWorkFolder(QStringLiteral("desossa.ini"));
    if (!QFileInfo::exists(file)) return QString();
    QSettings ini(file, QSettings::IniFormat);
    return ini.value(key).toString();
}

}  // namespace platform::files
