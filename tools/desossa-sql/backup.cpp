/*
 * Backs up, restores and checks SQLite database files through SQLite's online backup interface, so
 * that a database in use can be copied. A backup is built in a side file, checked and then renamed
 * to its target; a restore checks its source first and then overwrites the database in place. Most
 * functions return an empty string for success and the error text otherwise. The integrity checks
 * differ: they return "ok" when nothing is wrong, so their callers compare with that word.
 */
#include "backup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include "oradb/settings.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desossa_sql {

namespace {

// Closes the connection on every path.
struct Connection {
    // Stays null until openFile runs; closing a null handle does nothing, so an early return needs
    // no test.
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    // SQLite leaves the handle null after a failed open only when it could not allocate one, hence
    // the fixed text.
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
};

QString openFile(Connection& c, const QString& file, int flags)
{
    // No create flag is passed here, so a missing file is an error unless the caller made it
    // first. After a failed open the handle may still exist, and Connection closes it.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c.db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        return QStringLiteral("%1: %2").arg(file, c.error());
    // a writer holding the lock for a moment (a booking) is waited for, not an error
    sqlite3_busy_timeout(c.db, 30000);
    return QString();
}

QString exec(Connection& c, const char* sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(c.db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return QString();
    // The message belongs to SQLite and is copied before sqlite3_free releases it.
    const QString text = msg ? QString::fromUtf8(msg) : c.error();
    sqlite3_free(msg);
    return text;
}

// Only the exact value "1" opens the file to the group; an unset or different value gives 0600.
mode_t fileMode()
{
    return oradb::installationSetting("DESOSSA_DB_GROUP") == QLatin1String("1") ? 0660 : 0600;
}

// A new empty file with the database files' mode from its first byte, never through a link.
QString createPrivate(const QString& file)
{
    // O_EXCL makes an existing file an error. The umask can take bits from the mode given here,
    // for example 022 turns 0660 into 0640, so fchmod sets the mode again.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode());
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    ::fchmod(fd, fileMode());
    ::close(fd);
    return QString();
}

// Copies every page of `from` into `to` in one step: one read transaction on the source, so the
// copy is the state of one moment.
QString copy(Connection& from, Connection& to)
{
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b)
        return to.error();
    int rc;
    do {
        // The count -1 asks for all remaining pages. A busy or locked database is tried again
        // after 50 ms; of the codes that end the loop, only SQLITE_DONE means a complete copy.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK);
    // Needed after a failed step too, since it releases the backup object. The step's own code is
    // kept in rc for the message.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    return QString();
}

// A sound database yields the single row "ok"; otherwise up to five findings are joined with "; ".
// No row at all means the check itself failed, and the connection's error is returned.
QString check(Connection& c)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, "PRAGMA integrity_check(5)", -1, &st, nullptr) != SQLITE_OK)
        return c.error();
    QStringList lines;
    while (sqlite3_step(st) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return lines.isEmpty() ? c.error() : lines.join(QStringLiteral("; "));
}

// The dotted text is one literal object name in sqlite_master, not a schema and a table. A query
// that cannot be prepared counts as not found.
bool isErpDatabase(Connection& c)
{
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(c.db, "SELECT 1 FROM sqlite_master WHERE name = 'VORKA.SCHEMA_ARQUIVO'", -1, &st, nullptr) == SQLITE_OK)
        found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

}  // namespace

QString integrityCheck(const QString& file)
{
    Connection c;
    if (QString e = openFile(c, file, SQLITE_OPEN_READONLY); !e.isEmpty())
        return e;
    return check(c);
}

QString backupDatabase(const QString& db, const QString& target)
{
    // The link test is separate because exists() follows links and is false for one that points
    // nowhere.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return QStringLiteral("%1 already exists; a backup is written into a new file").arg(target);
    Connection src;
    if (!QFileInfo(db).isFile())
        return QStringLiteral("%1: no such database file").arg(db);
    if (QString e = openFile(src, db, SQLITE_OPEN_READWRITE); !e.isEmpty())
        return e;
    // written beside the target under another name and renamed when complete and checked
    const QString part = QStringLiteral("%1.part-%2").arg(target).arg(QCoreApplication::applicationPid());
    if (QString e = createPrivate(part); !e.isEmpty())
        return e;
    // Removes the side file and its possible journals, then hands the reason back so that callers
    // can return it directly.
    auto fail = [&](const QString& why) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
        return why;
    };
    {
        // The block closes the copy before the rename, so no connection is open on the old name.
        Connection dst;
        if (QString e = openFile(dst, part, SQLITE_OPEN_READWRITE); !e.isEmpty())
            return fail(e);
        if (QString e = copy(src, dst); !e.isEmpty())
            return fail(QStringLiteral("backup of %1: %2").arg(db, e));
        // one self-contained file: the copy carries the source's WAL mode in its header
        if (QString e = exec(dst, "PRAGMA journal_mode=DELETE"); !e.isEmpty())
            return fail(e);
        if (QString e = check(dst); e != QLatin1String("ok"))
            return fail(QStringLiteral("the copy of %1 fails the integrity check: %2").arg(db, e));
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    return QString();
}

QString restoreDatabase(const QString& source, const QString& db)
{
    Connection src;
    if (!QFileInfo(source).isFile())
        return QStringLiteral("%1: no such backup file").arg(source);
    if (QString e = openFile(src, source, SQLITE_OPEN_READONLY); !e.isEmpty())
        return e;
    // This and the next test run before db is created or opened, so a rejected backup leaves it
    // untouched.
    if (QString e = check(src); e != QLatin1String("ok"))
        return QStringLiteral("the backup %1 fails the integrity check: %2").arg(source, e);
    if (!isErpDatabase(src))
        return QStringLiteral("%1 is not a backup of an ERP database").arg(source);
    // openFile does not create files; an empty file is a valid empty database for SQLite, and the
    // copy fills it.
    if (!QFileInfo::exists(db))
        if (QString e = createPrivate(db); !e.isEmpty())
            return e;
    Connection dst;
    if (QString e = openFile(dst, db, SQLITE_OPEN_READWRITE); !e.isEmpty())
        return e;
    if (QString e = copy(src, dst); !e.isEmpty())
        return QStringLiteral("restore into %1: %2").arg(db, e);
    // the stations' journal mode
    if (QString e = exec(dst, "PRAGMA journal_mode=WAL"); !e.isEmpty())
        return e;
    // Checks the restored contents as they now stand in db; by this point the earlier contents
    // have already been replaced.
    if (QString e = check(dst); e != QLatin1String("ok"))
        return QStringLiteral("%1 fails the integrity check after the restore: %2").arg(db, e);
    return QString();
}

}  // namespace desossa_sql
