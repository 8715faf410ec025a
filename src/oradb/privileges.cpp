// Object privileges as the server enforces them, and the GRANT statement that gives them.
#include "registry.h"
#include "session_p.h"

#include "pg_engine.h"

#include <sqlite3.h>

namespace oradb {

namespace {

int bit(char privilege)
{
    switch (privilege) {
    case 'S': return 1;
    case 'I': return 2;
    case 'U': return 4;
    case 'D': return 8;
    case 'E': return 16;
    default: return 0;
    }
}

// Gives '*' for ALL, which the caller expands to whatever the object takes, and 0 for a name that
// is no object privilege.
char privilegeCode(const QString& name)
{
    if (name == QLatin1String("SELECT")) return 'S';
    if (name == QLatin1String("INSERT")) return 'I';
    if (name == QLatin1String("UPDATE")) return 'U';
    if (name == QLatin1String("DELETE")) return 'D';
    if (name == QLatin1String("EXECUTE")) return 'E';
    if (name == QLatin1String("ALL")) return '*';
    return 0;
}

bool rowExists(SessionPrivate& d, const char* sql, const QString& value)
{
    EngineQuery q(d, sql);
    return q.bind(1, value).next();
}

}  // namespace

// Fills p from the token list and looks nothing up; whether the names exist is settled when the
// grant runs. Without an ON part grantObject stays empty, and that alone marks the statement as a
// grant of roles.
void parseGrant(const std::vector<sql::Token>& t, Prepared& p)
{
    p.kind = Prepared::Grant;
    // Token 0 is the word GRANT itself.
    size_t i = 1;
    auto at = [&](const char* word) { return i < t.size() && t[i].is(word); };
    auto name = [&](int code, const QString& text) {
        QStringList parts;
        for (;;) {
            if (i >= t.size() || (t[i].type != sql::Tok::Ident && t[i].type != sql::Tok::QIdent))
                throw Error::ora(code, text, QStringLiteral("GRANT: name expected at offset %1").arg(i < t.size() ? t[i].pos : 0));
            parts << t[i++].text;
            if (!at(".")) break;
            ++i;
        }
        return parts.join(QLatin1Char('.'));
    };
    // ++i is never 0 here, so it only steps over the comma. ALL PRIVILEGES is kept as plain ALL.
    do {
        p.grantWhat << name(990, QStringLiteral("missing or invalid privilege"));
        if (p.grantWhat.last() == QLatin1String("ALL") && at("PRIVILEGES")) ++i;
    } while (at(",") && ++i);
    if (at("ON")) {
        ++i;
        p.grantObject = name(903, QStringLiteral("invalid table name"));
    }
    if (!at("TO")) throw Error::ora(905, QStringLiteral("missing keyword"), QStringLiteral("GRANT: TO expected"));
    ++i;
    do p.grantTo << name(987, QStringLiteral("missing or invalid username(s)"));
    while (at(",") && ++i);
    // Anything left other than the end or a semicolon is refused, so WITH GRANT OPTION after the
    // names raises ORA-00933 instead of being dropped in silence.
    if (i < t.size() && t[i].type != sql::Tok::End && !t[i].is(";"))
        throw Error::ora(933, QStringLiteral("SQL command not properly ended"), QStringLiteral("offset %1").arg(t[i].pos));
}

// On the local engine the grant becomes rows of ORADB$GRANTS, or role memberships through
// grantRole. Grantees, roles and privileges are all checked before the first write, so an unknown
// name in the middle of a list leaves nothing half granted.
void SessionPrivate::runGrant(const Prepared& p)
{
    if (!owner) throw Error::ora(1031, QStringLiteral("insufficient privileges"), QStringLiteral("GRANT needs the owner's session"));
    if (pg) {
        runServerGrant(p);
        return;
    }
    auto isRole = [&](const QString& r) { return rowExists(*this, "SELECT 1 FROM \"ORADB$ROLES\" WHERE NAME = ?1", r); };
    auto isUser = [&](const QString& u) { return rowExists(*this, "SELECT 1 FROM \"ORADB$USERS\" WHERE NAME = ?1", u); };
    for (const QString& g : p.grantTo)
        if (g != QLatin1String("PUBLIC") && !isUser(g) && !isRole(g))
            throw Error::ora(1917, QStringLiteral("user or role '%1' does not exist").arg(g));

    if (p.grantObject.isEmpty()) {  // GRANT role TO user
        for (const QString& r : p.grantWhat)
            if (!isRole(r)) throw Error::ora(1919, QStringLiteral("role '%1' does not exist").arg(r));
        for (const QString& r : p.grantWhat)
            for (const QString& u : p.grantTo) q->grantRole(u, r);
        rightsChanged();
        return;
    }

    // what the object is decides which privileges it takes
    const QStringList parts = p.grantObject.split(QLatin1Char('.'));
    // The name is tried as a table, then a sequence, then a package, and the first hit wins.
    // Tables of the ORADB$ prefix count as not found, which keeps the bookkeeping tables out of
    // reach of GRANT.
    QString object = resolveTable(parts);
    QString allowed = QStringLiteral("SIUD");
    if (object.isEmpty() || object.startsWith(QLatin1String("ORADB$"))) {
        object = resolveSequence(parts);
        allowed = QStringLiteral("S");
    }
    // A package needs at least schema and name, hence the two parts.
    if (object.isEmpty() && parts.size() >= 2 && (packageExists(p.grantObject) || findRoutine(p.grantObject))) {
        object = p.grantObject;
        allowed = QStringLiteral("E");
    }
    if (object.isEmpty()) throw Error::ora(942, QStringLiteral("table or view does not exist"), p.grantObject);
    QString privileges;
    // With allowed "SIUD", SELECT, INSERT gives "SI" and ALL gives "SIUD"; EXECUTE on a table, or
    // INSERT on a sequence, is not in the allowed set and raises ORA-00990.
    for (const QString& w : p.grantWhat) {
        const char c = privilegeCode(w);
        if (c == '*') privileges += allowed;
        else if (c && allowed.contains(QLatin1Char(c))) privileges += QLatin1Char(c);
        else throw Error::ora(990, QStringLiteral("missing or invalid privilege"), QStringLiteral("%1 on %2").arg(w, object));
    }
    // One row per grantee, object and privilege: two grantees and "SI" make four inserts. OR
    // IGNORE lets a row that the table's key already holds pass without an error.
    EngineQuery q(*this, "INSERT OR IGNORE INTO \"ORADB$GRANTS\" (GRANTEE, OBJECT, PRIVILEGE) VALUES (?1, ?2, ?3)");
    for (const QString& g : p.grantTo)
        for (QChar c : privileges) {
            q.bind(1, g).bind(2, object).bind(3, QString(c)).run();
            q.reset();
        }
    rightsChanged();
}

namespace {
// For object A.T the part before the dot is compared with the user, so only user A owns it.
bool ownedBy(const QString& object, const QString& user)
{
    const qsizetype dot = object.indexOf(QLatin1Char('.'));
    return dot < 0 || QStringView(object).left(dot) == user;  // an object outside every schema is public
}
}  // namespace

// The server keeps the packages' EXECUTE grants in a table of its own (they run in the client):
// those to the user, to PUBLIC and to every role the session holds now (the one SET ROLE enabled).
static void loadServerRights(SessionPrivate& d)
{
    // The query also follows roles held through other roles, since pg_has_role with USAGE counts
    // inherited membership. The grantee is lowered to match the spelling of the role name on the
    // server.
    pg::Result r;
    d.pg->once(QStringLiteral("SELECT g.object FROM oradb.object_grant g WHERE to_regclass('oradb.object_grant') IS NOT NULL "
                              "AND g.privilege = 'EXECUTE' AND (g.grantee IN ('PUBLIC', $1) OR EXISTS (SELECT 1 FROM pg_roles r "
                              "WHERE r.rolname = lower(g.grantee) AND pg_has_role(current_user, r.oid, 'USAGE')))"),
               {Variant(d.user)}, &r);
    for (const auto& row : r.rows) d.rights[row[0].toString()] |= bit('E');
}

// Rebuilds the map from object to privilege bits. It is cleared first and rightsLoaded is set
// last, so a load that throws halfway is done again from the start at the next check.
static void loadRights(SessionPrivate& d)
{
    d.rights.clear();
    if (d.pg) {
        loadServerRights(d);
        d.rightsLoaded = true;
        return;
    }
    // Rights add up over the user, PUBLIC and the enabled roles: SELECT through one and INSERT
    // through another leave 3 in the map. A role that is not enabled contributes nothing.
    QStringList grantees = {d.user, QStringLiteral("PUBLIC")};
    for (const QString& r : d.enabledRoles) grantees << r;
    EngineQuery q(d, "SELECT OBJECT, PRIVILEGE FROM \"ORADB$GRANTS\" WHERE GRANTEE = ?1");
    for (const QString& g : grantees) {
        q.bind(1, g);
        while (q.next()) {
            const QString priv = q.text(1);
            d.rights[q.text(0)] |= bit(priv.isEmpty() ? '?' : priv[0].toLatin1());
        }
        q.reset();
    }
    d.rightsLoaded = true;
}

// Compares what the statement uses with the rights map and throws at the first use not covered.
// The owner's session, and code running with definer above 0, skip the check.
void SessionPrivate::checkUses(const sql::Translation& tr)
{
    // the server checks its own grants on tables and sequences; the packages run in the client,
    // which checks their EXECUTE grants (and they touch data with the session's own rights)
    if (owner || definer > 0 || tr.usesCheckedFor == rightsGeneration) return;
    if (!rightsLoaded) loadRights(*this);
    for (const auto& [object, privilege] : tr.uses) {
        if (ownedBy(object, user) || (pg && privilege != 'E')) continue;
        // An object missing from the map gives 0, the same as no rights at all.
        const int have = rights.value(object);
        if (have & bit(privilege)) continue;
        // A package without EXECUTE is reported as an unknown identifier, in the PL/SQL form or
        // the SQL form depending on where it was named.
        if (privilege == 'E') {
            if (tr.plsql) throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(object));
            throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(object));
        }
        // With some other right on the object the user may know that it exists, so the error is
        // ORA-01031; with none it is reported as missing, as the server does.
        if (have) throw Error::ora(1031, QStringLiteral("insufficient privileges"), object);
        throw Error::ora(942, QStringLiteral("table or view does not exist"), object);
    }
    // Reached only when every use passed, so a refused statement is checked again on its next run.
    // The mark holds as long as rightsGeneration keeps its value.
    tr.usesCheckedFor = rightsGeneration;
}

// The same EXECUTE check for a routine named at run time, with no translation to remember the
// result in. The right is looked up under the name executableObject returns, while the error shows
// the full name.
void SessionPrivate::requireExecute(const QString& qualifiedName)
{
    if (owner || definer > 0) return;
    const QString object = sql::executableObject(qualifiedName);
    if (ownedBy(object, user)) return;
    if (!rightsLoaded) loadRights(*this);
    if (rights.value(object) & bit('E')) return;
    throw Error::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(qualifiedName));
}

// Turns the grant into PostgreSQL statements, and the server itself reports unknown roles and
// grantees. PUBLIC is passed as it stands because it is a keyword there, not a role name.
void SessionPrivate::runServerGrant(const Prepared& p)
{
    QStringList to;
    for (const QString& g : p.grantTo) to << (g == QLatin1String("PUBLIC") ? g : pg::objectName(g));
    if (p.grantObject.isEmpty()) {
        QStringList roles;
        for (const QString& r : p.grantWhat) roles << pg::objectName(r);
        pg->exec(QStringLiteral("GRANT %1 TO %2").arg(roles.join(QLatin1Char(',')), to.join(QLatin1Char(','))));
        return;
    }
    const QStringList parts = p.grantObject.split(QLatin1Char('.'));
    QString object = resolveTable(parts);
    bool sequence = false;
    if (object.isEmpty()) {
        object = resolveSequence(parts);
        sequence = !object.isEmpty();
    }
    if (object.isEmpty()) {
        // a package of the client-side routines: its grant is kept for the client's check, and
        // the package's server functions (schema.package__routine) get EXECUTE
        if (parts.size() >= 2 && (packageExists(p.grantObject) || findRoutine(p.grantObject))) {
            // All the privileges are checked before the single call below, which stores EXECUTE
            // however it was written: EXECUTE or ALL.
            for (const QString& w : p.grantWhat) {
                const char c = privilegeCode(w);
                if (c != 'E' && c != '*')
                    throw Error::ora(990, QStringLiteral("missing or invalid privilege"), QStringLiteral("%1 on %2").arg(w, p.grantObject));
            }
            pg->once(QStringLiteral("SELECT oradb.grant_object('EXECUTE', $1, $2)"), {Variant(p.grantObject), Variant(p.grantTo.join(QLatin1Char(',')))},
                     nullptr);
            rightsChanged();
            return;
        }
        throw Error::ora(942, QStringLiteral("table or view does not exist"), p.grantObject);
    }
    // SELECT on a sequence becomes SELECT, USAGE, because PostgreSQL does not let nextval run with
    // SELECT alone. For a sequence the three write privileges fall through to ORA-00990.
    QStringList privileges;
    for (const QString& w : p.grantWhat) {
        const char c = privilegeCode(w);
        if (c == '*') privileges << (sequence ? QStringLiteral("SELECT, USAGE") : QStringLiteral("SELECT, INSERT, UPDATE, DELETE"));
        else if (c == 'S') privileges << (sequence ? QStringLiteral("SELECT, USAGE") : QStringLiteral("SELECT"));
        else if (!sequence && c == 'I') privileges << QStringLiteral("INSERT");
        else if (!sequence && c == 'U') privileges << QStringLiteral("UPDATE");
        else if (!sequence && c == 'D') privileges << QStringLiteral("DELETE");
        else throw Error::ora(990, QStringLiteral("missing or invalid privilege"), QStringLiteral("%1 on %2").arg(w, object));
    }
    // the schema's USAGE comes with the first object granted in it
    pg->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(pg::objectName(object.section(QLatin1Char('.'), 0, 0)),
                                                              to.join(QLatin1Char(','))));
    // Without the word SEQUENCE the server takes the name for a table, and USAGE is no table
    // privilege. One arg call with all the values fills the places in one pass, so a percent sign
    // inside a name is not taken for a place.
    pg->exec(QStringLiteral("GRANT %1 ON %2%3 TO %4")
                 .arg(privileges.join(QStringLiteral(", ")), sequence ? QStringLiteral("SEQUENCE ") : QString(), pg::objectName(object),
                      to.join(QLatin1Char(','))));
}

}  // namespace oradb
