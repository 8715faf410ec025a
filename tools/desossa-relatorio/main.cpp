// desossa-relatorio --db FILE --ordem N [--sintetico] [--sem-quebra] --pdf OUT [--preview-png OUT]
// Opens the ERP database file as its owner (the administrator's tool, like desossa-sql), sets the
// order's company, and prints the production entry report of the order for the order's own date.
#include "desossa_version.h"
#include "oradb/settings.h"
#include "erp/package.h"
#include "oradb/database.h"
#include "oradb/error.h"
#include "oradb/query.h"
#include "oradb/session.h"
#include "platform/app/Exception.h"
#include "production/PesagemDesossaImpressao.h"
#include "ui/base/Preview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

// Turns one production order into a PDF and, on request, a picture of its preview window. The
// options name the database and the order; the order's row supplies the company and date, which
// select the session's company and fill the parameters of the report query. The form serves as the
// holder of the queries and report layouts, and its controls carry the choice of variant. Queries
// find the session through the shared database name, so it has to be attached before any of them
// opens. Missing arguments end with code 2, an unknown order, an empty report or an error with 1.
int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, which is when Qt picks its platform plugin.
    // Offscreen lets the tool run without a display; a value already set is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("desossa-relatorio"));
    QApplication::setApplicationVersion(QStringLiteral(DESOSSA_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Production entry report of one order into a PDF file.\n") +
                                QStringLiteral("\nA server database is named by its URL, postgresql://[USER@]HOST[:PORT]/DATABASE, or by libpq's\n"
        "KEY=VALUE form. Environment: DESOSSA_DB (the database when --db is not given; also a key of\n"
        "/etc/desossa/desossa.ini, the environment wins), DESOSSA_LOCK_TIMEOUT, DESOSSA_CONFIG") + QLatin1Char('.'));
    p.addHelpOption();
    p.addVersionOption();
    p.addOption({QStringLiteral("db"), QStringLiteral("ERP database file or server URL (else $DESOSSA_DB)."), QStringLiteral("file|url")});
    p.addOption({QStringLiteral("order"), QStringLiteral("Production order id."), QStringLiteral("id")});
    p.addOption({QStringLiteral("summary"), QStringLiteral("Summary report (totals only).")});
    p.addOption({QStringLiteral("no-break"), QStringLiteral("No break by carcass quality.")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("PDF file to write."), QStringLiteral("file")});
    p.addOption({QStringLiteral("preview-png"), QStringLiteral("Picture of the preview window."), QStringLiteral("file")});
    // the names of earlier releases, still accepted
    for (QCommandLineOption old : {QCommandLineOption(QStringLiteral("ordem"), QString(), QStringLiteral("id")),
                                   QCommandLineOption(QStringLiteral("sintetico")), QCommandLineOption(QStringLiteral("sem-quebra"))}) {
        // Set before addOption, because the parser keeps its own copy of the option.
        old.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(old);
    }
    // Ends the program itself on --help, --version or an unknown option, so no database is opened
    // in those cases.
    p.process(app);
    // The newer name wins when both are given: --order 7 --ordem 9 prints order 7. With neither,
    // the text is empty and the usage message follows.
    const QString orderText = p.isSet(QStringLiteral("order")) ? p.value(QStringLiteral("order")) : p.value(QStringLiteral("ordem"));
    const bool summary = p.isSet(QStringLiteral("summary")) || p.isSet(QStringLiteral("sintetico"));
    const bool noBreak = p.isSet(QStringLiteral("no-break")) || p.isSet(QStringLiteral("sem-quebra"));
    const QString dbName = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db")) : oradb::installationSetting("DESOSSA_DB");
    if (dbName.isEmpty() || orderText.isEmpty() || !p.isSet(QStringLiteral("pdf"))) {
        std::fputs("usage: desossa-relatorio --db FILE --order N --pdf OUT [--summary] [--no-break] [--preview-png OUT]\n",
                   stderr);
        return 2;
    }
    try {
        erp::registerPackages();
        auto sessao = oradb::Session::openOwner(dbName, QStringLiteral("VORKA"), false);
        if (!sessao->fileWarning().isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(sessao->fileWarning()));
        // Declared after the session, so it is destroyed first, while the session attached to it
        // still exists.
        oradb::Database banco(QStringLiteral("Data_Base"));
        banco.attach(sessao.get());
        // Text that is not a number becomes 0, so the lookup then runs for id 0.
        const double ordem = orderText.toDouble();
        oradb::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL.Add(QStringLiteral("SELECT CODIGO_EMPRESA, DATA FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_ORDEM_PRODUCAO = :O"));
        q.ParamByName(QStringLiteral("O")).setAsFloat(ordem);
        q.Open();
        if (q.IsEmpty()) {
            std::fprintf(stderr, "order %s not found\n", qPrintable(orderText));
            return 1;
        }
        const double empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        const double data = q.FieldByName(QStringLiteral("DATA")).AsDateTime();
        // The company comes from the order's row, not from an option, and is set before the report
        // query opens.
        sessao->execute(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:E); END;"), {{QStringLiteral("E"), empresa}});

        TF_PesagemDesossaImpressao tela;
        tela.setItemIndex(summary ? 1 : 0);
        tela.ckBoxQuebra->setChecked(!noBreak);
        // Read back from the form, and used to pick query and report together so that they match:
        // --summary sets index 1, which gives Q_RelatorioSintetico with ppReportSintetico.
        const bool analitico = tela.ItemIndex() == 0;
        oradb::Query& rq = analitico ? tela.Q_Relatorio : tela.Q_RelatorioSintetico;
        report::Report& rel = analitico ? tela.ppReportAnalitico : tela.ppReportSintetico;
        rq.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        rq.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(ordem);
        rq.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(data);
        // The option is negative and the parameter positive: --no-break unchecks the box and sends
        // 0, otherwise 1 is sent.
        rq.ParamByName(QStringLiteral("QUEBRA_QUALIDADE")).setAsInteger(tela.ckBoxQuebra->isChecked() ? 1 : 0);
        rq.Open();
        // Tested before the printing, so an order without rows leaves no PDF behind.
        if (rq.IsEmpty()) {
            std::fputs("Não há nada a ser impresso!!!\n", stderr);
            return 1;
        }
        // Device, file name and dialog setting must be in place before Print, which takes no
        // arguments.
        rel.DeviceType = QStringLiteral("PDFFile");
        rel.TextFileName = p.value(QStringLiteral("pdf"));
        rel.ShowPrintDialog = false;
        rel.Print();
        std::printf("%s: %d page(s)\n", qPrintable(rel.TextFileName), rel.document()->pageCount());

        if (p.isSet(QStringLiteral("preview-png"))) {
            const QString png = p.value(QStringLiteral("preview-png"));
            TF_Preview preview;
            // A normal window state lets the size below take effect instead of that of a maximized
            // window.
            preview.setWindowState(Qt::WindowNoState);
            preview.resize(1100, 780);
            bool ok = false;
            // Shot once the window has laid itself out, then closed.
            QTimer::singleShot(300, &preview, [&] {
                ok = preview.grab().save(png);
                preview.Close();
            });
            // The timer above is armed first because it can fire only while events are processed.
            // The test of ok relies on this call returning after the shot; if the timer has not
            // run, ok is still false.
            preview.Execute(&rel);
            // The PDF is already written by now, so code 1 here concerns the picture alone.
            if (!ok) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(png));
                return 1;
            }
            std::printf("%s\n", qPrintable(png));
        }
        return 0;
    } catch (const oradb::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        if (!e.technical().isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(e.technical()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
