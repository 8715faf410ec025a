#pragma once
// Session internals shared by the query, the block interpreter and the engine functions.
#include "oradb/error.h"
#include "oradb/session.h"
#include "pg_engine.h"
#include "sql_ast.h"
#include "translator.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace oradb {

// Where a statement reads its binds from and writes OUT binds to.
class BindSource {
public:
    virtual ~BindSource() = default;
    virtual Variant get(const QString& name) = 0;  // upper-case name
    virtual void set(const QString& name, const Variant& v) = 0;
    // Type signature of the binds ("" when untyped): part of the key of a prepared text, since
    // a date bind makes "+ 1" date arithmetic and a number bind compares text columns as numbers.
    virtual QString signature() { return QString(); }
    virtual char type(const QString& name) { (void)name; return '?'; }
    // Positional access, so a statement run in a loop finds its binds without name lookups.
    // key() changes whenever the positions may have changed (0 = no positional access).
    virtual quint64 key() { return 0; }
    virtual int slot(const QString& name) { (void)name; return -1; }
    virtual Variant at(int slot) { (void)slot; return Variant(); }
};

struct ResultSet {
    std::vector<sql::ColInfo> cols;
    std::vector<std::vector<Variant>> rows;
    int rowsAffected = 0;
};

// A prepared engine statement with its bind positions.
struct EngineStmt {
    sqlite3_stmt* st = nullptr;
    std::vector<int> bindIndex;  // per Translation::binds entry
    bool busy = false;
    bool privateCopy = false;  // made because the shared one was running; finalized after use
};

// One running engine statement: the sequence values its current row has taken.
struct ExecFrame {
    struct Seq {
        QString name;
        qint64 key;
        qint64 value;
    };
    std::vector<Seq> seqs;
};

// One parsed and translated Oracle text.
struct Prepared {
    enum Kind { Query, Dml, Block, SetRole, Commit, Rollback, Grant } kind = Query;
    std::unique_ptr<sql::Statement> stmt;
    sql::Translation tr;
    std::unique_ptr<sql::Block> block;
    QString source;
    bool lockFree = false;  // writes only session-private rows: no database write lock
    bool catches = true;    // a block with an EXCEPTION handler somewhere in it
    // block caches: translations of embedded statements and expressions
    QHash<const void*, std::shared_ptr<sql::Translation>> sub;
    // GRANT privileges ON object TO grantees, or GRANT roles TO users (object empty)
    QStringList grantWhat, grantTo;
    QString grantObject;
};

// Parses GRANT ... ON ... TO ... / GRANT role TO user into p (the tokens start with GRANT).
void parseGrant(const std::vector<sql::Token>& toks, Prepared& p);

class SessionPrivate : public sql::Catalog {
public:
    explicit SessionPrivate(Session* q) : q(q) {}
    ~SessionPrivate() override;

    Session* q;
    sqlite3* db = nullptr;                // the embedded engine, or
    std::unique_ptr<pg::Connection> pg;   // the server
    bool server() const override { return pg != nullptr; }
    // A transaction is open on the engine.
    bool engineInTransaction() const;
    // Transaction control whose failure changes nothing for the caller (clean-up after an error).
    void quietly(const char* sql);
    // unguarded: no savepoint of the statement's own inside the transaction (see unguardedNext)
    void runOnServer(const sql::Translation& tr, BindSource& binds, ResultSet* rs, bool unguarded = false);
    // The next statement run() runs needs no savepoint of its own: it belongs to a block that
    // catches nothing, whose own savepoint undoes it when it fails. Cleared by that statement.
    bool unguardedNext = false;
    QHash<QString, bool> serverSequences;  // sequence look-ups on the server
    // The role enabled on the server, enabled again on a new connection (kept in memory only).
    QString serverRole, serverRolePassword;
    void loadServerTables();
    std::vector<sql::ColInfo> serverColumns(const QString& name);
    bool serverSequenceExists(const QString& name);
    qint64 serverNextval(const QString& seq);
    mutable std::recursive_mutex mu;
    QString file;
    QString user;
    bool owner = false;
    QSet<QString> enabledRoles;
    // Privileges: a logged-in user reaches another schema's objects only through grants to the
    // user, to PUBLIC or to an enabled role. Server routines run with their owner's rights.
    int definer = 0;                       // > 0 while a server routine runs
    quint64 rightsGeneration = 1;          // bumped when roles or grants change
    bool rightsLoaded = false;
    QHash<QString, int> rights;            // object -> privilege bits
    void checkUses(const sql::Translation& tr);
    void requireExecute(const QString& qualifiedName);  // PL/SQL call or package variable
    void runGrant(const Prepared& p);
    void runServerGrant(const Prepared& p);
    void rightsChanged() { ++rightsGeneration; rightsLoaded = false; }
    QHash<QString, Variant> pkgVars;
    QHash<QString, qint64> currval;
    QString nlsDateFormat = QStringLiteral("DD/MM/YYYY");
    QString nlsNumericCharacters = QStringLiteral(".,");  // decimal, group
    std::optional<double> frozenClock;
    double clockShift = 0;
    bool explicitTxn = false;
    int depth = 0;
    int savepoints = 0;
    quint64 generation = 0;  // bumped when the catalogue changes (prepared texts are dropped)
    std::optional<Error> pendingError;  // raised inside an engine function
    ExecFrame* running = nullptr;       // the innermost running engine statement
    int textLimit = 4000;  // longest text result in bytes: 4000 in SQL, 32767 in PL/SQL expressions

    QHash<QString, std::shared_ptr<Prepared>> cache;
    QHash<QString, std::shared_ptr<EngineStmt>> engine;

    // catalogue
    bool tablesLoaded = false;
    QSet<QString> tables;
    QSet<QString> tempTables;  // session-private (global temporary) tables
    void loadTables();
    int lockTimeoutMs = 30000;
    // the last row writes of this connection, for dataMark / ownWritesSince
    struct LoggedWrite { int table; char op; qint64 row; };
    static constexpr qint64 kWriteLog = 4096;
    std::vector<LoggedWrite> writeLog = std::vector<LoggedWrite>(size_t(kWriteLog));
    qint64 writeSerial = 0;
    QStringList writeTables;  // interned table names of the log
    QHash<QByteArray, int> writeTableIds;
    sqlite3_stmt* dataVersionStmt = nullptr;
    qint64 dataVersion();
    static void rowWritten(void* self, int op, const char* database, const char* table, long long row);
    bool writesOnlyPrivate(const sql::Translation& tr);
    bool blockWritesOnlyPrivate(const std::vector<sql::Token>& toks);
    QHash<QString, std::vector<sql::ColInfo>> columns;
    QString resolveTable(const QStringList& parts) override;
    const std::vector<sql::ColInfo>* tableColumns(const QString& engineName) override;
    QString resolveSequence(const QStringList& parts) override;
    QString currentSchema() override { return user; }
    char bindType(const QString& name) override { return currentBinds ? currentBinds->type(name) : '?'; }
    BindSource* currentBinds = nullptr;  // while a text is translated
    void invalidateCatalog();

    void open(const QString& file, bool create);
    void openServer(const QString& name, const QString& user, const QString& password);
    QString fileWarning;
    void ensureSystemTables();
    void registerFunctions();

    // engine helpers
    void exec(const char* sql);
    void exec(const QString& sql);
    void control(const QString& sql);  // transaction control, prepared once
    void control(const char* sql);     // the same for a string literal
    void serverControl(const char* command);  // a transaction command on the server
    QHash<const char*, sqlite3_stmt*> literalControls;

    sqlite3_stmt* internalStatement(const QString& sql);  // the layer's own statements, prepared once
    QHash<QString, sqlite3_stmt*> controls;
    mutable qint64 offsetCheckedAt = -1;
    mutable qint64 localOffsetMs = 0;
    [[noreturn]] void fail(int rc, const QString& sql);
    std::shared_ptr<EngineStmt> statement(const QString& sql, const QStringList& binds);
    void run(const sql::Translation& tr, BindSource& binds, ResultSet* rs);

    // Oracle texts
    std::shared_ptr<Prepared> prepare(const QString& oracleSql, BindSource* binds = nullptr);
    void execute(const QString& oracleSql, BindSource& binds, ResultSet* rs);
    void executePrepared(Prepared& p, BindSource& binds, ResultSet* rs);
    // Runs body as one atomic statement: own transaction outside an explicit one, and a
    // savepoint when asked (blocks).
    // lockFree: the body writes only session-private rows, so its transaction starts deferred.
    // sequencesOnly: the body writes nothing but sequence steps (see the definition)
    void atomically(bool savepoint, const std::function<void(const QString& sp)>& body, bool lockFree = false,
                    bool sequencesOnly = false);
    void commitInside(const QString& sp);
    void rollbackInside(const QString& sp);
    void beginInside(const QString& sp);  // the transaction after a COMMIT or ROLLBACK in a block

    qint64 nextval(const QString& seq);
    // Sequences are not transactional: the values this session drew on the embedded engine since
    // its last commit, per sequence (the last one drawn). Whatever undoes the rows that used
    // them writes the draws back, so a value NEXTVAL gave is never given again.
    QHash<QString, qint64> drawn;
    // Sequences counted in memory while this session holds the write lock (see nextval); the
    // counts stay across transactions while no other connection commits, and are written to
    // their rows before every COMMIT.
    struct SeqState {
        qint64 value;
        qint64 increment;
    };
    QHash<QString, SeqState> seqCache;
    bool seqCacheChecked = false;  // seqCache checked against other connections in this transaction
    qint64 seqCacheVersion = -1;   // the data version it was checked at
    static int transactionEnded(void* self);  // commit hook
    static void transactionRolledBack(void* self);
    void flushDraws();  // the counted values written now, counting starts again from the rows
    // The savepoint at the bottom of the open transaction ("" = none). On a file other stations
    // share, a rollback goes back to it, writes the draws again and commits: the write lock is
    // held throughout, so no other station can draw a value in between. A private in-memory
    // database needs none (nobody else draws).
    QString txnBase;
    bool sharedFile() const { return !pg && !file.isEmpty() && file != QLatin1String(":memory:"); }
    void beginExplicit();       // the explicit transaction's BEGIN (and its bottom savepoint)
    void keepDraws();           // writes the drawn values back into the open transaction
    void commitEngine();        // COMMIT of the engine transaction
    void rollbackEngine();      // ROLLBACK of the engine transaction, keeping the draws
    void keepDrawsAlone();      // the draws written back in a transaction of their own
    double now() const;
    Variant pkgVar(const QString& name);
    void setPkgVar(const QString& name, const Variant& v);
};

// Marks a statement (or a server routine it calls) as running, for the nesting depth that decides
// who owns the transaction.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// A server routine runs with its owner's rights.
struct DefinerGuard {
    int& definer;
    explicit DefinerGuard(int& d) : definer(d) { ++definer; }
    ~DefinerGuard() { --definer; }
    DefinerGuard(const DefinerGuard&) = delete;
    DefinerGuard& operator=(const DefinerGuard&) = delete;
};

// One of the layer's own engine statements (catalogue, users, grants), prepared, stepped and
// finalized with every engine result checked: a failure raises through SessionPrivate::fail.
class EngineQuery {
public:
    EngineQuery(SessionPrivate& d, const char* sql);
    ~EngineQuery();
    EngineQuery(const EngineQuery&) = delete;
    EngineQuery& operator=(const EngineQuery&) = delete;
    EngineQuery& bind(int idx, const QString& text);
    EngineQuery& bind(int idx, qint64 value);
    EngineQuery& bindBlob(int idx, const QByteArray& blob);  // a null array binds NULL
    bool next();  // true on a row, false at the end
    void run();   // to the end, rows ignored
    void reset();  // ready to run again with new binds
    QString text(int col) const;
    QByteArray blob(int col) const;
    qint64 integer(int col) const;
    bool isNull(int col) const;

private:
    SessionPrivate& d_;
    const char* sql_;
    sqlite3_stmt* st_ = nullptr;
};

// Value conversions between Variants and engine values.
// keep: where text converted to UTF-8 is held until the statement is reset (else the engine copies)
void bindVariant(sqlite3_stmt* st, int idx, const Variant& v, std::vector<QByteArray>* keep = nullptr);

// PL/SQL blocks.
void runBlock(SessionPrivate& d, Prepared& p, BindSource& binds);

// Oracle date format models (TO_CHAR / TO_DATE).
QString formatDate(double days, const QString& model);
std::optional<double> parseDate(const QString& text, const QString& model);
// nls: the decimal and the group character (NLS_NUMERIC_CHARACTERS)
QString formatNumber(double v, const QString& model, const QString& nls = QStringLiteral(".,"));

}  // namespace oradb
