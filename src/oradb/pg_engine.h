#pragma once
// The server backend: one libpq connection, statements prepared once per text and parameter
// types, values converted to and from the layer's Variants, server errors raised as ORA errors.
#include "oradb/error.h"
#include "oradb/variant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace oradb::pg {

// A database name that names a server: "postgresql://…", "postgres://…" or libpq's
// "key=value …" form. Anything else is an embedded database file.
bool isConnectionName(const QString& name);
// The name without its password, for messages and Session::fileName().
QString displayName(const QString& name);

// Oracle object name ("VORKA_PCP.LOTE_ENTRADA", upper case) → server name
// ("vorka_pcp.lote_entrada"): schemas and objects are the server's unquoted (lower-case) names.
QString objectName(const QString& oracleName);

// A package routine as a server function, for calls whose arguments are columns (the routine
// cannot run on the client once per row): "VORKA_PCP.PKG_X.F" → vorka_pcp.pkg_x__f, "VORKA.F" →
// vorka.f. The ERP's schema on the server provides those the screens call with columns.
QString routineName(const QString& oracleName);

// Parameter type of a bind: 'I' whole number, 'N' number, 'T' text, 'D' date, 'B' blob, '?' unknown.
unsigned paramType(char type);

struct Result {
    std::vector<QString> names;
    std::vector<unsigned> types;
    std::vector<std::vector<Variant>> rows;
    qint64 affected = 0;
};

class Connection {
public:
    // Connects to the server; user/password (when given) replace those of the name. A refused
    // login raises ORA-01017, an unreachable server ORA-12541.
    Connection(const QString& name, const QString& user, const QString& password);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One or more statements without parameters or results (schema scripts, transaction control).
    void exec(const QString& sql);
    // A statement with parameters; types[i] is the parameter type of params[i] (paramType()).
    // Prepared once per distinct text and types on this connection. guarded: inside a transaction,
    // a failing statement is undone alone (a savepoint around it) and the transaction goes on.
    void run(const QString& sql, const std::vector<Variant>& params, const std::vector<unsigned>& types, Result* out,
             bool guarded = false);
    // The same without caching the prepared statement (the layer's own catalogue look-ups).
    void once(const QString& sql, const std::vector<Variant>& params, Result* out);

    bool inTransaction() const;
    // The connection was lost (server stopped or restarted, session killed): the statement that
    // met it raised ORA-03113; the next one reconnects, unless mayReconnect refuses (a transaction
    // was lost with the connection: ORA-03114 until it is rolled back), and afterReconnect
    // restores the session's settings on the new connection.
    bool broken() const;
    void reconnect();
    std::function<bool()> mayReconnect;
    std::function<void()> afterReconnect;
    pg_conn* raw() const { return conn_; }
    QString serverUser() const { return serverUser_; }

private:
    void check(pg_result* r, const QString& sql, Result* out);
    void recover();
    pg_conn* conn_ = nullptr;
    QHash<QString, QByteArray> prepared_;
    int nextName_ = 0;
    QString serverUser_;
};

// Raises the server's error of r (or of the connection when r is null) as an ORA error.
[[noreturn]] void raise(pg_conn* conn, const pg_result* r, const QString& sql);

}  // namespace oradb::pg
