#pragma once
// A private PostgreSQL server for the server-backend tests: DESOSSA_PG_URL when set, otherwise
// one started on first use in the build folder with the distribution's initdb/pg_ctl (as the
// postgres user when the tests run as root), listening on a socket in its own folder only. Each
// test process works in a database of its own. An empty URL means no server could be started:
// the server cases skip with the reason.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace oradbtest {

struct PgServer {
    QString url;     // the test process' own database
    QString reason;  // why there is none
};

inline QString pgBinDir()
{
    for (const char* v : {"17", "16", "15", "14", "13"}) {
        const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(v));
        if (QFile::exists(dir + QStringLiteral("/pg_ctl"))) return dir;
    }
    return QString();
}

// Runs a server tool, as the postgres user when this process is root.
inline bool pgTool(const QString& tool, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    if (::geteuid() == 0) p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), tool} + args);
    else p.start(tool, args);
    if (!p.waitForFinished(120000)) return false;
    if (output) *output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline PgServer startPgServer(const QString& folder)
{
    PgServer s;
    const QString env = qEnvironmentVariable("DESOSSA_PG_URL");
    if (!env.isEmpty()) return {env, QString()};  // a server of the caller's: used as it is
    QString admin;
    {
        const QString bin = pgBinDir();
        if (bin.isEmpty()) return {QString(), QStringLiteral("no PostgreSQL server installed (initdb/pg_ctl)")};
        QDir().mkpath(folder);
        // one process starts the server; the others wait on the lock and find it running
        const int lock = ::open(QFile::encodeName(folder + QStringLiteral("/.lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return {QString(), QStringLiteral("cannot lock %1").arg(folder)};
        struct Unlock {
            int fd;
            ~Unlock() { ::close(fd); }
        } unlock{lock};
        if (::geteuid() == 0) QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), folder});
        const QString data = folder + QStringLiteral("/data");
        QString out;
        if (!QFile::exists(data + QStringLiteral("/PG_VERSION")) &&
            !pgTool(bin + QStringLiteral("/initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                                                   QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")}, &out))
            return {QString(), QStringLiteral("initdb failed: %1").arg(out)};
        if (!pgTool(bin + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("status")})) {
            const QString opts = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -c port=5432 -c fsync=off -c max_connections=60").arg(folder);
            if (!pgTool(bin + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-o"), opts, QStringLiteral("-l"), folder + QStringLiteral("/server.log"),
                                                        QStringLiteral("-w"), QStringLiteral("start")}, &out))
                return {QString(), QStringLiteral("pg_ctl start failed: %1").arg(out)};
        }
        admin = QStringLiteral("host=%1 port=5432 user=postgres dbname=postgres").arg(folder);
        // databases left by test processes that have ended
        QProcess list;
        list.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), admin, QStringLiteral("-c"),
                                            QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'oradb_test_%'")});
        list.waitForFinished(60000);
        for (const QString& name : QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int pid = name.section(QLatin1Char('_'), -1).toInt();
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                QProcess::execute(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), admin, QStringLiteral("-c"),
                                                           QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)});
        }
    }
    // a database of this process, made afresh
    const QString db = QStringLiteral("oradb_test_%1").arg(::getpid());
    QString out;
    const QString psql = QStringLiteral("psql");
    QProcess p;
    p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), admin, QStringLiteral("-c"),
                   QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db), QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1 STRATEGY = FILE_COPY").arg(db)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QString(), QStringLiteral("cannot create the test database: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    s.url = QStringLiteral("host=%1 port=5432 user=postgres dbname=%2").arg(folder, db);
    return s;
}

// The server of this test process, started once.
inline const PgServer& pgServer()
{
#ifdef ORADB_TEST_PG_DIR
    static const PgServer s = startPgServer(QStringLiteral(ORADB_TEST_PG_DIR));
#else
    static const PgServer s = startPgServer(QDir::tempPath() + QStringLiteral("/oradb-pg-test"));
#endif
    return s;
}

}  // namespace oradbtest
