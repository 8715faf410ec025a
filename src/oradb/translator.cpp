// Oracle SQL -> embedded engine SQL.
#include "translator.h"

#include "oradb/error.h"
#include "oradb/session.h"
#include "pg_engine.h"
#include "registry.h"

#include <QRegularExpression>
#include <QSet>

namespace oradb::sql {

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace {

struct Source {
    QString alias;      // upper-case alias, or the table name when there is none
    QString table;      // engine table name, empty for a subquery
    QString shortName;  // table name without schema
    std::vector<ColInfo> cols;
    bool dual = false;
};

struct Scope {
    std::vector<Source> sources;
    Scope* parent = nullptr;
    QHash<QString, char> aliases;  // select-list aliases (ORDER BY)
};

struct Out {
    QString sql;
    char type = '?';
    int terms = 0;  // > 0: sql is an ORA_ADDN call of that many terms, open to one more
};

[[noreturn]] void invalidIdent(const QString& name)
{
    throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(name));
}

class Translator {
public:
    Translator(const QString& src, Catalog& cat, LocalResolver* locals) : pg_(cat.server()), src_(src), cat_(cat), locals_(locals) {}

    Translation result;
    const bool pg_;  // the server's dialect

    void addBind(const QString& name)
    {
        if (!bindSet_.contains(name)) {
            bindSet_.insert(name);
            result.binds << name;
        }
    }
    // A bind in the engine's text: ":NAME", or "$n" on the server.
    QString bindRef(const QString& name)
    {
        addBind(name);
        if (!pg_) return QLatin1Char(':') + name;
        return QLatin1Char('$') + QString::number(result.binds.indexOf(name) + 1);
    }
    // An identifier: quoted as written, or the server's lower-case name (tables: schema.table).
    QString qi(const QString& name) const
    {
        if (!pg_) return quoteIdent(name);
        static const QRegularExpression table(QStringLiteral("^[A-Z_][A-Z0-9_$#]*\\.[A-Z_][A-Z0-9_$#]*$"));
        if (table.match(name).hasMatch()) return pg::objectName(name);
        return quoteIdent(name.toLower());
    }
    // A result name: always quoted, since an expression's text can look like a table's name
    // ("VORKA_PCP.PKG_X", the first 30 characters of a call).
    QString resultIdent(const QString& name) const { return quoteIdent(pg_ ? name.toLower() : name); }
    // Server texts of Oracle's conversions.
    QString pgNumber(const QString& x) const { return QStringLiteral("CAST(%1 AS numeric)").arg(x); }
    QString pgNumberText(const QString& x) const
    {
        // Oracle's shortest decimal text: no trailing zeros, no zero before the point
        return QStringLiteral("regexp_replace(CAST(trim_scale(CAST(%1 AS numeric)) AS text), '^(-?)0[.]', '\\1.')").arg(x);
    }
    QString pgDateText(const QString& x, const QString& fmt = QString()) { return QStringLiteral("to_char(%1, %2)").arg(x, fmt.isEmpty() ? bindRef(QStringLiteral("ORA$$NLSDATE")) : fmt); }
    QString pgToDate(const QString& x, const QString& fmt = QString())
    {
        return QStringLiteral("CAST(to_timestamp(%1, %2) AS timestamp(0))").arg(x, fmt.isEmpty() ? bindRef(QStringLiteral("ORA$$NLSDATE")) : fmt);
    }
    QString pgText(const Out& o)
    {
        if (o.type == 'D') return pgDateText(o.sql);
        if (o.type == 'N') return pgNumberText(o.sql);
        if (o.type == '?') return QStringLiteral("CAST(%1 AS text)").arg(o.sql);
        return o.sql;
    }
    static QString noEmpty(const QString& x) { return QStringLiteral("NULLIF(%1, '')").arg(x); }
    static QString pgInt(const QString& x) { return QStringLiteral("CAST(trunc(CAST(%1 AS numeric)) AS integer)").arg(x); }

    // Default result column name: the expression text, upper case, blanks removed outside quotes.
    QString exprName(const Expr& e)
    {
        if (e.kind == EK::Name) return e.parts.last();
        QString t = src_.mid(e.pos, e.end - e.pos);
        QString out;
        bool inStr = false;
        for (QChar c : t) {
            if (c == QLatin1Char('\'')) inStr = !inStr;
            if (!inStr && c.isSpace()) continue;
            out += inStr ? c : c.toUpper();
        }
        return out.left(30);
    }

    const Source* findSource(Scope* sc, const QString& qual)
    {
        for (const Source& s : sc->sources)
            if (s.alias == qual) return &s;
        for (const Source& s : sc->sources)
            if (!s.table.isEmpty() && s.alias == s.table && (s.shortName == qual || s.table == qual)) return &s;
        return nullptr;
    }
    static char colType(const Source& s, const QString& col)
    {
        for (const ColInfo& c : s.cols)
            if (c.name == col) return c.type == 0 ? '?' : c.type;
        return 0;
    }

    // Resolves a dotted name used as an expression.
    Out name(const Expr& e, Scope* sc)
    {
        const QStringList& p = e.parts;
        const QString last = p.last();
        if (p.size() == 1) {
            // the session's clock and user travel as binds to the server
            if (last == QLatin1String("SYSDATE") || last == QLatin1String("CURRENT_DATE"))
                return {pg_ ? bindRef(QStringLiteral("ORA$$SYSDATE")) : QStringLiteral("ORA_SYSDATE()"), 'D'};
            if (last == QLatin1String("USER")) return {pg_ ? bindRef(QStringLiteral("ORA$$USER")) : QStringLiteral("ORA_USER()"), 'T'};
            if (last == QLatin1String("ROWNUM")) {
                if (!rownumAllowed_) throw Error::ora(904, QStringLiteral("\"ROWNUM\": invalid identifier"), QStringLiteral("ROWNUM is supported in the select list and as WHERE ROWNUM <= n"));
                return {"row_number() OVER ()", 'N'};
            }
            for (Scope* s = sc; s; s = s->parent) {
                for (const Source& src : s->sources) {
                    char t = colType(src, last);
                    if (t) return {qi(last), t};
                }
            }
            if (sc && sc->aliases.contains(last) && inOrderBy_) return {qi(last), sc->aliases.value(last)};
            QString bind;
            char bt = '?';
            if (locals_ && locals_->resolve(p, bind, bt)) return {bindRef(bind), bt};
            if (const RoutineInfo* r = findRoutine(cat_.currentSchema() + QLatin1Char('.') + last); r && r->kind == RoutineKind::Function)
                return call(cat_.currentSchema() + QLatin1Char('.') + last, *r, {}, sc);
            if (sc && sc->aliases.contains(last)) return {qi(last), sc->aliases.value(last)};
            invalidIdent(last);
        }
        if (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) {
            QString seq = cat_.resolveSequence(p.mid(0, p.size() - 1));
            if (seq.isEmpty()) throw Error::ora(2289, QStringLiteral("sequence does not exist"), p.mid(0, p.size() - 1).join(QLatin1Char('.')));
            // one value per sequence per row: every NEXTVAL of a row (and a CURRVAL beside it) gives
            // the same number; the row key tells the engine function when a new row starts
            if (last == QLatin1String("NEXTVAL")) {
                result.writes = result.draws = true;
                nextvalSeqs_.insert(seq);
            }
            result.uses.push_back({seq, 'S'});
            if (pg_) {
                // the server's own sequences: the first NEXTVAL of a statement advances, later
                // ones (and CURRVAL) read the value it took
                const QString name = pg::objectName(seq);
                const bool advance = last == QLatin1String("NEXTVAL") && !pgAdvanced_.contains(seq);
                if (advance) pgAdvanced_.insert(seq);
                return {QStringLiteral("%1('%2')").arg(advance ? "nextval" : "currval", name), 'N'};
            }
            return {QStringLiteral("ORA_%1('%2',%3)").arg(last, seq, rowKey_), 'N'};
        }
        // column of a table in scope: alias.col, table.col, schema.table.col
        for (Scope* s = sc; s; s = s->parent) {
            const Source* src = nullptr;
            if (p.size() == 2) src = findSource(s, p[0]);
            else if (p.size() == 3) {
                for (const Source& x : s->sources)
                    if (x.table == p[0] + QLatin1Char('.') + p[1] && x.alias == x.table) src = &x;
            }
            if (src) {
                char t = colType(*src, last);
                if (!t) invalidIdent(p.join(QLatin1Char('.')));
                return {qi(src->alias) + QLatin1Char('.') + qi(last), t};
            }
        }
        QString bind;
        char bt = '?';
        if (locals_ && locals_->resolve(p, bind, bt)) return {bindRef(bind), bt};
        QString full = p.join(QLatin1Char('.'));
        if (const RoutineInfo* r = findRoutine(full); r && r->kind == RoutineKind::Function) return call(full, *r, {}, sc);
        if (p.size() == 2) {
            QString q = cat_.currentSchema() + QLatin1Char('.') + full;
            if (const RoutineInfo* r = findRoutine(q); r && r->kind == RoutineKind::Function) return call(q, *r, {}, sc);
        }
        if (packageVariableExists(full)) {
            result.uses.push_back({executableObject(full), 'E'});
            if (pg_) return {bindRef(QStringLiteral("ORA$$PKG:") + full), '?'};
            return {QStringLiteral("ORA_PKGVAR('%1')").arg(full), '?'};
        }
        invalidIdent(full);
    }

    Out call(const QString& full, const RoutineInfo& r, const std::vector<ExprP>& args, Scope* sc)
    {
        if (int(args.size()) < r.minArgs || int(args.size()) > r.maxArgs)
            throw Error::ora(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(full.section(QLatin1Char('.'), -1)));
        if (r.writesData) result.writes = result.callsWriter = result.draws = true;
        result.uses.push_back({executableObject(full), 'E'});
        QString s;
        if (pg_) {
            // with constant arguments the routine runs on the client before the statement; with
            // columns among them it runs on the server, once per row, as the ERP's server function
            ClientCall c;
            c.routine = full;
            QStringList sqlArgs;
            bool constant = true;
            static const QRegularExpression param(QStringLiteral("^\\$(\\d+)$"));
            for (const ExprP& a : args) {
                const QString arg = expr(*a, sc).sql;
                sqlArgs << arg;
                if (a->kind == EK::Literal) {
                    c.constants.push_back(a->value);
                    c.bindOf.push_back(-1);
                    continue;
                }
                const auto m = param.match(arg);
                if (!m.hasMatch()) constant = false;
                c.constants.emplace_back();
                c.bindOf.push_back(m.hasMatch() ? m.captured(1).toInt() - 1 : -1);
            }
            if (constant) {
                c.resultBind = QStringLiteral("ORA$$CALL%1").arg(result.clientCalls.size() + 1);
                s = bindRef(c.resultBind);
                result.clientCalls.push_back(std::move(c));
            } else {
                s = QStringLiteral("%1(%2)").arg(pg::routineName(full), sqlArgs.join(QStringLiteral(", ")));
            }
        } else {
            s = QStringLiteral("ORA_CALL('%1'").arg(full);
            for (const ExprP& a : args) s += QLatin1Char(',') + expr(*a, sc).sql;
            s += QLatin1Char(')');
        }
        char t = '?';
        switch (r.result) {
        case DataType::DateTime: t = 'D'; break;
        case DataType::String: t = 'T'; break;
        case DataType::Integer:
        case DataType::Float: t = 'N'; break;
        default: break;
        }
        return {s, t};
    }

    // Oracle compares text with a number as numbers and text with a date as dates.
    void compareTypes(Out& l, Out& r)
    {
        auto conv = [this](Out& x, char to) {
            if (pg_) x.sql = to == 'N' ? pgNumber(x.sql) : pgToDate(x.sql);
            else x.sql = (to == 'N' ? QStringLiteral("ORA_TO_NUMBER(%1)") : QStringLiteral("ORA_TO_DATE(%1)")).arg(x.sql);
            x.type = to;
        };
        if (l.type == 'T' && (r.type == 'N' || r.type == 'D')) conv(l, r.type);
        else if (r.type == 'T' && (l.type == 'N' || l.type == 'D')) conv(r, l.type);
    }

    // Oracle converts the later arguments of NVL, NVL2 and DECODE to the type of the first: a date
    // among texts becomes its text in the session's date format, a text among dates or numbers is
    // read as one. Dates and numbers do not mix (the engine's own error).
    Out as(const Out& o, char to, const Expr& e)
    {
        if (to == '?' || o.type == '?' || o.type == to) return o;
        // a text literal is left as it is: converted it could fail even where its branch is not taken
        if (e.kind == EK::Literal && o.type == 'T') return o;
        if (to == 'T') {
            if (pg_) return {pgText(o), 'T'};
            return {o.type == 'D' ? QStringLiteral("ORA_TO_CHAR_DATE(%1)").arg(o.sql) : o.sql, 'T'};
        }
        if (o.type != 'T') return o;
        if (to == 'D') return {pg_ ? pgToDate(o.sql) : QStringLiteral("ORA_TO_DATE(%1)").arg(o.sql), 'D'};
        if (to == 'N') return {pg_ ? pgNumber(o.sql) : QStringLiteral("ORA_TO_NUMBER(%1)").arg(o.sql), 'N'};
        return o;
    }

    Out dateArg(const Expr& e, Scope* sc)
    {
        Out o = expr(e, sc);
        if (o.type == 'T' || (e.kind == EK::Literal && e.value.kind() == Variant::Text))
            return {pg_ ? pgToDate(o.sql) : QStringLiteral("ORA_TO_DATE(%1)").arg(o.sql), 'D'};
        return o;
    }

    QString list(const std::vector<ExprP>& args, Scope* sc, size_t from = 0)
    {
        QStringList parts;
        for (size_t i = from; i < args.size(); ++i) parts << expr(*args[i], sc).sql;
        return parts.join(QLatin1Char(','));
    }

    void argc(const Expr& e, int lo, int hi)
    {
        int n = int(e.args.size());
        if (n < lo || n > hi) throw Error::ora(909, QStringLiteral("invalid number of arguments"), e.parts.join(QLatin1Char('.')));
    }

    Out func(const Expr& e, Scope* sc)
    {
        const QString fn = e.parts.size() == 1 ? e.parts[0] : QString();
        if (fn.isEmpty()) {
            QString full = e.parts.join(QLatin1Char('.'));
            const RoutineInfo* r = findRoutine(full);
            if (!r && e.parts.size() == 2) {
                full = cat_.currentSchema() + QLatin1Char('.') + full;
                r = findRoutine(full);
            }
            if (!r || r->kind != RoutineKind::Function) invalidIdent(e.parts.join(QLatin1Char('.')));
            return call(full, *r, e.args, sc);
        }
        const auto& a = e.args;
        auto A = [&](size_t i) { return expr(*a[i], sc); };
        if (e.analytic) {
            QString s = fn + QLatin1Char('(') + (e.starArg ? QStringLiteral("*") : list(a, sc)) + QStringLiteral(") OVER (");
            if (!e.partitionBy.empty()) s += QStringLiteral("PARTITION BY ") + list(e.partitionBy, sc);
            if (!e.overOrder.empty()) {
                QStringList o;
                for (const auto& it : e.overOrder) o << expr(*it.e, sc).sql + (it.desc ? QStringLiteral(" DESC NULLS FIRST") : QStringLiteral(" ASC NULLS LAST"));
                s += QStringLiteral(" ORDER BY ") + o.join(QLatin1Char(','));
            }
            s += QLatin1Char(')');
            // the engine's own window sums are binary: bring them to their decimal value
            if (!pg_ && (fn == QLatin1String("SUM") || fn == QLatin1String("AVG"))) s = QStringLiteral("ORA_NUM(%1)").arg(s);
            return {s, fn == QLatin1String("MIN") || fn == QLatin1String("MAX") ? (a.empty() ? 'N' : A(0).type) : 'N'};
        }
        if (fn == QLatin1String("COUNT")) {
            if (e.starArg) return {"COUNT(*)", 'N'};
            argc(e, 1, 1);
            return {QStringLiteral("COUNT(%1%2)").arg(e.distinct ? "DISTINCT " : "", A(0).sql), 'N'};
        }
        if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG") || fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
            argc(e, 1, 1);
            Out x = A(0);
            QString f = pg_ ? fn : fn == QLatin1String("SUM") ? QStringLiteral("ORA_SUM") : fn == QLatin1String("AVG") ? QStringLiteral("ORA_AVG") : fn;
            return {QStringLiteral("%1(%2%3)").arg(f, e.distinct ? "DISTINCT " : "", x.sql), (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) ? x.type : 'N'};
        }
        if (fn == QLatin1String("NVL")) {
            argc(e, 2, 2);
            Out x = A(0), y = A(1);
            if (x.type == 'D' && a[1]->kind == EK::Literal && a[1]->value.kind() == Variant::Text) y = dateArg(*a[1], sc);
            y = as(y, x.type, *a[1]);
            return {QStringLiteral("%1(%2,%3)").arg(pg_ ? "COALESCE" : "IFNULL", x.sql, y.sql), x.type != '?' ? x.type : y.type};
        }
        if (fn == QLatin1String("NVL2")) {
            argc(e, 3, 3);
            Out x = A(0), y = A(1), z = as(A(2), y.type, *a[2]);
            return {QStringLiteral("(CASE WHEN %1 IS NOT NULL THEN %2 ELSE %3 END)").arg(x.sql, y.sql, z.sql), y.type != '?' ? y.type : z.type};
        }
        if (fn == QLatin1String("COALESCE")) {
            if (a.empty()) argc(e, 1, 1);
            QStringList parts;
            char t = '?';
            for (const auto& x : a) { Out o = expr(*x, sc); parts << o.sql; if (t == '?') t = o.type; }
            if (parts.size() == 1) return {parts[0], t};
            return {QStringLiteral("COALESCE(%1)").arg(parts.join(QLatin1Char(','))), t};
        }
        if (fn == QLatin1String("NULLIF")) {
            argc(e, 2, 2);
            Out x = A(0);
            return {QStringLiteral("NULLIF(%1,%2)").arg(x.sql, A(1).sql), x.type};
        }
        if (fn == QLatin1String("DECODE")) {
            if (a.size() < 3) argc(e, 3, 255);
            Out x = A(0);
            QString s = QStringLiteral("(CASE");
            char t = '?';
            size_t i = 1;
            // the results take the type of the first one
            const char first = A(2).type;
            for (; i + 1 < a.size(); i += 2) {
                Out cmp = (x.type == 'D') ? dateArg(*a[i], sc) : A(i);
                Out r = as(A(i + 1), first, *a[i + 1]);
                if (t == '?') t = r.type;
                s += (pg_ ? QStringLiteral(" WHEN %1 IS NOT DISTINCT FROM %2 THEN %3") : QStringLiteral(" WHEN %1 IS %2 THEN %3")).arg(x.sql, cmp.sql, r.sql);
            }
            if (i < a.size()) {
                Out d = as(A(i), first, *a[i]);
                if (t == '?') t = d.type;
                s += QStringLiteral(" ELSE ") + d.sql;
            }
            s += QStringLiteral(" END)");
            return {s, t};
        }
        if (pg_) {
            Out o;
            if (serverFunction(fn, e, sc, o)) return o;
        }
        if (fn == QLatin1String("TO_CHAR")) {
            argc(e, 1, 3);
            Out x = A(0);
            QString fmt = a.size() > 1 ? QLatin1Char(',') + A(1).sql : QString();
            if (x.type == 'D') return {QStringLiteral("ORA_TO_CHAR_DATE(%1%2)").arg(x.sql, fmt), 'T'};
            if (x.type == 'T' && a.size() == 1) return {x.sql, 'T'};
            if (a.size() > 2) fmt += QLatin1Char(',') + A(2).sql;  // NLS_NUMERIC_CHARACTERS
            return {QStringLiteral("ORA_TO_CHAR_NUM(%1%2)").arg(x.sql, fmt), 'T'};
        }
        if (fn == QLatin1String("TO_DATE")) {
            argc(e, 1, 3);
            Out x = A(0);
            if (x.type == 'D') return x;
            return {QStringLiteral("ORA_TO_DATE(%1%2)").arg(x.sql, a.size() > 1 ? QLatin1Char(',') + A(1).sql : QString()), 'D'};
        }
        if (fn == QLatin1String("TO_NUMBER")) {
            argc(e, 1, 3);
            return {QStringLiteral("ORA_TO_NUMBER(%1)").arg(A(0).sql), 'N'};
        }
        if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
            argc(e, 1, 2);
            Out x = A(0);
            bool date = x.type == 'D' || (a.size() == 2 && a[1]->kind == EK::Literal && a[1]->value.kind() == Variant::Text);
            if (date && x.type != 'D') x = dateArg(*a[0], sc);
            QString extra = a.size() > 1 ? QLatin1Char(',') + A(1).sql : QString();
            return {QStringLiteral("ORA_%1_%2(%3%4)").arg(fn, date ? "DATE" : "NUM", x.sql, extra), date ? 'D' : 'N'};
        }
        if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
            if (a.empty()) argc(e, 1, 255);
            QStringList parts;
            char t = '?';
            for (const auto& x : a) { Out o = expr(*x, sc); parts << o.sql; if (t == '?') t = o.type; }
            if (parts.size() == 1) return {parts[0], t};
            return {QStringLiteral("%1(%2)").arg(fn == QLatin1String("GREATEST") ? "ORA_GREATEST" : "ORA_LEAST", parts.join(QLatin1Char(','))), t};
        }
        if (fn == QLatin1String("ADD_MONTHS")) { argc(e, 2, 2); return {QStringLiteral("ORA_ADD_MONTHS(%1,%2)").arg(dateArg(*a[0], sc).sql, A(1).sql), 'D'}; }
        if (fn == QLatin1String("LAST_DAY")) { argc(e, 1, 1); return {QStringLiteral("ORA_LAST_DAY(%1)").arg(dateArg(*a[0], sc).sql), 'D'}; }
        if (fn == QLatin1String("MONTHS_BETWEEN")) { argc(e, 2, 2); return {QStringLiteral("ORA_MONTHS_BETWEEN(%1,%2)").arg(dateArg(*a[0], sc).sql, dateArg(*a[1], sc).sql), 'N'}; }
        if (fn == QLatin1String("TRIM") && !e.trimSpec.isEmpty()) {
            QString set = a.size() > 1 ? A(1).sql : QStringLiteral("' '");
            QString f = e.trimSpec == QLatin1String("LEADING") ? "ORA_LTRIM" : e.trimSpec == QLatin1String("TRAILING") ? "ORA_RTRIM" : "ORA_TRIM";
            return {QStringLiteral("%1(%2,%3)").arg(f, A(0).sql, set), 'T'};
        }
        struct Simple { const char* name; const char* engine; int lo, hi; char type; };
        static const Simple simple[] = {
            {"SUBSTR", "ORA_SUBSTR", 2, 3, 'T'}, {"INSTR", "ORA_INSTR", 2, 4, 'N'}, {"LENGTH", "ORA_LENGTH", 1, 1, 'N'},
            {"UPPER", "ORA_UPPER", 1, 1, 'T'}, {"LOWER", "ORA_LOWER", 1, 1, 'T'}, {"INITCAP", "ORA_INITCAP", 1, 1, 'T'},
            {"TRIM", "ORA_TRIM", 1, 1, 'T'}, {"LTRIM", "ORA_LTRIM", 1, 2, 'T'}, {"RTRIM", "ORA_RTRIM", 1, 2, 'T'},
            {"LPAD", "ORA_LPAD", 2, 3, 'T'}, {"RPAD", "ORA_RPAD", 2, 3, 'T'}, {"REPLACE", "ORA_REPLACE", 2, 3, 'T'},
            {"TRANSLATE", "ORA_TRANSLATE", 3, 3, 'T'}, {"CHR", "ORA_CHR", 1, 1, 'T'}, {"ASCII", "ORA_ASCII", 1, 1, 'N'},
            {"ABS", "ABS", 1, 1, 'N'}, {"MOD", "ORA_MOD", 2, 2, 'N'}, {"FLOOR", "ORA_FLOOR", 1, 1, 'N'},
            {"CEIL", "ORA_CEIL", 1, 1, 'N'}, {"POWER", "ORA_POWER", 2, 2, 'N'}, {"SIGN", "ORA_SIGN", 1, 1, 'N'},
            {"SQRT", "ORA_SQRT", 1, 1, 'N'}, {"CONCAT", "ORA_CONCAT", 2, 2, 'T'},
        };
        for (const Simple& s : simple) {
            if (fn == QLatin1String(s.name)) {
                argc(e, s.lo, s.hi);
                QStringList parts;
                for (const auto& x : a) {
                    Out o = expr(*x, sc);
                    parts << (o.type == 'D' && s.type == 'T' ? QStringLiteral("ORA_TO_CHAR_DATE(%1)").arg(o.sql) : o.sql);
                }
                return {QStringLiteral("%1(%2)").arg(QLatin1String(s.engine), parts.join(QLatin1Char(','))), s.type};
            }
        }
        // a package function of the session's own schema
        QString full = cat_.currentSchema() + QLatin1Char('.') + fn;
        if (const RoutineInfo* r = findRoutine(full); r && r->kind == RoutineKind::Function) return call(full, *r, a, sc);
        invalidIdent(fn);
    }

    // Oracle's arithmetic on the server: numeric is decimal already; dates move by days.
    Out serverArithmetic(const QString& op, Out l, Out r)
    {
        if (op != QLatin1String("*") && op != QLatin1String("/")) {
            if (l.type == 'T') l.sql = pgNumber(l.sql);
            if (r.type == 'T') r.sql = pgNumber(r.sql);
        }
        // an operand of unknown type (a null bind) is a number here
        if (l.type != 'D' && r.type != 'D') {
            if (l.type == '?') l.sql = pgNumber(l.sql);
            if (r.type == '?') r.sql = pgNumber(r.sql);
        }
        if (op == QLatin1String("/")) return {QStringLiteral("(%1 / %2)").arg(pgNumber(l.sql), r.sql), 'N'};
        if (op == QLatin1String("-") && l.type == 'D' && r.type == 'D')
            return {QStringLiteral("(EXTRACT(EPOCH FROM (%1 - %2)) / 86400)").arg(l.sql, r.sql), 'N'};
        auto days = [this](const QString& n) { return QStringLiteral("%1 * interval '1 day'").arg(pgNumber(n)); };
        if (op == QLatin1String("+") && l.type == 'D') return {QStringLiteral("(%1 + %2)").arg(l.sql, days(r.sql)), 'D'};
        if (op == QLatin1String("+") && r.type == 'D') return {QStringLiteral("(%1 + %2)").arg(r.sql, days(l.sql)), 'D'};
        if (op == QLatin1String("-") && l.type == 'D') return {QStringLiteral("(%1 - %2)").arg(l.sql, days(r.sql)), 'D'};
        return {QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql), 'N'};
    }

    // The built-in functions in the server's words; false: the common translation serves.
    bool serverFunction(const QString& fn, const Expr& e, Scope* sc, Out& out)
    {
        const auto& a = e.args;
        auto A = [&](size_t i) { return expr(*a[i], sc); };
        auto textArg = [&](size_t i) { return pgText(A(i)); };
        if (fn == QLatin1String("TO_CHAR")) {
            argc(e, 1, 3);
            Out x = A(0);
            if (x.type == 'D') out = {pgDateText(x.sql, a.size() > 1 ? A(1).sql : QString()), 'T'};
            else if (x.type == 'T' && a.size() == 1) out = x;
            else if (a.size() == 1) out = {pgNumberText(x.sql), 'T'};
            else {
                // the server's D and G are '.' and ','; Oracle's come from NLS_NUMERIC_CHARACTERS
                QString nls;
                if (a.size() > 2) {
                    static const QRegularExpression param(QStringLiteral("^\\s*NLS_NUMERIC_CHARACTERS\\s*=\\s*'(.)(.)'\\s*$"),
                                                          QRegularExpression::CaseInsensitiveOption);
                    const auto m = a[2]->kind == EK::Literal ? param.match(a[2]->value.toString()) : QRegularExpressionMatch();
                    if (!m.hasMatch() || m.captured(1) == m.captured(2))
                        throw Error::ora(12702, QStringLiteral("invalid NLS parameter string used in SQL function"));
                    nls = QStringLiteral("'%1'").arg(QString(m.captured(1) + m.captured(2)).replace(QLatin1Char('\''), QLatin1String("''")));
                } else nls = bindRef(QStringLiteral("ORA$$NLSNUM"));
                const QString fmt = a[1]->kind == EK::Literal ? a[1]->value.toString().toUpper() : QString();
                QString sql = QStringLiteral("to_char(%1, %2)").arg(pgNumber(x.sql), A(1).sql);
                if (fmt.contains(QLatin1Char('D')) || fmt.contains(QLatin1Char('G'))) sql = QStringLiteral("translate(%1, '.,', %2)").arg(sql, nls);
                out = {sql, 'T'};
            }
            return true;
        }
        if (fn == QLatin1String("TO_DATE")) {
            argc(e, 1, 3);
            Out x = A(0);
            out = x.type == 'D' ? x : Out{pgToDate(pgText(x), a.size() > 1 ? A(1).sql : QString()), 'D'};
            return true;
        }
        if (fn == QLatin1String("TO_NUMBER")) {
            argc(e, 1, 3);
            out = {pgNumber(A(0).sql), 'N'};
            return true;
        }
        if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
            argc(e, 1, 2);
            Out x = A(0);
            const bool date = x.type == 'D' || (a.size() == 2 && a[1]->kind == EK::Literal && a[1]->value.kind() == Variant::Text);
            const bool round = fn == QLatin1String("ROUND");
            if (!date) {
                out = {QStringLiteral("%1(%2%3)").arg(round ? "round" : "trunc", pgNumber(x.sql), a.size() > 1 ? QStringLiteral(", ") + pgInt(A(1).sql) : QString()), 'N'};
                return true;
            }
            if (x.type != 'D') x = dateArg(*a[0], sc);
            // the common models inline, where the server can use an index on the expression; the
            // others through the layer's functions, which know every model Oracle rounds by
            static const QHash<QString, QString> units{{"", "day"},       {"DD", "day"},     {"DDD", "day"},    {"J", "day"},
                                                       {"MM", "month"},   {"MON", "month"},  {"MONTH", "month"}, {"YYYY", "year"},
                                                       {"YEAR", "year"},  {"YY", "year"},    {"Q", "quarter"},   {"HH", "hour"},
                                                       {"HH24", "hour"},  {"MI", "minute"},  {"IW", "week"}};
            static const QHash<QString, QString> half{{"day", "12 hours"}, {"hour", "30 minutes"}, {"minute", "30 seconds"}};
            const bool literal = a.size() < 2 || (a[1]->kind == EK::Literal && a[1]->value.kind() == Variant::Text);
            const QString unit = literal ? units.value(a.size() < 2 ? QString() : a[1]->value.toString().trimmed().toUpper()) : QString();
            if (unit.isEmpty() || (round && !half.contains(unit))) {
                const QString model = a.size() < 2 ? QStringLiteral("NULL") : pgText(A(1));
                out = {QStringLiteral("oradb.ora_%1_date(%2, %3)").arg(round ? "round" : "trunc", x.sql, model), 'D'};
                return true;
            }
            const QString arg = round ? QStringLiteral("%1 + interval '%2'").arg(x.sql, half.value(unit)) : x.sql;
            out = {QStringLiteral("date_trunc('%1', %2)").arg(unit, arg), 'D'};
            return true;
        }
        if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
            if (a.empty()) argc(e, 1, 255);
            QStringList parts, nulls;
            char t = '?';
            for (const auto& x : a) {
                Out o = expr(*x, sc);
                parts << o.sql;
                nulls << o.sql + QStringLiteral(" IS NULL");
                if (t == '?') t = o.type;
            }
            // Oracle's answer is NULL when any argument is
            out = {QStringLiteral("(CASE WHEN %1 THEN NULL ELSE %2(%3) END)").arg(nulls.join(QStringLiteral(" OR ")), fn, parts.join(QLatin1Char(','))), t};
            return true;
        }
        if (fn == QLatin1String("ADD_MONTHS") || fn == QLatin1String("LAST_DAY") || fn == QLatin1String("MONTHS_BETWEEN")) {
            // calendar rules of Oracle, installed on the server with the layer's functions
            const bool two = fn != QLatin1String("LAST_DAY");
            argc(e, two ? 2 : 1, two ? 2 : 1);
            QString args = dateArg(*a[0], sc).sql;
            if (two) args += QStringLiteral(", ") + (fn == QLatin1String("ADD_MONTHS") ? pgNumber(A(1).sql) : dateArg(*a[1], sc).sql);
            out = {QStringLiteral("oradb.ora_%1(%2)").arg(fn.toLower(), args), fn == QLatin1String("MONTHS_BETWEEN") ? 'N' : 'D'};
            return true;
        }
        if (fn == QLatin1String("TRIM") && !e.trimSpec.isEmpty()) {
            const QString set = a.size() > 1 ? textArg(1) : QStringLiteral("' '");
            const char* f = e.trimSpec == QLatin1String("LEADING") ? "ltrim" : e.trimSpec == QLatin1String("TRAILING") ? "rtrim" : "btrim";
            out = {noEmpty(QStringLiteral("%1(%2, %3)").arg(QLatin1String(f), textArg(0), set)), 'T'};
            return true;
        }
        if (fn == QLatin1String("SUBSTR")) {
            argc(e, 2, 3);
            const QString s = textArg(0), p = pgInt(A(1).sql);
            // position 0 is 1; a negative one counts from the end
            QString base = QStringLiteral("(CASE WHEN %2 > 0 THEN substr(%1, %2) WHEN %2 = 0 THEN %1 WHEN -%2 <= length(%1) THEN right(%1, -%2) END)").arg(s, p);
            if (a.size() > 2) {
                const QString n = pgInt(A(2).sql);
                base = QStringLiteral("(CASE WHEN %2 < 1 THEN NULL ELSE substr(%1, 1, %2) END)").arg(base, n);
            }
            out = {noEmpty(base), 'T'};
            return true;
        }
        if (fn == QLatin1String("INSTR")) {
            argc(e, 2, 4);
            if (a.size() == 2) out = {QStringLiteral("strpos(%1, %2)").arg(textArg(0), textArg(1)), 'N'};
            else {
                QStringList args{textArg(0), textArg(1), pgNumber(A(2).sql)};
                if (a.size() > 3) args << pgNumber(A(3).sql);
                out = {QStringLiteral("oradb.ora_instr(%1)").arg(args.join(QStringLiteral(", "))), 'N'};
            }
            return true;
        }
        if (fn == QLatin1String("REPLACE")) {
            argc(e, 2, 3);
            const QString with = a.size() > 2 ? QStringLiteral("COALESCE(%1, '')").arg(textArg(2)) : QStringLiteral("''");
            out = {noEmpty(QStringLiteral("replace(%1, COALESCE(%2, ''), %3)").arg(textArg(0), textArg(1), with)), 'T'};
            return true;
        }
        if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
            argc(e, 2, 3);
            out = {noEmpty(QStringLiteral("%1(%2, %3%4)").arg(fn.toLower(), textArg(0), pgInt(A(1).sql), a.size() > 2 ? QStringLiteral(", ") + textArg(2) : QString())), 'T'};
            return true;
        }
        if (fn == QLatin1String("MOD")) {
            argc(e, 2, 2);
            const QString x = pgNumber(A(0).sql), y = pgNumber(A(1).sql);
            out = {QStringLiteral("(CASE WHEN %2 = 0 THEN %1 ELSE mod(%1, %2) END)").arg(x, y), 'N'};
            return true;
        }
        struct Simple { const char* name; const char* server; int lo, hi; char type; bool text; };
        static const Simple simple[] = {
            {"LENGTH", "length", 1, 1, 'N', true},    {"UPPER", "upper", 1, 1, 'T', true},   {"LOWER", "lower", 1, 1, 'T', true},
            {"INITCAP", "initcap", 1, 1, 'T', true},  {"TRIM", "btrim", 1, 1, 'T', true},    {"LTRIM", "ltrim", 1, 2, 'T', true},
            {"RTRIM", "rtrim", 1, 2, 'T', true},      {"TRANSLATE", "translate", 3, 3, 'T', true}, {"ASCII", "ascii", 1, 1, 'N', true},
            {"CONCAT", "concat", 2, 2, 'T', true},    {"ABS", "abs", 1, 1, 'N', false},      {"FLOOR", "floor", 1, 1, 'N', false},
            {"CEIL", "ceil", 1, 1, 'N', false},       {"POWER", "power", 2, 2, 'N', false},  {"SIGN", "sign", 1, 1, 'N', false},
            {"SQRT", "sqrt", 1, 1, 'N', false},
        };
        for (const Simple& f : simple) {
            if (fn != QLatin1String(f.name)) continue;
            argc(e, f.lo, f.hi);
            QStringList parts;
            for (size_t i = 0; i < a.size(); ++i) parts << (f.text ? textArg(i) : pgNumber(A(i).sql));
            const QString call = QStringLiteral("%1(%2)").arg(QLatin1String(f.server), parts.join(QStringLiteral(", ")));
            out = {f.type == 'T' ? noEmpty(call) : call, f.type};
            return true;
        }
        if (fn == QLatin1String("CHR")) {
            argc(e, 1, 1);
            out = {QStringLiteral("chr(%1)").arg(pgInt(A(0).sql)), 'T'};
            return true;
        }
        return false;
    }

    void flattenConcat(const Expr& e, std::vector<const Expr*>& out)
    {
        if (e.kind == EK::Binary && e.op == QLatin1String("||")) {
            flattenConcat(*e.args[0], out);
            flattenConcat(*e.args[1], out);
        } else out.push_back(&e);
    }

    Out expr(const Expr& e, Scope* sc)
    {
        switch (e.kind) {
        case EK::Literal: {
            const Variant& v = e.value;
            switch (v.kind()) {
            case Variant::Null: return {"NULL", '?'};
            case Variant::Int: return {QString::number(v.toInt()), 'N'};
            case Variant::Double: return {numberText(v.toDouble()), 'N'};
            default: {
                QString s = v.toString();
                s.replace(QLatin1Char('\''), QLatin1String("''"));
                return {QLatin1Char('\'') + s + QLatin1Char('\''), 'T'};
            }
            }
        }
        case EK::Bool:
            if (pg_) return {e.value.toInt() ? "TRUE" : "FALSE", 'N'};
            return {e.value.toInt() ? "1" : "0", 'N'};
        case EK::Bind: {
            QString bind;
            char bt = '?';
            if (locals_ && locals_->resolve({QLatin1Char(':') + e.parts[0]}, bind, bt)) return {bindRef(bind), bt};
            return {bindRef(e.parts[0]), cat_.bindType(e.parts[0])};
        }
        case EK::Name:
            if (e.outer && !outerAllowed_) throw Error::ora(1416, QStringLiteral("two tables cannot be outer-joined to each other"), QStringLiteral("(+) outside a WHERE condition"));
            return name(e, sc);
        case EK::Call: return func(e, sc);
        case EK::Star: throw Error::ora(936, QStringLiteral("missing expression"), QStringLiteral("* outside the select list"));
        case EK::Unary: {
            Out x = expr(*e.args[0], sc);
            if (e.op == QLatin1String("NOT")) return {QStringLiteral("(NOT %1)").arg(x.sql), 'N'};
            return {QStringLiteral("(-%1)").arg(x.sql), x.type};
        }
        case EK::Binary: {
            const QString& op = e.op;
            if (op == QLatin1String("||")) {
                std::vector<const Expr*> parts;
                flattenConcat(e, parts);
                QStringList s;
                for (const Expr* p : parts) {
                    Out o = expr(*p, sc);
                    s << (pg_ ? pgText(o) : o.type == 'D' ? QStringLiteral("ORA_TO_CHAR_DATE(%1)").arg(o.sql) : o.sql);
                }
                // NULL parts count as empty, and an empty result is NULL
                if (pg_) return {noEmpty(QStringLiteral("concat(%1)").arg(s.join(QLatin1Char(',')))), 'T'};
                // the engine takes at most 127 arguments per function call
                while (s.size() > 100) {
                    QStringList grouped;
                    for (qsizetype i = 0; i < s.size(); i += 100)
                        grouped << QStringLiteral("ORA_CONCAT(%1)").arg(s.mid(i, 100).join(QLatin1Char(',')));
                    s = grouped;
                }
                return {QStringLiteral("ORA_CONCAT(%1)").arg(s.join(QLatin1Char(','))), 'T'};
            }
            if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
                Out l = expr(*e.args[0], sc), r = expr(*e.args[1], sc);
                return {QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql), 'N'};
            }
            Out l = expr(*e.args[0], sc), r = expr(*e.args[1], sc);
            if (pg_ && (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*") || op == QLatin1String("/")))
                return serverArithmetic(op, l, r);
            if (op == QLatin1String("/")) return {QStringLiteral("ORA_DIV(%1,%2)").arg(l.sql, r.sql), 'N'};
            if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")) {
                if (op != QLatin1String("*") && (l.type == 'T' || r.type == 'T')) {
                    // text operands are numbers in Oracle arithmetic
                    if (l.type == 'T') l.sql = QStringLiteral("ORA_TO_NUMBER(%1)").arg(l.sql);
                    if (r.type == 'T') r.sql = QStringLiteral("ORA_TO_NUMBER(%1)").arg(r.sql);
                }
                if (op == QLatin1String("-") && l.type == 'D' && r.type == 'D')
                    return {QStringLiteral("ORA_DATE_DIFF(%1,%2)").arg(l.sql, r.sql), 'N'};
                char t = 'N';
                if (op == QLatin1String("+") && (l.type == 'D' || r.type == 'D')) t = 'D';
                if (op == QLatin1String("-") && l.type == 'D') t = r.type == 'D' ? 'N' : (r.type == '?' ? '?' : 'D');
                if (op == QLatin1String("-") && l.type == 'D' && r.type == '?') t = 'D';
                if (t == 'D') return {QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql), t};
                // quantities are decimal: the engine's binary arithmetic would leave 0.1 + 0.2 <> 0.3
                // a chain of additions is one call: nested calls would exhaust the engine's parser stack
                if (op == QLatin1String("+")) {
                    if (l.terms > 0 && l.terms < 100)
                        return {l.sql.chopped(1) + QLatin1Char(',') + r.sql + QLatin1Char(')'), t, l.terms + 1};
                    return {QStringLiteral("ORA_ADDN(%1,%2)").arg(l.sql, r.sql), t, 2};
                }
                const char* f = op == QLatin1String("-") ? "ORA_SUB" : "ORA_MUL";
                return {QStringLiteral("%1(%2,%3)").arg(QLatin1String(f), l.sql, r.sql), t};

            }
            compareTypes(l, r);
            return {QStringLiteral("(%1 %2 %3)").arg(l.sql, op, r.sql), 'N'};
        }
        case EK::IsNull: {
            Out x = expr(*e.args[0], sc);
            return {QStringLiteral("(%1 IS %2NULL)").arg(x.sql, e.negated ? "NOT " : ""), 'N'};
        }
        case EK::In: {
            Out x = expr(*e.args[0], sc);
            QString inner;
            if (e.sub) inner = subselect(*e.sub, sc).sql;
            else {
                std::vector<Out> items;
                for (size_t i = 1; i < e.args.size(); ++i) items.push_back(expr(*e.args[i], sc));
                // the list converts like a comparison with each of its values
                for (Out& it : items) compareTypes(x, it);
                QStringList parts;
                for (Out& it : items) parts << it.sql;
                inner = parts.join(QLatin1Char(','));
            }
            return {QStringLiteral("(%1 %2IN (%3))").arg(x.sql, e.negated ? "NOT " : "", inner), 'N'};
        }
        case EK::Between: {
            Out x = expr(*e.args[0], sc);
            Out lo = expr(*e.args[1], sc), hi = expr(*e.args[2], sc);
            compareTypes(x, lo);
            compareTypes(x, hi);
            return {QStringLiteral("(%1 %2BETWEEN %3 AND %4)").arg(x.sql, e.negated ? "NOT " : "", lo.sql, hi.sql), 'N'};
        }
        case EK::Like: {
            Out x = expr(*e.args[0], sc), pat = expr(*e.args[1], sc);
            QString esc = e.args.size() > 2 ? QStringLiteral(" ESCAPE ") + expr(*e.args[2], sc).sql : QString();
            return {QStringLiteral("(%1 %2LIKE %3%4)").arg(x.sql, e.negated ? "NOT " : "", pat.sql, esc), 'N'};
        }
        case EK::Exists: return {QStringLiteral("EXISTS (%1)").arg(subselect(*e.sub, sc).sql), 'N'};
        case EK::Subquery: {
            Out o = subselect(*e.sub, sc);
            return {QLatin1Char('(') + o.sql + QLatin1Char(')'), o.type};
        }
        case EK::Case: {
            QString s = QStringLiteral("(CASE");
            size_t i = 0;
            char t = '?';
            if (e.hasOperand) s += QLatin1Char(' ') + expr(*e.args[i++], sc).sql;
            size_t whenEnd = e.args.size() - (e.hasElse ? 1 : 0);
            for (; i + 1 < whenEnd + 1 && i < whenEnd; i += 2) {
                Out w = expr(*e.args[i], sc), th = expr(*e.args[i + 1], sc);
                if (t == '?') t = th.type;
                s += QStringLiteral(" WHEN %1 THEN %2").arg(w.sql, th.sql);
            }
            if (e.hasElse) {
                Out el = expr(*e.args.back(), sc);
                if (t == '?') t = el.type;
                s += QStringLiteral(" ELSE ") + el.sql;
            }
            return {s + QStringLiteral(" END)"), t};
        }
        }
        throw Error::ora(900, QStringLiteral("invalid SQL statement"));
    }

    Out subselect(const Select& s, Scope* parent)
    {
        std::vector<ColInfo> cols;
        QString sql = select(s, parent, &cols);
        return {sql, cols.empty() ? '?' : cols[0].type};
    }

    void collectConjuncts(Expr* e, std::vector<Expr*>& out)
    {
        if (e->kind == EK::Binary && e->op == QLatin1String("AND")) {
            collectConjuncts(e->args[0].get(), out);
            collectConjuncts(e->args[1].get(), out);
        } else out.push_back(e);
    }
    void outerRefs(const Expr& e, std::vector<const Expr*>& out)
    {
        if (e.kind == EK::Name && e.outer) out.push_back(&e);
        for (const auto& a : e.args) outerRefs(*a, out);
    }
    bool mentionsRownum(const Expr& e)
    {
        if (e.kind == EK::Name && e.parts.size() == 1 && e.parts[0] == QLatin1String("ROWNUM")) return true;
        for (const auto& a : e.args)
            if (mentionsRownum(*a)) return true;
        return false;
    }
    int sourceOf(Scope& sc, const Expr& ref)
    {
        const QStringList& p = ref.parts;
        for (size_t i = 0; i < sc.sources.size(); ++i) {
            const Source& s = sc.sources[i];
            if (p.size() == 2 && (s.alias == p[0] || (s.alias == s.table && s.shortName == p[0]))) return int(i);
            if (p.size() == 3 && s.table == p[0] + QLatin1Char('.') + p[1]) return int(i);
        }
        if (p.size() == 1) {
            for (size_t i = 0; i < sc.sources.size(); ++i)
                if (colType(sc.sources[i], p[0])) return int(i);
        }
        throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(p.join(QLatin1Char('.'))));
    }

    QString select(const Select& s, Scope* parent, std::vector<ColInfo>* colsOut)
    {
        QString sql = core(s, parent, colsOut, s.setOps.empty() && !s.orderBy.empty());
        for (const auto& [op, next] : s.setOps) {
            std::vector<ColInfo> other;
            QString part = core(*next, parent, &other, false);
            sql += QLatin1Char(' ') + (op == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : op) + QLatin1Char(' ') + part;
            if (colsOut && other.size() != colsOut->size())
                throw Error::ora(1789, QStringLiteral("query block has incorrect number of result columns"));
            if (colsOut)
                for (size_t i = 0; i < other.size(); ++i)
                    if ((*colsOut)[i].type == '?') (*colsOut)[i].type = other[i].type;
        }
        if (!s.setOps.empty() && !s.orderBy.empty()) {
            // ORDER BY of a compound query names result columns
            QStringList o;
            for (const OrderItem& it : s.orderBy) {
                QString t;
                if (it.expr->kind == EK::Literal) t = expr(*it.expr, nullptr).sql;
                else if (it.expr->kind == EK::Name) t = qi(it.expr->parts.last());
                else throw Error::ora(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"));
                o << t + orderSuffix(it);
            }
            sql += QStringLiteral(" ORDER BY ") + o.join(QLatin1Char(','));
        }
        if (!pendingLimit_.isEmpty() && s.setOps.empty()) {
            sql += QStringLiteral(" LIMIT ") + (pg_ ? QStringLiteral("CAST(%1 AS bigint)").arg(pendingLimit_) : pendingLimit_);
        }
        pendingLimit_.clear();
        return sql;
    }
    static QString orderSuffix(const OrderItem& it)
    {
        // Oracle sorts nulls as the highest value
        int nulls = it.nulls ? it.nulls : (it.desc ? 1 : 2);
        return QString(it.desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + (nulls == 1 ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }

    QString core(const Select& s, Scope* parent, std::vector<ColInfo>* colsOut, bool withOrder)
    {
        Scope sc;
        sc.parent = parent;
        // sources
        QStringList fromSql;
        bool ansi = false;
        for (const TableRef& r : s.from) {
            Source src;
            if (r.sub) {
                std::vector<ColInfo> cols;
                QString inner = select(*r.sub, nullptr, &cols);
                src.cols = cols;
                // an unnamed inline view still needs a name for the engine
                src.alias = r.alias.isEmpty() ? QStringLiteral("ORA$V%1").arg(++views_) : r.alias;
                fromSql << QStringLiteral("(%1) AS %2").arg(inner, qi(src.alias));
            } else {
                if (r.name.size() == 1 && r.name[0] == QLatin1String("DUAL")) {
                    src.dual = true;
                    fromSql << QString();
                } else {
                    QString table = cat_.resolveTable(r.name);
                    if (table.isEmpty()) throw Error::ora(942, QStringLiteral("table or view does not exist"), r.name.join(QLatin1Char('.')));
                    result.uses.push_back({table, 'S'});
                    src.table = table;
                    src.shortName = table.section(QLatin1Char('.'), -1);
                    src.alias = r.alias.isEmpty() ? table : r.alias;
                    if (const auto* cols = cat_.tableColumns(table)) src.cols = *cols;
                    fromSql << qi(table) + (r.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + qi(r.alias));
                }
            }
            if (!r.join.isEmpty()) ansi = true;
            sc.sources.push_back(std::move(src));
        }
        // WHERE: outer-join markers and ROWNUM limits come out of the conjunct list
        std::vector<Expr*> conj;
        if (s.where) collectConjuncts(s.where.get(), conj);
        std::vector<std::vector<Expr*>> outerOn(sc.sources.size());
        std::vector<Expr*> rest;
        QString limit;
        for (Expr* c : conj) {
            std::vector<const Expr*> refs;
            outerRefs(*c, refs);
            if (!refs.empty()) {
                if (ansi) throw Error::ora(25156, QStringLiteral("old style outer join (+) cannot be used with ANSI joins"));
                int t = sourceOf(sc, *refs[0]);
                for (const Expr* r : refs)
                    if (sourceOf(sc, *r) != t) throw Error::ora(1468, QStringLiteral("a predicate may reference only one outer-joined table"));
                outerOn[t].push_back(c);
                continue;
            }
            if (mentionsRownum(*c)) {
                if (c->kind == EK::Binary && c->args[0]->kind == EK::Name && c->args[0]->parts.size() == 1 &&
                    c->args[0]->parts[0] == QLatin1String("ROWNUM") && !mentionsRownum(*c->args[1])) {
                    QString n = expr(*c->args[1], &sc).sql;
                    if (c->op == QLatin1String("<=")) limit = n;
                    else if (c->op == QLatin1String("<")) limit = QStringLiteral("(%1)-1").arg(n);
                    else if (c->op == QLatin1String("=") ) limit = QStringLiteral("(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(n);
                    else throw Error::ora(904, QStringLiteral("\"ROWNUM\": invalid identifier"), QStringLiteral("unsupported ROWNUM condition"));
                    continue;
                }
                throw Error::ora(904, QStringLiteral("\"ROWNUM\": invalid identifier"), QStringLiteral("unsupported ROWNUM condition"));
            }
            rest.push_back(c);
        }
        // FROM text: inner tables first, outer-joined tables after them in their order
        QString from;
        {
            QStringList inner;
            QStringList outers;
            for (size_t i = 0; i < sc.sources.size(); ++i) {
                if (sc.sources[i].dual) continue;
                const TableRef& r = s.from[i];
                if (!outerOn[i].empty()) {
                    outerAllowed_ = true;
                    QStringList on;
                    for (Expr* c : outerOn[i]) on << expr(*c, &sc).sql;
                    outerAllowed_ = false;
                    outers << QStringLiteral(" LEFT JOIN %1 ON %2").arg(fromSql[int(i)], on.join(QStringLiteral(" AND ")));
                } else if (!r.join.isEmpty()) {
                    QString j = r.join == QLatin1String("INNER") ? QStringLiteral(" JOIN ") : QStringLiteral(" %1 JOIN ").arg(r.join == QLatin1String("CROSS") ? "CROSS" : r.join == QLatin1String("LEFT") ? "LEFT" : r.join);
                    if (r.join == QLatin1String("RIGHT") || r.join == QLatin1String("FULL"))
                        throw Error::ora(933, QStringLiteral("SQL command not properly ended"), QStringLiteral("RIGHT/FULL joins are not supported"));
                    QString part = j + fromSql[int(i)];
                    if (r.on) part += QStringLiteral(" ON ") + expr(*r.on, &sc).sql;
                    if (inner.isEmpty()) throw Error::ora(933, QStringLiteral("SQL command not properly ended"));
                    inner.last() += part;
                } else inner << fromSql[int(i)];
            }
            if (inner.isEmpty() && !outers.isEmpty()) throw Error::ora(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
            // the server joins a LEFT JOIN to the table just before it: the comma list becomes
            // cross joins, so the ON condition sees every table on its left
            from = inner.join(pg_ ? QStringLiteral(" CROSS JOIN ") : QStringLiteral(", ")) + outers.join(QString());
        }
        // select list
        QStringList items;
        std::vector<ColInfo> cols;
        rownumAllowed_ = true;
        const QString outerKey = rowKey_;
        rowKey_ = from.isEmpty() ? QStringLiteral("0") : QStringLiteral("row_number() OVER ()");
        for (const SelectItem& it : s.items) {
            if (it.expr->kind == EK::Star) {
                bool any = false;
                for (const Source& src : sc.sources) {
                    if (src.dual && it.expr->parts.isEmpty()) { items << QStringLiteral("'X' AS \"DUMMY\""); cols.push_back({"DUMMY", 'T'}); any = true; continue; }
                    if (!it.expr->parts.isEmpty()) {
                        const QStringList& q = it.expr->parts;
                        bool match = (q.size() == 1 && (src.alias == q[0] || (src.alias == src.table && src.shortName == q[0]))) ||
                                     (q.size() == 2 && src.table == q.join(QLatin1Char('.')));
                        if (!match) continue;
                    }
                    for (const ColInfo& c : src.cols) {
                        items << qi(src.alias) + QLatin1Char('.') + qi(c.name) + QStringLiteral(" AS ") + resultIdent(c.name);
                        cols.push_back(c);
                    }
                    any = true;
                }
                if (!any) invalidIdent(it.expr->parts.join(QLatin1Char('.')));
                continue;
            }
            Out o = expr(*it.expr, &sc);
            QString nm = it.alias.isEmpty() ? exprName(*it.expr) : it.alias;
            items << o.sql + QStringLiteral(" AS ") + resultIdent(nm);
            cols.push_back({nm, o.type});
            sc.aliases.insert(nm, o.type);
        }
        rownumAllowed_ = false;
        rowKey_ = outerKey;
        QString sql = QStringLiteral("SELECT ");
        if (s.distinct) sql += QStringLiteral("DISTINCT ");
        sql += items.join(QStringLiteral(", "));
        const qsizetype itemsEnd = sql.size();
        if (!from.isEmpty()) sql += QStringLiteral(" FROM ") + from;
        if (!rest.empty()) {
            QStringList w;
            for (Expr* c : rest) w << expr(*c, &sc).sql;
            sql += QStringLiteral(" WHERE ") + w.join(QStringLiteral(" AND "));
        }
        if (!s.groupBy.empty()) {
            QStringList g;
            for (const auto& x : s.groupBy) g << expr(*x, &sc).sql;
            sql += QStringLiteral(" GROUP BY ") + g.join(QLatin1Char(','));
        }
        if (s.having) sql += QStringLiteral(" HAVING ") + expr(*s.having, &sc).sql;
        if (withOrder) {
            QStringList o;
            inOrderBy_ = true;
            // the server orders a DISTINCT query only by what it selects: an expression over the
            // selected columns (TO_NUMBER(CODIGO)) is selected under a hidden name, left out outside
            QStringList outer, hidden;
            for (const OrderItem& it : s.orderBy) {
                const QString x = expr(*it.expr, &sc).sql;
                o << x + orderSuffix(it);
                if (!s.distinct) continue;
                qsizetype i = 0;
                while (i < qsizetype(cols.size()) && items[i] != x + QStringLiteral(" AS ") + qi(cols[i].name) && x != qi(cols[i].name)) ++i;
                if (i >= qsizetype(cols.size())) distinctOrderKey(s, *it.expr);
                if (!pg_) continue;
                if (i < qsizetype(cols.size())) {
                    outer << qi(cols[i].name) + orderSuffix(it);
                } else {
                    const QString name = QStringLiteral("ora$order%1").arg(hidden.size() + 1);
                    hidden << x + QStringLiteral(" AS ") + qi(name);
                    outer << qi(name) + orderSuffix(it);
                }
            }
            inOrderBy_ = false;
            if (hidden.isEmpty()) {
                sql += QStringLiteral(" ORDER BY ") + o.join(QLatin1Char(','));
            } else {
                sql.insert(itemsEnd, QStringLiteral(", ") + hidden.join(QStringLiteral(", ")));
                QStringList names;
                for (const auto& c : cols) names << resultIdent(c.name);
                sql = QStringLiteral("SELECT %1 FROM (%2) AS \"ora$distinct\" ORDER BY %3").arg(names.join(QStringLiteral(", ")), sql, outer.join(QLatin1Char(',')));
            }
        }
        if (!limit.isEmpty()) {
            if (!s.setOps.empty() && pg_) sql = QStringLiteral("SELECT * FROM (%1) AS \"ora$limit\" LIMIT CAST(%2 AS bigint)").arg(sql, limit);
            else if (!s.setOps.empty()) sql = QStringLiteral("SELECT * FROM (%1 LIMIT %2)").arg(sql, limit);
            else pendingLimit_ = limit;
        }
        if (colsOut) *colsOut = cols;
        return sql;
    }

    Scope tableScope(const QStringList& name, const QString& alias, QString& engineName, char privilege)
    {
        engineName = cat_.resolveTable(name);
        if (engineName.isEmpty()) throw Error::ora(942, QStringLiteral("table or view does not exist"), name.join(QLatin1Char('.')));
        result.uses.push_back({engineName, privilege});
        Scope sc;
        Source src;
        src.table = engineName;
        src.shortName = engineName.section(QLatin1Char('.'), -1);
        src.alias = alias.isEmpty() ? engineName : alias;
        if (const auto* cols = cat_.tableColumns(engineName)) src.cols = *cols;
        sc.sources.push_back(src);
        return sc;
    }
    static QString qualifiedQuoted(const QString& table)
    {
        QStringList q;
        for (const QString& p : table.split(QLatin1Char('.'))) q << QLatin1Char('"') + p + QLatin1Char('"');
        return q.join(QLatin1Char('.'));
    }
    static const ColInfo* findCol(Scope& sc, const QString& col)
    {
        for (const ColInfo& c : sc.sources[0].cols)
            if (c.name == col) return &c;
        return nullptr;
    }
    // Values written to a column: a NULL key and a text longer than the column are refused as the
    // server refuses them.
    QString checked(const QString& value, const QString& table, const ColInfo& c)
    {
        static const QRegularExpression plainBind(QStringLiteral("^:[A-Z0-9_$#]+$"));
        static const QRegularExpression serverBind(QStringLiteral("^\\$\\d+$"));
        if ((c.rowid || (c.type == 'T' && c.len > 0)) && (pg_ ? serverBind : plainBind).match(value).hasMatch()) {
            BindCheck k;
            k.bind = pg_ ? value.mid(1).toInt() - 1 : int(result.binds.indexOf(value.mid(1)));
            k.maxLen = c.rowid ? 0 : c.len;
            k.notNull = c.rowid;
            k.table = qualifiedQuoted(table);
            k.column = c.name;
            result.checks.push_back(k);
            return value;
        }
        if (pg_) return value;  // the server checks its own columns
        if (c.rowid)
            return QStringLiteral("ORA_NOT_NULL(%1,'%2','%3')").arg(value, QString(qualifiedQuoted(table)).replace(QLatin1Char('\''), QLatin1String("''")), c.name);
        if (c.type == 'T' && c.len > 0)
            return QStringLiteral("ORA_CHECK_LEN(%1,%2,'%3','%4')").arg(value).arg(c.len).arg(QString(qualifiedQuoted(table)).replace(QLatin1Char('\''), QLatin1String("''")), c.name);
        return value;
    }
    // A DISTINCT query is ordered only by what it selects or by an expression of the selected
    // columns: a key of another column would decide between rows DISTINCT has merged.
    static void columnsOf(const Expr& e, QStringList& out)
    {
        if (e.kind == EK::Name) out << e.parts.last();
        for (const ExprP& a : e.args)
            if (a) columnsOf(*a, out);
    }
    static void distinctOrderKey(const Select& s, const Expr& key)
    {
        QStringList selected, used;
        for (const SelectItem& it : s.items) {
            if (it.expr->kind == EK::Star) return;
            if (it.expr->kind == EK::Name) selected << it.expr->parts.last();
            if (!it.alias.isEmpty()) selected << it.alias;
        }
        columnsOf(key, used);
        for (const QString& c : std::as_const(used))
            if (!selected.contains(c, Qt::CaseInsensitive)) throw Error::ora(1791, QStringLiteral("not a SELECTed expression"), c);
    }
    // Text stored into a number column: Oracle converts it (ORA-01722 when it is no number); the
    // server refuses a text-typed value there, and takes NVL(:A, :B) of two null binds for text.
    Out assigned(Out o, char columnType) const
    {
        if (pg_ && (o.type == 'T' || o.type == '?') && (columnType == 'N' || columnType == 'I')) return {pgNumber(o.sql), 'N'};
        return o;
    }
    char columnType(Scope& sc, const QString& col)
    {
        char t = colType(sc.sources[0], col);
        if (!t) invalidIdent(col);
        return t;
    }

    void statement(const Statement& st)
    {
        switch (st.kind) {
        case SK::Select: {
            result.isQuery = true;
            result.sql = select(*st.select, nullptr, &result.columns);
            break;
        }
        case SK::Insert: {
            result.writes = true;
            QString table;
            Scope sc = tableScope(st.table, st.alias, table, 'I');
            QStringList cols = st.columns;
            if (cols.isEmpty())
                for (const ColInfo& c : sc.sources[0].cols) cols << c.name;
            QStringList qcols;
            std::vector<char> types;
            for (const QString& c : cols) {
                types.push_back(columnType(sc, c));
                qcols << qi(c);
            }
            for (const ColInfo& c : sc.sources[0].cols)
                if (c.rowid && !cols.contains(c.name))
                    throw Error::ora(1400, QStringLiteral("cannot insert NULL into (%1.\"%2\")").arg(qualifiedQuoted(table), c.name));
            QString sql = QStringLiteral("INSERT INTO %1 (%2) ").arg(qi(table), qcols.join(QLatin1Char(',')));
            if (!st.values.empty()) {
                const auto& row = st.values[0];
                if (row.size() != size_t(cols.size()))
                    throw Error::ora(row.size() < size_t(cols.size()) ? 947 : 913, row.size() < size_t(cols.size()) ? QStringLiteral("not enough values") : QStringLiteral("too many values"));
                QStringList vals;
                for (size_t i = 0; i < row.size(); ++i) {
                    Out o = types[i] == 'D' ? dateArg(*row[i], nullptr) : assigned(expr(*row[i], nullptr), types[i]);
                    vals << checked(o.sql, table, *findCol(sc, cols[int(i)]));
                }
                sql += QStringLiteral("VALUES (%1)").arg(vals.join(QLatin1Char(',')));
            } else {
                std::vector<ColInfo> sc2;
                sql += select(*st.select, nullptr, &sc2);
                if (sc2.size() != size_t(cols.size()))
                    throw Error::ora(sc2.size() < size_t(cols.size()) ? 947 : 913, sc2.size() < size_t(cols.size()) ? QStringLiteral("not enough values") : QStringLiteral("too many values"));
            }
            result.sql = sql;
            break;
        }
        case SK::Update: {
            result.writes = true;
            QString table;
            Scope sc = tableScope(st.table, st.alias, table, 'U');
            rowKey_ = qi(st.alias.isEmpty() ? table : st.alias) + QStringLiteral(".rowid");
            QStringList sets;
            for (const Assign& a : st.sets) {
                if (a.cols.size() == 1) {
                    const QString c = a.cols[0].last();
                    char t = columnType(sc, c);
                    Out o = t == 'D' ? dateArg(*a.value, &sc) : assigned(expr(*a.value, &sc), t);
                    sets << qi(c) + QStringLiteral(" = ") + checked(o.sql, table, *findCol(sc, c));
                } else {
                    QStringList names;
                    for (const QStringList& c : a.cols) { columnType(sc, c.last()); names << qi(c.last()); }
                    sets << QStringLiteral("(%1) = %2").arg(names.join(QLatin1Char(',')), expr(*a.value, &sc).sql);
                }
            }
            QString sql = QStringLiteral("UPDATE %1%2 SET %3").arg(qi(table), st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + qi(st.alias), sets.join(QStringLiteral(", ")));
            if (st.where) sql += QStringLiteral(" WHERE ") + expr(*st.where, &sc).sql;
            result.sql = sql;
            break;
        }
        case SK::Delete: {
            result.writes = true;
            QString table;
            Scope sc = tableScope(st.table, st.alias, table, 'D');
            QString sql = QStringLiteral("DELETE FROM %1%2").arg(qi(table), st.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + qi(st.alias));
            if (st.where) sql += QStringLiteral(" WHERE ") + expr(*st.where, &sc).sql;
            result.sql = sql;
            break;
        }
        default: throw Error::ora(900, QStringLiteral("invalid SQL statement"));
        }
    }

    // Rewrites the CURRVAL of a sequence that the statement also advances: Oracle gives the new value.
    void finish()
    {
        if (pg_) {
            // one value per sequence per row: the first mention advances, whether NEXTVAL or CURRVAL
            for (const QString& seq : std::as_const(pgAdvanced_)) {
                const QString name = pg::objectName(seq);
                const QString next = QStringLiteral("nextval('%1')").arg(name), curr = QStringLiteral("currval('%1')").arg(name);
                const qsizetype n = result.sql.indexOf(next), c = result.sql.indexOf(curr);
                if (c >= 0 && c < n) {
                    result.sql.replace(n, next.size(), curr);
                    result.sql.replace(c, curr.size(), next);
                }
            }
            return;
        }
        for (const QString& seq : std::as_const(nextvalSeqs_))
            result.sql.replace(QStringLiteral("ORA_CURRVAL('%1',").arg(seq), QStringLiteral("ORA_NEXTVAL('%1',").arg(seq));
    }

    QSet<QString> pgAdvanced_;  // sequences a NEXTVAL of this statement advances (server)
    bool rownumAllowed_ = false;
    bool outerAllowed_ = false;
    QString rowKey_ = QStringLiteral("0");  // what tells one row from the next where NEXTVAL is evaluated
    QSet<QString> nextvalSeqs_;
    int views_ = 0;
    bool inOrderBy_ = false;
    QString pendingLimit_;

private:
    const QString& src_;
    Catalog& cat_;
    LocalResolver* locals_;
    QSet<QString> bindSet_;
};

}  // namespace

Translation translate(const QString& src, const Statement& st, Catalog& cat, LocalResolver* locals)
{
    Translator t(src, cat, locals);
    t.statement(st);
    t.finish();
    return std::move(t.result);
}

Translation translateExpression(const QString& src, const Expr& e, Catalog& cat, LocalResolver* locals)
{
    Translator t(src, cat, locals);
    t.rownumAllowed_ = false;
    auto o = t.expr(e, nullptr);
    t.result.sql = QStringLiteral("SELECT ") + o.sql;
    t.result.isQuery = true;
    t.result.plsql = true;
    t.result.columns.push_back({QStringLiteral("V"), o.type});
    t.finish();
    return std::move(t.result);
}

QString executableObject(const QString& qualifiedName)
{
    const QStringList parts = qualifiedName.split(QLatin1Char('.'));
    return parts.size() >= 3 ? parts[0] + QLatin1Char('.') + parts[1] : qualifiedName;
}

}  // namespace oradb::sql
