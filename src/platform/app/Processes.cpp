#include "platform/app/Processes.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::process {
namespace {

// Real user id of a process, from /proc/PID/status ("Uid: real effective saved fs").
long realUid(const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // /proc files report no size: read them whole rather than testing for their end
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> parts = line.mid(4).simplified().split(' ');
            bool ok = false;
            const long uid = parts.value(0).toLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

}  // namespace

QList<qint64> terminateInstances(const QString& executable) {
    QList<qint64> ended;
    struct stat target {};
    if (executable.isEmpty() || ::stat(QFile::encodeName(executable).constData(), &target) != 0) return ended;
    const qint64 self = ::getpid();
    const long me = long(::getuid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid == self || pid <= 1) continue;
        struct stat exe {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(name)).constData(), &exe) != 0) continue;
        if (exe.st_dev != target.st_dev || exe.st_ino != target.st_ino) continue;
        if (realUid(name) != me) continue;
        if (::kill(pid_t(pid), SIGTERM) == 0) ended << pid;
    }
    return ended;
}

}  // namespace platform::process
