// "&Imprime" of the production-entry list opens the report for the list's current order, its
// company and the date of the list's date box.
#include "production/PesagemDesossaImpressao.h"
#include "production/fixture.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

using namespace prodtest;

TEST_F(Planta, ImprimeDaListaAbreORelatorioDaOrdemCorrente) {
    linha(7, "D");
    tabela(1, 7, "A", "A");
    ordem(1, 1, 1, "P");
    ordem(2, 1, 2, "A");
    db.insert("VORKA_PEC.ESPECIE_GADO", {{"ID_ESPECIE_GADO", 1}, {"DESCRICAO", "BOVINO"}});
    for (double peso : {11.5, 12.0})
        db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, "
                               "SEQUENCIAL_PRODUTO, ID_ESPECIE_GADO, ID_QUALIDADE_CARCACA) "
                               "VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, 2, :P, 2, 1, 1)"),
                {{"P", peso}});
    auto f = abre();
    ASSERT_TRUE(localiza(*f, 2));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    bool aberto = false;
    testsupport::answerNext([&](QWidget* w) {
        auto* r = qobject_cast<TF_PesagemDesossaImpressao*>(w);
        if (!r) return;
        aberto = true;
        EXPECT_EQ(r->parent(), f.get());
        const auto o = r->LeOrigem();
        EXPECT_EQ(o.CodigoEmpresa, 1);
        EXPECT_EQ(o.OrdemProducao, 2);
        EXPECT_EQ(o.DataDesossa, hoje);
        testsupport::answerNext([&](QWidget* d) {
            if (auto* pd = qobject_cast<QPrintDialog*>(d)) {
                pd->printer()->setOutputFormat(QPrinter::PdfFormat);
                pd->printer()->setOutputFileName(pdf);
                pd->done(QDialog::Accepted);
            }
        });
        r->B_Imprime->click();
        r->B_Sair->click();
    });
    f->b_imprime->click();
    EXPECT_TRUE(aberto);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString texto = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("Ordem de Produção: 2"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("11,500 - 12,000"))) << texto.toStdString();
}
