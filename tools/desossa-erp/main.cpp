// desossa-erp demo FILE|URL [--password-file F] [--role-password-file F]
//
// Writes the demo plant into a new database file, or into a PostgreSQL database
// (postgresql://ADMIN@HOST:PORT/DB) that holds no plant yet. The demo users' password comes from
// --password-file or DESOSSA_DEMO_PASSWORD; the role VORKA_USER's from --role-password-file or
// DESOSSA_ROLE_PASSWORD. A password that is not given is generated at random and printed once.
#include "desossa_version.h"
#include "erp/demo.h"
#include "erp/package.h"
#include "erp/schema.h"
#include "erp/schema_postgres.h"
#include "oradb/error.h"
#include "oradb/session.h"
#include "platform/app/Environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

const char* const kUsage = "usage: desossa-erp demo FILE|postgresql://... [--password-file FILE] [--role-password-file FILE]\n";

int usage()
{
    err() << kUsage;
    return 2;
}

void help()
{
    QTextStream out(stdout);
    out << kUsage
        << "\nWrites the deterministic demo plant into a new database file (or an empty server database):\n"
           "companies, lines, today's started orders, labelled raw-material boxes, the scale and label\n"
           "printer configuration of this machine's terminal, and the users OPERADOR and SUPERVISOR.\n\n"
           "  --password-file FILE       the users' password (else $DESOSSA_DEMO_PASSWORD, else a random\n"
           "                             one, printed)\n"
           "  --role-password-file FILE  the password of the role VORKA_USER (else $DESOSSA_ROLE_PASSWORD,\n"
           "                             else a random one, printed)\n"
           "  --help                     this text\n"
           "  --version                  the program's release and schema version\n\n"
           "A server database is named by its URL, postgresql://[USER@]HOST[:PORT]/DATABASE, or by libpq's\n"
           "KEY=VALUE form.\n\n"
           "Environment: DESOSSA_DEMO_PASSWORD, DESOSSA_ROLE_PASSWORD, ClientName (the terminal the scale\n"
           "configuration is written for; default: the host name), DESOSSA_DB_GROUP=1 (the new file readable\n"
           "by the group too; also a key of /etc/desossa/desossa.ini), DESOSSA_CONFIG.\n";
}

QString readFile(const QString& file)
{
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

void removeDatabase(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + suffix);
}

QString randomText(const char* alphabet, int length)
{
    const QByteArray chars(alphabet);
    QString r;
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        r += QChar(chars.at(rng->bounded(chars.size())));
    return r;
}

}  // namespace

// Why the demo plant cannot be written into the folder of `file` ("" when it can).
QString folderProblem(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QFileInfo fi(folder);
    if (!fi.exists())
        return QString("the folder %1 does not exist").arg(folder);
    if (!fi.isDir())
        return QString("%1 is not a folder").arg(folder);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QString("the folder %1 cannot be written: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

int main(int argc, char** argv)
{
    // out of the environment at once: nothing started from here inherits them
    const QString envPassword = platform::environment::takeSecret("DESOSSA_DEMO_PASSWORD");
    const QString envRolePassword = platform::environment::takeSecret("DESOSSA_ROLE_PASSWORD");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("desossa-erp");
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
    const QStringList args = app.arguments();
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        help();
        return 0;
    }
    if (args.size() == 2 && args[1] == "--version") {
        QTextStream(stdout) << "desossa-erp " << DESOSSA_VERSION << " (schema version " << erp::currentSchemaVersion() << ")\n";
        return 0;
    }
    if (args.size() < 3 || args[1] != "demo")
        return usage();
    const QString file = args[2];
    QString passwordFile, rolePasswordFile;
    for (int i = 3; i < args.size(); ++i) {
        if (args[i] == "--password-file" && i + 1 < args.size())
            passwordFile = args[++i];
        else if (args[i] == "--role-password-file" && i + 1 < args.size())
            rolePasswordFile = args[++i];
        else
            return usage();
    }
    const bool server = erp::isServerName(file);
    if (!server && QFileInfo::exists(file)) {
        err() << "desossa-erp: " << file << " already exists; the demo plant is written into a new file\n";
        return 1;
    }
    // before any password is made up and printed
    if (!server) {
        const QString problem = folderProblem(file);
        if (!problem.isEmpty()) {
            err() << "desossa-erp: cannot write the demo plant to " << file << ": " << problem << '\n';
            return 1;
        }
    }
    QTextStream out(stdout);
    const QString partial = QString("%1.part-%2").arg(file).arg(QCoreApplication::applicationPid());
    try {
        erp::DemoSettings settings;
        settings.userPassword = !passwordFile.isEmpty() ? readFile(passwordFile) : envPassword;
        settings.rolePassword = !rolePasswordFile.isEmpty() ? readFile(rolePasswordFile) : envRolePassword;
        if (settings.userPassword.isEmpty()) {
            // lower case: the release login lowers what the supervisor types
            settings.userPassword = randomText("abcdefghijkmnpqrstuvwxyz23456789", 12);
            out << "password of " << erp::kDemoOperador << " and " << erp::kDemoSupervisor << ": "
                << settings.userPassword << '\n';
        }
        if (settings.rolePassword.isEmpty()) {
            settings.rolePassword = randomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 29);
            out << "password of the role VORKA_USER: " << settings.rolePassword << '\n';
        }
        erp::registerPackages();
        if (server) {
            // one transaction for the plant: a run killed half-way leaves the schema only
            auto s = oradb::Session::openOwner(file);
            if (erp::hasSchema(*s) && s->scalar("SELECT COUNT(*) FROM VORKA_FIS.EMPRESA").toInt() > 0)
                throw std::runtime_error(QString("%1 already holds a plant; the demo plant is written into a new database").arg(erp::shownName(file)).toStdString());
            erp::createDemoPlant(*s, settings);
            out << "demo plant written to " << erp::shownName(file) << '\n';
            return 0;
        }
        // Written beside the target under a name of its own and given the target's name only
        // when complete: a run killed half-way leaves no half-built plant behind that name.
        {
            auto s = oradb::Session::openOwner(partial);
            erp::createDemoPlant(*s, settings);
        }  // closed: the engine folds its log into the file
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0)
            throw std::runtime_error(QString("cannot write %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
        removeDatabase(partial);
    } catch (const oradb::Error& e) {
        err() << "desossa-erp: " << e.message() << '\n';
        if (!e.technical().isEmpty())
            err() << e.technical() << '\n';
        removeDatabase(partial);
        return 1;
    } catch (const std::exception& e) {
        err() << "desossa-erp: " << e.what() << '\n';
        removeDatabase(partial);
        return 1;
    }
    out << "demo plant written to " << file << '\n';
    return 0;
}
