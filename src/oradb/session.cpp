// Session: the engine connection, its catalogue, caches and transaction handling.
#include "oradb/settings.h"
#include "session_p.h"

#include "decimal.h"
#include "pg_engine.h"
#include "registry.h"


#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oradb {

namespace {

// Guards liveSessions(). It is allocated once and left allocated, like the set itself, so a
// session destroyed during process exit can still lock it.
std::mutex& liveMutex()
{
    static auto* m = new std::mutex();
    return *m;
}
// Sessions that opened successfully. Session::open and openOwner add to the set as their last step
// and ~Session takes the entry out first, so a half-opened or half-destroyed session is not found
// here.
QSet<const Session*>& liveSessions()
{
    // never freed: a session owned by another library's static may close after this file's statics
    static auto* s = new QSet<const Session*>();
    return *s;
}

// Work factor for newly stored secrets. The count is saved in the row beside the salt and hash,
// and checks use the row's own count, so changing this number leaves existing passwords usable.
constexpr int kHashIterations = 30000;

// Derives 32 bytes, the length of one SHA-256 result. The same password, salt and iteration count
// give the same bytes, which is how a login is compared with the stored hash.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // PBKDF2-HMAC-SHA256, one block
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // PBKDF2 appends the block number to the salt as a big-endian 32-bit integer; the single block
    // made here is number 1.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    // The first round is already in u and out, so the loop starts at 1: with iterations = 3 it
    // runs for i = 1 and 2 and XORs the second and third results into the first.
    for (int i = 1; i < iterations; ++i) {
        // reset() drops the data fed so far and keeps the password as the key, so the key is not
        // set up again for each round.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k) out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

// ensureSystemTables runs this text when it counts fewer than six objects named ORADB$..., the
// number of tables here; a table added without raising that number would not reach existing
// databases. In ORADB$SEQUENCES, VALUE is the last number drawn, not the next one. SALT and HASH
// may be NULL for a role, which then has no password.
const char* kSystemTables =
    "CREATE TABLE IF NOT EXISTS \"ORADB$SEQUENCES\" (NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL, INCREMENT INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE IF NOT EXISTS \"ORADB$USERS\" (NAME TEXT PRIMARY KEY, SALT BLOB NOT NULL, HASH BLOB NOT NULL, ITERATIONS INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"ORADB$ROLES\" (NAME TEXT PRIMARY KEY, SALT BLOB, HASH BLOB, ITERATIONS INTEGER);"
    "CREATE TABLE IF NOT EXISTS \"ORADB$USER_ROLES\" (USERNAME TEXT NOT NULL, ROLE TEXT NOT NULL, PRIMARY KEY (USERNAME, ROLE));"
    "CREATE TABLE IF NOT EXISTS \"ORADB$TEMP_TABLES\" (NAME TEXT PRIMARY KEY, COLUMNS TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"ORADB$GRANTS\" (GRANTEE TEXT NOT NULL, OBJECT TEXT NOT NULL, PRIVILEGE TEXT NOT NULL, PRIMARY KEY (GRANTEE, OBJECT, PRIVILEGE));";

}  // namespace

// ---------------------------------------------------------------- engine plumbing

SessionPrivate::~SessionPrivate()
{
    // Statements go before the connection, because sqlite3_close_v2 keeps a connection alive while
    // statements on it remain. The pointers in literalControls and dataVersionStmt are aliases of
    // entries in controls and must not be finalized a second time.
    for (sqlite3_stmt* st : controls)
        if (st) sqlite3_finalize(st);
    for (auto& e : engine)
        if (e->st) sqlite3_finalize(e->st);
    engine.clear();
    if (db) sqlite3_close_v2(db);
}

// Turns an engine failure into the matching ORA error and always leaves by throwing; callers such
// as EngineQuery::next have no code after it. The message texts are matched literally, so a
// wording the tests below do not know ends as ORA-00604 with the engine text in the technical
// detail.
void SessionPrivate::fail(int rc, const QString& sql)
{
    // An error parked in pendingError takes precedence over the engine's own message. It is copied
    // and cleared before the throw, so that a later, unrelated failure does not report it again.
    if (pendingError) {
        Error e = *pendingError;
        pendingError.reset();
        throw e;
    }
    // Read first, since the index lookup further down prepares another statement on the same
    // connection and that replaces the connection's message.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    const QString tech = QStringLiteral("%1 (engine code %2) in: %3").arg(msg).arg(rc).arg(sql.left(2000));
    // Table names contain dots, so the table part grows until a column followed by a comma or the
    // end remains. From "UNIQUE constraint failed: APP.ORDERS.ID, APP.ORDERS.LINE" it takes
    // APP.ORDERS and ID, the first column of the key.
    static const QRegularExpression unique(QStringLiteral("UNIQUE constraint failed: (\\S+?)\\.(\\w+)(,|$)"));
    static const QRegularExpression notnull(QStringLiteral("NOT NULL constraint failed: (\\S+)\\.(\\w+)$"));
    auto m = unique.match(msg);
    if (m.hasMatch()) {
        // name the constraint like the server: the unique index, else the table's primary key
        QString table = m.captured(1);
        // APP.ORDERS becomes APP.PK_ORDERS. A table without a schema would get a leading dot this
        // way, which the next line avoids.
        QString name = table.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".PK_") + table.section(QLatin1Char('.'), -1);
        if (!table.contains(QLatin1Char('.'))) name = QStringLiteral("PK_") + table;
        sqlite3_stmt* st = nullptr;
        // Looks for a unique index on the table whose definition mentions the column. Indexes the
        // engine makes by itself for a key have a NULL sql and do not match, so the PK_ name built
        // above stays for them.
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql LIKE '%UNIQUE%' AND sql LIKE ?2", -1, &st, nullptr) == SQLITE_OK) {
            QByteArray t = table.toUtf8(), c = (QStringLiteral("%") + m.captured(2) + QStringLiteral("%")).toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, c.constData(), c.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        throw Error::ora(1, QStringLiteral("unique constraint (%1) violated").arg(name), tech);
    }
    m = notnull.match(msg);
    if (m.hasMatch()) {
        QString table = m.captured(1);
        QStringList parts = table.split(QLatin1Char('.'));
        QString q;
        // Quotes the parts one by one: APP.ORDERS gives "APP"."ORDERS". with a trailing dot, to
        // which the message adds the quoted column.
        for (const QString& p : parts) q += QLatin1Char('"') + p + QStringLiteral("\".");
        throw Error::ora(1400, QStringLiteral("cannot insert NULL into (%1\"%2\")").arg(q, m.captured(2)), tech);
    }
    if (msg.startsWith(QLatin1String("no such table"))) throw Error::ora(942, QStringLiteral("table or view does not exist"), tech);
    if (msg.startsWith(QLatin1String("no such column"))) {
        // The engine writes "no such column: o.qty"; the part after the colon, in upper case,
        // becomes "O.QTY" in the message.
        QString col = msg.section(QLatin1String(": "), 1).toUpper();
        throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(col), tech);
    }
    if (msg.startsWith(QLatin1String("ambiguous column name"))) throw Error::ora(918, QStringLiteral("column ambiguously defined"), tech);
    if (msg.startsWith(QLatin1String("no such function"))) throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(msg.section(QLatin1String(": "), 1).toUpper()), tech);
    if (msg.contains(QLatin1String("FOREIGN KEY constraint failed"))) throw Error::ora(2291, QStringLiteral("integrity constraint violated - parent key not found"), tech);
    if (msg.contains(QLatin1String("CHECK constraint failed"))) {
        // the engine names the constraint (or its expression when it has no name)
        QString name = msg.section(QLatin1String("CHECK constraint failed: "), 1).trimmed();
        // A space or a parenthesis means the engine reported the expression of an unnamed check,
        // so a generic name replaces it.
        if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('('))) name = QStringLiteral("SYS_C");
        throw Error::ora(2290, QStringLiteral("check constraint (%1.%2) violated").arg(user, name.toUpper()), tech);
    }
    if (msg.contains(QLatin1String("misuse of aggregate")) || msg.contains(QLatin1String("aggregate functions are not allowed")))
        throw Error::ora(934, QStringLiteral("group function is not allowed here"), tech);
    if (msg.contains(QLatin1String("parser stack overflow")) || msg.contains(QLatin1String("Expression tree is too large")))
        throw Error::ora(36, QStringLiteral("maximum number of recursive SQL levels (255) exceeded"), tech);
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))) throw Error::ora(900, QStringLiteral("invalid SQL statement"), tech);
    if (msg.contains(QLatin1String("SELECTs to the left and right")) || msg.contains(QLatin1String("do not have the same number of result columns")))
        throw Error::ora(1789, QStringLiteral("query block has incorrect number of result columns"), tech);
    // Extended result codes are switched on in open(), so rc can carry more detail in its upper
    // bits; the low byte is the basic code. SQLITE_BUSY_SNAPSHOT, for instance, is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw Error::ora(30006, QStringLiteral("resource busy; acquire with WAIT timeout expired"),
                         QStringLiteral("another session held the database's write lock for more than %1 ms; %2").arg(lockTimeoutMs).arg(tech));
    if (rc == SQLITE_READONLY || (rc & 0xff) == SQLITE_READONLY) throw Error::ora(16000, QStringLiteral("database open for read-only access"), tech);
    if ((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_CANTOPEN)
        throw Error::ora(3113, QStringLiteral("end-of-file on communication channel"), tech);
    throw Error::ora(604, QStringLiteral("error occurred at recursive SQL level 1"), tech);
}

// Prepares the statement at once and throws when that fails. The text is kept as a bare pointer
// for later error messages, so it has to outlive the query; string literals do.
EngineQuery::EngineQuery(SessionPrivate& d, const char* sql) : d_(d), sql_(sql)
{
    const int rc = sqlite3_prepare_v2(d.db, sql, -1, &st_, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // dealt with here. After a failed prepare it is null and finalizing it does nothing, which
        // leaves the engine's message intact for fail().
        sqlite3_finalize(st_);
        st_ = nullptr;
        d.fail(rc, QString::fromUtf8(sql));
    }
}

EngineQuery::~EngineQuery() { sqlite3_finalize(st_); }

EngineQuery& EngineQuery::bind(int idx, const QString& text)
{
    // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes the engine copy the
    // text, so callers may pass temporaries such as name.toUpper().
    sqlite3_bind_text16(st_, idx, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    return *this;
}

EngineQuery& EngineQuery::bind(int idx, qint64 value)
{
    sqlite3_bind_int64(st_, idx, value);
    return *this;
}

EngineQuery& EngineQuery::bindBlob(int idx, const QByteArray& blob)
{
    // A null QByteArray is stored as NULL, while an empty one that is not null becomes a
    // zero-length blob. storeSecret uses the null form to record a role without a password.
    if (blob.isNull()) sqlite3_bind_null(st_, idx);
    else sqlite3_bind_blob(st_, idx, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

// Returns true while there is a row to read and false at the end; any other result throws. The
// text(), blob() and integer() readers refer to the row of the latest call that returned true.
bool EngineQuery::next()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    d_.fail(rc, QString::fromUtf8(sql_));
}

void EngineQuery::reset() { sqlite3_reset(st_); }

void EngineQuery::run()
{
    // Steps to the end and ignores rows, because an INSERT or UPDATE takes effect only when it is
    // stepped.
    while (next()) {
    }
}

QString EngineQuery::text(int col) const
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, col)), sqlite3_column_bytes(st_, col));
}

QByteArray EngineQuery::blob(int col) const
{
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, col)), sqlite3_column_bytes(st_, col));
}

qint64 EngineQuery::integer(int col) const { return sqlite3_column_int64(st_, col); }
bool EngineQuery::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

// Asks the engine or the server connection instead of a flag of the session, since the engine can
// end a transaction by itself, for example after an I/O error.
bool SessionPrivate::engineInTransaction() const { return pg ? pg->inTransaction() : !sqlite3_get_autocommit(db); }

namespace {
// The embedded file's write lock on the server: a transaction that writes takes this lock of its
// database first, as BEGIN IMMEDIATE takes the file's, so bookings that number on from what they
// read (the order's last piece, the box not consumed yet) run one after the other on every
// station; readers never wait for it. The server drops it with the transaction.
const char* const kServerBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(7306086854931050497)";

// The embedded engine's transaction commands in the server's words ("" = nothing to do there).
const char* serverCommand(const char* sql)
{
    // The longer prefix is tested first: "BEGIN IMMEDIATE" also starts with "BEGIN", and in the
    // other order a writing transaction would start on the server without its advisory lock.
    if (std::strncmp(sql, "BEGIN IMMEDIATE", 15) == 0) return kServerBeginWrite;
    if (std::strncmp(sql, "BEGIN", 5) == 0) return "BEGIN";
    if (std::strncmp(sql, "PRAGMA", 6) == 0) return "";
    return sql;
}
}  // namespace

// For cleanup on error paths: a failure here is dropped, so it can't replace the error that is
// already on its way to the caller.
void SessionPrivate::quietly(const char* sql)
{
    if (pg) {
        if (pg->broken()) return;  // nothing left to clean up on a lost connection
        try {
            if (*serverCommand(sql)) pg->exec(QString::fromUtf8(serverCommand(sql)));
        } catch (const Error&) {
        }
        return;
    }
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs the text as it stands and may hold several statements, as kSystemTables does. Unlike
// control(), it does not go through serverCommand(), so on the server the text must already be in
// the server's SQL.
void SessionPrivate::exec(const char* sql)
{
    if (pg) {
        pg->exec(QString::fromUtf8(sql));
        return;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The copy of the message is freed unread, because fail() fetches the message from the
    // connection.
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) fail(rc, QString::fromUtf8(sql));
}
void SessionPrivate::exec(const QString& sql)
{
    if (pg) pg->exec(sql);
    else exec(sql.toUtf8().constData());
}

// Returns the one statement kept for this text until the session closes. The caller must bind its
// parameters anew, step it and reset it before leaving, because the next caller with the same text
// gets the same handle. The session owns it; callers do not finalize it.
sqlite3_stmt* SessionPrivate::internalStatement(const QString& sql)
{
    sqlite3_stmt*& st = controls[sql];
    if (!st) {
        QByteArray u = sql.toUtf8();
        int rc = sqlite3_prepare_v3(db, u.constData(), u.size(), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            // The failed text stays in the map with a null handle: the next call prepares it
            // again, and the destructor skips it.
            st = nullptr;
            fail(rc, sql);
        }
    }
    return st;
}

void SessionPrivate::serverControl(const char* command)
{
    if (!*command) return;
    try {
        pg->exec(QString::fromUtf8(command));
    } catch (const Error&) {
        // a write lock not granted in time leaves no transaction behind
        if (std::strncmp(command, "BEGIN", 5) == 0 && pg->inTransaction()) quietly("ROLLBACK");
        throw;
    }
}

// Since the pointer is the key of literalControls, sql must be a string literal or other text that
// stays put for the life of the session. A temporary buffer could later hold another command at
// the same address and run the wrong statement; commands built at run time go through the QString
// overload.
void SessionPrivate::control(const char* sql)
{
    if (pg) {
        serverControl(serverCommand(sql));
        return;
    }
    // the layer's fixed commands, found by the literal's address: no text conversion per call
    sqlite3_stmt*& st = literalControls[sql];
    if (!st) st = internalStatement(QString::fromLatin1(sql));
    const int rc = sqlite3_step(st);
    // Reset comes before the check, so the statement is ready for its next use even when fail()
    // throws. rc still holds the result of the step, and a row counts as success because some
    // commands answer with one.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(rc, QString::fromLatin1(sql));
}

void SessionPrivate::control(const QString& sql)
{
    if (pg) {
        const QByteArray u = sql.toUtf8();
        serverControl(serverCommand(u.constData()));
        return;
    }
    sqlite3_stmt* st = internalStatement(sql);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(rc, sql);
}

// Hands out a prepared statement for the SQL text, cached where possible. The result is not marked
// busy yet; run() does that, and until then a second request for the same text would receive the
// same statement.
std::shared_ptr<EngineStmt> SessionPrivate::statement(const QString& sql, const QStringList& binds)
{
    auto it = engine.find(sql);
    if (it != engine.end() && !it.value()->busy) return it.value();
    auto e = std::make_shared<EngineStmt>();
    QByteArray u = sql.toUtf8();
    int rc = sqlite3_prepare_v3(db, u.constData(), u.size(), SQLITE_PREPARE_PERSISTENT, &e->st, nullptr);
    if (rc != SQLITE_OK) fail(rc, sql);
    // Parameters are written :NAME in the SQL. A name that does not occur there gets index 0,
    // which run() skips.
    for (const QString& b : binds) e->bindIndex.push_back(sqlite3_bind_parameter_index(e->st, (QLatin1Char(':') + b).toUtf8().constData()));
    // The cached statement is in use further up the call stack. The copy stays out of the cache,
    // and run() finalizes it when it is done.
    if (it != engine.end()) e->privateCopy = true;
    if (it == engine.end()) {
        if (engine.size() > 2000) {
            // Past 2000 entries the idle statements are finalized together and the running ones
            // stay. A translation may still hold an entry through engineCache; it finds st null
            // there, and run() asks for a new statement.
            for (auto& x : engine)
                if (!x->busy) { sqlite3_finalize(x->st); x->st = nullptr; }
            engine.removeIf([](auto i) { return i.value()->st == nullptr; });
        }
        engine.insert(sql, e);
    }
    // a statement already running (re-entered through a server routine) gets a private copy
    return e;
}

// Binds a value in the form the engine stores. With keep, texts are converted to UTF-8 and lent to
// the engine without a copy, so the vector must live until the bindings are cleared; without it
// the engine copies the text.
void bindVariant(sqlite3_stmt* st, int idx, const Variant& v, std::vector<QByteArray>* keep)
{
    switch (v.kind()) {
    case Variant::Null: sqlite3_bind_null(st, idx); break;
    case Variant::Int: sqlite3_bind_int64(st, idx, v.toInt()); break;
    // 5.0 is bound as the integer 5 and 10.5 as a double. The limit of 9e15 lies just below 2^53,
    // up to which a double holds whole numbers exactly, so the cast loses nothing.
    case Variant::Double: {
        // whole numbers travel as integers, so they compare with text columns as Oracle does
        double d = v.toDouble();
        // the screens' doubles carry binary noise (10.1 + 10.2): bound as their decimal value
        if (d == std::trunc(d) && std::fabs(d) < 9e15) sqlite3_bind_int64(st, idx, sqlite3_int64(d));
        else sqlite3_bind_double(st, idx, decimal::round15(d));
        break;
    }
    // Dates are stored as plain day numbers. The engine can't tell them from other numbers, so
    // columnValue needs the column type to turn them back.
    case Variant::Date: sqlite3_bind_double(st, idx, v.toDouble()); break;
    case Variant::Text: {
        const QString s = v.toString();
        if (s.isEmpty()) {
            sqlite3_bind_null(st, idx);  // the empty string is NULL
        } else if (keep) {
            // the engine keeps text as UTF-8: converted once here, held until the statement is reset
            if (keep->empty()) keep->reserve(8);
            // The vector may grow past the reserved eight entries. That moves the QByteArray
            // objects but not the character data they point to, so pointers bound earlier stay
            // valid.
            keep->push_back(s.toUtf8());
            sqlite3_bind_text(st, idx, keep->back().constData(), int(keep->back().size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_text16(st, idx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
        break;
    }
    case Variant::Blob: {
        QByteArray b = v.toBlob();
        // An empty blob is stored as NULL, the same rule as for the empty string.
        if (b.isEmpty()) sqlite3_bind_null(st, idx);
        else sqlite3_bind_blob(st, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

namespace {
// Reads one column by the kind of value stored in the row, not by the declared type; type matters
// only for numbers, where 'D' makes a date of them. NULL becomes a default Variant.
Variant columnValue(sqlite3_stmt* st, int i, char type)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        // The engine may store a whole day number as an integer, since a DATE column has numeric
        // affinity: a date at midnight comes back here and one with a time of day in the
        // SQLITE_FLOAT case.
        if (type == 'D') return Variant::date(double(sqlite3_column_int64(st, i)));
        return Variant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        if (type == 'D') return Variant::date(sqlite3_column_double(st, i));
        return Variant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return Variant::blob(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return Variant();
    }
}

// Classifies a result column by its declared type, by substring: VARCHAR2(10) gives 'T', LONG RAW
// gives 'B', and a name that matches nothing gives 'N'. An expression has no declared type and
// yields '?'.
char declType(sqlite3_stmt* st, int i)
{
    const char* d = sqlite3_column_decltype(st, i);
    if (!d) return '?';
    QByteArray t = QByteArray(d).toUpper();
    if (t.contains("DATE") || t.contains("TIMESTAMP")) return 'D';
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB")) return 'T';
    if (t.contains("BLOB") || t.contains("RAW")) return 'B';
    return 'N';
}
}  // namespace

// Runs one translated statement: finds an idle prepared statement, binds and checks the values,
// then steps it to the end, collecting rows when it is a query and rs is given. It opens no
// transaction; executePrepared and atomically decide that beforehand.
void SessionPrivate::run(const sql::Translation& tr, BindSource& binds, ResultSet* rs)
{
    // The flag is good for one statement. It is taken and cleared before anything can throw, so a
    // failed statement does not pass it on to the next.
    const bool unguarded = std::exchange(unguardedNext, false);
    if (!tr.uses.empty()) checkUses(tr);
    if (pg) {
        runOnServer(tr, binds, rs, unguarded);
        return;
    }
    std::shared_ptr<EngineStmt> e = std::static_pointer_cast<EngineStmt>(tr.engineCache);
    // The remembered statement can't be used when it was finalized by a cache purge or is running
    // further up the stack; statement() then supplies another.
    if (!e || !e->st || e->busy) {
        e = statement(tr.sql, tr.binds);
        // A private copy is not remembered, because it is finalized at the end of this run.
        if (!e->privateCopy) tr.engineCache = e;
    }
    sqlite3_stmt* st = e->st;
    std::vector<QByteArray> texts;  // the text binds, alive until the statement is reset
    // Marks the statement as running for the length of this call, so the same SQL started from
    // inside it gets its own copy. Being declared after texts, it is destroyed before them: the
    // bindings that point into texts are cleared while the texts still exist, on normal and error
    // exits alike.
    struct Busy {
        EngineStmt& e;
        bool owned;
        Busy(EngineStmt& e, bool owned) : e(e), owned(owned) { e.busy = true; }
        ~Busy()
        {
            sqlite3_reset(e.st);
            sqlite3_clear_bindings(e.st);
            e.busy = false;
            if (owned) {
                sqlite3_finalize(e.st);
                e.st = nullptr;
            }
        }
    } busy(*e, e->privateCopy);
    // statements run inside engine functions finish before the outer one goes on
    ExecFrame frame;
    // running points at the frame of the innermost statement. The outer frame is put back when
    // this call ends, before the local frame it points to goes away.
    struct Current {
        ExecFrame*& slot;
        ExecFrame* old;
        ~Current() { slot = old; }
    } current{running, running};
    running = &frame;
    // Key 0 means that the source offers no slots and values are fetched by name. Otherwise the
    // names are resolved once and the slot numbers stay with the translation until a source with
    // another key arrives.
    const quint64 key = binds.key();
    if (key != 0 && tr.slotsKey != key) {
        tr.bindSlots.clear();
        for (const QString& b : tr.binds) tr.bindSlots.push_back(binds.slot(b));
        tr.slotsKey = key;
    }
    for (int i = 0; i < tr.binds.size(); ++i) {
        int idx = e->bindIndex[size_t(i)];
        // The translation can list a bind that the engine's SQL does not contain; there is nothing
        // to bind for it.
        if (idx <= 0) continue;
        int slot = key != 0 ? tr.bindSlots[size_t(i)] : -1;
        const Variant v = slot >= 0 ? binds.at(slot) : binds.get(tr.binds[i]);
        // The checks run before the first step, so a value that is NULL or too long is refused
        // while the statement has not touched a row.
        for (const sql::BindCheck& k : tr.checks) {
            if (k.bind != i) continue;
            if (k.notNull && v.isNull())
                throw Error::ora(1400, QStringLiteral("cannot insert NULL into (%1.\"%2\")").arg(k.table, k.column));
            if (k.maxLen > 0 && v.kind() == Variant::Text) {
                // The limit counts UTF-8 bytes, not characters: "caffè" has five characters but
                // six bytes, so it fails where maxLen is 5.
                const int bytes = int(v.toString().toUtf8().size());
                if (bytes > k.maxLen)
                    throw Error::ora(12899, QStringLiteral("value too large for column %1.\"%2\" (actual: %3, maximum: %4)").arg(k.table, k.column).arg(bytes).arg(k.maxLen));
            }
        }
        bindVariant(st, idx, v, &texts);
    }
    const int ncol = sqlite3_column_count(st);
    std::vector<char> types(size_t(ncol), '?');
    if (rs && tr.isQuery) {
        rs->cols.clear();
        for (int i = 0; i < ncol; ++i) {
            sql::ColInfo c;
            c.name = size_t(i) < tr.columns.size() ? tr.columns[size_t(i)].name : QString::fromUtf8(sqlite3_column_name(st, i));
            c.type = size_t(i) < tr.columns.size() ? tr.columns[size_t(i)].type : '?';
            // The translator's type has priority; the declared type of the column serves where it
            // knows none.
            if (c.type == '?') c.type = declType(st, i);
            types[size_t(i)] = c.type;
            rs->cols.push_back(c);
        }
        rs->rows.clear();
    }
    for (;;) {
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // Rows from a statement that is not a query, or that nobody collects, are stepped over
            // so that the statement still runs to its end.
            if (rs && tr.isQuery) {
                std::vector<Variant> row;
                row.reserve(size_t(ncol));
                for (int i = 0; i < ncol; ++i) row.push_back(columnValue(st, i, types[size_t(i)]));
                rs->rows.push_back(std::move(row));
            }
            continue;
        }
        if (rc == SQLITE_DONE) break;
        if (!drawn.isEmpty()) {
            // the engine undid the failing statement, sequence steps included: write them back
            try {
                // fail() comes first because it reads the engine's message, which the statements
                // in keepDraws() would overwrite. Errors from keepDraws() are swallowed, so the
                // caller sees the original failure.
                fail(rc, tr.sql);
            } catch (...) {
                if (engineInTransaction()) {
                    try {
                        keepDraws();
                    } catch (const Error&) {
                    }
                }
                throw;
            }
        }
        fail(rc, tr.sql);
    }
    // A query reports the number of rows it returned, another statement the number of rows it
    // changed.
    if (rs) rs->rowsAffected = tr.isQuery ? int(rs->rows.size()) : sqlite3_changes(db);
}

// ---------------------------------------------------------------- catalogue

void SessionPrivate::invalidateCatalog()
{
    // Forgets whatever was derived from the schema: table and column lists, prepared texts and
    // engine statements. It has to follow a schema change, or later statements would be resolved
    // against the old tables.
    ++generation;
    tablesLoaded = false;
    tables.clear();
    columns.clear();
    serverSequences.clear();
    cache.clear();
    // A running statement keeps its entry, since its handle is in use up the stack. removeIf then
    // drops just the entries whose handle was finalized.
    for (auto& e : engine)
        if (!e->busy && e->st) { sqlite3_finalize(e->st); e->st = nullptr; }
    engine.removeIf([](auto i) { return i.value()->st == nullptr; });
}

void SessionPrivate::loadTables()
{
    if (!tablesLoaded && pg) {
        // Sets the same flag as the embedded path, so the query on sqlite_master below is skipped
        // on the server.
        loadServerTables();
        tablesLoaded = true;
    }
    if (!tablesLoaded) {
        // The second column is 1 for temporary tables, which go into both tables and tempTables.
        // Names are put in upper case here, and resolveTable compares them exactly.
        EngineQuery q(*this, "SELECT upper(name), 0 FROM sqlite_master WHERE type IN ('table','view') "
                             "UNION SELECT upper(name), 1 FROM sqlite_temp_master WHERE type = 'table'");
        tempTables.clear();
        while (q.next()) {
            const QString name = q.text(0);
            tables.insert(name);
            if (q.integer(1)) tempTables.insert(name);
        }
        tablesLoaded = true;
    }
}

// Turns a name as written into the full name of a table or view; an empty string means that there
// is none. A bare name is sought in the user's schema, then in the other schemas, and last as a
// table without a schema.
QString SessionPrivate::resolveTable(const QStringList& parts)
{
    loadTables();
    const QString full = parts.join(QLatin1Char('.'));
    if (parts.size() >= 2) return tables.contains(full) ? full : QString();
    // Bare names of the layer's own and the engine's own tables are reported as not found.
    if (full.startsWith(QLatin1String("ORADB$")) || full.startsWith(QLatin1String("SQLITE_"))) return QString();
    if (tables.contains(user + QLatin1Char('.') + full)) return user + QLatin1Char('.') + full;
    // public synonyms: the one schema object with that name
    QString found;
    // Compares the part after the last dot. A table in SYS wins over one in another schema
    // wherever it turns up in the loop; among the others the first one met stays.
    for (const QString& t : tables)
        if (t.section(QLatin1Char('.'), -1) == full && t.contains(QLatin1Char('.'))) {
            if (t.startsWith(QLatin1String("SYS.")) || found.isEmpty()) found = t;
        }
    if (!found.isEmpty()) return found;
    return tables.contains(full) ? full : QString();
}

// The result is read once per table and kept. The pointer leads into the columns map, which
// invalidateCatalog() empties, so it must not be held across a schema change.
const std::vector<sql::ColInfo>* SessionPrivate::tableColumns(const QString& name)
{
    auto it = columns.find(name);
    if (it != columns.end()) return &it.value();
    if (pg) return &columns.insert(name, serverColumns(name)).value();
    std::vector<sql::ColInfo> cols;
    // The subquery counts the table's key columns, which the rowid test below needs to tell a
    // single-column key from a composite one.
    EngineQuery q(*this, "SELECT name, type, pk, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) FROM pragma_table_info(?1)");
    q.bind(1, name);
    while (q.next()) {
        sql::ColInfo c;
        c.name = q.text(0).toUpper();
        QByteArray t = q.text(1).toUtf8().toUpper();
        if (t.contains("DATE") || t.contains("TIMESTAMP")) c.type = 'D';
        else if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB")) c.type = 'T';
        else if (t.contains("BLOB") || t.contains("RAW")) c.type = 'B';
        else if (t.isEmpty()) c.type = '?';
        else c.type = 'N';
        if (c.type == 'T') {
            // Takes the number in the parentheses: VARCHAR2(30 CHAR) gives "30 CHAR", and its
            // first word gives 30. Without parentheses len keeps its default.
            int open = t.indexOf('('), close = t.indexOf(')');
            if (open > 0 && close > open) c.len = t.mid(open + 1, close - open - 1).split(' ').first().toInt();
        }
        // SQLite makes a column an alias of the rowid only when its type is exactly INTEGER and it
        // is the whole primary key; INT or a key of two columns does not qualify.
        c.rowid = t == "INTEGER" && q.integer(2) == 1 && q.integer(3) == 1;
        cols.push_back(c);
    }
    return &columns.insert(name, cols).value();
}

QString SessionPrivate::resolveSequence(const QStringList& parts)
{
    auto exists = [&](const QString& name) {
        if (pg) return serverSequenceExists(name);
        EngineQuery q(*this, "SELECT 1 FROM \"ORADB$SEQUENCES\" WHERE NAME = ?1");
        return q.bind(1, name).next();
    };
    // The name is tried as written first, and a name without a schema then under the user's own.
    // An empty result means that there is no such sequence.
    QString full = parts.join(QLatin1Char('.'));
    if (exists(full)) return full;
    if (parts.size() == 1 && exists(user + QLatin1Char('.') + full)) return user + QLatin1Char('.') + full;
    return QString();
}

qint64 SessionPrivate::nextval(const QString& seq)
{
    // Taken under the write lock, so two stations never draw the same value; whatever undoes
    // the transaction writes the values back (drawn), so none is ever drawn again.
    if (pg) return serverNextval(seq);
    qint64 v = 0;
    // Counting in memory requires that this connection already holds the write lock. Under a read
    // transaction, or none, the UPDATE in the else branch takes the lock itself.
    if (!sqlite3_get_autocommit(db) && sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE) {
        // Inside a transaction that holds the write lock nobody else can draw: the sequence is
        // read once and counted here, and its row is written once, before the COMMIT. A draw
        // inside a running statement thus writes nothing of its own.
        if (!seqCacheChecked) {
            // counts kept from this session's earlier transactions hold while no other
            // connection has committed since (this one's own commits wrote them)
            const qint64 version = dataVersion();
            if (version != seqCacheVersion) seqCache.clear();
            seqCacheVersion = version;
            seqCacheChecked = true;
        }
        auto it = seqCache.find(seq);
        if (it == seqCache.end()) {
            static const QString read = QStringLiteral("SELECT VALUE, INCREMENT FROM \"ORADB$SEQUENCES\" WHERE NAME = ?1");
            sqlite3_stmt* st = internalStatement(read);
            sqlite3_bind_text16(st, 1, seq.utf16(), int(seq.size() * 2), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(st);
            // The columns are copied before the reset, after which they can no longer be read. rc
            // is judged afterwards, so the statement is reset in the error cases too.
            const SeqState state{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
            sqlite3_reset(st);
            if (rc == SQLITE_DONE) throw Error::ora(2289, QStringLiteral("sequence does not exist"), seq);
            if (rc != SQLITE_ROW) fail(rc, read);
            it = seqCache.insert(seq, state);
        }
        // The count goes on from whichever value is further along in the direction of the step.
        // With increment 1, a cached 10 and a drawn 13 give 13, so the next value is 14; with
        // increment -1 the smaller of the two is taken.
        auto d = drawn.find(seq);
        // a value drawn earlier in this transaction and undone with a savepoint still counts
        if (d != drawn.end()) it->value = it->increment < 0 ? qMin(it->value, d.value()) : qMax(it->value, d.value());
        // VALUE is the last number drawn, so the step comes before the return: a stored 7 with
        // increment 1 hands out 8. The row itself is written later by keepDraws().
        v = it->value += it->increment;
    } else {
        static const QString sql = QStringLiteral("UPDATE \"ORADB$SEQUENCES\" SET VALUE = VALUE + INCREMENT WHERE NAME = ?1 RETURNING VALUE");
        sqlite3_stmt* st = internalStatement(sql);
        sqlite3_bind_text16(st, 1, seq.utf16(), int(seq.size() * 2), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        const bool found = rc == SQLITE_ROW;
        v = found ? sqlite3_column_int64(st, 0) : 0;
        // The first step delivers the new value; the second runs the statement to its end, so that
        // an error on the way out is seen in rc before the value is handed out.
        if (found) rc = sqlite3_step(st);
        sqlite3_reset(st);
        // An engine error is reported before the missing row: SQLITE_DONE without a row means that
        // no sequence has this name.
        if (rc != SQLITE_DONE) fail(rc, sql);
        if (!found) throw Error::ora(2289, QStringLiteral("sequence does not exist"), seq);
        seqCache.remove(seq);  // the row moved on without the count
    }
    currval.insert(seq, v);
    // drawn holds the latest value per sequence until a commit succeeds. keepDraws() reads it to
    // write the row before a commit or after an undo.
    drawn.insert(seq, v);
    return v;
}

// The counts kept in memory belong to the transaction that holds the write lock: any end of it
// (ours, or the engine's own rollback after an I/O error) drops them.
int SessionPrivate::transactionEnded(void* self)
{
    // The counts themselves stay, because commitEngine() wrote them to the rows; the next
    // transaction compares the data version before it uses them. Returning 0 lets the commit go
    // on, while another value would turn it into a rollback.
    static_cast<SessionPrivate*>(self)->seqCacheChecked = false;
    return 0;
}
void SessionPrivate::transactionRolledBack(void* self)
{
    auto* d = static_cast<SessionPrivate*>(self);
    d->seqCacheChecked = false;
    d->seqCache.clear();  // the rows may lack the counts
}

// Writes the values in drawn to their rows. It leaves drawn filled, since the transaction around
// it can still fail; commitEngine() empties it after the COMMIT.
void SessionPrivate::keepDraws()
{
    // A row moves only in its own direction. With increment 1 and a drawn 13, a VALUE of 10
    // becomes 13 and a VALUE of 15 stays, so running this twice or after another writer takes no
    // number back.
    static const QString sql = QStringLiteral(
        "UPDATE \"ORADB$SEQUENCES\" SET VALUE = ?2 WHERE NAME = ?1 AND CASE WHEN INCREMENT < 0 THEN VALUE > ?2 ELSE VALUE < ?2 END");
    sqlite3_stmt* st = internalStatement(sql);
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, it.value());
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) fail(rc, sql);
    }
}

// Commits of the embedded engine have to go through here, because draws counted in memory are not
// in their rows until keepDraws() has run. If COMMIT throws, drawn keeps its values and the error
// path can still save them.
void SessionPrivate::commitEngine()
{
    if (!drawn.isEmpty() && !pg && engineInTransaction()) keepDraws();
    control("COMMIT");
    drawn.clear();
}

// Called before SQL that touches the sequence table directly or may end the transaction. The rows
// are brought up to date first, and the cache is dropped so that the next draw reads what that SQL
// left behind.
void SessionPrivate::flushDraws()
{
    if (!drawn.isEmpty() && engineInTransaction()) keepDraws();
    seqCache.clear();
}

// Saves the draws in a transaction of their own once the original one is gone. No transaction may
// be open on entry, since SQLite does not nest BEGIN.
void SessionPrivate::keepDrawsAlone()
{
    if (pg || drawn.isEmpty()) return;
    control("BEGIN IMMEDIATE");
    try {
        keepDraws();
        commitEngine();
    } catch (...) {
        quietly("ROLLBACK");
        throw;
    }
}

// Undoes the transaction but keeps the sequence values it drew. Without draws, or on the server,
// that is a plain ROLLBACK.
void SessionPrivate::rollbackEngine()
{
    if (pg || drawn.isEmpty()) {
        control("ROLLBACK");
        return;
    }
    // txnBase names a savepoint set right after BEGIN. Going back to it undoes the work while the
    // write lock stays held, so no other station can draw between the undo and the commit of the
    // counts.
    if (!txnBase.isEmpty()) {
        try {
            control(QStringLiteral("ROLLBACK TO ") + txnBase);
            keepDraws();
            commitEngine();
            return;
        } catch (const Error&) {
            // no way back to the start: undo it all and write the draws in a transaction of their own
        }
    }
    // Reached when there is no base savepoint or the way above failed. The engine may have ended
    // the transaction by itself, and a ROLLBACK would then be an error.
    if (engineInTransaction()) control("ROLLBACK");
    keepDrawsAlone();
}

// Opens a transaction meant to span several statements. On a shared file it also sets the
// savepoint that rollbackEngine() goes back to; txnBase is filled in only after that savepoint
// exists.
void SessionPrivate::beginExplicit()
{
    control("BEGIN IMMEDIATE");
    txnBase.clear();
    if (sharedFile()) {
        control("SAVEPOINT ORA_TXN");
        txnBase = QStringLiteral("ORA_TXN");
    }
}

double SessionPrivate::now() const
{
    // A frozen clock is returned as it is; clockShift does not apply to it.
    if (frozenClock) return *frozenClock;
    // the local offset is looked up once a minute: asking the time zone each call costs a file stat
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    // The second test covers a system clock that was set back: without it the old offset would
    // stay until the clock had caught up.
    if (utc - offsetCheckedAt > 60000 || utc < offsetCheckedAt) {
        offsetCheckedAt = utc;
        localOffsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    }
    // 1970-01-02 12:00 local time is 129600000 ms, which divided by 86400000 is 1.5 and gives day
    // 25570.5: whole days before the point, the time of day after it.
    const qint64 local = utc + localOffsetMs;
    // 25569 = 1970-01-01 as a day number
    return 25569.0 + double(local) / 86400000.0 + clockShift;
}

// The session's own value comes first, then the registered initial one. Reading stores nothing, so
// the variable follows the registry until this session sets it.
Variant SessionPrivate::pkgVar(const QString& name)
{
    const QString n = name.toUpper();
    auto it = pkgVars.find(n);
    if (it != pkgVars.end()) return it.value();
    if (!packageVariableExists(n)) throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n));
    return packageVariableInitial(n);
}

// Changes the value for this session alone; the registry keeps the initial one. A name that is
// neither registered nor already set here is refused.
void SessionPrivate::setPkgVar(const QString& name, const Variant& v)
{
    const QString n = name.toUpper();
    if (!pkgVars.contains(n) && !packageVariableExists(n))
        throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(n));
    pkgVars.insert(n, v);
}

// ---------------------------------------------------------------- Oracle texts

std::shared_ptr<Prepared> SessionPrivate::prepare(const QString& oracleSql, BindSource* binds)
{
    // The translation can depend on the types of the binds, so the signature is part of the key:
    // the same text with a number in place of a string is prepared separately.
    const QString sig = binds ? binds->signature() : QString();
    const QString key = sig.isEmpty() ? oracleSql : oracleSql + QChar(1) + sig;
    auto it = cache.find(key);
    if (it != cache.end()) return it.value();
    // Makes the binds reachable through currentBinds while the text is translated. The previous
    // source is put back even when parsing throws, because prepare can run inside another
    // statement.
    struct Current {
        BindSource*& slot;
        BindSource* old;
        Current(BindSource*& s, BindSource* b) : slot(s), old(s) { s = b; }
        ~Current() { slot = old; }
    } current(currentBinds, binds);
    auto p = std::make_shared<Prepared>();
    p->source = oracleSql;
    std::vector<sql::Token> toks = sql::lex(oracleSql);
    // GRANT is recognized by its first word and handled apart, before the block test and the
    // statement parser see the text.
    if (!toks.empty() && toks[0].type == sql::Tok::Ident && toks[0].text == QLatin1String("GRANT")) {
        parseGrant(toks, *p);
    } else if (sql::isBlock(toks)) {
        p->kind = Prepared::Block;
        p->block = sql::parseBlock(oracleSql, toks);
        // A plain scan of the tokens: the word EXCEPTION counts wherever it stands in the block,
        // in a declaration as well as before handlers.
        p->catches = std::any_of(toks.begin(), toks.end(), [](const sql::Token& t) { return t.type == sql::Tok::Ident && t.text == QLatin1String("EXCEPTION"); });
        p->lockFree = blockWritesOnlyPrivate(toks);
    } else {
        p->stmt = sql::parseStatement(oracleSql, toks);
        switch (p->stmt->kind) {
        case sql::SK::SetRole: p->kind = Prepared::SetRole; break;
        case sql::SK::Commit: p->kind = Prepared::Commit; break;
        case sql::SK::Rollback: p->kind = Prepared::Rollback; break;
        default:
            p->tr = sql::translate(oracleSql, *p->stmt, *this);
            p->kind = p->tr.isQuery ? Prepared::Query : Prepared::Dml;
            p->lockFree = writesOnlyPrivate(p->tr);
        }
    }
    // The whole cache is emptied instead of searching for old entries. Callers hold a shared_ptr,
    // so a statement that is being executed survives this.
    if (cache.size() > 1000) cache.clear();
    cache.insert(key, p);
    return p;
}

// Runs body so that a failure leaves nothing of it behind except the sequence values drawn. It
// opens a transaction if none is open and, with savepoint, sets one whose name body receives;
// otherwise body gets an empty name. lockFree starts the transaction without the write lock, and
// sequencesOnly tells that the body writes nothing but sequence steps.
void SessionPrivate::atomically(bool savepoint, const std::function<void(const QString&)>& body, bool lockFree,
                                 bool sequencesOnly)
{
    // A nested call without a savepoint adds nothing: the outermost call holds the transaction and
    // cleans up.
    if (depth > 1 && !savepoint) {
        body(QString());
        return;
    }
    const bool own = depth <= 1 && !explicitTxn && !engineInTransaction();
    // A query that only steps sequences commits without a sync of its own (WAL): a process that
    // dies keeps the step, and the next synced commit on the file (the rows that use the value)
    // makes it durable with them, so no stored row ever reuses a number.
    struct Sincronia {
        SessionPrivate& d;
        bool on;
        ~Sincronia() { if (on) sqlite3_exec(d.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); }
    } sincronia{*this, !pg && own && sequencesOnly && !file.isEmpty() && file != QLatin1String(":memory:")};
    // Has to precede BEGIN, as SQLite refuses to change this setting inside a transaction. For the
    // same reason the guard is declared early: its destructor sets FULL again after the
    // transaction has ended.
    if (sincronia.on) control("PRAGMA synchronous=NORMAL");
    // the server takes the transaction and its savepoint (and later their ends) in one round trip
    const bool joined = pg && own && savepoint;
    if (own && !joined) control(lockFree ? "BEGIN" : "BEGIN IMMEDIATE");
    // Clears the base savepoint of the previous transaction, whose name would mean nothing in this
    // one.
    if (own) txnBase.clear();
    QString sp;
    // the nesting level of savepoints, given back however this ends
    struct Level {
        int& n;
        bool on;
        ~Level() { if (on) --n; }
    } level{savepoints, savepoint};
    if (savepoint) {
        // Ready-made texts for the usual depths. control(const char*) finds its statement by
        // address, so these must be literals; from level 8 on the name is built, ORA_SP8 and so
        // forth, and goes through the QString overload.
        static const QString names[] = {"ORA_SP0", "ORA_SP1", "ORA_SP2", "ORA_SP3", "ORA_SP4", "ORA_SP5", "ORA_SP6", "ORA_SP7"};
        static const char* const saves[] = {"SAVEPOINT ORA_SP0", "SAVEPOINT ORA_SP1", "SAVEPOINT ORA_SP2", "SAVEPOINT ORA_SP3",
                                            "SAVEPOINT ORA_SP4", "SAVEPOINT ORA_SP5", "SAVEPOINT ORA_SP6", "SAVEPOINT ORA_SP7"};
        ++savepoints;  // nesting level: names repeat
        sp = savepoints < 8 ? names[savepoints] : QStringLiteral("ORA_SP%1").arg(savepoints);
        if (joined) serverControl((QByteArray(serverCommand(lockFree ? "BEGIN" : "BEGIN IMMEDIATE")) + "; SAVEPOINT " + sp.toLatin1()).constData());
        else if (savepoints < 8) control(saves[savepoints]);
        else control(QStringLiteral("SAVEPOINT ") + sp);
        // The savepoint stands right after BEGIN, so rollbackEngine() may use it as the start of
        // the transaction. In a transaction opened by someone else it would lie in the middle, and
        // txnBase is left alone.
        if (own) txnBase = sp;
    }
    try {
        body(sp);
        static const char* const releases[] = {"RELEASE ORA_SP0", "RELEASE ORA_SP1", "RELEASE ORA_SP2", "RELEASE ORA_SP3",
                                               "RELEASE ORA_SP4", "RELEASE ORA_SP5", "RELEASE ORA_SP6", "RELEASE ORA_SP7"};
        if (joined) {
            // The transaction is checked again because body can run COMMIT or ROLLBACK, or the
            // connection may have dropped it.
            if (engineInTransaction()) pg->exec(QStringLiteral("RELEASE %1; COMMIT").arg(sp));
        } else {
            if (savepoint && savepoints < 8) control(releases[savepoints]);
            else if (savepoint) control(QStringLiteral("RELEASE ") + sp);
            if (own && engineInTransaction()) commitEngine();
        }
    } catch (...) {
        // The failure is already travelling as an exception. A parked error left behind would be
        // thrown by the next, unrelated call of fail().
        pendingError.reset();
        const bool draws = !pg && !drawn.isEmpty();
        if (engineInTransaction()) {
            if (savepoint) {
                // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE
                // removes it, so an outer level finds its own savepoint on top.
                quietly((QStringLiteral("ROLLBACK TO ") + sp).toUtf8().constData());
                quietly((QStringLiteral("RELEASE ") + sp).toUtf8().constData());
            }
            if (draws) {
                // The rollback to the savepoint also undid the sequence rows, so they are written
                // again. Failures here are dropped in favour of the error being rethrown.
                try {
                    keepDraws();
                } catch (const Error&) {
                }
            }
            if (own && draws && (savepoint || sequencesOnly)) {
                // nothing of the statement is left but its sequence steps: they stay
                try {
                    commitEngine();
                } catch (const Error&) {
                    quietly("ROLLBACK");
                }
            } else if (own) {
                // Without a savepoint the partial work can't be separated from the draws: the
                // whole transaction goes, and the draws are saved in a new one.
                quietly("ROLLBACK");
                if (draws) {
                    try {
                        keepDrawsAlone();
                    } catch (const Error&) {
                    }
                }
            }
        } else if (own && draws) {
            // The engine has already ended the transaction by itself, so what remains to be done
            // is saving the draws.
            try {
                keepDrawsAlone();
            } catch (const Error&) {
            }
        }
        throw;
    }
}

void SessionPrivate::commitInside(const QString& sp)
{
    // COMMIT inside a block ends the whole transaction; the rest of the block runs in a new one
    if (engineInTransaction()) commitEngine();
    // COMMIT removed the savepoint that the enclosing atomically() will release at its end, so it
    // is set again under the same name.
    beginInside(sp);
}

void SessionPrivate::rollbackInside(const QString& sp)
{
    if (engineInTransaction()) rollbackEngine();
    beginInside(sp);
}

// Starts the transaction in which the rest of a block runs, with the write lock and the block's
// savepoint. An empty sp means that the enclosing call made none.
void SessionPrivate::beginInside(const QString& sp)
{
    if (explicitTxn) {
        beginExplicit();
    } else {
        control("BEGIN IMMEDIATE");
        txnBase.clear();
    }
    if (sp.isEmpty()) return;
    control(QStringLiteral("SAVEPOINT ") + sp);
    // In an explicit transaction the base stays the one beginExplicit() set, so a later rollback
    // goes back to before the block's savepoint.
    if (!explicitTxn) txnBase = sp;
}

// Carries out a prepared text according to its kind. Its main decision is whether a statement
// needs a transaction around it: atomically() supplies one when none is open, otherwise the
// statement joins the one that is there.
void SessionPrivate::executePrepared(Prepared& p, BindSource& binds, ResultSet* rs)
{
    DepthGuard depthGuard(depth);
    // inside a transaction (or a running statement) a single statement is atomic by itself
    const bool ownTransaction = depth <= 1 && !explicitTxn && !engineInTransaction();
    // on the server a statement outside a transaction is atomic by itself, unless package
    // routines run on the client beside it
    const bool alone = pg && p.tr.clientCalls.empty();
    switch (p.kind) {
    // A SELECT that only reads runs without a transaction. One that writes, such as a query
    // drawing from a sequence, goes through atomically(); it counts as sequence steps only when it
    // calls no writing routine.
    case Prepared::Query:
        // on a shared file a statement that may draw from a sequence and write more gets a
        // savepoint, so that a failure undoes its rows and keeps its draws
        if (p.tr.writes && ownTransaction && !alone)
            atomically(sharedFile() && p.tr.callsWriter, [&](const QString&) { run(p.tr, binds, rs); }, p.lockFree, !p.tr.callsWriter);
        else run(p.tr, binds, rs);
        break;
    case Prepared::Dml:
        if (ownTransaction && !alone) atomically(sharedFile() && p.tr.draws, [&](const QString&) { run(p.tr, binds, rs); }, p.lockFree);
        else run(p.tr, binds, rs);
        break;

    case Prepared::Block: {
        // Statements inside the block look up their binds through currentBinds. Both exits put the
        // previous source back, so a block started from another statement does not leave its own
        // behind.
        BindSource* old = currentBinds;
        currentBinds = &binds;
        try {
            runBlock(*this, p, binds);
        } catch (...) {
            currentBinds = old;
            throw;
        }
        currentBinds = old;
        if (rs) rs->rowsAffected = 0;
        break;
    }
    // setRole() locks mu although execute() already holds it, so mu has to stay a recursive mutex.
    case Prepared::SetRole: q->setRole(p.stmt->role, p.stmt->password); break;
    case Prepared::Grant: runGrant(p); break;
    case Prepared::Commit:
        if (engineInTransaction()) commitEngine();
        // Inside an explicit transaction a COMMIT text ends the current one and opens the next at
        // once, so explicitTxn remains true and later statements do not fall out of the
        // transaction. ROLLBACK below does the same.
        if (explicitTxn) beginExplicit();
        break;
    case Prepared::Rollback:
        if (engineInTransaction()) rollbackEngine();
        if (explicitTxn) beginExplicit();
        break;
    }
}

void SessionPrivate::execute(const QString& oracleSql, BindSource& binds, ResultSet* rs)
{
    // Held from translation to the last row, since the caches, currentBinds and the connection are
    // shared by the threads using this session.
    std::lock_guard lock(mu);
    auto p = prepare(oracleSql, &binds);
    executePrepared(*p, binds, rs);
}

namespace {

[[noreturn]] void fileError(int code, const QString& text, const QString& file, const QString& reason)
{
    throw Error::ora(code, text, QStringLiteral("database file %1: %2").arg(file, reason));
}

// A new database file, private to its owner from the first byte (the engine would create it
// readable by everyone); O_EXCL and O_NOFOLLOW: never through a link planted in its place.
void createPrivateFile(const QString& file)
{
    const mode_t mode = installationSetting("DESOSSA_DB_GROUP") == QLatin1String("1") ? 0660 : 0600;
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) fileError(27040, QStringLiteral("file create error, unable to create file"), file, QString::fromLocal8Bit(std::strerror(errno)));
    ::fchmod(fd, mode);  // the umask may have taken bits the setting allows
    ::close(fd);
}

// The engine builds and drops its temporary b-trees (grouping, unions, materialized subqueries)
// on every query: some megabytes taken and freed each time. With the C library's defaults that
// memory goes back to the kernel at each free and is faulted in again, page by page, at the
// next query - most of the time of a small grouped query. Freed memory stays in the process.
void keepFreedMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Up to 64 MiB (64 << 20) of free memory stay at the top of the heap, and blocks below 16
        // MiB come from the heap instead of a mapping of their own. The settings hold for the
        // whole process, hence the call_once.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
    });
}

}  // namespace

// Opens the embedded database. File problems are sorted out before the engine sees the path, so
// that a missing, foreign or unreadable file gets its own error; then come the connection
// settings, the hooks, the SQL functions and the system tables.
void SessionPrivate::open(const QString& fileName, bool create)
{
    file = fileName;
    const bool memory = fileName.isEmpty() || fileName == QLatin1String(":memory:");
    if (!memory) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(fileName);
        if (::stat(path.constData(), &st) != 0) {
            if (errno != ENOENT || !create)
                fileError(errno == ENOENT ? 12154 : 27041,
                          errno == ENOENT ? QStringLiteral("TNS:could not resolve the connect identifier specified") : QStringLiteral("unable to open file"),
                          fileName, errno == ENOENT ? QStringLiteral("no such file (a database is created only by desossa-sql --init or desossa-erp)")
                                                    : QString::fromLocal8Bit(std::strerror(errno)));
            // Leaves an empty file, which the engine accepts as a new database. SQLite gives the
            // -wal and -shm files the permissions of the main file, so the mode chosen here
            // carries over to them.
            createPrivateFile(fileName);
        } else if (!S_ISREG(st.st_mode)) {
            fileError(27041, QStringLiteral("unable to open file"), fileName, QStringLiteral("not a regular file"));
        } else if (::access(path.constData(), R_OK | W_OK) != 0) {
            // refused before the engine would leave its -wal and -shm files beside a file it
            // could only read
            fileError(27041, QStringLiteral("unable to open file"), fileName,
                      QStringLiteral("%1 for this user (every station writes into the file)").arg(QString::fromLocal8Bit(std::strerror(errno))));
        } else if (st.st_size == 0 && !create) {
            fileError(27048, QStringLiteral("skgfifi: file header information is invalid"), fileName,
                      QStringLiteral("the file is empty, not a database (desossa-sql --init creates the schema)"));
        } else if (st.st_mode & S_IROTH) {
            // Only a warning: opening goes on, and Session::fileWarning() hands the text to the
            // program. The mode is printed as four octal digits, such as 0644.
            fileWarning = QStringLiteral("warning: every local user can read the database file %1 (mode %2); "
                                         "it holds the password hashes and all plant data: chmod 600 %1")
                              .arg(fileName)
                              .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
        }
    }
    if (!pg) keepFreedMemory();
    QByteArray f = fileName.toUtf8();
    // SQLITE_OPEN_NOMUTEX leaves locking to the caller: calls on this connection must hold the
    // session's mu.
    int rc = sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a handle, which carries the message and is closed by
        // the destructor. It is null when there was no memory for one.
        const int sys = db ? sqlite3_system_errno(db) : 0;
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        if (sys) msg += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(sys)));
        fileError(27041, QStringLiteral("unable to open file"), fileName, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    bool ok = false;
    const double seconds = installationSetting("DESOSSA_LOCK_TIMEOUT").toDouble(&ok);
    // The setting is in seconds, so 2.5 gives 2500 ms. Text that is not a number, a negative value
    // or one above 3600 leaves the default in place.
    if (ok && seconds >= 0 && seconds <= 3600) lockTimeoutMs = int(seconds * 1000);
    sqlite3_busy_timeout(db, lockTimeoutMs);
    try {
        // reads the header: a foreign or damaged file shows here, before anything is written
        exec("SELECT count(*) FROM sqlite_master");
        if (!memory && !sqlite3_db_readonly(db, "main")) exec("PRAGMA journal_mode=WAL");
    } catch (const Error& e) {
        // exec() has already turned the failure into a general ORA error. The engine's codes are
        // read again here to name the file and the likely reason; a code not listed below passes
        // the first error on.
        const int rc2 = sqlite3_extended_errcode(db);
        const int sys = sqlite3_system_errno(db);
        QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        if (sys) reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(sys)));
        if ((rc2 & 0xff) == SQLITE_NOTADB)
            fileError(27048, QStringLiteral("skgfifi: file header information is invalid"), fileName, reason + QStringLiteral(": not a database"));
        if ((rc2 & 0xff) == SQLITE_CORRUPT)
            fileError(1578, QStringLiteral("ORACLE data block corrupted"), fileName, reason + QStringLiteral(": damaged or truncated"));
        if ((rc2 & 0xff) == SQLITE_CANTOPEN || (rc2 & 0xff) == SQLITE_READONLY || (rc2 & 0xff) == SQLITE_IOERR || (rc2 & 0xff) == SQLITE_PERM)
            fileError(27041, QStringLiteral("unable to open file"), fileName,
                      reason + QStringLiteral(": the file and its folder must be readable and writable (the engine keeps %1-wal and %1-shm beside it)").arg(fileName));
        throw;
    }
    // These settings belong to the connection, not to the file, so they are made on each open.
    // FULL syncs at every commit; LIKE would otherwise ignore case for ASCII letters, and foreign
    // keys are normally not enforced by default.
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA case_sensitive_like=ON");
    exec("PRAGMA foreign_keys=ON");
    // The hooks receive this as a bare pointer, so the object must stay at its address while the
    // connection is open.
    sqlite3_update_hook(db, &rowWritten, this);
    sqlite3_commit_hook(db, &transactionEnded, this);
    sqlite3_rollback_hook(db, &transactionRolledBack, this);
    registerFunctions();
    ensureSystemTables();
}

// Every row this connection inserts, updates or deletes (triggers' rows too), kept in a ring.
void SessionPrivate::rowWritten(void* self, int op, const char*, const char* table, long long row)
{
    auto* d = static_cast<SessionPrivate*>(self);
    // Wraps the engine's string without copying it, which is enough for a lookup on each written
    // row. The insert below makes a real copy, because the engine's pointer is not ours to keep.
    const QByteArray key = QByteArray::fromRawData(table, qsizetype(std::strlen(table)));
    auto it = d->writeTableIds.constFind(key);
    int id;
    if (it != d->writeTableIds.constEnd()) {
        id = *it;
    } else {
        // The id is the position in writeTables, so a log entry holds a small number instead of a
        // name; ownWritesSince() turns it back.
        id = int(d->writeTables.size());
        d->writeTables << QString::fromUtf8(table).toUpper();
        d->writeTableIds.insert(QByteArray(table), id);
    }
    const char c = op == SQLITE_INSERT ? 'I' : op == SQLITE_DELETE ? 'D' : 'U';
    // writeSerial keeps growing and its remainder picks the slot, so after kWriteLog rows the
    // oldest entry is overwritten. ownWritesSince() compares serials to notice that.
    d->writeLog[size_t(d->writeSerial % kWriteLog)] = {id, c, row};
    ++d->writeSerial;
}

// The number changes when another connection commits to the file, not through commits of this one.
// Two equal readings therefore mean that nobody else has changed the data in between.
qint64 SessionPrivate::dataVersion()
{
    if (!dataVersionStmt) dataVersionStmt = internalStatement(QStringLiteral("PRAGMA data_version"));
    const int rc = sqlite3_step(dataVersionStmt);
    const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersionStmt, 0) : -1;
    // The reset ends the read, so the statement does not keep a snapshot of the file open.
    sqlite3_reset(dataVersionStmt);
    if (rc != SQLITE_ROW) fail(rc, QStringLiteral("PRAGMA data_version"));
    return v;
}

void SessionPrivate::ensureSystemTables()
{
    qint64 n = 0;
    {
        // The braces finalize the query before the CREATE statements run, and the temporary table
        // definitions below are collected first for the same reason.
        EngineQuery q(*this, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'ORADB$%'");
        if (q.next()) n = q.integer(0);
    }
    if (n < 6) exec(kSystemTables);
    // this session's own rows of the global temporary tables
    QStringList ddl;
    {
        EngineQuery q(*this, "SELECT NAME, COLUMNS FROM \"ORADB$TEMP_TABLES\"");
        while (q.next()) ddl << QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 %2").arg(sql::quoteIdent(q.text(0)), q.text(1));
    }
    for (const QString& d : ddl) exec(d);
}

// ---------------------------------------------------------------- Session

Session::Session() : d_(std::make_unique<SessionPrivate>(this)) {}

// Leaves the live set before any teardown, so isLive() answers false from here on. An open
// transaction is rolled back, not committed.
Session::~Session()
{
    {
        std::lock_guard lock(liveMutex());
        liveSessions().remove(this);
    }
    // Both handles are null when opening failed, and then there is nothing to roll back.
    if ((d_->db || d_->pg) && d_->engineInTransaction()) {
        try {
            d_->rollbackEngine();  // the values drawn stay taken
        } catch (const Error&) {
            d_->quietly("ROLLBACK");
        }
    }
}

// Opens without a password check on an embedded file and marks the session as owner, which lets
// setRole() skip the test whether the role was granted. The session enters the live set last, so a
// failed open leaves no entry.
std::unique_ptr<Session> Session::openOwner(const QString& file, const QString& user, bool create)
{
    std::unique_ptr<Session> s(new Session());
    if (pg::isConnectionName(file)) s->d_->openServer(file, QString(), QString());
    else s->d_->open(file, create);
    s->d_->user = user.toUpper();
    s->d_->owner = true;
    std::lock_guard lock(liveMutex());
    liveSessions().insert(s.get());
    return s;
}

std::unique_ptr<Session> Session::open(const QString& file, const QString& user, const QString& password)
{
    std::unique_ptr<Session> s(new Session());
    const QString name = user.trimmed().toUpper();
    if (pg::isConnectionName(file)) {
        // the server checks the login itself
        s->d_->openServer(file, name.toLower(), password);
        s->d_->user = name;
        std::lock_guard lock(liveMutex());
        liveSessions().insert(s.get());
        return s;
    }
    s->d_->open(file, false);
    bool ok = false;
    {
        EngineQuery q(*s->d_, "SELECT SALT, HASH, ITERATIONS FROM \"ORADB$USERS\" WHERE NAME = ?1");
        if (q.bind(1, name).next()) {
            // Recomputes the hash with the salt and count stored in the user's row and compares
            // the bytes.
            ok = pbkdf2(password.toUtf8(), q.blob(0), int(q.integer(2))) == q.blob(1);
        } else {
            // same work for an unknown user, so timing tells nothing
            pbkdf2(password.toUtf8(), QByteArray(16, 'x'), kHashIterations);
        }
    }
    // Unknown user and wrong password give the same error.
    if (!ok) throw Error::ora(1017, QStringLiteral("invalid username/password; logon denied"));
    s->d_->user = name;
    // roles without a password are the user's default roles; a password-protected role waits
    // for SET ROLE ... IDENTIFIED BY
    EngineQuery roles(*s->d_, "SELECT R.NAME FROM \"ORADB$USER_ROLES\" U JOIN \"ORADB$ROLES\" R ON R.NAME = U.ROLE WHERE U.USERNAME = ?1 AND R.HASH IS NULL");
    roles.bind(1, name);
    while (roles.next()) s->d_->enabledRoles.insert(roles.text(0));
    std::lock_guard lock(liveMutex());
    liveSessions().insert(s.get());
    return s;
}

// Compares the address and does not dereference it, so a pointer to a destroyed session may be
// passed. A new session at the same address counts as live.
bool Session::isLive(const Session* s)
{
    std::lock_guard lock(liveMutex());
    return liveSessions().contains(s);
}

QString Session::user() const { return d_->user; }
QString Session::fileName() const { return d_->pg ? pg::displayName(d_->file) : d_->file; }
namespace internal {
SessionPrivate* d(const Session& s) { return s.d(); }
sqlite3* handle(const Session& s) { return d(s)->db; }
bool isPostgres(const Session& s) { return d(s)->pg != nullptr; }
pg_conn* serverHandle(const Session& s) { return d(s)->pg ? d(s)->pg->raw() : nullptr; }
}  // namespace internal
QString Session::fileWarning() const { return d_->fileWarning; }

void Session::startTransaction()
{
    std::lock_guard lock(d_->mu);
    if (d_->explicitTxn) throw Error(0, QStringLiteral("A transaction is already active"));
    // An engine transaction left open outside startTransaction() is committed first, as SQLite
    // can't nest one in another. explicitTxn is set last, so a BEGIN that fails leaves the session
    // outside a transaction.
    if (d_->engineInTransaction()) d_->commitEngine();
    d_->beginExplicit();
    d_->explicitTxn = true;
}

void Session::commit()
{
    std::lock_guard lock(d_->mu);
    if (d_->pg && d_->pg->broken() && d_->explicitTxn)
        throw Error::ora(3114, QStringLiteral("not connected to ORACLE"),
                         QStringLiteral("the connection to the server was lost inside the transaction; nothing of it was committed: roll it back"));
    if (d_->engineInTransaction()) {
        try {
            d_->commitEngine();
        } catch (...) {
            // the transaction stays open for the caller to roll back; an engine that already
            // dropped it gets an empty one, so the caller's next statements stay inside one
            if (d_->explicitTxn && !d_->engineInTransaction()) d_->quietly("BEGIN IMMEDIATE");
            throw;
        }
    }
    // Reached only after a successful commit or when there was nothing to commit; after an error
    // the flag stays true and the caller is expected to call rollback().
    d_->explicitTxn = false;
}

void Session::rollback()
{
    std::lock_guard lock(d_->mu);
    // Cleared first, so the session is out of the explicit transaction even when the connection is
    // lost or the rollback throws.
    d_->explicitTxn = false;
    if (d_->pg && d_->pg->broken()) return;  // the server dropped the transaction with the connection
    if (d_->engineInTransaction()) d_->rollbackEngine();
}

bool Session::inTransaction() const
{
    std::lock_guard lock(d_->mu);
    // Tells whether startTransaction() is in force, not whether the engine happens to have a
    // transaction open for a single statement.
    return d_->explicitTxn;
}

namespace {
// Bind values for the public execute() and scalar(). Names are stored in upper case while get()
// and set() look them up as given, so they expect upper case. A name passed twice keeps its last
// value, an unknown one reads as NULL, and values set by a block vanish with this object.
class VectorBinds : public BindSource {
public:
    explicit VectorBinds(const std::vector<std::pair<QString, Variant>>& b)
    {
        for (const auto& [k, v] : b) values.insert(k.toUpper(), v);
    }
    Variant get(const QString& name) override { return values.value(name); }
    void set(const QString& name, const Variant& v) override { values.insert(name, v); }
    char type(const QString& name) override
    {
        switch (values.value(name).kind()) {
        case Variant::Text: return 'T';
        case Variant::Date: return 'D';
        case Variant::Int:
        case Variant::Double: return 'N';
        case Variant::Blob: return 'B';
        default: return '?';
        }
    }
    // Sorted because the order of a hash varies: binds N (number) and A (text) give "ATNN" in
    // whatever order they were passed, so prepare() finds the same cache entry.
    QString signature() override
    {
        QStringList keys = values.keys();
        keys.sort();
        QString s;
        for (const QString& k : keys) s += k + QLatin1Char(type(k));
        return s;
    }
    QHash<QString, Variant> values;
};
}  // namespace

int Session::execute(const QString& sql, const std::vector<std::pair<QString, Variant>>& binds)
{
    VectorBinds b(binds);
    ResultSet rs;
    d_->execute(sql, b, &rs);
    return rs.rowsAffected;
}

Variant Session::scalar(const QString& sql, const std::vector<std::pair<QString, Variant>>& binds)
{
    VectorBinds b(binds);
    ResultSet rs;
    d_->execute(sql, b, &rs);
    // No row at all and a NULL in the first column give the same result.
    if (rs.rows.empty() || rs.rows[0].empty()) return Variant();
    return rs.rows[0][0];
}

// Runs SQL in the engine's own dialect, without translation. The text may create or drop tables,
// so the catalogue is read anew afterwards.
void Session::execNative(const QString& sqliteSql)
{
    std::lock_guard lock(d_->mu);
    if (!d_->pg) d_->flushDraws();  // the text may end the transaction
    d_->exec(sqliteSql);
    d_->invalidateCatalog();
}

void Session::createTemporaryTable(const QString& qualifiedName, const QString& columnsDdl)
{
    std::lock_guard lock(d_->mu);
    const QString name = qualifiedName.toUpper();
    if (d_->pg) throw Error::ora(3001, QStringLiteral("unimplemented feature"), QStringLiteral("global temporary tables on the server backend"));
    // The definition is stored so that later sessions create the table on opening; the statement
    // after it creates the table for this session.
    EngineQuery(*d_, "INSERT OR REPLACE INTO \"ORADB$TEMP_TABLES\" (NAME, COLUMNS) VALUES (?1, ?2)").bind(1, name).bind(2, columnsDdl.trimmed()).run();
    d_->exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 %2").arg(sql::quoteIdent(name), columnsDdl.trimmed()));
    d_->invalidateCatalog();
}

void Session::createSequence(const QString& qualifiedName, qint64 start, qint64 increment)
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        const QString name = pg::objectName(qualifiedName.toUpper());
        if (name.contains(QLatin1Char('.'))) d_->pg->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(name.section(QLatin1Char('.'), 0, 0)));
        // PostgreSQL gives a rising sequence a minimum of 1 and refuses a start below it, so the
        // minimum follows the start: a start of 0 gives MINVALUE 0, a start of 50 gives 1.
        d_->pg->exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1; ALTER SEQUENCE %1 INCREMENT BY %3 MINVALUE %4 START WITH %2 RESTART WITH %2")
                         .arg(name).arg(start).arg(increment).arg(qMin<qint64>(start, 1)));
        d_->serverSequences.clear();
        return;
    }
    d_->flushDraws();
    // Otherwise the keepDraws() of the next commit would lift the new row back to the last value
    // of the old sequence.
    d_->drawn.remove(qualifiedName.toUpper());  // a sequence made anew starts where it is told
    // The row holds the last value drawn, so one step is taken off: start 100 with increment 10
    // stores 90, and the first draw returns 100. An existing sequence of that name is replaced.
    EngineQuery(*d_, "INSERT OR REPLACE INTO \"ORADB$SEQUENCES\" (NAME, VALUE, INCREMENT) VALUES (?1, ?2, ?3)")
        .bind(1, qualifiedName.toUpper())
        .bind(2, start - increment)
        .bind(3, increment)
        .run();
}

QStringList Session::sequences() const
{
    std::lock_guard lock(d_->mu);
    QStringList out;
    if (d_->pg) {
        pg::Result r;
        d_->pg->once(QStringLiteral("SELECT upper(schemaname || '.' || sequencename) FROM pg_sequences WHERE schemaname <> 'oradb' ORDER BY 1"), {}, &r);
        for (const auto& row : r.rows) out << row[0].toString();
        return out;
    }
    EngineQuery q(*d_, "SELECT NAME FROM \"ORADB$SEQUENCES\" ORDER BY NAME");
    while (q.next()) out << q.text(0);
    return out;
}

// Moves a sequence up and not back: with atLeast 100 and increment 1, a VALUE of 40 becomes 100
// and the next draw is 101, while a VALUE of 120 stays.
void Session::advanceSequence(const QString& qualifiedName, qint64 atLeast)
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        const QString name = pg::objectName(qualifiedName.toUpper());
        d_->pg->once(QStringLiteral("SELECT setval('%1', $1) FROM %1 WHERE last_value < $1").arg(name), {Variant(atLeast)}, nullptr);
        return;
    }
    // Draws counted in memory go to the rows first, so the comparison sees the true position.
    d_->flushDraws();
    EngineQuery(*d_, "UPDATE \"ORADB$SEQUENCES\" SET VALUE = ?2 WHERE NAME = ?1 AND VALUE < ?2").bind(1, qualifiedName.toUpper()).bind(2, atLeast).run();
}

namespace {
// Stores a salted hash through the given INSERT, whose parameters must be name, salt, hash and
// iterations in this order. A null password writes NULL for the last three.
void storeSecret(SessionPrivate* d, const char* sql, const QString& name, const QString& password)
{
    QByteArray salt(16, 0);
    // Four 32-bit numbers fill the 16 bytes of the salt, drawn afresh for each secret, so equal
    // passwords get different hashes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    QByteArray hash = password.isNull() ? QByteArray() : pbkdf2(password.toUtf8(), salt, kHashIterations);
    EngineQuery q(*d, sql);
    q.bind(1, name.toUpper());
    if (password.isNull()) {
        q.bindBlob(2, QByteArray()).bindBlob(3, QByteArray()).bindBlob(4, QByteArray());
    } else {
        q.bindBlob(2, salt).bindBlob(3, hash).bind(4, qint64(kHashIterations));
    }
    q.run();
}
}  // namespace

void Session::createUser(const QString& name, const QString& password, const QStringList& roles)
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        // the server's own login role; its password is stored by the server (hashed)
        d_->pg->once(QStringLiteral("SELECT oradb.create_user($1, $2)"), {Variant(name.toLower()), Variant(password)}, nullptr);
        for (const QString& r : roles) grantRole(name, r);
        return;
    }
    // An existing user of that name gets the new password; the roles already granted are in
    // another table and stay.
    storeSecret(d_.get(), "INSERT OR REPLACE INTO \"ORADB$USERS\" (NAME, SALT, HASH, ITERATIONS) VALUES (?1, ?2, ?3, ?4)", name, password.isNull() ? QStringLiteral("") : password);
    for (const QString& r : roles) grantRole(name, r);
}

void Session::createRole(const QString& role, const QString& password)
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        d_->pg->once(QStringLiteral("SELECT oradb.create_role($1, $2)"), {Variant(role.toLower()), password.isEmpty() ? Variant() : Variant(password)}, nullptr);
        return;
    }
    // An empty password counts as none here. Such a role has a NULL hash, so Session::open()
    // enables it at login for the users who hold it.
    storeSecret(d_.get(), "INSERT OR REPLACE INTO \"ORADB$ROLES\" (NAME, SALT, HASH, ITERATIONS) VALUES (?1, ?2, ?3, ?4)", role,
                password.isEmpty() ? QString() : password);
}

void Session::grantRole(const QString& user, const QString& role)
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        d_->pg->once(QStringLiteral("SELECT oradb.grant_role($1, $2)"), {Variant(user.toLower()), Variant(role.toLower())}, nullptr);
        return;
    }
    // Granting twice has no further effect. The role's existence is not checked, but login joins
    // with ORADB$ROLES, so a name without a role row is not enabled.
    EngineQuery(*d_, "INSERT OR IGNORE INTO \"ORADB$USER_ROLES\" (USERNAME, ROLE) VALUES (?1, ?2)").bind(1, user.toUpper()).bind(2, role.toUpper()).run();
}

// Tells whether the role was granted to the user, whichever session asks. Whether it is switched
// on in this session is what roleEnabled() answers.
bool Session::userHasRole(const QString& user, const QString& role) const
{
    std::lock_guard lock(d_->mu);
    if (d_->pg) {
        pg::Result r;
        d_->pg->once(QStringLiteral("SELECT pg_has_role(u.oid, g.oid, 'MEMBER') FROM pg_roles u, pg_roles g WHERE u.rolname = $1 AND g.rolname = $2"),
                     {Variant(user.trimmed().toLower()), Variant(role.toLower())}, &r);
        return !r.rows.empty() && r.rows[0][0].toInt() == 1;
    }
    EngineQuery q(*d_, "SELECT 1 FROM \"ORADB$USER_ROLES\" WHERE USERNAME = ?1 AND ROLE = ?2");
    return q.bind(1, user.trimmed().toUpper()).bind(2, role.toUpper()).next();
}

bool Session::roleEnabled(const QString& role) const
{
    std::lock_guard lock(d_->mu);
    return d_->enabledRoles.contains(role.toUpper());
}

void Session::setRole(const QString& roleIn, const QString& password)
{
    std::lock_guard lock(d_->mu);
    const QString role = roleIn.toUpper();
    if (d_->pg) {
        // the server checks the role's password and then enables the role for this session
        d_->pg->once(QStringLiteral("SELECT oradb.set_role($1, $2)"), {Variant(role.toLower()), Variant(password)}, nullptr);
        d_->serverRole = role;
        d_->serverRolePassword = password;
        d_->enabledRoles = {role};
        d_->rightsChanged();
        d_->invalidateCatalog();
        return;
    }
    bool ok = true;
    {
        EngineQuery q(*d_, "SELECT SALT, HASH, ITERATIONS FROM \"ORADB$ROLES\" WHERE NAME = ?1");
        if (!q.bind(1, role).next()) throw Error::ora(1924, QStringLiteral("role '%1' not granted or does not exist").arg(role));
        // A NULL hash marks a role without a password, and ok stays true whatever was passed.
        if (!q.isNull(1)) ok = pbkdf2(password.toUtf8(), q.blob(0), int(q.integer(2))) == q.blob(1);
    }
    // The grant is tested before the password result is used, so a user without the role gets the
    // same error for a right and a wrong password. The owner skips this test but not the password.
    if (!d_->owner && !userHasRole(d_->user, role)) throw Error::ora(1924, QStringLiteral("role '%1' not granted or does not exist").arg(role));
    if (!ok) throw Error::ora(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
    // as on the server, SET ROLE names the roles that are enabled from now on
    d_->enabledRoles = {role};
    d_->rightsChanged();
}

Variant Session::packageVariable(const QString& name) const
{
    std::lock_guard lock(d_->mu);
    return d_->pkgVar(name);
}

void Session::setPackageVariable(const QString& name, const Variant& v)
{
    std::lock_guard lock(d_->mu);
    // Unlike setPkgVar(), this takes names that no package has registered; once set, such a name
    // is known to pkgVar() in this session.
    d_->pkgVars.insert(name.toUpper(), v);
}

QString Session::nlsNumericCharacters() const
{
    std::lock_guard lock(d_->mu);
    return d_->nlsNumericCharacters;
}

void Session::setNlsNumericCharacters(const QString& chars)
{
    std::lock_guard lock(d_->mu);
    // Two different characters that are not digits are required: ",." passes, while ",," and "1."
    // are refused.
    if (chars.size() != 2 || chars[0] == chars[1] || chars[0].isDigit() || chars[1].isDigit())
        throw Error::ora(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"), chars);
    d_->nlsNumericCharacters = chars;
}

QString Session::nlsDateFormat() const
{
    std::lock_guard lock(d_->mu);
    return d_->nlsDateFormat;
}

void Session::setNlsDateFormat(const QString& fmt)
{
    std::lock_guard lock(d_->mu);
    d_->nlsDateFormat = fmt;
}

double Session::sysdate() const
{
    std::lock_guard lock(d_->mu);
    return d_->now();
}

void Session::freezeClock(std::optional<double> days)
{
    std::lock_guard lock(d_->mu);
    // An empty optional lets the clock run again.
    d_->frozenClock = days;
}

void Session::shiftClock(double days)
{
    std::lock_guard lock(d_->mu);
    // Replaces the previous shift instead of adding to it; 0.5 means twelve hours ahead.
    d_->clockShift = days;
}

void Session::setLockTimeout(int milliseconds)
{
    std::lock_guard lock(d_->mu);
    d_->lockTimeoutMs = qMax(0, milliseconds);
    if (d_->pg) d_->pg->exec(QStringLiteral("SET lock_timeout = %1").arg(d_->lockTimeoutMs));
    else sqlite3_busy_timeout(d_->db, d_->lockTimeoutMs);
}

int Session::lockTimeout() const
{
    std::lock_guard lock(d_->mu);
    return d_->lockTimeoutMs;
}

void Session::clearStatementCache()
{
    std::lock_guard lock(d_->mu);
    // Drops the table and column lists together with the statements, so the next statement reads
    // the schema again.
    d_->invalidateCatalog();
}

// Takes three counters to compare with later: commits by other connections, rows this connection
// has logged, and its total of changed rows. There is no mark on the server backend, which has no
// embedded handle.
std::optional<Session::DataMark> Session::dataMark() const
{
    std::lock_guard lock(d_->mu);
    if (!d_->db) return std::nullopt;
    return DataMark{d_->dataVersion(), d_->writeSerial, sqlite3_total_changes64(d_->db)};
}

bool Session::changedByOthersSince(const DataMark& m) const
{
    std::lock_guard lock(d_->mu);
    // Without an embedded database nothing is known, so the answer is the cautious one: changed.
    return !d_->db || d_->dataVersion() != m.others;
}

std::optional<std::vector<Session::RowWrite>> Session::ownWritesSince(const DataMark& m) const
{
    std::lock_guard lock(d_->mu);
    if (!d_->db) return std::nullopt;
    // With a mark of serial 100 and total 500, a serial of 103 and a total of 503 give three
    // logged rows and a full list. A total of 510 would mean ten changes with three logged, so the
    // result is unknown, as it is when more rows were written than the ring holds.
    const qint64 n = d_->writeSerial - m.serial;
    // rows the engine changed without a notice (a DELETE emptying a table whole) make it unknown
    if (n < 0 || n > SessionPrivate::kWriteLog || sqlite3_total_changes64(d_->db) - m.total > n) return std::nullopt;
    std::vector<RowWrite> out;
    out.reserve(size_t(n));
    // Goes from the oldest write to the newest. transactionRolledBack() leaves the log alone, so
    // rows written and then undone are listed as well.
    for (qint64 s = m.serial; s < d_->writeSerial; ++s) {
        const auto& w = d_->writeLog[size_t(s % SessionPrivate::kWriteLog)];
        out.push_back({d_->writeTables.at(w.table), w.op, w.row});
    }
    return out;
}

}  // namespace oradb
