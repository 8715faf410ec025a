// Reversal through the real station and its dialog on a fresh database: boxes consumed by the
// order go back into stock with their entries and movements removed; refusals change nothing;
// a rack is reversed whole or not at all; the last weighing after Yes only.
#include "fixture.h"

#include "platform/serial/ClientSocket.h"
#include "production/PesagemDesossaRetorno.h"
#include "production/station/PesagemDesossaDetalheEstorno.h"

#include <QTcpServer>
#include <QTest>

using namespace stationtest;
using testsupport::answerNext;

namespace {

class Estorno : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        // box labels of 8 characters are box numbers
        db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", 1}, {"CODIGO_EMPRESA", 1}, {"CAMPO_CHAVE", 8}});
        db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", 1}, {"ID_PARAMETRO_CODIGO_BARRAS", 1},
                                                             {"COLUNA_RELACIONADA", "NUMERO_CAIXA"}, {"POSICAO", 1}, {"QTD_DIGITOS", 8}});
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                               {"SEQUENCIAL_PRODUTO", 2}, {"DATA", Variant::date(hoje)}, {"SITUACAO", "P"}});
    }
    // A raw-material box consumed (cancelled) by an entry of the order, as the booking leaves it.
    void consumida(int lote, const char* numero, double peso, int entrada, int ordem = 1, Row extra = {}) {
        Row r = {{"ID_LOTE_ENTRADA", lote}, {"NUMERO_CAIXA", numero}, {"SEQUENCIAL_PRODUTO", 2}, {"PESO", peso},
                 {"QUANTIDADE", 1}, {"CANCELADO", 1}, {"DATA_CANCELAMENTO", Variant::date(hoje)}, {"USUARIO_CANCELAMENTO", usuario}};
        r.insert(r.end(), extra.begin(), extra.end());
        if (db.count("VORKA_PCP.LOTE_ENTRADA", QStringLiteral("ID_LOTE_ENTRADA = %1").arg(lote)) == 0) db.insert("VORKA_PCP.LOTE_ENTRADA", r);
        entra(entrada, lote, numero, ordem);
    }
    void entra(int entrada, int lote, const char* etiqueta, int ordem = 1) {
        db.insert("VORKA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", entrada}, {"ID_ORDEM_PRODUCAO", ordem}, {"NUMERO", entrada},
                                                {"PESO", 1.5}, {"SEQUENCIAL_PRODUTO", 1}, {"FORMA_ENTRADA", "L"},
                                                {"ID_LOTE_ENTRADA", lote}, {"ETIQUETA_RASTREABILIDADE", etiqueta},
                                                {"DATA_MOVIMENTO", Variant::date(hoje)}});
    }
    void gancheira(int id, std::initializer_list<int> lotes) {
        db.insert("VORKA_PCP.GANCHEIRA", {{"ID_GANCHEIRA", id}, {"SEQUENCIAL_PRODUTO", 2}, {"DATA_CRIACAO", Variant::date(hoje)}});
        for (int l : lotes) db.exec(QStringLiteral("UPDATE VORKA_PCP.LOTE_ENTRADA SET ID_GANCHEIRA = %1 WHERE ID_LOTE_ENTRADA = %2").arg(id).arg(l));
    }
    // Entries of order 1, their movements, and the boxes still consumed: the state a reversal changes.
    QString estado() {
        auto lista = [&](const QString& sql) {
            QStringList l;
            oradb::Query q(&db.owner());
            q.SQL.setText(sql);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
            return l.join(QLatin1Char(','));
        };
        return lista(QStringLiteral("SELECT ID_PESAGEM_DESOSSA FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 1 ORDER BY 1")) + " | " +
               lista(QStringLiteral("SELECT C.OPERACAO || C.ID_PESAGEM_DESOSSA FROM VORKA_VEN.CONTA_CORRENTE_PRODUTO C, "
                                    "VORKA_PEC.PESAGEM_DESOSSA P WHERE P.ID_PESAGEM_DESOSSA = C.ID_PESAGEM_DESOSSA "
                                    "AND P.ID_ORDEM_PRODUCAO = 1 ORDER BY 1")) + " | " +
               lista(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1 ORDER BY 1"));
    }
    // Reads (types) the label in the dialog and leaves it with the key.
    QString dialogo(TF_PesagemDesossaDetalhe& f, const QString& texto, int tecla = Qt::Key_F5) {
        QString detalhes;
        answerNext([&, texto, tecla](QWidget* w) {
            auto* d = qobject_cast<TF_PesagemDesossaDetalheEstorno*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->chkManual->isChecked());  // keyboard reader: typed entry
            d->edtEtiqueta->setText(texto);
            d->edtEtiquetaExit();
            detalhes = d->Label4->text() + " " + d->Label10->text() + " " + d->Label16->text();
            QTest::keyClick(d, Qt::Key(tecla));
            if (d->isVisible()) d->reject();  // Esc: the record must not stay confirmed
        });
        QTest::keyClick(&f, Qt::Key_F10, Qt::AltModifier);
        return detalhes;
    }
};

}  // namespace

// A box consumed by this order: its entries of this order lose their movements and go; the box
// is back in stock; the same box's entry in another order stays.
TEST_F(Estorno, CaixaConsumidaVoltaAoEstoque) {
    consumida(51, "00000051", 20.5, 11);
    entra(12, 51, "00000051");      // second entry of the same box in this order
    entra(13, 51, "00000051", 2);   // and one in another order
    consumida(52, "00000052", 10, 14);
    auto f = abre();
    ASSERT_EQ(estado(), "11,12,14 | E11,E12,E14,S11,S12,S14 | 51,52");
    EXPECT_EQ(dialogo(*f, "00000051"), "205 - Costela 00000051 20.500");
    EXPECT_EQ(estado(), "14 | E14,S14 | 52");
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA = 13"), 1);
    EXPECT_EQ(db.count("VORKA_VEN.CONTA_CORRENTE_PRODUTO", "ID_PESAGEM_DESOSSA = 13"), 2);
    EXPECT_TRUE(db.scalar("SELECT DATA_CANCELAMENTO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 51").isNull());
    EXPECT_EQ(f->Etiqueta.idLoteEntrada, 0);  // the record is cleared
    EXPECT_FALSE(f->Etiqueta.ConfimadoEstorno);
}

// Refusals and cancellations leave everything as it was.
TEST_F(Estorno, RecusasNaoAlteramNada) {
    struct Caso {
        const char* nome;
        const char* texto;
        int tecla;
        const char* mensagem;  // nullptr: none
    } casos[] = {
        {"unknown label", "00000099", Qt::Key_F5, "Etiqueta não Encontrada !"},
        {"box of another order", "00000060", Qt::Key_F5, "Etiqueta não Encontrada !"},
        {"no layout for the length", "0000051", Qt::Key_F5, nullptr},
        {"rack box alone", "00000053", Qt::Key_F5, "A Etiqueta lida pertence à Gancheira 7.\rPara estornar informe a etiqueta da Gancheira!"},
        {"unknown rack", "G8", Qt::Key_F5, "Etiqueta não Encontrada !"},
        {"F4 after a good read", "00000051", Qt::Key_F4, nullptr},
        {"rack with a box of another order", "G9", Qt::Key_F5, "Etiqueta de Gancheira não encontrada nessa Pesagem !"},
    };
    consumida(51, "00000051", 20.5, 11);
    consumida(53, "00000053", 5, 15);
    consumida(54, "00000054", 5, 16);
    gancheira(7, {53, 54});
    consumida(55, "00000055", 5, 17);
    consumida(56, "00000056", 5, 18, 2);
    gancheira(9, {55, 56});
    consumida(60, "00000060", 3, 19, 2);
    auto f = abre();
    const QString antes = estado();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::clearMessages();
        dialogo(*f, QString::fromUtf8(c.texto), c.tecla);
        EXPECT_EQ(estado(), antes);
        if (c.mensagem) EXPECT_EQ(textos(), QStringList{QString::fromUtf8(c.mensagem)});
        else EXPECT_TRUE(textos().isEmpty()) << textos().join('|').toStdString();
        EXPECT_FALSE(f->Etiqueta.ConfimadoEstorno);
    }
}

// The rack label reverses every box of the rack in one go.
TEST_F(Estorno, GancheiraEstornaTodasAsCaixas) {
    consumida(53, "00000053", 5, 15);
    consumida(54, "00000054", 6, 16);
    consumida(52, "00000052", 10, 14);
    gancheira(7, {53, 54});
    auto f = abre();
    EXPECT_EQ(dialogo(*f, "G7"), "205 - Costela  11.000");
    EXPECT_EQ(estado(), "14 | E14,S14 | 52");
    EXPECT_TRUE(textos().isEmpty()) << textos().join('|').toStdString();
}

// F10: the station is switched off first; No changes nothing; Yes reverses the newest entry and
// puts the box it consumed back, found by its key although it is cancelled.
TEST_F(Estorno, UltimaPesagem) {
    consumida(51, "00000051", 20.5, 11);
    consumida(52, "00000052", 10, 14);
    auto f = abre();
    ASSERT_TRUE(f->SpeedButton11->isEnabled());
    const QString antes = estado();
    testsupport::answerResult(platform::mrNo);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(f->SpeedButton10->text(), "F1-&Abrir");
    EXPECT_FALSE(f->b_Liga->isChecked());
    testsupport::answerResult(platform::mrYes);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(estado(), "11 | E11,S11 | 51");
    EXPECT_EQ(f->Edit1->text(), "12");
}

// The last entry on a rack: after both questions every box of the rack is reversed.
TEST_F(Estorno, UltimaPesagemNaGancheira) {
    consumida(51, "00000051", 20.5, 11);
    consumida(53, "00000053", 5, 15);
    consumida(54, "00000054", 6, 16);
    gancheira(7, {53, 54});
    auto f = abre();
    QString pergunta;
    testsupport::answerResult(platform::mrYes);
    answerNext([&](QWidget* w) {
        pergunta = testsupport::messages().back().text;
        qobject_cast<QDialog*>(w)->done(platform::mrYes);
    });
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(pergunta, "Esta etiqueta está na gancheira 7. Serão estornadas todas as etiquetas desta gancheira.\rDeseja continuar?");
    EXPECT_EQ(estado(), "11 | E11,S11 | 51");
}

// A quarter label of a product quartered automatically: the quartering row is marked reversed
// and the slaughter side's automatic quartering undone, once.
TEST_F(Estorno, QuarteioAutomaticoDaEtiquetaDeRastreio) {
    db.exec("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'");
    db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", 2}, {"CODIGO_EMPRESA", 1}, {"CAMPO_CHAVE", 15}});
    db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", 2}, {"ID_PARAMETRO_CODIGO_BARRAS", 2},
                                                         {"COLUNA_RELACIONADA", "ID_REGISTRO_ABATE"}, {"POSICAO", 2}, {"QTD_DIGITOS", 13}});
    db.insert("VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO", {{"SEQUENCIAL_PRODUTO", 2}, {"ATIVO", 1}});
    consumida(51, "00000051", 20.5, 11, 1, {{"QUARTEIO", 1}, {"DESOSSA", 1}});
    db.exec("UPDATE VORKA_PEC.PESAGEM_DESOSSA SET ETIQUETA_RASTREABILIDADE = 'R00000000012342' WHERE ID_PESAGEM_DESOSSA = 11");
    db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 3}, {"ID_LOTE_ENTRADA", 51}, {"ID_REGISTRO_ABATE", 1234}, {"BANDA", 2},
                                     {"ORIGEM", "D"}, {"SEQUENCIAL_PRODUTO", 2}});
    db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 4}, {"ID_REGISTRO_ABATE", 1234}, {"BANDA", 1}, {"ORIGEM", "D"}});
    auto f = abre();
    EXPECT_EQ(dialogo(*f, "R00000000012342"), "205 - Costela 00000051 20.500");
    EXPECT_EQ(estado(), " |  | ");
    EXPECT_EQ(db.scalar("SELECT USUARIO_ESTORNO FROM VORKA_PCP.QUARTEIO WHERE ID_QUARTEIO = 3").toString(), usuario);
    EXPECT_TRUE(db.scalar("SELECT DATA_ESTORNO FROM VORKA_PCP.QUARTEIO WHERE ID_QUARTEIO = 4").isNull());  // the other side
    EXPECT_EQ(f->Edit3->text(), "205");  // the station reloads the quartered product
}

// A rack whose second box cannot be reversed (the server refuses its quartering): the first box
// is not reversed either, and the error reaches the error dialog.
TEST_F(Estorno, GancheiraComFalhaNaoEstornaNada) {
    db.exec("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'");
    db.insert("VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO", {{"SEQUENCIAL_PRODUTO", 2}, {"ATIVO", 1}});
    consumida(53, "00000053", 5, 15, 1, {{"DESOSSA", 1}});
    consumida(54, "00000054", 6, 16, 1, {{"DESOSSA", 1}});
    gancheira(7, {53, 54});
    db.exec("UPDATE VORKA_PEC.PESAGEM_DESOSSA SET ETIQUETA_RASTREABILIDADE = 'R00000000012341' WHERE ID_PESAGEM_DESOSSA = 15");
    db.exec("UPDATE VORKA_PEC.PESAGEM_DESOSSA SET ETIQUETA_RASTREABILIDADE = 'R00000000099991' WHERE ID_PESAGEM_DESOSSA = 16");
    db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 3}, {"ID_LOTE_ENTRADA", 53}, {"ID_REGISTRO_ABATE", 1234}, {"BANDA", 1}, {"ORIGEM", "D"}});
    auto f = abre();
    const QString antes = estado();
    dialogo(*f, "G7");
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(db.scalar("SELECT DATA_ESTORNO FROM VORKA_PCP.QUARTEIO WHERE ID_QUARTEIO = 3").isNull());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.front().contains("ORA-20102")) << erros.front().toStdString();
    erros.clear();
}

// The line returns raw material: its button opens the return screen on the station's order and
// scale, the station lets go of its network scale meanwhile and takes it back afterwards.
TEST_F(Estorno, RetornoDeMateriaPrimaPelaEstacao) {
    contexto.UTILIZA_RETORNO_MATERIA_PRIMA = 1;
    QTcpServer balanca;
    ASSERT_TRUE(balanca.listen(QHostAddress::LocalHost));
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = %1").arg(balanca.serverPort()));
    auto f = abre();
    ASSERT_TRUE(f->btnRetornarMateriaPrima->isVisibleTo(f.get()));
    ASSERT_TRUE(testsupport::waitFor([&] { return f->ssClientBalanca->Active(); }));
    bool estacaoSoltou = false;
    double ordem = 0;
    QString comunicacao;
    answerNext([&](QWidget* w) {
        auto* r = qobject_cast<TF_PesagemDesossaRetorno*>(w);
        ASSERT_NE(r, nullptr);
        ordem = r->Contexto.ordem.ID_ORDEM_PRODUCAO;
        comunicacao = r->parametroPeriferico.balancaComunicacao;
        estacaoSoltou = !f->ssClientBalanca->Active();
        r->close();
    });
    f->btnRetornarMateriaPrima->click();
    EXPECT_EQ(ordem, 1);
    EXPECT_EQ(comunicacao, "I");
    EXPECT_TRUE(estacaoSoltou);
    EXPECT_TRUE(testsupport::waitFor([&] { return f->ssClientBalanca->Active(); }));
}
