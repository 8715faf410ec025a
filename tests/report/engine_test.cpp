// The report engine on its own: groups with keep-together, a growing memo that runs over pages,
// running sums reset per group, page numbering and line wrapping.
#include "fixture.h"
#include "platform/report/Report.h"

#include <QFontMetricsF>

using namespace reporttest;
using report::Component;
using report::mm;

namespace {

// Builds reports over a known set of products, renders them to a document and checks the text,
// page index and position of what was printed. The Motor fixture fills the product table and hands
// back an open query, which a report reads through its DataPipeline; Generate then returns the
// document that paginaCom searches. The query has to outlive the report, because the report gets a
// bare pointer to it. Line wrapping is checked on its own, without fixture or database.
class Motor : public Planta {
protected:
    // Products 1..n in groups of `porGrupo` (CODIGO_MATERIAL is the group).
    std::unique_ptr<oradb::Query> produtos(int n, int porGrupo) {
        db.owner().startTransaction();
        // Ids start at 3 because the query below skips ids up to 2. With n = 36 and porGrupo = 12,
        // ids 3 to 14 get group 1, 15 to 26 group 2 and 27 to 38 group 3.
        for (int i = 3; i <= n + 2; ++i)
            db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", i}, {"CODIGO_PRODUTO", QStringLiteral("P%1").arg(i)},
                                            {"DESCRICAO", QStringLiteral("Produto %1").arg(i)},
                                            {"CODIGO_MATERIAL", (i - 3) / porGrupo + 1}, {"TARA_CAIXA", i}});
        db.owner().commit();
        auto q = std::make_unique<oradb::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->SQL.Add(QStringLiteral("SELECT CODIGO_MATERIAL, CODIGO_PRODUTO, TARA_CAIXA FROM VORKA_VEN.PRODUTO"));
        q->SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_PRODUTO > 2 ORDER BY SEQUENCIAL_PRODUTO"));
        q->Open();
        return q;
    }
    // Gives the zero-based index of the first page holding texto, or -1. It compares whole lines,
    // so a search for "P1" is not satisfied by "P15".
    static int paginaCom(const report::Document& d, const QString& texto) {
        for (int p = 0; p < d.pageCount(); ++p)
            if (d.pageText(p).split(QLatin1Char('\n')).contains(texto)) return p;
        return -1;
    }
};

}  // namespace

TEST_F(Motor, KeepTogetherMovesAGroupThatWouldSplitToTheNextPage) {
    // Rows of 10 mm: a page holds about 26 rows under the header; groups of 12 rows.
    auto q = produtos(36, 12);
    // Both passes read the same open query, so the second Generate must start again at the first
    // row to reach the same sums.
    for (bool junto : {false, true}) {
        SCOPED_TRACE(junto);
        report::Report r;
        r.DataPipeline = q.get();
        r.PageHeader()->Height = mm(20);
        r.PageFooter()->Height = mm(10);
        Component* pag = r.PageFooter()->add(Component::SystemVariable, "pag", QRectF(0, 0, mm(80), mm(5)));
        pag->Var = Component::PageNofM;
        report::Group* g = r.addGroup("g", "CODIGO_MATERIAL", junto);
        g->Header->Height = mm(10);
        Component* h = g->Header->addDBText("h", "CODIGO_MATERIAL", QRectF(0, 0, mm(40), mm(5)));
        // The quoted part is printed as it stands and the 0 takes the number: group 2 prints
        // "Grupo 2".
        h->DisplayFormat = QStringLiteral("'Grupo '0");
        g->Footer->Height = mm(10);
        Component* soma = g->Footer->add(Component::DBCalc, "soma", QRectF(0, 0, mm(40), mm(5)));
        soma->DataField = "TARA_CAIXA";
        // Restarts the sum at each group. The total in the summary has no ResetGroup and so runs
        // on to 738.
        soma->ResetGroup = g;
        soma->DisplayFormat = QStringLiteral("'Soma '0");
        r.Detail()->Height = mm(10);
        r.Detail()->addDBText("d", "CODIGO_PRODUTO", QRectF(0, 0, mm(40), mm(5)));
        Component* total = r.Summary()->add(Component::DBCalc, "total", QRectF(0, 0, mm(40), mm(5)));
        total->DataField = "TARA_CAIXA";
        total->Calc = Component::Sum;
        total->DisplayFormat = QStringLiteral("'Total '0");
        r.Summary()->Height = mm(10);

        auto doc = r.Generate();
        const int g2 = paginaCom(*doc, "Grupo 2");
        const int p15 = paginaCom(*doc, "P15");  // first row of group 2
        const int p26 = paginaCom(*doc, "P26");  // last row of group 2
        ASSERT_GE(g2, 0);
        // A group takes 10 + 12 x 10 + 10 = 140 mm, so two need 280 mm, more than the roughly 260
        // mm available. Kept together, group 2 moves whole to page index 1; otherwise its header
        // stays on page 0 and its last row falls on page 1.
        if (junto) {
            EXPECT_EQ(g2, 1);
            EXPECT_EQ(p15, 1);
            EXPECT_EQ(p26, 1);
        } else {
            EXPECT_EQ(g2, 0);
            EXPECT_EQ(p26, 1);
        }
        // Sums per group (3..14, 15..26, 27..38) and over the report, also after a move.
        EXPECT_GE(paginaCom(*doc, "Soma 102"), 0);
        EXPECT_GE(paginaCom(*doc, "Soma 246"), 0);
        EXPECT_GE(paginaCom(*doc, "Soma 390"), 0);
        EXPECT_GE(paginaCom(*doc, "Total 738"), 0);
        for (int p = 0; p < doc->pageCount(); ++p)
            EXPECT_TRUE(doc->pageText(p).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(doc->pageCount())));
    }
}

TEST_F(Motor, GrowingMemoRunsOverPagesWithoutLosingWords) {
    auto q = produtos(2, 2);
    report::Report r;
    r.DataPipeline = q.get();
    r.PageFooter()->Height = mm(8);
    r.PageFooter()->add(Component::SystemVariable, "pag", QRectF(0, 0, mm(80), mm(5)))->Var = Component::PageNofM;
    r.Detail()->Height = mm(6);
    Component* memo = r.Detail()->add(Component::Memo, "memo", QRectF(mm(10), mm(1), mm(150), mm(4)));
    memo->Stretch = true;
    QStringList palavras;
    for (int i = 0; i < 4000; ++i) palavras << QStringLiteral("w%1").arg(i);
    int linhasDetalhe = 0;
    // Fills the memo afresh for each row. The counter must end at 2: running on to another page
    // must not fire the event again.
    r.Detail()->BeforePrint = [&] { memo->Lines = {palavras.join(QLatin1Char(' '))}; ++linhasDetalhe; };
    auto doc = r.Generate();
    EXPECT_EQ(linhasDetalhe, 2);
    ASSERT_GT(doc->pageCount(), 2);
    // Every word of both rows, in order, across the pages; nothing below the footer line.
    QStringList lidas;
    // Lowest position the memo may reach: the paper height less the bottom margin and the 8 mm
    // footer.
    const double limite = r.PaperSize.height() - r.MarginBottom - r.PageFooter()->Height;
    for (int p = 0; p < doc->pageCount(); ++p)
        for (const report::Item& it : doc->pages[p].items) {
            // Leaves out the page number, which sits in the footer and would fail the limit and
            // add foreign words to the list.
            if (it.kind != report::Item::Text || it.pageVars) continue;
            EXPECT_LE(it.rect.bottom(), limite + 0.01) << "page " << p;
            lidas += it.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    // Comparing the full list catches words lost, repeated or swapped at a page break; two rows
    // give 8000 words.
    EXPECT_EQ(lidas, palavras + palavras);
    // Display lists stay small: no page is a picture.
    EXPECT_LT(doc->approximateBytes(), size_t(4) << 20);
    EXPECT_TRUE(doc->images.empty());
}

TEST(WrapText, LinesFitTheWidthAndKeepEveryWord) {
    const QFont f = report::reportFont(QStringLiteral("Arial"), 8);
    QFontMetricsF fm(f);
    const double largura = mm(40);
    // The 80 nines offer no blank to break at, so the wrapper has to cut inside the run.
    const QString texto = QStringLiteral("1.234,500 - 22,000 - ") + QString(80, QChar('9')) + QStringLiteral(" fim");
    const QStringList linhas = report::wrapText(texto, f, largura);
    ASSERT_GT(linhas.size(), 2);
    for (const QString& l : linhas) EXPECT_LE(fm.horizontalAdvance(l), largura + 0.5) << l.toStdString();
    // Blanks are removed from both sides because a break may swallow one; all other characters
    // must survive in order.
    EXPECT_EQ(linhas.join(QString()).remove(QLatin1Char(' ')), QString(texto).remove(QLatin1Char(' ')));
    EXPECT_EQ(report::wrapText(QStringLiteral("a\nb"), f, largura), (QStringList{"a", "b"}));
    // Empty text still gives one empty line, not an empty list.
    EXPECT_EQ(report::wrapText(QString(), f, largura), QStringList{QString()});
}
