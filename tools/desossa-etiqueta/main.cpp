// desossa-etiqueta: prints the labels of boxes through the label thread, as the screens do.
//
//   desossa-etiqueta --db FILE --layout ID --port PORT [--company N] [--copies N] ID_LOTE_ENTRADA...
//
// Opens the database file as its owner (the tool of whoever administers the file), selects the
// company, and prints each box with the layout to the port ("127.0.0.1:9100", "LPT1", a queue, an
// existing file of the work folder or "file:NAME" for a new one). Messages the label thread shows go to standard error; the exit
// code is 1 when any was shown.
#include "desossa_version.h"
#include "oradb/settings.h"
#include "db/Rotinas.h"
#include "erp/package.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/printer/PrinterOutput.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("desossa-etiqueta");
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Prints box labels through the label thread.\n"
        "A port is host:port (raw TCP), LPTn, COMn, a device path, a CUPS queue, TSPRN or a file in the\n"
        "work folder; DESOSSA_PRINTER_ALIASES (LPT1=127.0.0.1:9100;...) maps names to ports.\n") +
        QStringLiteral("\nA server database is named by its URL, postgresql://[USER@]HOST[:PORT]/DATABASE, or by libpq's\n"
        "KEY=VALUE form. Environment: DESOSSA_DB (the database when --db is not given; also a key of\n"
        "/etc/desossa/desossa.ini, the environment wins), DESOSSA_LOCK_TIMEOUT, DESOSSA_CONFIG") + QStringLiteral(", DESOSSA_WORK, DESOSSA_PRINTER_CONNECT_TIMEOUT, DESOSSA_PRINTER_WRITE_TIMEOUT, "
                       "CONSULTA_STATUS_IMPRESSORA, DESOSSA_JOURNAL_FILE."));
    cli.addHelpOption();
    cli.addVersionOption();
    QCommandLineOption dbOpt("db", "ERP database file or server URL (else $DESOSSA_DB).", "file|url");
    QCommandLineOption layoutOpt("layout", "Label layout (VORKA_VEN.LAYOUT_EXP).", "id");
    QCommandLineOption portOpt("port", "Printer port.", "port");
    QCommandLineOption empresaOpt("company", "Company.", "n", "1");
    QCommandLineOption copiesOpt("copies", "Labels per box.", "n", "1");
    // the names of earlier releases, still accepted
    QCommandLineOption portaOpt("porta", QString(), "port");
    QCommandLineOption copiasOpt("copias", QString(), "n");
    portaOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    copiasOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    cli.addOptions({dbOpt, layoutOpt, portOpt, empresaOpt, copiesOpt, portaOpt, copiasOpt});
    cli.addPositionalArgument("ID_LOTE_ENTRADA", "Boxes to print.");
    cli.process(app);
    const QString porta = cli.isSet(portOpt) ? cli.value(portOpt) : cli.value(portaOpt);
    const QString copias = cli.isSet(copiasOpt) && !cli.isSet(copiesOpt) ? cli.value(copiasOpt) : cli.value(copiesOpt);
    const QString dbName = cli.isSet(dbOpt) ? cli.value(dbOpt) : oradb::installationSetting("DESOSSA_DB");
    if (dbName.isEmpty() || !cli.isSet(layoutOpt) || porta.isEmpty() || cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "desossa-etiqueta: --db, --layout, --port and at least one box are required\n");
        return 2;
    }
    // A name that is no printer is refused before anything is printed (a mistyped name would
    // otherwise be taken for nothing at all); "file:NAME" writes a new file of the work folder.
    const platform::printer::Target alvo = platform::printer::resolve(porta);
    if (alvo.kind == platform::printer::Kind::Invalid) {
        std::fprintf(stderr, "desossa-etiqueta: %s\n", qPrintable(alvo.refusal));
        return 1;
    }
    // Messages are recorded instead of waiting for a person.
    platform::modal::setTestMode(true);
    erp::registerPackages();
    std::unique_ptr<oradb::Session> session;
    oradb::Database database(db::kDataBase);
    int falhas = 0;
    try {
        session = oradb::Session::openOwner(dbName);
        database.attach(session.get());
        session->execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:E); END;", {{"E", cli.value(empresaOpt).toInt()}});
        TGeraEtiquetaTesteira::tempoConfirmacaoMs = 0;
        for (const QString& id : cli.positionalArguments()) {
            oradb::Query q;
            q.setDatabaseName(db::kDataBase);
            q.SQL.setText("SELECT NUMERO_CAIXA, PESO, SEQUENCIAL_PRODUTO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID");
            q.ParamByName("ID").setAsFloat(id.toDouble());
            q.Open();
            if (q.IsEmpty()) {
                std::fprintf(stderr, "desossa-etiqueta: box %s not found\n", qPrintable(id));
                ++falhas;
                continue;
            }
            TEtiqueta e;
            e.imprimeTesteira = true;
            e.qtdEtiquetas = copias.toInt();
            e.numeroCaixa = q.FieldByName("NUMERO_CAIXA").AsString();
            e.idLoteEntrada = id.toDouble();
            e.pesoLiquido = q.FieldByName("PESO").AsFloat();
            e.sequencialProduto = q.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
            e.portaImpressora = porta;
            e.idLayoutImpressao = cli.value(layoutOpt).toDouble();
            e.codigoEmpresa = cli.value(empresaOpt).toDouble();
            e.nomeTerminal = db::NomeTerminal();
            e.dataBaseName = db::kDataBase;
            TGeraEtiquetaTesteira::CriarEtq(e, false);
        }
        // The callbacks run on this thread: keep the event loop going until the threads end.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (TGeraEtiquetaTesteira::emExecucao() == 0)
                app.quit();
        });
        poll.start(10);
        app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "desossa-etiqueta: %s\n", e.what());
        return 1;
    }
    for (const auto& m : platform::modal::messages()) {
        std::fprintf(stderr, "%s\n", qPrintable(m.text));
        ++falhas;
    }
    database.detach();
    return falhas ? 1 : 0;
}
