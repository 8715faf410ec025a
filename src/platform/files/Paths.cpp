#include "platform/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include "oradb/settings.h"
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {
QMutex mutex;
QString workOverride, hostOverride;
}  // namespace

namespace {
bool privateFolder(const QString& path);
}  // namespace

QString workFolder() {
    QMutexLocker lock(&mutex);
    if (!workOverride.isEmpty()) return workOverride;
    QString env = qEnvironmentVariable("DESOSSA_WORK");
    if (!env.isEmpty()) return QDir::cleanPath(env);
    // Each user's own folder under the XDG data folder ($XDG_DATA_HOME/desossa, else
    // ~/.local/share/desossa); a station set up before keeps its ~/work.
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/desossa");
    const QString old = QDir::homePath() + QStringLiteral("/work");
    if (!QFileInfo::exists(xdg) && QFileInfo(old).isDir()) return old;
    QDir().mkpath(QFileInfo(xdg).path());
    privateFolder(xdg);
    return xdg;
}

void setWorkFolder(const QString& path) {
    QMutexLocker lock(&mutex);
    workOverride = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

namespace {
// A folder of this user alone: created 0700, or found as a real folder (never a link) owned by
// this user, its group and other bits taken away. Anything else is not used.
bool privateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}
}  // namespace

QString tempFolder() {
    // Label files and PORT.INI pass through here: a folder another local user could write to
    // would let that user redirect labels. Shared temporary folder: the first choice is the
    // original's name; when someone else holds it, a name of this user's own; when that is taken
    // too (planted as a link or a folder of someone else's), a fresh private folder for this
    // process. The station opens in every case.
    const QString base = QDir::tempPath();
    const QString named = base + QStringLiteral("/QUILLFEN");
    if (privateFolder(named)) return named + QLatin1Char('/');
    const QString own = named + QStringLiteral("-%1").arg(::geteuid());
    if (privateFolder(own)) return own + QLatin1Char('/');
    static QMutex privateMutex;
    static QString fresh;
    QMutexLocker lock(&privateMutex);
    struct stat st {};
    if (!fresh.isEmpty() && ::lstat(QFile::encodeName(fresh).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return fresh + QLatin1Char('/');
    for (const QString& parent : {base, QDir::homePath()}) {
        QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/QUILLFEN-XXXXXX"));
        if (::mkdtemp(pattern.data())) {  // created 0700
            fresh = QFile::decodeName(pattern);
            qWarning("desossa: %s and %s belong to another user or are not folders; using %s", qPrintable(named),
                     qPrintable(own), qPrintable(fresh));
            return fresh + QLatin1Char('/');
        }
    }
    throw std::runtime_error(QStringLiteral("no private temporary folder can be created in %1").arg(base).toStdString());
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

namespace {
// The names in a folder. A listing is kept while the folder's modification time stays what it
// was, once that time is two seconds old: every entry added, removed or renamed sets it again,
// and two seconds cover the coarsest clock a file system keeps. The settings, sounds and
// printer files are looked up this way several times per booking in a folder that rarely changes.
QStringList namesIn(const QDir& dir) {
    struct Listing {
        qint64 sec = 0, nsec = 0;
        QStringList names;
    };
    static QMutex listingMutex;
    static QHash<QString, Listing> listings;
    const QString path = dir.absolutePath();
    struct stat st {};
    const bool stable = ::stat(QFile::encodeName(path).constData(), &st) == 0 && ::time(nullptr) - st.st_mtim.tv_sec >= 2;
    if (stable) {
        QMutexLocker lock(&listingMutex);
        const auto it = listings.constFind(path);
        if (it != listings.cend() && it->sec == st.st_mtim.tv_sec && it->nsec == st.st_mtim.tv_nsec) return it->names;
    }
    QStringList names = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    if (stable) {
        QMutexLocker lock(&listingMutex);
        if (listings.size() > 64) listings.clear();
        listings.insert(path, Listing{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, names});
    }
    return names;
}
}  // namespace

QString matchCase(const QString& path) {
    QFileInfo fi(path);
    if (fi.exists()) return path;
    QDir dir = fi.dir();
    const QString name = fi.fileName();
    for (const QString& e : namesIn(dir))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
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
    // the user's work folder first, then the machine's file; each under the key or the
    // environment variable's name
    QStringList keys{key};
    if (envVar && key != QLatin1String(envVar)) keys << QLatin1String(envVar);
    const QString file = inWorkFolder(QStringLiteral("desossa.ini"));
    if (QFileInfo(file).isReadable()) {
        QSettings ini(file, QSettings::IniFormat);
        for (const QString& k : keys)
            if (ini.contains(k)) return ini.value(k).toString();
    }
    for (const QString& k : keys)
        if (QString v = oradb::installationSetting(k); !v.isEmpty()) return v;
    return QString();
}

}  // namespace platform::files
