// Search dialogs: the typed value is bound (a quote finds its rows and never changes the
// statement), one WHERE line per search, one match chooses the row.
#include "base.h"

#include "ui/base/PesquisaGlobal.h"

#include <QTest>

namespace {
const QString kSql = "SELECT ID_PROCEDENCIA, DESCRICAO FROM VORKA_PCP.PROCEDENCIA";

int linhasWhere(const oradb::Strings& sql) {
    int n = 0;
    for (const QString& l : sql.lines()) n += l.startsWith("WHERE ");
    return n;
}
}  // namespace

TEST_F(BaseDados, AspaSimplesEncontraELigadaComoParametro) {
    TF_PesquisaGlobal5 dlg;
    QString textoSql;
    testsupport::answerNext([&](QWidget*) {
        dlg.Word_Search->setText("davila c");  // no match: the dialog stays with an empty grid
        dlg.B_Localiza->click();
        EXPECT_EQ(dlg.Query.RecordCount(), 0);
        dlg.B_OK->click();
    });
    EXPECT_TRUE(dlg.Open(kSql, 1, 2, 3, pgWordSearch).isNull());

    testsupport::answerNext([&](QWidget*) {
        dlg.Word_Search->setText("d'avila c");
        dlg.B_Localiza->click();
        textoSql = dlg.Query.SQL.Text();
    });
    const oradb::Variant r = dlg.Open(kSql, 1, 2, 3, pgWordSearch);
    EXPECT_EQ(r.toInt(), 1);
    EXPECT_FALSE(textoSql.contains("AVILA"));
    EXPECT_FALSE(textoSql.contains('\''));
    EXPECT_TRUE(textoSql.contains("WHERE UPPER(\"DESCRICAO\") LIKE :PG_VALOR_PESQUISA"));
    EXPECT_FALSE(dlg.Query.Active());
    EXPECT_TRUE(erros.isEmpty()) << erros.join("|").toStdString();
}

TEST_F(BaseDados, PesquisarDuasVezesDeixaUmaClausulaEFicaNoPrimeiro) {
    TF_PesquisaGlobal5 dlg;
    int linhas1 = -1, linhas2 = -1, registros = -1, recno = -1;
    bool aberto = false;
    testsupport::answerNext([&](QWidget*) {
        dlg.Word_Search->setText("zebu");
        dlg.ComboBox2->setCurrentText("Iniciado");
        dlg.B_Localiza->click();
        linhas1 = linhasWhere(dlg.Query.SQL);
        dlg.Word_Search->setText("'");
        dlg.ComboBox2->setCurrentText("Contendo");
        dlg.B_Localiza->click();  // two rows with a quote: stays open on the first
        linhas2 = linhasWhere(dlg.Query.SQL);
        registros = dlg.Query.RecordCount();
        recno = dlg.Query.RecNo();
        aberto = dlg.isVisible();
        dlg.Query.setRecNo(2);
        dlg.B_OK->click();
    });
    const oradb::Variant r = dlg.Open(kSql, 2, 2, 1, pgWordSearch, "ID_PROCEDENCIA");
    EXPECT_EQ(linhas1, 1);
    EXPECT_EQ(linhas2, 1);
    EXPECT_EQ(registros, 2);
    EXPECT_EQ(recno, 1);
    EXPECT_TRUE(aberto);
    EXPECT_EQ(r.toString(), "OUTRO D'AVILA");
    EXPECT_TRUE(erros.isEmpty()) << erros.join("|").toStdString();
}

TEST_F(BaseDados, CancelarDevolveNuloEColunaInvalidaRecusada) {
    TF_PesquisaGlobal5 dlg;
    testsupport::answerClick("B_Cancela");
    EXPECT_TRUE(dlg.Open(kSql, 1, 2, 3, pgSingle).isNull());
    EXPECT_FALSE(dlg.Panel1->isVisibleTo(&dlg));
    EXPECT_THROW(pesquisa::ColunaCitada("DESCRICAO\" || 'x"), platform::Exception);
    EXPECT_EQ(pesquisa::ColunaCitada("Descrição").toStdString(), "\"Descrição\"");  // a quoted alias
}

TEST_F(BaseDados, PesquisaGlobalLigaWordSearch) {
    TF_PesquisaGlobal dlg;
    dlg.Query.SQL.setText("SELECT ID_PROCEDENCIA, DESCRICAO FROM VORKA_PCP.PROCEDENCIA WHERE DESCRICAO LIKE :WordSearch");
    dlg.ResultField = 2;
    testsupport::answerNext([&](QWidget*) {
        dlg.Word_Search->setText(" lt");
        dlg.B_Pesquisa->click();
        dlg.B_OK->click();
    });
    EXPECT_EQ(dlg.Open().toString(), "ZEBU LTDA");
    EXPECT_EQ(dlg.GetResults(1).toInt(), 5);
}
