#pragma once
// Tokens and syntax tree of the Oracle SQL and PL/SQL the screens send.
#include "oradb/variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace oradb::sql {

enum class Tok { Ident, QIdent, String, Number, Bind, Op, End };

struct Token {
    Tok type = Tok::End;
    QString text;   // identifiers: upper case (quoted: as written); strings: content
    int pos = 0;    // offset in the source
    int end = 0;
    bool is(const char* op) const { return (type == Tok::Op || type == Tok::Ident) && text == QLatin1String(op); }
};

// Splits a statement into tokens; "::" stands for a literal colon (":=" when followed by "=").
std::vector<Token> lex(const QString& src);
// Bind names in order of first appearance, as first written, without duplicates (names compare
// ignoring case).
QStringList bindNames(const QString& src);

struct Select;
struct Expr;
using ExprP = std::unique_ptr<Expr>;
using SelectP = std::unique_ptr<Select>;

enum class EK {
    Literal, Bind, Name, Call, Unary, Binary, IsNull, In, Between, Like, Exists, Case, Subquery, Star, Bool
};

struct Expr {
    EK kind;
    int pos = 0, end = 0;      // source span, for the default column name
    Variant value;             // Literal
    QString op;                // Unary / Binary: "-", "+", "*", "/", "||", "=", "<>", "<", "AND", "OR", "NOT"...
    QStringList parts;         // Name / Call / Bind (parts[0] = bind name) / Star qualifier
    bool outer = false;        // Name followed by (+)
    bool negated = false;      // NOT IN / NOT BETWEEN / NOT LIKE / IS NOT NULL
    bool distinct = false;     // Call(DISTINCT ...)
    bool starArg = false;      // COUNT(*)
    std::vector<ExprP> args;   // operands, call arguments, IN list, CASE: [operand?] when/then pairs, else
    bool hasOperand = false;   // simple CASE
    bool hasElse = false;
    SelectP sub;               // Subquery / Exists / In (subquery)
    QString overText;          // analytic OVER (...) clause, kept as translated text later
    std::vector<ExprP> partitionBy;
    struct Order { ExprP e; bool desc = false; int nulls = 0; };
    std::vector<Order> overOrder;
    bool analytic = false;
    QString trimSpec;          // TRIM(LEADING|TRAILING|BOTH x FROM y)
};

struct SelectItem {
    ExprP expr;
    QString alias;
    bool aliasQuoted = false;
};

struct TableRef {
    QStringList name;          // table name parts, empty for a subquery
    SelectP sub;
    QString alias;
    QString join;              // "" for comma, "INNER", "LEFT", "RIGHT", "FULL", "CROSS"
    ExprP on;
};

struct OrderItem {
    ExprP expr;
    bool desc = false;
    int nulls = 0;  // 0 default, 1 first, 2 last
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprP where;
    std::vector<ExprP> groupBy;
    ExprP having;
    std::vector<std::pair<QString, SelectP>> setOps;  // "UNION", "UNION ALL", "MINUS", "INTERSECT"
    std::vector<OrderItem> orderBy;
    bool forUpdate = false;
    std::vector<QStringList> into;  // PL/SQL SELECT ... INTO targets
    int pos = 0, end = 0;
};

struct Assign {
    std::vector<QStringList> cols;  // one column, or (a, b) = (subquery)
    ExprP value;
};

enum class SK { Select, Insert, Update, Delete, Block, Call, SetRole, Commit, Rollback, Other };

struct Statement {
    SK kind = SK::Other;
    SelectP select;
    // INSERT / UPDATE / DELETE
    QStringList table;
    QString alias;
    QStringList columns;
    std::vector<std::vector<ExprP>> values;
    std::vector<Assign> sets;
    ExprP where;
    // SET ROLE
    QString role, password;
};

// PL/SQL
struct PStmt;
using PStmtP = std::unique_ptr<PStmt>;

struct VarDecl {
    QString name;
    QString type;  // NUMBER, VARCHAR2, DATE, BOOLEAN, EXCEPTION...
    ExprP init;
    bool constant = false;
    bool isException = false;
    // the declared type as the block interpreter uses it, worked out on the first run
    mutable char typeClass = 0;  // 0 = not yet; 'N', 'T', 'D', '?'
    mutable bool integer = false;
    mutable int maxLen = 0;
};

struct Handler {
    QStringList names;  // NO_DATA_FOUND, OTHERS, a declared exception...
    std::vector<PStmtP> body;
};

struct Block {
    std::vector<VarDecl> decls;
    std::vector<PStmtP> body;
    std::vector<Handler> handlers;
};

enum class PK { Null, Assign, If, ForQuery, ForRange, While, Loop, Exit, Block, Raise, Return, Commit, Rollback, Sql, Call };

struct PStmt {
    PK kind;
    int pos = 0;
    QStringList target;                 // Assign: variable / bind (":NAME") / package variable parts
    ExprP expr;                          // Assign value, Exit WHEN, While condition, Raise application error...
    std::vector<std::pair<ExprP, std::vector<PStmtP>>> branches;  // If / ELSIF
    std::vector<PStmtP> elseBody;
    bool hasElse = false;
    QString loopVar;                     // FOR r IN
    SelectP query;                       // FOR r IN (SELECT ...)
    QString querySql;                    // the query's source text
    ExprP lo, hi;                        // FOR i IN lo..hi
    bool reverse = false;
    std::vector<PStmtP> body;            // loop body
    std::unique_ptr<Block> block;        // nested block
    QString raiseName;                   // RAISE name ("" = re-raise)
    QString sqlText;                     // Sql: the statement's source text
    std::unique_ptr<Statement> sql;      // Sql: the parsed statement
    QStringList callName;                // Call
    std::vector<ExprP> args;
};

// Parse errors raise oradb::Error with an ORA-009xx code.
std::unique_ptr<Statement> parseStatement(const QString& src, const std::vector<Token>& toks);
std::unique_ptr<Block> parseBlock(const QString& src, const std::vector<Token>& toks);
ExprP parseExpression(const QString& src);
// True when the text is a PL/SQL block (starts with DECLARE or BEGIN).
bool isBlock(const std::vector<Token>& toks);

}  // namespace oradb::sql
