// The production entry report through its screen: both reports of a small order printed into
// PDF files through the print dialog and read back, the refusals, the preview and its keys.
#include "fixture.h"
#include "production/PesagemDesossaImpressao.h"
#include "ui/base/Preview.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

using namespace reporttest;

namespace {

class Relatorio : public Planta {
protected:
    std::unique_ptr<TF_PesagemDesossaImpressao> abre(int ordem = 500, double data = -1) {
        auto f = std::make_unique<TF_PesagemDesossaImpressao>();
        const double d = data < 0 ? hoje : data;
        f->LeOrigem = [ordem, d] { return TF_PesagemDesossaImpressao::Origem{1, double(ordem), d}; };
        f->show();
        QCoreApplication::processEvents();
        return f;
    }
    // Prints the chosen report into a PDF; returns its text with blanks collapsed per line.
    QString imprime(TF_PesagemDesossaImpressao& f, int tipo, bool quebra, const QString& nome = QStringLiteral("r.pdf")) {
        f.setItemIndex(tipo);
        f.ckBoxQuebra->setChecked(quebra);
        const QString pdf = arquivo(nome);
        answerPrintToPdf(pdf);
        f.B_Imprime->click();
        EXPECT_EQ(platform::modal::pendingAnswers(), 0) << "the print dialog was not shown";
        platform::modal::clearAnswers();
        const QString texto = pdfText(pdf);
        paginas = int(texto.count(QChar('\f')));
        return linhas(texto);
    }
    int paginas = 0;
    static QString linhas(const QString& texto) {
        QStringList out;
        for (const QString& l : texto.split(QLatin1Char('\n'))) out << l.simplified();
        return out.join(QLatin1Char('\n'));
    }
};

struct Caso {
    const char* nome;
    int tipo;
    bool quebra;
    std::vector<const char*> presentes;
    std::vector<const char*> ausentes;
};

}  // namespace

TEST_F(Relatorio, BothReportsWithAndWithoutQualityBreak) {
    pesagensPadrao();
    const std::vector<Caso> casos = {
        {"analytic by quality", 0, true,
         {"Resumo de Pesagem para Desossa - Analítico", "Ordem de Produção: 500", "Procedência: Abate próprio",
          "Data: 10/03/2026", "Placa: ABC1D23", "Total Estimado: 250", "N. Certificado: CERT-77", "Espécie: BOVINO",
          "Produto: 1010 Picanha", "10,500 - 12,250 -", "Qualidade: Primeira Subtotal 2,00 Peças 22,750 Kg",
          "Qualidade: Segunda Subtotal 1,00 Peças 20,125 Kg", "Total do Produto:", "Tara Média 1,583 Kg 3,00 Peças 42,88 Kg",
          "Produto: 2050 Costela", "Tara Média 0,000 Kg 1,00 Peças 5,00 Kg",
          "Total da Espécie: 4,00 Peças 47,88 Kg", "Total Geral 4,00 Peças 47,875 Kg", "Vorka - Sistemas Corporativos",
          "10/03/2026 12:00:00", "Página 1 de 1"},
         {"Sintético"}},
        {"analytic without break", 0, false,
         {"10,500 - 12,250 - 20,125 -", "Total Geral 4,00 Peças 47,875 Kg", "Total da Espécie: 4,00 Peças 47,88 Kg"},
         {"Subtotal", "Qualidade:"}},
        {"synthetic by quality", 1, true,
         {"Resumo de Pesagem para Desossa - Sintético", "Ordem de Produção: 500", "Espécie: BOVINO",
          "Qualidade: Primeira 2 Peças 22,750 Kg", "Qualidade: Segunda 1 Peças 20,125 Kg",
          "Total Produto: 3 Peças 42,875 Kg", "Total Produto: 1 Peças 5,000 Kg", "Total Espécie: 4 Peças 47,875 Kg",
          "Total Geral: 4 Peças 47,875 Kg", "Página 1 de 1"},
         {"Analítico", "Subtotal"}},
        {"synthetic without break", 1, false,
         {"Total Produto: 3 Peças 42,875 Kg", "Total Espécie: 4 Peças 47,875 Kg", "Total Geral: 4 Peças 47,875 Kg"},
         {"Qualidade:"}},
    };
    auto f = abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString texto = imprime(*f, c.tipo, c.quebra, QString::fromLatin1(c.nome) + QStringLiteral(".pdf"));
        for (const char* p : c.presentes) EXPECT_TRUE(texto.contains(QString::fromUtf8(p))) << p << "\n" << texto.toStdString();
        for (const char* a : c.ausentes) EXPECT_FALSE(texto.contains(QString::fromUtf8(a))) << a;
    }
    // Printing leaves the report queries open.
    EXPECT_TRUE(f->Q_RelatorioSintetico.Active());
    EXPECT_TRUE(testsupport::messages().empty());
}

TEST_F(Relatorio, SpeciesAndQualityMissingFromTheirCataloguesStillPrint) {
    pesagem(500, 1, 99, 9, 7.0);
    pesagem(500, 1, 1, 1, 3.0);
    auto f = abre();
    const QString texto = imprime(*f, 0, true);
    EXPECT_TRUE(texto.contains(QStringLiteral("Espécie: BOVINO")));
    // The unknown species prints its block with an empty description.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("^Espécie:$"), QRegularExpression::MultilineOption)))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("7,000 -")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Qualidade: Subtotal 1,00 Peças 7,000 Kg"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Total da Espécie: 1,00 Peças 7,00 Kg")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Total Geral 2,00 Peças 10,000 Kg")));
}

TEST_F(Relatorio, NothingToPrintShowsTheMessageAndNoDialog) {
    pesagensPadrao();
    ordem(501);                 // no weighings
    ordem(502, -1, 9);          // origin missing from PROCEDENCIA: inner join
    pesagem(502, 1, 1, 1, 4.0);
    struct {
        const char* nome;
        int ordem;
        double data;
    } casos[] = {{"order without weighings", 501, hoje},
                 {"list date differs from the order's date", 500, hoje - 1},
                 {"origin not in the catalogue", 502, hoje}};
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        for (int tipo : {0, 1}) {
            testsupport::clearMessages();
            auto f = abre(c.ordem, c.data);
            f->setItemIndex(tipo);
            f->B_Imprime->click();
            f->B_Visualiza->click();
            auto msgs = testsupport::messages();
            ASSERT_EQ(msgs.size(), 2u);
            EXPECT_QEQ(msgs[0].text, QStringLiteral("Não há nada a ser impresso!!!"));
            EXPECT_QEQ(msgs[1].text, QStringLiteral("Não há nada a ser impresso!!!"));
            // Only the two message boxes were shown: no print dialog, no preview.
            EXPECT_EQ(testsupport::unanswered().size(), 2);
            platform::modal::clearUnanswered();
            EXPECT_TRUE(f->isVisible());
        }
    }
}

TEST_F(Relatorio, LongOrderRunsOverPagesWithEveryWeightAndPageNumbers) {
    db.owner().startTransaction();
    for (int i = 1; i <= 2500; ++i) pesagem(500, 1 + i % 2, 1, 1 + i % 2, 10 + i / 1000.0);
    db.owner().commit();
    auto f = abre();
    const QString texto = imprime(*f, 0, true);
    ASSERT_GT(paginas, 2);
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de %1").arg(paginas)));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página %1 de %1").arg(paginas)));
    EXPECT_EQ(texto.count(QRegularExpression(QStringLiteral("\\d,\\d{3}(?!\\d)(?!\\s*Kg)"))), 2500);
    EXPECT_TRUE(texto.contains(QStringLiteral("Total Geral 2.500,00 Peças")));
    // Every page carries the heading.
    EXPECT_EQ(texto.count(QStringLiteral("Resumo de Pesagem para Desossa - Analítico")), paginas);
}

TEST_F(Relatorio, LogoIsFetchedOnceAndABrokenLogoDoesNotStopTheReport) {
    pesagensPadrao();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    db.exec(QStringLiteral("UPDATE VORKA_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1"), {{"L", Variant::blob(png)}});
    auto f = abre();
    imprime(*f, 0, true);
    EXPECT_EQ(f->ppImage1->Tag, 1);
    EXPECT_EQ(f->ppImage1->Picture->size(), QSize(40, 20));
    auto doc = f->ppReportAnalitico.document();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->images.size(), 1u);
    EXPECT_EQ(doc->images[0]->size(), QSize(40, 20));

    // The logo is not fetched again during the life of the screen.
    db.exec(QStringLiteral("UPDATE VORKA_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1"),
            {{"L", Variant::blob(QByteArray("not an image"))}});
    imprime(*f, 0, true, QStringLiteral("again.pdf"));
    EXPECT_EQ(f->ppImage1->Picture->size(), QSize(40, 20));

    // A fresh screen with a broken logo prints without it.
    auto g = abre();
    const QString texto = imprime(*g, 1, true, QStringLiteral("broken.pdf"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Total Geral: 4 Peças 47,875 Kg")));
    EXPECT_EQ(g->ppImage2->Tag, 1);
    EXPECT_TRUE(g->ppImage2->Picture->isNull());
}

TEST_F(Relatorio, PreviewShowsThePagesAndClosesTheQueriesAfterwards) {
    db.owner().startTransaction();
    for (int i = 1; i <= 2500; ++i) pesagem(500, 1, 1, 1, 10 + i / 1000.0);
    db.owner().commit();
    auto f = abre();
    // Print first: the query stays open; the preview then reopens it and closes it at the end.
    imprime(*f, 0, true);
    ASSERT_TRUE(f->Q_Relatorio.Active());

    bool visto = false;
    testsupport::answerNext([&](QWidget* w) {
        auto* p = qobject_cast<TF_Preview*>(w);
        if (!p) return;
        visto = true;
        report::Viewer* v = p->ppViewer1;
        const int n = v->PageCount();
        EXPECT_GT(n, 2);
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Visualização"));
        EXPECT_EQ(p->cbZoom->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_EQ(p->L_Status->text(), QStringLiteral("Página 1 de %1").arg(n));
        QScrollBar* vs = v->verticalScrollBar();

        QApplication::setActiveWindow(p);
        p->NumEdit1->setFocus();
        EXPECT_TRUE(p->Executed);
        p->NumEdit1->setText(QStringLiteral("2"));
        QTest::keyClick(p->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(v->AbsolutePageNo(), 2);
        EXPECT_EQ(p->L_Status->text(), QStringLiteral("Página 2 de %1").arg(n));

        QTest::keyClick(p->NumEdit1, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(v->AbsolutePageNo(), n);
        EXPECT_EQ(p->NumEdit1->text(), QString::number(n));
        QTest::keyClick(p->NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(v->AbsolutePageNo(), 1);
        // With Shift added, End only scrolls to the bottom of the page.
        QTest::keyClick(p->NumEdit1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(v->AbsolutePageNo(), 1);
        EXPECT_EQ(vs->value(), vs->maximum());
        EXPECT_GT(vs->maximum(), 0);
        // At the bottom Page Down goes to the top of the next page; at the top Page Up goes back.
        QTest::keyClick(p->NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(v->AbsolutePageNo(), 2);
        EXPECT_EQ(vs->value(), 0);
        QTest::keyClick(p->NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(v->AbsolutePageNo(), 1);
        EXPECT_EQ(vs->value(), vs->maximum());
        QTest::keyClick(p->NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(vs->value(), vs->maximum() - 10 * vs->singleStep());
        QTest::keyClick(p->NumEdit1, Qt::Key_Home);
        EXPECT_EQ(vs->value(), 0);

        p->cbZoom->setCurrentText(QStringLiteral("50%"));
        emit p->cbZoom->activated(p->cbZoom->currentIndex());
        EXPECT_EQ(v->ZoomPercentage(), 50);
        EXPECT_EQ(QApplication::focusWidget(), p->NumEdit1);
        p->B_Sair->click();
    });
    f->B_Visualiza->click();
    EXPECT_TRUE(visto);
    EXPECT_FALSE(f->Q_Relatorio.Active());
    EXPECT_FALSE(f->Q_RelatorioSintetico.Active());
}
