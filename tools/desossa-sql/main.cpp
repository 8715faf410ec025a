// desossa-sql: the plant IT's SQL shell on an ERP database file.
//
//   desossa-sql --db FILE [--user U] [--password-file F] [--init] [-f SCRIPT] [--bind NAME=VALUE]...
//   desossa-sql --db FILE --upgrade | --backup TARGET | --restore BACKUP
//
// Without --user the shell works as the file's owner (no login): it is meant for the people who
// administer the file, who can read and write it anyway. With --user it logs in; the password
// comes from --password-file or the environment variable DESOSSA_PASSWORD, never from the
// command line (other users could read it in the process list).
#include "erp/package.h"
#include "erp/schema.h"
#include "erp/schema_postgres.h"
#include "oradb/error.h"
#include "oradb/query.h"
#include "oradb/session.h"
#include "platform/app/Environment.h"
#include "oradb/settings.h"
#include "backup.h"
#include "desossa_version.h"
#include "script.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

const char* const kUsage =
    "usage: desossa-sql --db FILE [--user USER] [--password-file FILE] [--init]\n"
    "                   [-f SCRIPT] [--bind NAME=VALUE]...\n"
    "       desossa-sql --db FILE --upgrade | --backup TARGET | --restore BACKUP\n";

void help()
{
    out() << kUsage
          << "\nThe plant IT's SQL shell on an ERP database file. Reads statements (ended by ';' at a line\n"
             "end) and blocks (DECLARE/BEGIN/CREATE ..., ended by a line holding only '/') from SCRIPT or\n"
             "standard input; results print as tab-separated lines under a header, errors as ORA texts on\n"
             "standard error (exit code 1 when any command failed).\n\n"
             "  --db FILE|URL         the database file, or a server's URL (see below); it must exist unless\n"
             "                        --init is given (default: the setting DESOSSA_DB)\n"
             "  --init                create the file (readable by its owner only) and the ERP schema\n"
             "  --upgrade             bring the schema to this program's version (one transaction per\n"
             "                        version step; nothing to do when it is current)\n"
             "  --backup TARGET       copy the database file into the new file TARGET while stations book\n"
             "                        (for a server: pg_dump, see the README)\n"
             "  --restore BACKUP      replace the database file's contents with BACKUP (stop the stations)\n"
             "  --user USER           log in as USER (else: the file owner's session, no login)\n"
             "  --password-file FILE  the password of USER (else $DESOSSA_PASSWORD; never on the command line)\n"
             "  -f SCRIPT             read SCRIPT instead of standard input\n"
             "  --bind NAME=VALUE     the text value of :NAME\n"
             "  --help                this text\n"
             "  --version             the program's release and schema version\n\n"
             "A server database is named by its URL, postgresql://[USER@]HOST[:PORT]/DATABASE[?KEY=VALUE...],\n"
             "or by libpq's KEY=VALUE form (\"host=erp-server dbname=erp\").\n\n"
             "Environment (each also a key of /etc/desossa/desossa.ini; the environment wins):\n"
             "  DESOSSA_DB              the database when --db is not given\n"
             "  DESOSSA_PASSWORD        the password of --user when no --password-file is given\n"
             "  DESOSSA_ROLE_PASSWORD   the password of the role VORKA_USER, set at --init\n"
             "  DESOSSA_DB_GROUP=1      new database and backup files readable by the group too\n"
             "  DESOSSA_LOCK_TIMEOUT    seconds a writer waits for another session's transaction (30)\n"
             "  DESOSSA_CONFIG          another file in place of /etc/desossa/desossa.ini\n";
    out().flush();
}

int usage()
{
    err() << kUsage
          << "Reads statements (ended by ';') and blocks (ended by a line '/') from SCRIPT or\n"
             "standard input. The password of --user comes from --password-file or DESOSSA_PASSWORD.\n";
    err().flush();
    return 2;
}

// DD/MM/YYYY HH24:MI:SS of a day number, rounded to the second.
QString dateText(double days)
{
    const qint64 secs = qint64(std::llround(days * 86400.0));
    qint64 day = secs / 86400, rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    const QDate d = QDate(1899, 12, 30).addDays(day);
    return QString("%1/%2/%3 %4:%5:%6")
        .arg(d.day(), 2, 10, QChar('0'))
        .arg(d.month(), 2, 10, QChar('0'))
        .arg(d.year(), 4, 10, QChar('0'))
        .arg(rest / 3600, 2, 10, QChar('0'))
        .arg(rest / 60 % 60, 2, 10, QChar('0'))
        .arg(rest % 60, 2, 10, QChar('0'));
}

// One field of the tab-separated output; tabs and line breaks are escaped so a row stays a line.
QString cellText(const oradb::Variant& v)
{
    switch (v.kind()) {
    case oradb::Variant::Null:
        return QString();
    case oradb::Variant::Int:
        return QString::number(v.toInt());
    case oradb::Variant::Double:
        return oradb::numberText(v.toDouble());
    case oradb::Variant::Date:
        return dateText(v.toDateTime());
    case oradb::Variant::Blob:
        return QString::fromLatin1(v.toBlob().toHex().toUpper());
    case oradb::Variant::Text:
        break;
    }
    QString t = v.toString();
    t.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r");
    return t;
}

bool returnsRows(const QString& sql)
{
    static const QRegularExpression re("^\\(*\\s*(SELECT|WITH)\\b", QRegularExpression::CaseInsensitiveOption);
    // skip leading comments
    QString t = sql.trimmed();
    for (;;) {
        if (t.startsWith("--")) {
            const int nl = t.indexOf('\n');
            t = nl < 0 ? QString() : t.mid(nl + 1).trimmed();
        } else if (t.startsWith("/*")) {
            const int end = t.indexOf("*/");
            t = end < 0 ? QString() : t.mid(end + 2).trimmed();
        } else {
            break;
        }
    }
    return re.match(t).hasMatch();
}

void printResult(oradb::Query& q)
{
    QStringList header;
    for (int c = 0; c < q.FieldCount(); ++c)
        header << q.Fields(c).FieldName;
    out() << header.join('\t') << '\n';
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < q.FieldCount(); ++c)
            row << cellText(q.cell(r, c));
        out() << row.join('\t') << '\n';
    }
    out().flush();
}

bool run(oradb::Session& s, const desossa_sql::Command& cmd, const QMap<QString, QString>& binds)
{
    try {
        oradb::Query q(&s);
        q.SQL.setText(cmd.text);
        for (auto& p : q.Params().items()) {
            const auto it = binds.constFind(p.Name.toUpper());
            if (it == binds.constEnd())
                throw oradb::Error::ora(1008, "not all variables bound", "missing --bind " + p.Name);
            p.setAsString(it.value());
        }
        if (returnsRows(cmd.text)) {
            q.Open();
            printResult(q);
        } else {
            q.ExecSQL();
        }
        return true;
    } catch (const oradb::Error& e) {
        out().flush();
        err() << e.message() << '\n';
        err().flush();
        return false;
    } catch (const std::exception& e) {
        out().flush();
        err() << e.what() << '\n';
        err().flush();
        return false;
    }
}

// The password from its file, else the one taken out of DESOSSA_PASSWORD. A file that cannot be
// read is named with the reason, never taken as an empty password.
QString readPassword(const QString& file, const QString& fromEnvironment)
{
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QString("cannot read the password file %1: %2").arg(file, f.errorString()).toStdString());
        QString p = QString::fromUtf8(f.readAll());
        if (f.error() != QFileDevice::NoError)
            throw std::runtime_error(QString("cannot read the password file %1: %2").arg(file, f.errorString()).toStdString());
        while (p.endsWith('\n') || p.endsWith('\r'))
            p.chop(1);
        return p;
    }
    return fromEnvironment;
}

}  // namespace

int main(int argc, char** argv)
{
    // out of the environment at once: nothing started from here inherits them
    const QString envPassword = platform::environment::takeSecret("DESOSSA_PASSWORD");
    const QString envRolePassword = platform::environment::takeSecret("DESOSSA_ROLE_PASSWORD");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("desossa-sql");
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
    QString db, user, passwordFile, scriptFile, backupTarget, restoreSource;
    bool init = false, upgrade = false;
    QMap<QString, QString> binds;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                err() << a << " needs a value\n";
                return QString();
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            help();
            return 0;
        } else if (a == "--version") {
            out() << "desossa-sql " << DESOSSA_VERSION << " (schema version " << erp::currentSchemaVersion() << ")\n";
            out().flush();
            return 0;
        } else if (a == "--upgrade")
            upgrade = true;
        else if (a == "--backup")
            backupTarget = value();
        else if (a == "--restore")
            restoreSource = value();
        else if (a == "--db")
            db = value();
        else if (a == "--user")
            user = value();
        else if (a == "--password-file")
            passwordFile = value();
        else if (a == "-f")
            scriptFile = value();
        else if (a == "--init")
            init = true;
        else if (a == "--bind") {
            const QString b = value();
            const int eq = b.indexOf('=');
            if (eq <= 0)
                return usage();
            QString name = b.left(eq).trimmed();
            if (name.startsWith(':'))
                name.remove(0, 1);
            binds.insert(name.toUpper(), b.mid(eq + 1));
        } else if (a == "--password") {
            err() << "desossa-sql: passwords are not taken from the command line; use --password-file or DESOSSA_PASSWORD\n";
            return 2;
        } else
            return usage();
    }
    if (db.isEmpty())
        db = oradb::installationSetting("DESOSSA_DB");
    if (db.isEmpty())
        return usage();
    if (int(init) + int(upgrade) + int(!backupTarget.isEmpty()) + int(!restoreSource.isEmpty()) > 1) {
        err() << "desossa-sql: --init, --upgrade, --backup and --restore go one at a time\n";
        return 2;
    }

    if (!backupTarget.isEmpty() || !restoreSource.isEmpty()) {
        if (erp::isServerName(db)) {
            err() << "desossa-sql: a server database is backed up with pg_dump and restored with pg_restore "
                     "(see the README, \"Backup and schema versions\")\n";
            return 2;
        }
        const QString problem = !backupTarget.isEmpty() ? desossa_sql::backupDatabase(db, backupTarget)
                                                        : desossa_sql::restoreDatabase(restoreSource, db);
        if (!problem.isEmpty()) {
            err() << "desossa-sql: " << problem << '\n';
            return 1;
        }
        out() << (!backupTarget.isEmpty() ? "backup written: " + backupTarget : "restored into " + db + " from " + restoreSource)
              << '\n';
        return 0;
    }

    erp::registerPackages();
    if (upgrade) {
        try {
            auto owner = oradb::Session::openOwner(db, "VORKA", false);
            const int before = erp::schemaVersion(*owner);
            if (before == 0) {
                err() << "desossa-sql: " << db << " holds no ERP schema (desossa-sql --init creates it)\n";
                return 1;
            }
            if (before > erp::currentSchemaVersion()) {
                err() << "desossa-sql: " << db << " is at schema version " << before << ", newer than this program's "
                      << erp::currentSchemaVersion() << '\n';
                return 1;
            }
            QHash<QString, QString> passwords;
            if (const QString p = qEnvironmentVariable("DESOSSA_ROLE_PASSWORD"); !p.isEmpty())
                passwords.insert("VORKA_USER", p);
            const QList<int> steps = erp::upgradeSchema(*owner, passwords);
            if (steps.isEmpty())
                out() << "schema version " << before << ": nothing to do\n";
            for (int v : steps)
                out() << "schema version " << v << " applied\n";
            out().flush();
            return 0;
        } catch (const oradb::Error& e) {
            err() << e.message() << '\n';
            if (!e.technical().isEmpty())
                err() << "  " << e.technical() << '\n';
            return 1;
        }
    }
    std::unique_ptr<oradb::Session> session;
    try {
        const QString password = user.isEmpty() ? QString() : readPassword(passwordFile, envPassword);
        if (init) {
            auto owner = oradb::Session::openOwner(db, "VORKA", true);
            if (erp::hasSchema(*owner)) {
                // a plant already lives there: --init would change nothing, and silence would
                // let a mistyped path pass for a new plant
                err() << "desossa-sql: " << erp::shownName(db) << " already holds the ERP schema; --init changed nothing\n";
                return 1;
            }
            QHash<QString, QString> rolePasswords;
            if (!envRolePassword.isEmpty())
                rolePasswords.insert("VORKA_USER", envRolePassword);
            erp::createSchema(*owner, rolePasswords);
            if (user.isEmpty())
                session = std::move(owner);
        }
        if (!session) {
            if (user.isEmpty())
                session = oradb::Session::openOwner(db, "VORKA", false);
            else
                session = oradb::Session::open(db, user, password);
        }
        if (!session->fileWarning().isEmpty())
            err() << "desossa-sql: " << session->fileWarning() << '\n';
    } catch (const oradb::Error& e) {
        // the engine's reason (which file, what is wrong with it) goes with the ORA text
        err() << e.message() << '\n';
        if (!e.technical().isEmpty())
            err() << "  " << e.technical() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err() << "desossa-sql: " << e.what() << '\n';
        return 1;
    }

    QString input;
    if (!scriptFile.isEmpty()) {
        QFile f(scriptFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err() << "desossa-sql: cannot read " << scriptFile << '\n';
            return 1;
        }
        input = QString::fromUtf8(f.readAll());
    } else if (!(init && isatty(STDIN_FILENO))) {
        // --init alone at a terminal just creates the schema
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        input = QString::fromUtf8(in.readAll());
    }

    bool ok = true;
    for (const auto& cmd : desossa_sql::splitScript(input))
        ok = run(*session, cmd, binds) && ok;
    return ok ? 0 : 1;
}
