// The server backend's connection (libpq).
#include "pg_engine.h"

#include "decimal.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <libpq-fe.h>

namespace oradb::pg {

namespace {

// type oids of the server's built-in types
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

const QDate& epoch()
{
    static const QDate e(1899, 12, 30);
    return e;
}

int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD[ HH:MI:SS[.ffffff]][+zz]" → days since 1899-12-30
Variant dateValue(const char* s, int len)
{
    if (len < 10) return Variant(QString::fromUtf8(s, len));
    const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
    if (y < 0 || m < 0 || d < 0) return Variant(QString::fromUtf8(s, len));
    double days = double(epoch().daysTo(QDate(y, m, d)));
    if (len >= 19) {
        const int hh = digits(s + 11, 2), mi = digits(s + 14, 2), ss = digits(s + 17, 2);
        double secs = hh * 3600 + mi * 60 + ss;
        if (len > 20 && s[19] == '.') {
            int i = 20;
            double scale = 0.1;
            while (i < len && s[i] >= '0' && s[i] <= '9') { secs += (s[i] - '0') * scale; scale /= 10; ++i; }
        }
        days += secs / 86400.0;
    }
    return Variant::date(days);
}

Variant numericValue(const char* s, int len)
{
    // integral values travel as integers, as the embedded engine gives them
    const char* dot = static_cast<const char*>(memchr(s, '.', size_t(len)));
    bool integral = true;
    if (dot)
        for (const char* p = dot + 1; p < s + len; ++p)
            if (*p != '0') { integral = false; break; }
    if (memchr(s, 'e', size_t(len)) || memchr(s, 'N', size_t(len))) integral = false;
    if (integral) {
        const int n = dot ? int(dot - s) : len;
        if (n <= 18) {
            bool ok = false;
            const qint64 v = QByteArray::fromRawData(s, n).toLongLong(&ok);
            if (ok) return Variant(v);
        }
    }
    return Variant(decimal::round15(QByteArray::fromRawData(s, len).toDouble()));
}

Variant value(const PGresult* r, int row, int col)
{
    if (PQgetisnull(r, row, col)) return Variant();
    const char* s = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
    case kBool: return Variant(qint64(s[0] == 't' ? 1 : 0));
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return Variant(QByteArray::fromRawData(s, len).toLongLong());
    case kFloat4:
    case kFloat8: return Variant(QByteArray::fromRawData(s, len).toDouble());
    case kNumeric: return numericValue(s, len);
    case kDate:
    case kTimestamp:
    case kTimestampTz: return dateValue(s, len);
    case kBytea: {
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return Variant::blob(out);
    }
    default: return Variant(QString::fromUtf8(s, len));
    }
}

QString dateText(double days)
{
    double whole = std::floor(days);
    qint64 secs = std::llround((days - whole) * 86400.0);
    if (secs >= 86400) { whole += 1; secs -= 86400; }
    const QDate d = epoch().addDays(qint64(whole));
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

// Text form of a parameter; a null QByteArray is SQL NULL (the empty string is NULL too).
QByteArray paramText(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Null: return QByteArray();
    case Variant::Int: return QByteArray::number(v.toInt());
    case Variant::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return QByteArray("NaN");
        // the screens' doubles carry binary noise (10.1 + 10.2): sent as their decimal value
        return numberText(decimal::round15(d)).toLatin1();
    }
    case Variant::Date: return dateText(v.toDouble()).toLatin1();
    case Variant::Text: {
        const QString s = v.toString();
        return s.isEmpty() ? QByteArray() : s.toUtf8();
    }
    case Variant::Blob: {
        const QByteArray b = v.toBlob();
        return b.isEmpty() ? QByteArray() : QByteArray("\\x") + b.toHex();
    }
    }
    return QByteArray();
}

QString text(const char* s) { return QString::fromUtf8(s ? s : "").trimmed(); }

}  // namespace

bool isConnectionName(const QString& name)
{
    static const QRegularExpression keyValue(QStringLiteral("^\\s*(host|hostaddr|port|dbname|user|service)\\s*="));
    return name.startsWith(QLatin1String("postgresql://")) || name.startsWith(QLatin1String("postgres://")) ||
           keyValue.match(name).hasMatch();
}

QString displayName(const QString& name)
{
    QString out = name;
    static const QRegularExpression urlPassword(QStringLiteral("^(postgres(ql)?://[^:/@]*):[^@]*@"));
    static const QRegularExpression kvPassword(QStringLiteral("password\\s*=\\s*('([^'\\\\]|\\\\.)*'|\\S+)"));
    out.replace(urlPassword, QStringLiteral("\\1:***@"));
    out.replace(kvPassword, QStringLiteral("password=***"));
    static const QRegularExpression queryPassword(QStringLiteral("([?&]password=)[^&]*"));
    out.replace(queryPassword, QStringLiteral("\\1***"));
    return out;
}

QString objectName(const QString& oracleName)
{
    QStringList parts = oracleName.split(QLatin1Char('.'));
    for (QString& p : parts) {
        p = p.toLower();
        // names the server would not take unquoted ($, #) are quoted
        static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
        if (!plain.match(p).hasMatch()) p = QLatin1Char('"') + p.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    return parts.join(QLatin1Char('.'));
}

QString routineName(const QString& oracleName)
{
    QStringList parts = oracleName.split(QLatin1Char('.'));
    if (parts.size() == 3) parts = QStringList{parts[0], parts[1] + QStringLiteral("__") + parts[2]};
    return objectName(parts.join(QLatin1Char('.')));
}

unsigned paramType(char type)
{
    switch (type) {
    case 'I': return kInt8;
    case 'N': return kNumeric;
    case 'T': return kText;
    case 'D': return kTimestamp;
    case 'B': return kBytea;
    default: return 0;
    }
}

Connection::Connection(const QString& name, const QString& user, const QString& password)
{
    const QByteArray dbname = name.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    // dates are wall-clock values without a zone, as on the ERP: the session works in UTC so that
    // the server never shifts them; ISO dates are what the values are read from. A station may
    // name itself in the URL (?application_name=posto07): the server's activity then shows it.
    std::vector<const char*> keys{"dbname", "fallback_application_name", "client_encoding", "options"};
    std::vector<const char*> values{dbname.constData(), "desossa", "UTF8", "-c TimeZone=UTC -c DateStyle=ISO,YMD -c IntervalStyle=postgres -c client_min_messages=warning"};
    if (!user.isEmpty()) { keys.push_back("user"); values.push_back(u.constData()); }
    if (!password.isNull()) { keys.push_back("password"); values.push_back(p.constData()); }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString msg = conn_ ? text(PQerrorMessage(conn_)) : QStringLiteral("out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        const QString tech = QStringLiteral("server %1: %2").arg(displayName(name), msg);
        if (msg.contains(QLatin1String("authentication failed")) || msg.contains(QLatin1String("password")) ||
            (msg.contains(QLatin1String("does not exist")) && msg.contains(QLatin1String("role"))))
            throw Error::ora(1017, QStringLiteral("invalid username/password; logon denied"), tech);
        if (msg.contains(QLatin1String("database")) && msg.contains(QLatin1String("does not exist")))
            throw Error::ora(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"), tech);
        throw Error::ora(12541, QStringLiteral("TNS:no listener"), tech);
    }
    Result r;
    once(QStringLiteral("SELECT upper(session_user)"), {}, &r);
    if (!r.rows.empty()) serverUser_ = r.rows[0][0].toString();
}

Connection::~Connection()
{
    if (conn_) PQfinish(conn_);
}

bool Connection::inTransaction() const
{
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool Connection::broken() const { return PQstatus(conn_) != CONNECTION_OK; }

void Connection::reconnect()
{
    PQreset(conn_);
    prepared_.clear();
    if (PQstatus(conn_) != CONNECTION_OK)
        throw Error::ora(3114, QStringLiteral("not connected to ORACLE"), QStringLiteral("reconnect: %1").arg(text(PQerrorMessage(conn_))));
}

void Connection::recover()
{
    if (mayReconnect && !mayReconnect())
        throw Error::ora(3114, QStringLiteral("not connected to ORACLE"),
                         QStringLiteral("the connection to the server was lost inside a transaction; roll the transaction back"));
    reconnect();
    if (afterReconnect) afterReconnect();
}

void Connection::check(PGresult* r, const QString& sql, Result* out)
{
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        struct Free {
            PGresult* r;
            ~Free() { PQclear(r); }
        } f{r};
        raise(conn_, r, sql);
    }
    if (out) {
        const int ncol = PQnfields(r), nrow = PQntuples(r);
        out->names.clear();
        out->types.clear();
        for (int c = 0; c < ncol; ++c) {
            out->names.push_back(QString::fromUtf8(PQfname(r, c)));
            out->types.push_back(PQftype(r, c));
        }
        out->rows.clear();
        out->rows.reserve(size_t(nrow));
        for (int i = 0; i < nrow; ++i) {
            std::vector<Variant> row;
            row.reserve(size_t(ncol));
            for (int c = 0; c < ncol; ++c) row.push_back(value(r, i, c));
            out->rows.push_back(std::move(row));
        }
        const char* n = PQcmdTuples(r);
        out->affected = st == PGRES_TUPLES_OK ? nrow : (n && *n ? QByteArray(n).toLongLong() : 0);
    }
    PQclear(r);
}

void Connection::exec(const QString& sql)
{
    if (broken()) recover();
    check(PQexec(conn_, sql.toUtf8().constData()), sql, nullptr);
}

namespace {
struct Params {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    explicit Params(const std::vector<Variant>& params)
    {
        texts.reserve(params.size());
        for (const Variant& v : params) texts.push_back(paramText(v));
        for (const QByteArray& t : texts) values.push_back(t.isNull() ? nullptr : t.constData());
    }
};
}  // namespace

void Connection::run(const QString& sql, const std::vector<Variant>& params, const std::vector<unsigned>& types, Result* out, bool guarded)
{
    if (broken()) recover();
    QString key = sql;
    key.reserve(sql.size() + int(types.size()) * 5 + 1);
    key += QChar(1);
    for (unsigned t : types) key += QString::number(t) + QLatin1Char(',');
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        if (prepared_.size() > 2000) {
            exec(QStringLiteral("DEALLOCATE ALL"));
            prepared_.clear();
        }
        const QByteArray name = "oradb_" + QByteArray::number(++nextName_);
        std::vector<Oid> oids(types.begin(), types.end());
        check(PQprepare(conn_, name.constData(), sql.toUtf8().constData(), int(oids.size()), oids.data()), sql, nullptr);
        it = prepared_.insert(key, name);
    }
    Params p(params);
    if (!guarded) {
        check(PQexecPrepared(conn_, it.value().constData(), int(p.values.size()), p.values.data(), nullptr, nullptr, 0), sql, out);
        return;
    }
    // savepoint, statement and release in one round trip
    static const char* const save = "SAVEPOINT ORA_STMT";
    static const char* const release = "RELEASE SAVEPOINT ORA_STMT";
    PGresult* got[3] = {nullptr, nullptr, nullptr};
    struct Free {
        PGresult** r;
        ~Free()
        {
            for (int i = 0; i < 3; ++i) PQclear(r[i]);
        }
    } freeAll{got};
    const bool sent = PQenterPipelineMode(conn_) == 1 && PQsendQueryParams(conn_, save, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQsendQueryPrepared(conn_, it.value().constData(), int(p.values.size()), p.values.data(), nullptr, nullptr, 0) == 1 &&
                      PQsendQueryParams(conn_, release, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 && PQpipelineSync(conn_) == 1;
    // each query's results end with a null; the sync point closes the pipeline
    int query = 0;
    for (int idle = 0; sent && idle < 4;) {
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            if (query < 3) ++query;
            else ++idle;
            if (broken()) break;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (query < 3 && !got[query]) got[query] = r;
        else PQclear(r);
    }
    PQexitPipelineMode(conn_);
    auto ok = [](PGresult* r) { return r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK); };
    if (!ok(got[0])) raise(conn_, got[0], QString::fromLatin1(save));
    if (!ok(got[1])) {
        // only this statement is undone: the transaction goes on
        if (!broken()) {
            try {
                exec(QStringLiteral("ROLLBACK TO SAVEPOINT ORA_STMT; RELEASE SAVEPOINT ORA_STMT"));
            } catch (const Error&) {
            }
        }
        raise(conn_, got[1] && PQresultStatus(got[1]) != PGRES_PIPELINE_ABORTED ? got[1] : nullptr, sql);
    }
    if (!ok(got[2])) raise(conn_, got[2], QString::fromLatin1(release));
    PGresult* r = got[1];
    got[1] = nullptr;
    check(r, sql, out);
}

void Connection::once(const QString& sql, const std::vector<Variant>& params, Result* out)
{
    if (broken()) recover();
    Params p(params);
    check(PQexecParams(conn_, sql.toUtf8().constData(), int(p.values.size()), nullptr, p.values.data(), nullptr, nullptr, 0), sql, out);
}

void raise(pg_conn* conn, const pg_result* r, const QString& sql)
{
    auto field = [&](int code) { return r ? text(PQresultErrorField(r, code)) : QString(); };
    const QString state = field(PG_DIAG_SQLSTATE);
    QString msg = field(PG_DIAG_MESSAGE_PRIMARY);
    if (msg.isEmpty()) msg = text(PQerrorMessage(conn));
    const QString tech = QStringLiteral("%1 (server state %2) in: %3").arg(msg, state.isEmpty() ? QStringLiteral("-") : state, sql.left(2000));
    // a server routine that raises an Oracle error names it: "ORA-nnnnn: text"
    static const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5}): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    if (auto m = ora.match(msg); m.hasMatch()) throw Error::ora(m.captured(1).toInt(), m.captured(2), tech);
    const QString schema = field(PG_DIAG_SCHEMA_NAME).toUpper(), table = field(PG_DIAG_TABLE_NAME).toUpper(),
                  column = field(PG_DIAG_COLUMN_NAME).toUpper(), constraint = field(PG_DIAG_CONSTRAINT_NAME).toUpper();
    if (state.isEmpty() || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02") ||
        state == QLatin1String("57P03") || (conn && PQstatus(conn) != CONNECTION_OK))
        throw Error::ora(3113, QStringLiteral("end-of-file on communication channel"), tech);
    if (state == QLatin1String("23505"))
        throw Error::ora(1, QStringLiteral("unique constraint (%1.%2) violated").arg(schema, constraint), tech);
    if (state == QLatin1String("23502"))
        throw Error::ora(1400, QStringLiteral("cannot insert NULL into (\"%1\".\"%2\".\"%3\")").arg(schema, table, column), tech);
    if (state == QLatin1String("23503")) {
        if (msg.contains(QLatin1String("still referenced")) || msg.contains(QLatin1String("update or delete")))
            throw Error::ora(2292, QStringLiteral("integrity constraint (%1.%2) violated - child record found").arg(schema, constraint), tech);
        throw Error::ora(2291, QStringLiteral("integrity constraint (%1.%2) violated - parent key not found").arg(schema, constraint), tech);
    }
    if (state == QLatin1String("23514"))
        throw Error::ora(2290, QStringLiteral("check constraint (%1.%2) violated").arg(schema, constraint), tech);
    if (state == QLatin1String("22P02") || state == QLatin1String("22018"))
        throw Error::ora(1722, QStringLiteral("invalid number"), tech);
    if (state == QLatin1String("22008"))
        throw Error::ora(1847, QStringLiteral("day of month must be between 1 and last day of month"), tech);
    if (state == QLatin1String("22007")) throw Error::ora(1861, QStringLiteral("literal does not match format string"), tech);
    if (state == QLatin1String("22012")) throw Error::ora(1476, QStringLiteral("divisor is equal to zero"), tech);
    if (state == QLatin1String("22003")) throw Error::ora(1426, QStringLiteral("numeric overflow"), tech);
    if (state == QLatin1String("22001")) throw Error::ora(12899, QStringLiteral("value too large for column"), tech);
    if (state == QLatin1String("21000")) throw Error::ora(1427, QStringLiteral("single-row subquery returns more than one row"), tech);
    if (state == QLatin1String("42P01")) throw Error::ora(942, QStringLiteral("table or view does not exist"), tech);
    if (state == QLatin1String("42703") || state == QLatin1String("42883")) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\"|(\\w+)\\("));
        auto m = quoted.match(msg);
        const QString name = m.hasMatch() ? (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper() : QString();
        throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(name), tech);
    }
    if (state == QLatin1String("42702")) throw Error::ora(918, QStringLiteral("column ambiguously defined"), tech);
    if (state == QLatin1String("42803")) {
        if (msg.contains(QLatin1String("aggregate functions are not allowed")))
            throw Error::ora(934, QStringLiteral("group function is not allowed here"), tech);
        throw Error::ora(979, QStringLiteral("not a GROUP BY expression"), tech);
    }
    if (state == QLatin1String("42601")) {
        if (msg.contains(QLatin1String("same number of columns")))
            throw Error::ora(1789, QStringLiteral("query block has incorrect number of result columns"), tech);
        throw Error::ora(900, QStringLiteral("invalid SQL statement"), tech);
    }
    if (state == QLatin1String("42501")) {
        // a routine without EXECUTE is, as on Oracle, a name the user cannot see
        static const QRegularExpression function(QStringLiteral("^permission denied for function (\\S+)"));
        if (auto m = function.match(msg); m.hasMatch())
            throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(m.captured(1).toUpper().replace(QLatin1String("__"), QLatin1String("."))), tech);
        throw Error::ora(1031, QStringLiteral("insufficient privileges"), tech);
    }
    if (state == QLatin1String("42P07") || state == QLatin1String("42710"))
        throw Error::ora(955, QStringLiteral("name is already used by an existing object"), tech);
    if (state == QLatin1String("55000") && msg.contains(QLatin1String("currval")))
        throw Error::ora(8002, QStringLiteral("sequence CURRVAL is not yet defined in this session"), tech);
    if (state == QLatin1String("40P01") || state == QLatin1String("40001"))
        throw Error::ora(60, QStringLiteral("deadlock detected while waiting for resource"), tech);
    if (state == QLatin1String("55P03") || state == QLatin1String("57014"))
        throw Error::ora(30006, QStringLiteral("resource busy; acquire with WAIT timeout expired"), tech);
    if (state == QLatin1String("54001")) throw Error::ora(36, QStringLiteral("maximum number of recursive SQL levels (255) exceeded"), tech);
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        throw Error::ora(1017, QStringLiteral("invalid username/password; logon denied"), tech);
    if (state == QLatin1String("25006")) throw Error::ora(16000, QStringLiteral("database open for read-only access"), tech);
    throw Error::ora(604, QStringLiteral("error occurred at recursive SQL level 1"), tech);
}

}  // namespace oradb::pg
