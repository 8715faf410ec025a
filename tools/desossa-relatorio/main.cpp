// desossa-relatorio --db FILE --ordem N [--sintetico] [--sem-quebra] --pdf OUT [--preview-png OUT]
// Opens the ERP database file as its owner (the administrator's tool, like desossa-sql), sets the
// order's company, and prints the production entry report of the order for the order's own date.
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

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Production entry report of one order into a PDF file."));
    p.addHelpOption();
    p.addOption({QStringLiteral("db"), QStringLiteral("ERP database file."), QStringLiteral("file")});
    p.addOption({QStringLiteral("ordem"), QStringLiteral("Production order id."), QStringLiteral("id")});
    p.addOption({QStringLiteral("sintetico"), QStringLiteral("Synthetic report (totals only).")});
    p.addOption({QStringLiteral("sem-quebra"), QStringLiteral("No break by carcass quality.")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("PDF file to write."), QStringLiteral("file")});
    p.addOption({QStringLiteral("preview-png"), QStringLiteral("Picture of the preview window."), QStringLiteral("file")});
    p.process(app);
    if (!p.isSet(QStringLiteral("db")) || !p.isSet(QStringLiteral("ordem")) || !p.isSet(QStringLiteral("pdf"))) {
        std::fputs("usage: desossa-relatorio --db FILE --ordem N --pdf OUT [--sintetico] [--sem-quebra] [--preview-png OUT]\n",
                   stderr);
        return 2;
    }
    try {
        erp::registerPackages();
        auto sessao = oradb::Session::openOwner(p.value(QStringLiteral("db")), QStringLiteral("VORKA"), false);
        if (!sessao->fileWarning().isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(sessao->fileWarning()));
        oradb::Database banco(QStringLiteral("Data_Base"));
        banco.attach(sessao.get());
        const double ordem = p.value(QStringLiteral("ordem")).toDouble();
        oradb::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL.Add(QStringLiteral("SELECT CODIGO_EMPRESA, DATA FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_ORDEM_PRODUCAO = :O"));
        q.ParamByName(QStringLiteral("O")).setAsFloat(ordem);
        q.Open();
        if (q.IsEmpty()) {
            std::fprintf(stderr, "order %s not found\n", qPrintable(p.value(QStringLiteral("ordem"))));
            return 1;
        }
        const double empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        const double data = q.FieldByName(QStringLiteral("DATA")).AsDateTime();
        sessao->execute(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:E); END;"), {{QStringLiteral("E"), empresa}});

        TF_PesagemDesossaImpressao tela;
        tela.setItemIndex(p.isSet(QStringLiteral("sintetico")) ? 1 : 0);
        tela.ckBoxQuebra->setChecked(!p.isSet(QStringLiteral("sem-quebra")));
        const bool analitico = tela.ItemIndex() == 0;
        oradb::Query& rq = analitico ? tela.Q_Relatorio : tela.Q_RelatorioSintetico;
        report::Report& rel = analitico ? tela.ppReportAnalitico : tela.ppReportSintetico;
        rq.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        rq.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(ordem);
        rq.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(data);
        rq.ParamByName(QStringLiteral("QUEBRA_QUALIDADE")).setAsInteger(tela.ckBoxQuebra->isChecked() ? 1 : 0);
        rq.Open();
        if (rq.IsEmpty()) {
            std::fputs("Não há nada a ser impresso!!!\n", stderr);
            return 1;
        }
        rel.DeviceType = QStringLiteral("PDFFile");
        rel.TextFileName = p.value(QStringLiteral("pdf"));
        rel.ShowPrintDialog = false;
        rel.Print();
        std::printf("%s: %d page(s)\n", qPrintable(rel.TextFileName), rel.document()->pageCount());

        if (p.isSet(QStringLiteral("preview-png"))) {
            const QString png = p.value(QStringLiteral("preview-png"));
            TF_Preview preview;
            preview.setWindowState(Qt::WindowNoState);
            preview.resize(1100, 780);
            bool ok = false;
            // Shot once the window has laid itself out, then closed.
            QTimer::singleShot(300, &preview, [&] {
                ok = preview.grab().save(png);
                preview.Close();
            });
            preview.Execute(&rel);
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
