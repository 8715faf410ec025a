#pragma once
// Turns a parsed Oracle statement into the embedded engine's dialect, with the names of the
// binds it uses and the names and types of its result columns.
#include "sql_ast.h"
#include "oradb/variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace oradb::sql {

// Value types the translator tracks: 'D' date, 'N' number, 'T' text, 'B' blob, '?' unknown.
struct ColInfo {
    QString name;
    char type = '?';
    int len = 0;         // VARCHAR2(n): n
    bool rowid = false;  // an INTEGER PRIMARY KEY, which the engine would fill by itself
};

class Catalog {
public:
    virtual ~Catalog() = default;
    // Engine table name ("SCHEMA.TABLE") of a table reference, or "" when there is none.
    virtual QString resolveTable(const QStringList& parts) = 0;
    virtual const std::vector<ColInfo>* tableColumns(const QString& engineName) = 0;
    virtual QString resolveSequence(const QStringList& parts) = 0;
    virtual QString currentSchema() = 0;
    // Type of a bind as the caller set it ('?' when unknown).
    virtual char bindType(const QString& name) { (void)name; return '?'; }
    // The statement goes to the server backend (its dialect) rather than the embedded engine.
    virtual bool server() const { return false; }
};

// PL/SQL names (locals, loop records) seen by embedded statements become binds.
class LocalResolver {
public:
    virtual ~LocalResolver() = default;
    virtual bool resolve(const QStringList& parts, QString& bindName, char& type) = 0;
};

// A column rule checked on a bind's value before the statement runs (cheaper than in the engine).
struct BindCheck {
    int bind = -1;  // position in Translation::binds
    int maxLen = 0;
    bool notNull = false;
    QString table, column;
};

// A package function the server backend evaluates on the client before the statement runs (the
// ERP packages are C++): its arguments are constants or binds, its result a bind.
struct ClientCall {
    QString routine;
    std::vector<Variant> constants;  // per argument: the literal value, or
    std::vector<int> bindOf;         // the position of its bind in Translation::binds (-1: literal)
    QString resultBind;
};

struct Translation {
    QString sql;
    QStringList binds;             // engine parameter names used, upper case, each once
    std::vector<ColInfo> columns;  // result columns of a query
    bool isQuery = false;
    bool writes = false;           // needs the write lock
    bool callsWriter = false;      // calls a routine that changes data (not only sequences)
    bool draws = false;            // may take sequence values (a NEXTVAL, or a routine that writes)
    std::vector<BindCheck> checks;
    std::vector<ClientCall> clientCalls;  // server backend only
    // Objects used with the privilege each needs: 'S' select, 'I' insert, 'U' update, 'D' delete,
    // 'E' execute (a routine or package variable counts as its package).
    std::vector<std::pair<QString, char>> uses;
    bool plsql = false;                  // an expression of a PL/SQL block
    mutable quint64 usesCheckedFor = 0;  // rights generation of the last successful check
    mutable std::shared_ptr<void> engineCache;  // the prepared engine statement, once run
    mutable std::vector<int> bindSlots;            // bind positions in the last bind source
    mutable quint64 slotsKey = 0;
};

Translation translate(const QString& src, const Statement& st, Catalog& cat, LocalResolver* locals = nullptr);
// A lone expression as "SELECT <expr>" (PL/SQL conditions and assignments).
Translation translateExpression(const QString& src, const Expr& e, Catalog& cat, LocalResolver* locals);

QString quoteIdent(const QString& name);
// The object whose EXECUTE privilege covers a routine or package variable: its package
// ("S.PKG.F" -> "S.PKG"), or the routine itself ("S.F").
QString executableObject(const QString& qualifiedName);

}  // namespace oradb::sql
