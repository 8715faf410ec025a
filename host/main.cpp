// desossa-host: a small host application for the deboning plug-in.
//
//   desossa-host --db FILE --user NAME [--password-file FILE] [--role-password-file FILE]
//                [--language N] [--company N]
//                [--server-name NAME] [--param KEY=VALUE]... [--modeless] [--screenshot PNG]
//                [--screenshot-window NAME]
//                [--station-screenshot PNG --station-line ID --station-product CODE
//                 [--station-boxes KG[/PIECES],... --scale-control FIFO]
//                 [--station-read CODE --reader-control FIFO]]
//
// --station-screenshot plays the operator for the demo: it chooses the line in the list, starts
// the weighing station on the line's first order and types the product. Without boxes it waits
// for a live weight from the scale and saves the station's window; with boxes it puts each on
// the simulated scale (a weight line to the simulator's input), pieces on the rack, waits until
// the automatic weighing has booked it, and saves the station after the last one.
//
// The password comes from --password-file or the environment variable DESOSSA_PASSWORD, never
// from the command line; the password of the application role VORKA_USER, which the host enables
// on the session it lends, from --role-password-file or DESOSSA_ROLE_PASSWORD. The host writes
// the requested hand-over rows ("*BDE*" + key) into
// VORKA.VORKA_SESSION on its own session, loads libdesossa.so from its own folder and calls
// DBSync, Ex_F_PesagemDesossa and, once the last screen closed, LibExit.
#include "EmpresaSessao.h"
#include "OperadorDemo.h"
#include "desossa_version.h"
#include "erp/package.h"
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"
#include "platform/app/Environment.h"
#include "oradb/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

using DBSyncFn = void (*)(int32_t, void*, int32_t);
using ExFn = void (*)(int32_t, uint8_t);
using LibExitFn = void (*)();

int fail(const QString& text) {
    std::fprintf(stderr, "desossa-host: %s\n", qPrintable(text));
    return 1;
}

// The password from its file, else from the environment variable (already taken out of the
// environment, so that nothing the host starts inherits it). A file that cannot be read is named
// with the reason: an empty password would only end in a refused login.
bool readPassword(const QString& file, const QString& fromEnvironment, QString* password, QString* error) {
    if (file.isEmpty()) {
        *password = fromEnvironment;
        return true;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(file, f.errorString());
        return false;
    }
    QString p = QString::fromUtf8(f.readAll());
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read the password file %1: %2").arg(file, f.errorString());
        return false;
    }
    while (p.endsWith(QLatin1Char('\n')) || p.endsWith(QLatin1Char('\r'))) p.chop(1);
    *password = p;
    return true;
}

// Grabs the plug-in's first visible top-level window into a PNG, then closes it. With a window
// name, grabs that window once it shows and then ends the host (such a window, the stop screen
// for one, may refuse to close).
void armScreenshot(const QString& file, const QString& windowName) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(100);
    auto shownFor = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, file, windowName, shownFor] {
        QWidget* target = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->inherits("QMenu")) continue;
            if (!windowName.isEmpty()) {
                if (w->objectName() == windowName) target = w;
                continue;
            }
            target = w;
            if (w->objectName() == QLatin1String("F_PesagemDesossa")) break;
        }
        if (!target) return;
        if (++*shownFor < 5) return;  // let it lay out and paint
        timer->stop();
        if (!target->grab().save(file, "PNG")) std::fprintf(stderr, "desossa-host: cannot write %s\n", qPrintable(file));
        timer->deleteLater();
        if (windowName.isEmpty()) target->close();
        else QCoreApplication::exit(0);
    });
    timer->start();
}

const char* const kEnvironmentHelp =
    "A server database is named by its URL, postgresql://[USER@]HOST[:PORT]/DATABASE[?KEY=VALUE...]\n"
    "(application_name=STATION names the station in the server's views), or by libpq's KEY=VALUE form.\n"
    "\n"
    "Environment (each also a key of /etc/desossa/desossa.ini; the environment wins):\n"
    "  DESOSSA_DB                      the database when --db is not given\n"
    "  DESOSSA_USER                    the user when --user is not given\n"
    "  DESOSSA_PASSWORD                the user's password when no --password-file is given\n"
    "  DESOSSA_ROLE_PASSWORD           the role's password when no --role-password-file is given\n"
    "  ClientName                      the station's (terminal's) name; default: the host name\n"
    "  DESOSSA_WORK                    the work folder (default: $XDG_DATA_HOME/desossa)\n"
    "  DESOSSA_PRINTER_ALIASES         printer ports by alias: LPT1=127.0.0.1:9100;...\n"
    "  DESOSSA_SERIAL_ALIASES          serial ports by alias: COM1=/dev/ttyUSB0;...\n"
    "  DESOSSA_PRINTER_CONNECT_TIMEOUT / DESOSSA_PRINTER_WRITE_TIMEOUT  raw TCP printing (ms)\n"
    "  CONSULTA_STATUS_IMPRESSORA=1    ask a TCP printer its status before each label\n"
    "  CAPTURA_DISPOSITIVOS=1          capture the bytes of scales and readers in the work folder\n"
    "  DESOSSA_LOCK_TIMEOUT            seconds a booking waits for another station's (30)\n"
    "  DESOSSA_JOURNAL_FILE            the journal's entries into this file instead of the journal\n"
    "  DESOSSA_CONFIG                  another file in place of /etc/desossa/desossa.ini\n";

// The plug-in beside the program (a build tree), else where the package installs it.
QString pluginPath() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libdesossa.so");
    if (QFileInfo::exists(beside)) return beside;
    return QStringLiteral(DESOSSA_LIBDIR "/libdesossa.so");
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version only print: they need no screen (a terminal without a display)
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help-all") ||
            !std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    // out of the environment before anything else runs
    const QString envPassword = platform::environment::takeSecret("DESOSSA_PASSWORD");
    const QString envRolePassword = platform::environment::takeSecret("DESOSSA_ROLE_PASSWORD");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("desossa-host"));
    QApplication::setApplicationVersion(QStringLiteral(DESOSSA_VERSION));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Host of the deboning production-entry plug-in\n\n") + QLatin1String(kEnvironmentHelp));
    cli.addHelpOption();
    cli.addVersionOption();
    QCommandLineOption dbOpt(QStringLiteral("db"),
                             QStringLiteral("Database file, or a server's URL postgresql://HOST[:PORT]/DATABASE (else $DESOSSA_DB)."),
                             QStringLiteral("file|url"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Database user (else $DESOSSA_USER)."), QStringLiteral("name"));
    QCommandLineOption pwOpt(QStringLiteral("password-file"),
                             QStringLiteral("File holding the password (else $DESOSSA_PASSWORD)."), QStringLiteral("file"));
    QCommandLineOption rolePwOpt(QStringLiteral("role-password-file"),
                                 QStringLiteral("File holding the password of the role VORKA_USER (else $DESOSSA_ROLE_PASSWORD)."),
                                 QStringLiteral("file"));
    QCommandLineOption langOpt(QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."),
                               QStringLiteral("n"));
    QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Default company."), QStringLiteral("n"));
    QCommandLineOption serverOpt(QStringLiteral("server-name"), QStringLiteral("SERVER NAME to hand over (default: the database file)."),
                                 QStringLiteral("name"));
    QCommandLineOption paramOpt(QStringLiteral("param"), QStringLiteral("Further hand-over row KEY=VALUE."),
                                QStringLiteral("key=value"));
    QCommandLineOption modelessOpt(QStringLiteral("modeless"), QStringLiteral("Open the list modelessly."));
    QCommandLineOption stationShotOpt(QStringLiteral("station-screenshot"),
                                      QStringLiteral("Open the weighing station and save it with a live weight."),
                                      QStringLiteral("file"));
    QCommandLineOption stationLineOpt(QStringLiteral("station-line"), QStringLiteral("Line of the station."),
                                      QStringLiteral("id"));
    QCommandLineOption stationProductOpt(QStringLiteral("station-product"), QStringLiteral("Product typed at the station."),
                                         QStringLiteral("code"));
    QCommandLineOption boxesOpt(QStringLiteral("station-boxes"),
                                QStringLiteral("Boxes put on the scale: KG[/PIECES],..."), QStringLiteral("list"));
    QCommandLineOption scaleControlOpt(QStringLiteral("scale-control"),
                                       QStringLiteral("The scale simulator's input (FIFO) the boxes are written to."),
                                       QStringLiteral("file"));
    QCommandLineOption readOpt(QStringLiteral("station-read"), QStringLiteral("Label the serial reader sends to the station."),
                               QStringLiteral("code"));
    QCommandLineOption readerControlOpt(QStringLiteral("reader-control"),
                                        QStringLiteral("The reader simulator's input (FIFO) the label is written to."),
                                        QStringLiteral("file"));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"), QStringLiteral("Save the plug-in window to a PNG and close it."),
                               QStringLiteral("file"));
    QCommandLineOption shotWindowOpt(QStringLiteral("screenshot-window"),
                                     QStringLiteral("With --screenshot: the window (object name) to save; the host then ends."),
                                     QStringLiteral("name"));
    cli.addOptions({dbOpt, userOpt, pwOpt, rolePwOpt, langOpt, companyOpt, serverOpt, paramOpt, modelessOpt, shotOpt, shotWindowOpt,
                    stationShotOpt, stationLineOpt, stationProductOpt, boxesOpt, scaleControlOpt, readOpt, readerControlOpt});
    cli.process(app);

    const QString file = cli.isSet(dbOpt) ? cli.value(dbOpt) : oradb::installationSetting("DESOSSA_DB");
    const QString user = cli.isSet(userOpt) ? cli.value(userOpt) : oradb::installationSetting("DESOSSA_USER");
    if (file.isEmpty() || user.isEmpty()) return fail(QStringLiteral("--db and --user are required"));
    // the values become hand-over rows and connection parameters, one per line
    for (const QString& name : cli.optionNames())
        for (const QString& value : cli.values(name))
            if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
                return fail(QStringLiteral("the value of --%1 contains a line break").arg(name));
    if (user.contains(QLatin1Char('\n')) || user.contains(QLatin1Char('\r'))) return fail(QStringLiteral("the user name contains a line break"));
    QString password, rolePassword, error;
    if (!readPassword(cli.value(pwOpt), envPassword, &password, &error) ||
        !readPassword(cli.value(rolePwOpt), envRolePassword, &rolePassword, &error))
        return fail(error);

    erp::registerPackages();
    std::unique_ptr<oradb::Session> session;
    try {
        session = oradb::Session::open(file, user, password);
    } catch (const oradb::Error& e) {
        return fail(e.technical().isEmpty() ? e.message() : e.message() + QStringLiteral("\n  ") + e.technical());
    }
    if (!session->fileWarning().isEmpty()) std::fprintf(stderr, "desossa-host: %s\n", qPrintable(session->fileWarning()));
    // a database of another schema version is refused before anything is written into it
    try {
        if (const QString problem = erp::schemaVersionProblem(*session, file); !problem.isEmpty()) return fail(problem);
    } catch (const oradb::Error& e) {
        return fail(e.message());
    }
    // The ERP enables its application role on the session it lends: the plug-in's own
    // AfterConnect runs only on a connection of its own, never on a borrowed handle.
    try {
        session->setRole(QStringLiteral("VORKA_USER"), rolePassword);
    } catch (const oradb::Error& e) {
        return fail(e.message());
    }

    // Hand-over rows, in the order given.
    QList<QPair<QString, QString>> rows;
    if (cli.isSet(langOpt)) rows.append({QStringLiteral("LANGUAGE"), cli.value(langOpt)});
    if (cli.isSet(companyOpt)) rows.append({QStringLiteral("DEFAULT COMPANY"), cli.value(companyOpt)});
    rows.append({QStringLiteral("SERVER NAME"), cli.isSet(serverOpt) ? cli.value(serverOpt) : file});
    rows.append({QStringLiteral("USER NAME"), user});
    for (const QString& kv : cli.values(paramOpt)) {
        int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0) return fail(QStringLiteral("--param needs KEY=VALUE"));
        if (kv.left(eq).trimmed().compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("the password is never handed over as a row"));
        rows.append({kv.left(eq), kv.mid(eq + 1)});
    }
    // The ERP's session carries the company the user works on; the plug-in reads it, never sets it.
    if (const QString recusa = host::DefineEmpresaSessao(*session, rows); !recusa.isEmpty()) return fail(recusa);
    try {
        int n = 1;
        for (auto& [key, value] : rows)
            session->execute(QStringLiteral("insert into vorka.vorka_session (name, c_value, n_value) values (:n, :c, :v)"),
                             {{QStringLiteral("n"), QStringLiteral("*BDE*") + key},
                              {QStringLiteral("c"), value},
                              {QStringLiteral("v"), n++}});
    } catch (const oradb::Error& e) {
        return fail(e.message());
    }

    const QString libPath = pluginPath();
    void* lib = dlopen(libPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return fail(QString::fromLocal8Bit(dlerror()));
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto exForm = reinterpret_cast<ExFn>(dlsym(lib, "Ex_F_PesagemDesossa"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    if (!dbSync || !exForm || !libExit) return fail(QStringLiteral("libdesossa.so lacks its entry points"));

    if (cli.isSet(shotOpt)) armScreenshot(cli.value(shotOpt), cli.value(shotWindowOpt));
    int boxFailed = 0;
    if (cli.isSet(stationShotOpt)) {
        EstacaoDemo demo;
        demo.screenshot = cli.value(stationShotOpt);
        demo.linha = cli.value(stationLineOpt).toDouble();
        demo.produto = cli.value(stationProductOpt);
        bool ok = true;
        demo.caixas = lerCaixas(cli.value(boxesOpt), &ok);
        demo.controleBalanca = cli.value(scaleControlOpt);
        if (!ok) return fail(QStringLiteral("--station-boxes needs KG[/PIECES],..."));
        if (!demo.caixas.isEmpty() && demo.controleBalanca.isEmpty())
            return fail(QStringLiteral("--station-boxes needs --scale-control"));
        demo.leitura = cli.value(readOpt);
        demo.controleLeitor = cli.value(readerControlOpt);
        if (!demo.leitura.isEmpty() && demo.controleLeitor.isEmpty())
            return fail(QStringLiteral("--station-read needs --reader-control"));
        armStation(demo, &boxFailed);
    }
    const bool modal = !cli.isSet(modelessOpt);
    int rc = 0;
    try {
        dbSync(0, session.get(), 0);
        exForm(0, modal ? 1 : 0);
        if (!modal) {
            app.setQuitOnLastWindowClosed(true);
            rc = app.exec();
        }
    } catch (const std::exception& e) {
        rc = fail(QString::fromUtf8(e.what()));
    }
    libExit();
    dlclose(lib);
    return rc != 0 ? rc : boxFailed;
}
