#include "erp/schema.h"

#include "erp/package.h"
#include "erp/schema_postgres.h"
#include "oradb/error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <iterator>

namespace erp {

namespace {

const char* const kResourceDir = ":/erp/schema";

QString sqlQuote(const QString& s)
{
    return "'" + QString(s).replace("'", "''") + "'";
}

bool onServer(oradb::Session& s)
{
    return isServerName(s.fileName());
}

// A statement of the schema dialect, run as the engine's native statement(s).
void native(oradb::Session& s, const QString& statement)
{
    if (!onServer(s)) {
        s.execNative(statement);
        return;
    }
    for (const QString& n : postgresStatements(statement))
        s.execNative(n);
}

void ensureTracking(oradb::Session& s)
{
    native(s, "CREATE TABLE IF NOT EXISTS \"VORKA.SCHEMA_ARQUIVO\" ("
              " ARQUIVO VARCHAR2(100) NOT NULL PRIMARY KEY,"
              " DATA DATE)");
}

bool trackingExists(oradb::Session& s)
{
    // A native probe: an unknown table must not raise through the SQL translator.
    try {
        native(s, "SELECT 1 FROM \"VORKA.SCHEMA_ARQUIVO\" LIMIT 0");
        return true;
    } catch (const oradb::Error&) {
        return false;
    }
}

bool applied(oradb::Session& s, const QString& file)
{
    return s.scalar("SELECT COUNT(*) FROM VORKA.SCHEMA_ARQUIVO WHERE ARQUIVO = :ARQUIVO",
                    {{"ARQUIVO", file}})
               .toInt() > 0;
}

[[noreturn]] void scriptError(const QString& origin, int line, const QString& text,
                              const QString& technical = QString())
{
    throw oradb::Error(0, QString("%1:%2: %3").arg(origin).arg(line).arg(text), technical);
}

void createRole(oradb::Session& s, const QString& stmt, const QHash<QString, QString>& rolePasswords)
{
    QStringList words = stmt.simplified().split(' ');
    if (words.size() != 3)
        throw oradb::Error(0, "CREATE ROLE takes a name only (passwords are installation settings)");
    const QString role = words[2].toUpper();
    s.createRole(role, rolePasswords.value(role));
}

// One statement on the embedded engine: sequences and roles go to the session's catalogue.
void runEmbedded(oradb::Session& s, const QString& text, const QHash<QString, QString>& rolePasswords)
{
    static const QRegularExpression createSeq("^CREATE\\s+SEQUENCE\\b", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createRoleRe("^CREATE\\s+ROLE\\b", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createGtt("^CREATE\\s+GLOBAL\\s+TEMPORARY\\s+TABLE\\s+\"([^\"]+)\"\\s*(\\(.*\\))\\s*$",
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression grant("^GRANT\\b", QRegularExpression::CaseInsensitiveOption);
    if (createSeq.match(text).hasMatch()) {
        const SequenceDefinition d = parseSequence(text);
        s.createSequence(d.name, d.start, d.increment);
    } else if (auto gtt = createGtt.match(text); gtt.hasMatch()) {
        // rows private to each session, as the server's global temporary tables
        s.createTemporaryTable(gtt.captured(1), gtt.captured(2));
    } else if (createRoleRe.match(text).hasMatch()) {
        createRole(s, text, rolePasswords);
    } else if (grant.match(text).hasMatch()) {
        s.execute(text);
    } else {
        s.execNative(text);
    }
}

// The last schema file of each version, oldest first. A build that adds schema files adds a
// version whose last file is the newest of them.
struct Version {
    int number;
    const char* lastFile;
};
constexpr Version kVersions[] = {
    {1, "95_vorka_user_grants.sql"},
    {2, "96_versao_esquema.sql"},
};

// The files of one version: those after the previous version's last file, up to its own.
QStringList filesOf(int version)
{
    QString after, upTo;
    for (const Version& v : kVersions) {
        if (v.number < version)
            after = v.lastFile;
        if (v.number == version)
            upTo = v.lastFile;
    }
    QStringList files;
    for (const QString& f : schemaFiles())
        if ((after.isEmpty() || f > after) && (f <= upTo || version == currentSchemaVersion()))
            files << f;
    return files;
}

bool versionTableExists(oradb::Session& s)
{
    try {
        native(s, "SELECT 1 FROM \"VORKA.SCHEMA_VERSAO\" LIMIT 0");
        return true;
    } catch (const oradb::Error&) {
        return false;
    }
}

QString today(oradb::Session& s)
{
    const QString day = QString::number(s.sysdate(), 'f', 8);
    return onServer(s) ? "oradb.ora_to_date(" + day + ")" : day;
}

}  // namespace

QStringList schemaFiles()
{
    return QDir(kResourceDir).entryList({"*.sql"}, QDir::Files, QDir::Name);
}

QString schemaText(const QString& fileName)
{
    QFile f(QString(kResourceDir) + "/" + fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw oradb::Error(0, "schema file not found: " + fileName);
    return QString::fromUtf8(f.readAll());
}

void runSchemaScript(oradb::Session& s, const QString& script, const QString& origin,
                     const QHash<QString, QString>& rolePasswords)
{
    const bool server = onServer(s);
    for (const ScriptStatement& st : splitSchemaScript(script, origin)) {
        try {
            if (server) {
                for (const QString& native : postgresStatements(st.text, rolePasswords))
                    s.execNative(native);
            } else {
                runEmbedded(s, st.text, rolePasswords);
            }
        } catch (const oradb::Error& e) {
            scriptError(origin, st.line, e.message(), e.technical());
        }
    }
}

void createSchema(oradb::Session& s)
{
    QHash<QString, QString> passwords;
    const QString vorkaUser = qEnvironmentVariable("DESOSSA_ROLE_PASSWORD");
    if (!vorkaUser.isEmpty())
        passwords.insert("VORKA_USER", vorkaUser);
    createSchema(s, passwords);
}

void createSchema(oradb::Session& s, const QHash<QString, QString>& rolePasswords)
{
    upgradeSchema(s, rolePasswords);
}

int currentSchemaVersion()
{
    return std::end(kVersions)[-1].number;
}

int schemaVersion(oradb::Session& s)
{
    if (versionTableExists(s)) {
        const oradb::Variant v = s.scalar("SELECT MAX(VERSAO) FROM VORKA.SCHEMA_VERSAO");
        if (!v.isNull())
            return v.toInt();
    }
    return trackingExists(s) ? 1 : 0;
}

QList<int> upgradeSchema(oradb::Session& s, const QHash<QString, QString>& rolePasswords, int target)
{
    if (target <= 0)
        target = currentSchemaVersion();
    registerPackages();
    // the server's Oracle built-ins and role routines first (installing them again is harmless)
    if (onServer(s))
        s.execNative(postgresSupportScript());
    ensureTracking(s);
    QList<int> done;
    for (const Version& v : kVersions) {
        if (v.number > target)
            break;
        const QStringList files = filesOf(v.number);
        QStringList missing;
        for (const QString& f : files)
            if (!applied(s, f))
                missing << f;
        const bool recorded = versionTableExists(s)
            && s.scalar("SELECT COUNT(*) FROM VORKA.SCHEMA_VERSAO WHERE VERSAO = :V", {{"V", v.number}}).toInt() > 0;
        if (missing.isEmpty() && (recorded || v.number == 1))
            continue;
        // One transaction per version: a failing file leaves nothing of its step behind.
        s.startTransaction();
        try {
            for (const QString& file : missing) {
                runSchemaScript(s, schemaText(file), file, rolePasswords);
                native(s, "INSERT INTO \"VORKA.SCHEMA_ARQUIVO\" (ARQUIVO, DATA) VALUES (" + sqlQuote(file) + ", " + today(s) + ")");
            }
            // version 1 predates the version table (version 2 creates it): its files alone mark it
            if (!recorded && v.number >= 2)
                native(s, "INSERT INTO \"VORKA.SCHEMA_VERSAO\" (VERSAO, DATA) VALUES (" + QString::number(v.number) + ", "
                              + today(s) + ")");
            s.commit();
        } catch (...) {
            s.rollback();
            s.clearStatementCache();
            throw;
        }
        done << v.number;
    }
    if (onServer(s))
        s.execNative(postgresRoutinesScript());
    s.clearStatementCache();
    return done;
}

QString schemaVersionProblem(oradb::Session& s, const QString& database)
{
    const int found = schemaVersion(s), own = currentSchemaVersion();
    if (found == own)
        return QString();
    if (found < own)
        return QString("the database %1 is at schema version %2; this program needs version %3. "
                       "Bring it up to date with: desossa-sql --upgrade --db %1")
            .arg(database)
            .arg(found)
            .arg(own);
    return QString("the database %1 is at schema version %2, newer than this program's version %3; "
                   "install the programs that match it (desossa-sql --version)")
        .arg(database)
        .arg(found)
        .arg(own);
}

bool hasSchema(oradb::Session& s)
{
    if (!trackingExists(s))
        return false;
    for (const QString& file : schemaFiles())
        if (!applied(s, file))
            return false;
    return true;
}

}  // namespace erp
