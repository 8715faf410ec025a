// Session on the server backend: connection, catalogue look-ups and statement execution.
#include "oradb/settings.h"
#include "pg_engine.h"
#include "registry.h"
#include "session_p.h"

#include <cmath>

namespace oradb {

namespace {

// The type letter comes from the value's own kind, so the same bind may be sent as different types
// in different runs. Only a null, which has no kind to go by, takes the declared letter, and that
// may still be '?'.
char typeOf(const Variant& v, char declared)
{
    switch (v.kind()) {
    // whole numbers go as bigint: compared with an integer key the server uses its index, where a
    // numeric parameter would make it convert every row
    case Variant::Int: return 'I';
    // A double holding 3.0 gives 'I' and 3.5 gives 'N'. The 9e15 bound stays within the range
    // where a double holds each whole number exactly; 1e16, infinity and NaN all go as 'N'.
    case Variant::Double: return v.toDouble() == std::trunc(v.toDouble()) && std::fabs(v.toDouble()) < 9e15 ? 'I' : 'N';
    case Variant::Text: return 'T';
    case Variant::Date: return 'D';
    case Variant::Blob: return 'B';
    case Variant::Null: return declared;
    }
    return '?';
}

// The server's text names parameter $number.
bool usesParameter(const QString& sql, int number)
{
    // The digit test after a match keeps $1 from being found inside $12. In "a = $12 AND b = $1"
    // the first hit is followed by 2 and passed over, the second ends the text and returns true.
    const QString name = QStringLiteral("$%1").arg(number);
    for (qsizetype at = sql.indexOf(name); at >= 0; at = sql.indexOf(name, at + 1)) {
        const qsizetype after = at + name.size();
        if (after >= sql.size() || !sql[after].isDigit()) return true;
    }
    return false;
}

}  // namespace

void SessionPrivate::openServer(const QString& name, const QString& login, const QString& password)
{
    file = name;
    bool ok = false;
    // The setting is in seconds, so 2.5 becomes 2500 ms. Text that is no number, or a value
    // outside 0 to 3600, leaves lockTimeoutMs as it was. PostgreSQL takes a lock_timeout of 0 as
    // no limit.
    const double seconds = installationSetting("DESOSSA_LOCK_TIMEOUT").toDouble(&ok);
    if (ok && seconds >= 0 && seconds <= 3600) lockTimeoutMs = int(seconds * 1000);
    pg = std::make_unique<pg::Connection>(name, login, password);
    // The name the connection reports is kept, not the login passed in; currentSchema() returns it
    // to the translator.
    user = pg->serverUser();
    pg->exec(QStringLiteral("SET lock_timeout = %1").arg(lockTimeoutMs));
    // a lost connection comes back by itself, unless it took an explicit transaction with it
    pg->mayReconnect = [this] { return !explicitTxn; };
    // The lock timeout and the enabled role belong to the server's session and vanish with the
    // connection, so both are set again here. The lambda reads the members when it runs, so a role
    // enabled after openServer is restored too.
    pg->afterReconnect = [this] {
        pg->exec(QStringLiteral("SET lock_timeout = %1").arg(lockTimeoutMs));
        if (!serverRole.isEmpty())
            pg->once(QStringLiteral("SELECT oradb.set_role($1, $2)"), {Variant(serverRole.toLower()), Variant(serverRolePassword)}, nullptr);
    };
}

void SessionPrivate::loadServerTables()
{
    pg::Result r;
    pg->once(QStringLiteral("SELECT upper(n.nspname || '.' || c.relname), c.relpersistence = 't' FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'p', 'm') "
                            "AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'oradb') AND n.nspname NOT LIKE 'pg_toast%'"),
             {}, &r);
    // The old names are dropped only once the new list has been fetched. The query returns them in
    // upper case as SCHEMA.TABLE, the form this set holds.
    tables.clear();
    tempTables.clear();
    for (const auto& row : r.rows) tables.insert(row[0].toString());
}

std::vector<sql::ColInfo> SessionPrivate::serverColumns(const QString& name)
{
    std::vector<sql::ColInfo> cols;
    // PostgreSQL stores unquoted names in lower case, hence the folding. A name that is not
    // exactly schema.table gives an empty list, and so does a table that isn't there.
    const QStringList parts = name.toLower().split(QLatin1Char('.'));
    if (parts.size() != 2) return cols;
    pg::Result r;
    pg->once(QStringLiteral("SELECT upper(a.attname), format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                            "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE n.nspname = $1 AND c.relname = $2 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
             {Variant(parts[0]), Variant(parts[1])}, &r);
    for (const auto& row : r.rows) {
        sql::ColInfo c;
        c.name = row[0].toString();
        const QString t = row[1].toString();
        // format_type writes modifiers into the name, as in "timestamp(0) without time zone", so
        // these are prefix tests. A type that matches none of the branches counts as 'N'.
        if (t.startsWith(QLatin1String("timestamp")) || t == QLatin1String("date")) c.type = 'D';
        else if (t.startsWith(QLatin1String("character")) || t == QLatin1String("text")) {
            c.type = 'T';
            // For "character varying(30)" open is 17 and close is 20, so mid(18, 2) yields 30.
            // Without a length in parentheses, c.len keeps its default.
            const int open = int(t.indexOf(QLatin1Char('('))), close = int(t.indexOf(QLatin1Char(')')));
            if (open > 0 && close > open) c.len = t.mid(open + 1, close - open - 1).toInt();
        } else if (t == QLatin1String("bytea")) c.type = 'B';
        else c.type = 'N';
        cols.push_back(c);
    }
    return cols;
}

bool SessionPrivate::serverSequenceExists(const QString& name)
{
    // Both answers are cached: after a "no", a sequence created later is found only once its entry
    // is gone from serverSequences.
    auto it = serverSequences.constFind(name);
    if (it != serverSequences.constEnd()) return it.value();
    const QStringList parts = name.toLower().split(QLatin1Char('.'));
    bool found = false;
    if (parts.size() == 2) {
        pg::Result r;
        pg->once(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE c.relkind = 'S' AND n.nspname = $1 AND c.relname = $2"),
                 {Variant(parts[0]), Variant(parts[1])}, &r);
        found = !r.rows.empty();
    }
    serverSequences.insert(name, found);
    return found;
}

qint64 SessionPrivate::serverNextval(const QString& seq)
{
    pg::Result r;
    // PostgreSQL does not take back a nextval on rollback, so the draws need none of the
    // bookkeeping in drawn and seqCache.
    pg->run(QStringLiteral("SELECT nextval($1::regclass)"), {Variant(pg::objectName(seq))}, {pg::paramType('T')}, &r);
    const qint64 v = r.rows.empty() ? 0 : r.rows[0][0].toInt();
    currval.insert(seq, v);
    return v;
}

void SessionPrivate::runOnServer(const sql::Translation& tr, BindSource& binds, ResultSet* rs, bool unguarded)
{
    const quint64 key = binds.key();
    // Slots are looked up by name once per key and kept in the translation, so a loop with an
    // unchanged key goes straight to at(). Key 0 means no positions, and each bind is then fetched
    // by name.
    if (key != 0 && tr.slotsKey != key) {
        tr.bindSlots.clear();
        for (const QString& b : tr.binds) tr.bindSlots.push_back(b.startsWith(QLatin1String("ORA$$")) ? -1 : binds.slot(b));
        tr.slotsKey = key;
    }
    // values, types and kinds run parallel to tr.binds: entry i is parameter $i+1 in the server's
    // text.
    const size_t n = size_t(tr.binds.size());
    std::vector<Variant> values(n);
    std::vector<unsigned> types(n);
    std::vector<char> kinds(n, '?');
    int calls = 0;
    for (size_t i = 0; i < n; ++i) {
        const QString& name = tr.binds[int(i)];
        // The session's own names never reach binds. "ORA$$PKG:" is nine characters, so mid(9)
        // leaves the variable's name. An ORA$$CALL entry stays null with kind '?' until the client
        // calls below fill it in.
        if (name.startsWith(QLatin1String("ORA$$"))) {
            // the session's own values: its clock, user, formats and package variables
            if (name == QLatin1String("ORA$$SYSDATE")) { values[i] = Variant::date(now()); kinds[i] = 'D'; }
            else if (name == QLatin1String("ORA$$USER")) { values[i] = Variant(user); kinds[i] = 'T'; }
            else if (name == QLatin1String("ORA$$NLSDATE")) { values[i] = Variant(nlsDateFormat); kinds[i] = 'T'; }
            else if (name == QLatin1String("ORA$$NLSNUM")) { values[i] = Variant(nlsNumericCharacters); kinds[i] = 'T'; }
            else if (name.startsWith(QLatin1String("ORA$$PKG:"))) { values[i] = pkgVar(name.mid(9)); kinds[i] = typeOf(values[i], 'T'); }
            else if (name.startsWith(QLatin1String("ORA$$CALL"))) ++calls;
            continue;
        }
        const int slot = key != 0 ? tr.bindSlots[i] : -1;
        values[i] = slot >= 0 ? binds.at(slot) : binds.get(name);
        // These checks run before anything is sent, so the caller gets Oracle's error numbers.
        // Empty text counts as null, as in Oracle, and length is measured in UTF-8 bytes: five "é"
        // are 10 bytes and fail a maxLen of 8.
        for (const sql::BindCheck& k : tr.checks) {
            if (k.bind != int(i)) continue;
            const Variant& v = values[i];
            if (k.notNull && (v.isNull() || (v.kind() == Variant::Text && v.toString().isEmpty())))
                throw Error::ora(1400, QStringLiteral("cannot insert NULL into (%1.\"%2\")").arg(k.table, k.column));
            if (k.maxLen > 0 && v.kind() == Variant::Text) {
                const int bytes = int(v.toString().toUtf8().size());
                if (bytes > k.maxLen)
                    throw Error::ora(12899, QStringLiteral("value too large for column %1.\"%2\" (actual: %3, maximum: %4)").arg(k.table, k.column).arg(bytes).arg(k.maxLen));
            }
        }
        kinds[i] = typeOf(values[i], binds.type(name));
    }
    // package functions run here, before the statement, with their constant arguments
    for (const sql::ClientCall& c : tr.clientCalls) {
        const RoutineInfo* r = findRoutine(c.routine);
        if (!r) throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(c.routine));
        std::vector<Variant> args;
        // bindOf[a] is an index into values, or negative for a literal argument. Results are
        // written back into values as the loop goes, so a later call can take an earlier call's
        // result bind as its argument.
        for (size_t a = 0; a < c.constants.size(); ++a) args.push_back(c.bindOf[a] >= 0 ? values[size_t(c.bindOf[a])] : c.constants[a]);
        Variant result;
        {
            // The guards restore both counters even when the routine throws; a count left raised
            // would keep owner's rights switched on for later statements.
            DepthGuard depthGuard(depth);
            DefinerGuard definerGuard(definer);
            result = r->fn(*q, args);
        }
        const int at = int(tr.binds.indexOf(c.resultBind));
        if (at >= 0) {
            values[size_t(at)] = result;
            kinds[size_t(at)] = typeOf(result, 'T');
        }
    }
    (void)calls;
    // a bind that only the client-side calls read (a null local, say) has no place in the server's
    // text, where the server could not guess its type: any type will do
    for (const sql::ClientCall& c : tr.clientCalls)
        for (const int b : c.bindOf)
            if (b >= 0 && kinds[size_t(b)] == '?' && !usesParameter(tr.sql, b + 1)) kinds[size_t(b)] = 'T';
    // The letters are turned into server types only now, because the client calls and the step
    // after them can still change kinds.
    for (size_t i = 0; i < n; ++i) types[i] = pg::paramType(kinds[i]);

    pg::Result out;
    // inside a transaction a failing statement must not end it: the server would refuse every
    // later statement of the transaction, where Oracle only undoes the one statement
    pg->run(tr.sql, values, types, &out, pg->inTransaction() && !unguarded);
    if (!rs) return;
    if (tr.isQuery) {
        // The translator's column names and types come first; the server's fill in where the
        // translation has no entry or left the type as '?'.
        rs->cols.clear();
        for (size_t i = 0; i < out.names.size(); ++i) {
            sql::ColInfo c;
            c.name = i < tr.columns.size() ? tr.columns[i].name : out.names[i].toUpper();
            c.type = i < tr.columns.size() ? tr.columns[i].type : '?';
            if (c.type == '?') {
                switch (out.types[i]) {
                case 1082:
                case 1114:
                case 1184: c.type = 'D'; break;
                case 25:
                case 1043:
                case 1042: c.type = 'T'; break;
                case 17: c.type = 'B'; break;
                default: c.type = 'N';
                }
            }
            rs->cols.push_back(c);
        }
        // The count is read from rs because out.rows has just been moved from. For a query it is
        // the number of rows fetched; for other statements only rowsAffected is set, and cols and
        // rows stay as the caller passed them.
        rs->rows = std::move(out.rows);
        rs->rowsAffected = int(rs->rows.size());
    } else rs->rowsAffected = int(out.affected);
}

}  // namespace oradb
