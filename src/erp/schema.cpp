#include "erp/schema.h"

#include "erp/package.h"
#include "oradb/error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace erp {

namespace {

const char* const kResourceDir = ":/erp/schema";

QString sqlQuote(const QString& s)
{
    return "'" + QString(s).replace("'", "''") + "'";
}

void ensureTracking(oradb::Session& s)
{
    s.execNative("CREATE TABLE IF NOT EXISTS \"VORKA.SCHEMA_ARQUIVO\" ("
                 " ARQUIVO VARCHAR2(100) NOT NULL PRIMARY KEY,"
                 " DATA DATE)");
}

bool trackingExists(oradb::Session& s)
{
    // A native probe: an unknown table must not raise through the SQL translator.
    try {
        s.execNative("SELECT 1 FROM \"VORKA.SCHEMA_ARQUIVO\" LIMIT 0");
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

// CREATE SEQUENCE name [START WITH n] [INCREMENT BY n] [NOCACHE | CACHE n | NOCYCLE | ...]
void createSequence(oradb::Session& s, const QString& stmt, const QString& origin, int line)
{
    QStringList words = stmt.simplified().split(' ');
    // words[0..1] are CREATE SEQUENCE
    if (words.size() < 3)
        scriptError(origin, line, "sequence name missing");
    const QString name = words[2].toUpper();
    qint64 start = 1, increment = 1;
    auto number = [&](int i) {
        bool ok = false;
        qint64 v = i < words.size() ? words[i].toLongLong(&ok) : 0;
        if (!ok)
            scriptError(origin, line, "number expected in: " + stmt);
        return v;
    };
    for (int i = 3; i < words.size(); ++i) {
        const QString w = words[i].toUpper();
        if (w == "START" && i + 1 < words.size() && words[i + 1].toUpper() == "WITH") {
            start = number(i + 2);
            i += 2;
        } else if (w == "INCREMENT" && i + 1 < words.size() && words[i + 1].toUpper() == "BY") {
            increment = number(i + 2);
            i += 2;
        } else if (w == "CACHE" || w == "MINVALUE" || w == "MAXVALUE") {
            number(i + 1);
            ++i;
        } else if (w == "NOCACHE" || w == "NOCYCLE" || w == "NOORDER" || w == "ORDER"
                   || w == "NOMINVALUE" || w == "NOMAXVALUE") {
        } else {
            scriptError(origin, line, "unsupported sequence option " + words[i]);
        }
    }
    s.createSequence(name, start, increment);
}

void createRole(oradb::Session& s, const QString& stmt, const QString& origin, int line,
                const QHash<QString, QString>& rolePasswords)
{
    QStringList words = stmt.simplified().split(' ');
    if (words.size() != 3)
        scriptError(origin, line, "CREATE ROLE takes a name only (passwords are installation settings)");
    const QString role = words[2].toUpper();
    s.createRole(role, rolePasswords.value(role));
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
    static const QRegularExpression createSeq("^CREATE\\s+SEQUENCE\\b",
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createRoleRe("^CREATE\\s+ROLE\\b",
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTrigger("^CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b",
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createGtt("^CREATE\\s+GLOBAL\\s+TEMPORARY\\s+TABLE\\s+\"([^\"]+)\"\\s*(\\(.*\\))\\s*$",
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression grant("^GRANT\\b", QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endLine("^END\\s*;$", QRegularExpression::CaseInsensitiveOption);

    const QStringList lines = script.split('\n');
    QString stmt;
    int stmtLine = 0;
    bool trigger = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        const QString t = line.trimmed();
        if (stmt.isEmpty()) {
            if (t.isEmpty() || t.startsWith("--"))
                continue;
            stmtLine = i + 1;
            trigger = createTrigger.match(t).hasMatch();
        }
        stmt += line + "\n";
        const bool ends = trigger ? endLine.match(t).hasMatch() : t.endsWith(';');
        if (!ends)
            continue;
        const QString text = stmt.trimmed();
        stmt.clear();
        QString bare = text;
        if (!trigger)
            bare.chop(1);  // the terminating ';'
        if (createSeq.match(bare).hasMatch()) {
            createSequence(s, bare, origin, stmtLine);
        } else if (auto gtt = createGtt.match(bare); gtt.hasMatch()) {
            // rows private to each session, as the server's global temporary tables
            try {
                s.createTemporaryTable(gtt.captured(1), gtt.captured(2));
            } catch (const oradb::Error& e) {
                scriptError(origin, stmtLine, e.message(), e.technical());
            }
        } else if (createRoleRe.match(bare).hasMatch()) {
            createRole(s, bare, origin, stmtLine, rolePasswords);
        } else if (grant.match(bare).hasMatch()) {
            try {
                s.execute(bare);
            } catch (const oradb::Error& e) {
                scriptError(origin, stmtLine, e.message(), e.technical());
            }
        } else {
            try {
                s.execNative(text);
            } catch (const oradb::Error& e) {
                scriptError(origin, stmtLine, e.message(), e.technical());
            }
        }
    }
    if (!stmt.trimmed().isEmpty())
        scriptError(origin, stmtLine, "statement without ';' at its line end");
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
    registerPackages();
    ensureTracking(s);
    for (const QString& file : schemaFiles()) {
        if (applied(s, file))
            continue;
        // One transaction per file: a failing file leaves nothing of itself behind.
        s.startTransaction();
        try {
            runSchemaScript(s, schemaText(file), file, rolePasswords);
            s.execNative("INSERT INTO \"VORKA.SCHEMA_ARQUIVO\" (ARQUIVO, DATA) VALUES ("
                         + sqlQuote(file) + ", " + QString::number(s.sysdate(), 'f', 8) + ")");
            s.commit();
        } catch (...) {
            s.rollback();
            s.clearStatementCache();
            throw;
        }
    }
    s.clearStatementCache();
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
