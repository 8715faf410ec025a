// The refresh after a booking adds the booked rows to the totals and the grid of the order's
// rows instead of reading the order again: what the screen shows must be exactly what a whole
// read shows, and anything written since the last read (another station, this session's other
// screens, a reversal) must make the station read again.
#include "fixture.h"

#include "oradb/session.h"
#include "platform/grid/DBGrid.h"

#include <QFile>

using namespace stationtest;

namespace {

class Grade : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        // a second order of the table, the totals of the day count it
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                               {"SEQUENCIAL_PRODUTO", 2}, {"DATA", Variant::date(hoje)}, {"SITUACAO", "P"},
                                               {"QUANTIDADE", 40}, {"CODIGO_UNIDADE_MEDIDA", "KG"}});
        db.insert("VORKA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", 500}, {"ID_ORDEM_PRODUCAO", 2}, {"NUMERO", 1},
                                                {"PESO", 7.125}, {"SEQUENCIAL_PRODUTO", 2}});
        f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        f->cxRadioGroup1->Item(1)->click();
        manual("1.5");  // the first booking marks the order started: the next refresh reads whole
        manual("2.25");
    }
    void manual(const char* peso, double qtd = 1) {
        f->Edit2->setText(QString::fromLatin1(peso));
        f->nEdtQtdManual->setValue(qtd);
        f->B_ConfirmaClick(f->B_Confirma);
        ASSERT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    }
    // Everything the refresh shows: the totals' and the grid's rows, the grid as drawn with its
    // current row, and the total labels.
    QStringList tela() {
        QStringList t;
        for (oradb::Query* q : {&f->Q_Total, &f->Q_Principal}) {
            t << QStringLiteral("%1 rows, current %2").arg(q->rowCount()).arg(q->currentRow());
            for (int r = 0; r < q->rowCount(); ++r)
                for (int c = 0; c < q->FieldCount(); ++c)
                    t << QStringLiteral("%1[%2].%3 = %4 (%5)")
                             .arg(q->objectName()).arg(r).arg(q->Fields(c).FieldName, q->cell(r, c).toString())
                             .arg(int(q->cell(r, c).kind()));
        }
        auto* m = f->DBGrid1->model();
        t << QStringLiteral("grid %1 rows, current %2").arg(m->rowCount()).arg(f->DBGrid1->currentDataRow());
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) t << m->data(m->index(r, c), Qt::DisplayRole).toString();
        for (QLabel* l : {f->lblQtdeRegistradaOrdem, f->lblPesoRegistradoOrdem, f->lblQtdeRestanteOrdem, f->lblPesoRestanteOrdem,
                          f->lblQtdeRegistradaDia, f->lblPesoRegistradoDia, f->lblQtdeRestanteDia, f->lblPesoRestanteDia,
                          f->lblQtdeRegistradaProduto, f->lblPesoRegistradoProduto, f->lblQtdeRestanteProduto,
                          f->lblPesoRestanteProduto, f->lblUnidadeProduto})
            t << l->objectName() + ": " + l->text();
        return t;
    }
    // The screen after a whole read of both, by the routine that ends a confirmation.
    QStringList releitura() {
        const int antes = f->leiturasGrade;
        f->TestaNumeracaoPecas();
        EXPECT_EQ(f->leiturasGrade, antes + 1);
        return tela();
    }
    std::unique_ptr<TF_PesagemDesossaDetalhe> f;
};

}  // namespace

// Bookings of one box, of pieces, of an automatic quarter and of a rack of pieces: the booked
// rows are added without a whole read, and the screen equals the whole read cell by cell.
TEST_F(Grade, GravacoesAcrescentadasIguaisAReleitura) {
    struct Caso {
        const char* nome;
        const char* peso;
        double qtd;
        int gancheira;  // pieces of a rack, 0: none
        bool quarteio;
        int linhas;     // rows booked
    } casos[] = {
        {"caixa", "4.2", 1, 0, false, 1},
        {"pecas", "10.001", 3, 0, false, 3},
        {"quarteio", "7.25", 1, 0, true, 1},
        {"gancheira", "9.5", 1, 2, false, 2},
    };
    db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"FORMATO_NUMERO_CAIXA", "000000"}, {"IMPRIME_EMPRESA", 1}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        manual("1");
        if (c.quarteio) {  // tables the refresh does not read: no whole read for them
            db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'"));
            db.insert("VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO", {{"SEQUENCIAL_PRODUTO", 1}, {"ATIVO", 1}});
            f->Q_VerificaQuarteioAutomatico.Close();  // the station reads the rule once
        }
        const int leituras = f->leiturasGrade;
        const int linhas = f->Q_Principal.rowCount();
        f->cbGancheira->setChecked(c.gancheira > 0);
        f->SpinGancheira->setValue(c.gancheira > 0 ? c.gancheira : 1);
        manual(c.peso, c.qtd);
        f->cbGancheira->setChecked(false);
        EXPECT_EQ(f->leiturasGrade, leituras) << "read whole";
        EXPECT_EQ(f->Q_Principal.rowCount(), linhas + c.linhas);
        if (c.quarteio) {
            EXPECT_EQ(db.count("VORKA_PCP.QUARTEIO"), 1);
            db.exec(QStringLiteral("DELETE VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO"));
            f->Q_VerificaQuarteioAutomatico.Close();
        }
        const QStringList acrescentada = tela();
        EXPECT_EQ(acrescentada, releitura());
    }
}

// Written since the last read, between two bookings: the next refresh reads whole and shows it.
TEST_F(Grade, EscritaDesdeALeituraLeDeNovo) {
    struct Caso {
        const char* nome;
        std::function<void()> escreve;
        QString esperado;  // in the grid after the booking
    } casos[] = {
        {"outra estacao grava na ordem",
         [&] {
             auto outra = oradb::Session::openOwner(db.owner().fileName());
             outra->execute("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                            "SEQUENCIAL_PRODUTO) VALUES (900, 1, 90, 3.5, 1)");
         },
         "90:3.5"},
        {"outra estacao grava em outra ordem do dia",
         [&] {
             auto outra = oradb::Session::openOwner(db.owner().fileName());
             outra->execute("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                            "VALUES (901, 2, 2, 1.25)");
         },
         ""},
        {"estorno nesta sessao", [&] { db.exec(QStringLiteral("DELETE VORKA_PEC.PESAGEM_DESOSSA WHERE ID_PESAGEM_DESOSSA = 900")); }, ""},
        {"outra tela muda o produto",
         [&] { db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET DESCRICAO = 'Picanha nobre' WHERE SEQUENCIAL_PRODUTO = 1")); },
         ""},
        {"outra tela grava na ordem",
         [&] {
             db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                                    "VALUES (902, 1, 91, 0.75)"));
         },
         "91:0.75"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int leituras = f->leiturasGrade;
        c.escreve();
        manual("2");
        EXPECT_EQ(f->leiturasGrade, leituras + 1);
        const QStringList lida = tela();
        EXPECT_EQ(lida, releitura());
        if (!c.esperado.isEmpty()) EXPECT_TRUE(lida.join('|').contains(c.esperado.section(':', 0, 0))) << c.esperado.toStdString();
        const int relidas = f->leiturasGrade;
        manual("1");
        EXPECT_EQ(f->leiturasGrade, relidas) << "the booking after reads nothing whole";
    }
    EXPECT_EQ(f->Q_Principal.FieldByName("DESCRICAO_PRODUTO").AsString(), "Picanha nobre");
}
