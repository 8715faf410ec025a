#pragma once
// One connection to the embedded database plus the server-side session state: the logged-in
// user and its roles, package variables, NLS settings and the server clock.
// Thread-safe: every call takes the session's (recursive) mutex, so a worker thread may use the
// screens' session.
#include "oradb/variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oradb {

class Session;
class SessionPrivate;
class Query;
class Transaction;
namespace internal {
SessionPrivate* d(const Session& s);
}

// Server-side routines (package functions and procedures) are C++ registered by qualified
// name, upper case ("VORKA.PKG_VORKA.SET_EMPRESA"). Arguments are passed by reference so a
// procedure can write OUT arguments back; a function returns its value.
enum class RoutineKind { Function, Procedure };
using Routine = std::function<Variant(Session&, std::vector<Variant>& args)>;
struct RoutineInfo {
    RoutineKind kind;
    Routine fn;
    int minArgs = 0;
    int maxArgs = 0;
    DataType result = DataType::Unknown;  // type of a function's result, for result columns
    bool writesData = false;              // a function that writes: its statements take the write lock
    // A procedure that changes only the session's own state (package variables, session-private
    // rows): a block that calls nothing else runs without the database's write lock.
    bool sessionOnly = false;
};
void registerRoutine(const QString& qualifiedName, RoutineInfo info);
const RoutineInfo* findRoutine(const QString& qualifiedName);
// Package variables: per-session values, created with their initial value on first use.
void registerPackageVariable(const QString& qualifiedName, const Variant& initial);

class Session {
public:
    // Opens an existing database file (or ":memory:") and logs in; wrong credentials raise
    // ORA-01017. A missing, empty, foreign, corrupt or unreadable file raises an error whose
    // technical text names the file and the reason.
    static std::unique_ptr<Session> open(const QString& file, const QString& user, const QString& password);
    // Opens as the file's owner, without a login (schema creation, the plant IT's shell, tests).
    // create: a missing file is created, readable by its owner only (DESOSSA_DB_GROUP=1: and
    // its group); otherwise a missing or empty file is refused.
    static std::unique_ptr<Session> openOwner(const QString& file, const QString& user = "VORKA", bool create = true);
    // A warning about the file found when it was opened (other local users may read it), or "".
    QString fileWarning() const;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString user() const;
    QString fileName() const;
    // True when the pointer is a live session of this process' registry.
    static bool isLive(const Session* s);

    // Explicit transactions (BEGIN IMMEDIATE). Outside one every statement commits on its own.
    // A COMMIT that fails raises its error and leaves the transaction open (roll it back).
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Runs one statement or anonymous block with no result set (convenience for C++ callers).
    int execute(const QString& sql, const std::vector<std::pair<QString, Variant>>& binds = {});
    // First column of the first row, or null.
    Variant scalar(const QString& sql, const std::vector<std::pair<QString, Variant>>& binds = {});
    // Native engine statement(s), untranslated: schema creation by the stand-in.
    void execNative(const QString& sqliteSql);

    // Catalogue kept by the stand-in.
    // A global temporary table: its definition is shared, its rows belong to each session
    // (created as a private table on every connection). columnsDdl is "(COL TYPE, ...)".
    void createTemporaryTable(const QString& qualifiedName, const QString& columnsDdl);
    void createSequence(const QString& qualifiedName, qint64 start = 1, qint64 increment = 1);
    // Every sequence of the catalogue; a sequence moved so that NEXTVAL gives more than atLeast.
    QStringList sequences() const;
    void advanceSequence(const QString& qualifiedName, qint64 atLeast);
    void createUser(const QString& name, const QString& password, const QStringList& roles = {});
    void grantRole(const QString& user, const QString& role);
    void createRole(const QString& role, const QString& password = QString());
    bool userHasRole(const QString& user, const QString& role) const;
    bool roleEnabled(const QString& role) const;
    void setRole(const QString& role, const QString& password);  // SET ROLE ... IDENTIFIED BY

    // Package variables of this session.
    Variant packageVariable(const QString& qualifiedName) const;
    void setPackageVariable(const QString& qualifiedName, const Variant& v);

    // Implicit date <-> text conversions use this model (default "DD/MM/YYYY").
    QString nlsDateFormat() const;
    void setNlsDateFormat(const QString& fmt);
    // Decimal and group characters of TO_CHAR's D and G (default ".,"); two distinct characters.
    QString nlsNumericCharacters() const;
    void setNlsNumericCharacters(const QString& decimalAndGroup);

    // Server clock: SYSDATE. Tests freeze it or shift it (in days).
    double sysdate() const;
    void freezeClock(std::optional<double> days);
    void shiftClock(double days);

    // How long a writer waits for another session's transaction before ORA-30006. The default is
    // DESOSSA_LOCK_TIMEOUT (seconds) or 30 s: long enough for another station's booking.
    void setLockTimeout(int milliseconds);
    int lockTimeout() const;

    // Caches: translations and prepared statements per distinct SQL text.
    void clearStatementCache();

    // Change detection for screens that keep what they read. A mark taken before a read;
    // later, whether another connection committed since, and which rows this connection wrote
    // since (in order). Embedded database only: on the server backend there is no mark and a
    // screen reads again.
    struct DataMark {
        qint64 others = 0;  // the engine's data version: moves with other connections' commits
        qint64 serial = 0;  // this connection's row writes so far
        qint64 total = 0;   // the engine's count of them
    };
    struct RowWrite {
        QString table;  // qualified name, upper case ("VORKA_PEC.PESAGEM_DESOSSA")
        char op;        // 'I', 'U' or 'D'
        qint64 row;     // the engine's row key
    };
    std::optional<DataMark> dataMark() const;
    bool changedByOthersSince(const DataMark& m) const;
    // nullopt when they are no longer all known (too many since, or written without a row notice).
    std::optional<std::vector<RowWrite>> ownWritesSince(const DataMark& m) const;

private:
    friend class Query;
    friend class Transaction;
    friend SessionPrivate* internal::d(const Session& s);
    SessionPrivate* d() const { return d_.get(); }
    Session();
    std::unique_ptr<SessionPrivate> d_;
};

}  // namespace oradb
