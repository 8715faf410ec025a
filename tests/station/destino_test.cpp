// Destination requirements through the real station on a fresh database: a quarter box of a
// carcass read for an order whose sales order goes to a market with requirements (pH range,
// maturation, slaughter date, age range, disqualification), and the confirmation that refuses it.
#include "fixture.h"

#include "platform/format/Format.h"

using namespace stationtest;

namespace {

// The fixture builds both chains that the destination check has to join. One goes from the
// production order through its table item and sales order to market 10; the other goes from box 60
// through its quarter row, slaughter record and lot to origin 20. The market row carries its
// limits but switches no requirement on, so a case turns on just the one it tests and changes the
// carcass data where needed.
class Destino : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        // The separators are global, so a value left by an earlier test could change how weights
        // and pH values are read or written here.
        platform::resetFormatSettings();
        produtosPesaveis();
        balancaSemRede();
        // Dates are counted in days. The expected messages spell this day out, so moving it, or
        // the fixture's hoje, means changing those texts too.
        abate = hoje - 3;
        // the order's sales order goes to market 10 ("UE"); the carcass comes from origin 20
        db.insert("VORKA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", 10}, {"DESCRICAO", "União Europeia"}, {"SIGLA", "UE"},
                                              {"TIPO_DESTINO", "E"}, {"MINIMO_PH", 5.5}, {"LIMITE_PH", 5.8},
                                              {"MINIMO_PH_MATURADO", 5.4}, {"LIMITE_PH_MATURADO", 6.0},
                                              {"QUANTIDADE_TEMPO", 48}, {"MODELO_RASTREABILIDADE", "S"},
                                              {"MES_MINIMO_CRONOLOGIA", 18}, {"MES_MAXIMO_CRONOLOGIA", 30}});
        db.insert("VORKA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", 20}, {"DESCRICAO", "Habilitado"}, {"SIGLA", "HAB"}});
        // Market 10 accepts carcasses from origin 20 only through this pair; the case that sets
        // PERMITIR to 0 is refused with both markets named.
        db.insert("VORKA_PEC.DESTINO_ABATE_PROCEDENCIA", {{"ID_DESTINO_ABATE", 10}, {"ID_DESTINO_PROCEDENCIA", 20}, {"PERMITIR", 1}});
        db.insert("VORKA_VEN.ORDEM_VENDA", {{"ID_ORDEM_VENDA", 1}, {"CODIGO_EMPRESA", 1}, {"ID_DESTINO_ABATE", 10}});
        // This row is the only link between the production order's table and the sales order.
        // Without it no market, and so no requirement, would be found for the order.
        db.insert("VORKA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", 1}, {"ID_TABELA_PCP", 1}, {"SEQUENCIAL_PRODUTO", 1},
                                                {"ID_ORDEM_VENDA", 1}});
        // The slaughter date is kept in the order's row and again in the context at the end of
        // this method. The two must stay equal, or the station would open with an order that
        // disagrees with the database.
        db.exec("UPDATE VORKA_PCP.ORDEM_PRODUCAO SET DATA_ABATE = :D", {{"D", Variant::date(abate)}});
        // This range of 12 to 24 months starts below the market's minimum of 18, so switching the
        // chronology requirement on is enough for a refusal. Lowering the minimum to 0 makes the
        // same carcass acceptable.
        db.insert("VORKA_PEC.IDADE", {{"ID_IDADE", 1}, {"DESCRICAO", "12 a 24"}, {"MES_MINIMO", 12}, {"MES_MAXIMO", 24}});
        db.insert("VORKA_PEC.LOTE_ABATE", {{"ID_LOTE_ABATE", 1}, {"CODIGO_EMPRESA", 1}, {"NUMERO_LOTE", 3},
                                           {"DATA_ABATE", Variant::date(abate)}, {"ID_DESTINO_ABATE", 20}});
        // The record has the same slaughter date as the order, so the equal-date requirement
        // passes until a case moves one of them. Its sequence 12 is quoted by the message about a
        // missing pH reading.
        db.insert("VORKA_PEC.REGISTRO_ABATE", {{"ID_REGISTRO_ABATE", 100}, {"ID_LOTE_ABATE", 1}, {"ID_CARCACA_PESAGEM", 500},
                                               {"SEQUENCIA_ABATE", 12}, {"DATA_ABATE", Variant::date(abate)}, {"ID_IDADE", 1}});
        db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"DESCRICAO", "Câmara de quartos"}, {"CODIGO_EMPRESA", 1}});
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 60}, {"NUMERO_CAIXA", "R000100A"}, {"SEQUENCIAL_PRODUTO", 2},
                                             {"PESO", 40}, {"CODIGO_ALMOXARIFADO", 1}});
        // The quarter row ties the box to the carcass: slaughter record 100, side 1 and carcass
        // weighing 500. The values set by hand in abreComCaixa have to agree with it.
        db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 1}, {"ID_LOTE_ENTRADA", 60}, {"ID_REGISTRO_ABATE", 100}, {"BANDA", 1},
                                         {"TIPO_PECA", 1}, {"ID_CARCACA_PESAGEM", 500}});
        // the chamber was closed 48 hours before it was opened; the carcass read pH 5.6 there
        db.insert("VORKA_MAT.CAMARA", {{"ID_CAMARA", 1}, {"NUMERO", 3}, {"DESCRICAO", "Maturação"}});
        // From a quarter of a day to two and a quarter days after the slaughter date is exactly 48
        // hours, the same as the market's QUANTIDADE_TEMPO. The maturation case therefore passes
        // right on the bound, and asking for 49 hours is refused.
        db.insert("VORKA_PEC.HISTORICO_ABERTURA_CAMARA", {{"ID_HISTORICO_ABERTURA_CAMARA", 1}, {"ID_CAMARA", 1},
                                                          {"DATA_FECHAMENTO_CAMARA", Variant::date(abate + 0.25)},
                                                          {"DATA_ABERTURA_CAMARA", Variant::date(abate + 2.25)},
                                                          {"MATURACAO", 1}});
        // A pH of 5.6 fits both the normal and the matured range, and "EX" meets the export
        // classification, so a case with the pH requirement fails only through what it changes
        // itself.
        db.insert("VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA", {{"ID_ITEM_HISTORICO_ABERTURA", 1},
                                                               {"ID_HISTORICO_ABERTURA_CAMARA", 1}, {"ID_REGISTRO_ABATE", 100},
                                                               {"RESULTADO_CLASSIFICACAO", "EX"}, {"VALOR_PH", 5.6}});
        contexto.ordem.DATA_ABATE = Variant::date(abate);
    }
    double abate = 0;

    // The station in mode Leitor with the quarter box read (side A).
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreComCaixa() {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        // Item 2 is the reader mode, which the confirmation test checks again before it books.
        f->cxRadioGroup1->Item(2)->click();
        f->AbreLoteEntrada("R000100A");
        // From here on the state that a complete reading leaves behind is set by hand. The
        // identifiers, the side and the months repeat the rows inserted in SetUp; if one is
        // changed, the other must follow.
        f->id_lote_entrada = 60;
        f->id_carcaca_pesagem = 500;
        f->banda = 1;
        f->minimoMesesCronologia = 12;
        f->maximoMesesCronologia = 24;
        f->Nova_Pesagem = true;
        f->B_Confirma->setEnabled(true);  // as the reading does when it accepts a box
        return f;
    }
};

// The placeholder takes the carcass's pH. The range is fixed to the normal one, so the text suits
// only cases whose chamber is not marked as matured.
const QString kPhFora = QStringLiteral("Esta carcaça não está classificada por PH!\nPH Carcaça = %1\nPH Mercado Destino = 5.5 a 5.8");

}  // namespace

// One row of the table: the statements that alter the base data, the station flag and the expected
// outcome. The last field is checked together with the message, so it has no effect in an accepted
// case.
struct CasoDestino {
    const char* nome;
    std::vector<const char*> sql;  // on top of a market without requirements
    bool habilitadoUE;
    const char* mensagem;           // null: accepted
    int tamanho;
};
// GoogleTest finds this function through the parameter's type and prints the case name on a
// failure instead of the raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const CasoDestino& c, std::ostream* os) { *os << c.nome; }

// The parameter interface is added in a subclass so that Destino itself stays usable for the plain
// TEST_F tests below.
class DestinoExigencias : public Destino, public ::testing::WithParamInterface<CasoDestino> {};

// Each requirement in turn: what the destination asks, the carcass's data, the refusal (or none).
TEST_P(DestinoExigencias, Mercado) {
    const CasoDestino& c = GetParam();
    // The statements run in order and before the station opens, so it starts with the altered rows
    // already in place.
    for (const char* s : c.sql) db.exec(QString::fromUtf8(s));
    // A case may clear the order's slaughter date in the database. The context holds its own
    // value, which has to be emptied as well, or the station would still see a date.
    if (db.scalar("SELECT DATA_ABATE FROM VORKA_PCP.ORDEM_PRODUCAO").isNull()) contexto.ordem.DATA_ABATE = Variant();
    auto f = abreComCaixa();
    // Set after opening, so that the case's value is the one in force when the check runs.
    f->habilitadoUE = c.habilitadoUE;
    const bool aceita = f->ValidaExigenciasDestino("1");
    EXPECT_EQ(aceita, c.mensagem == nullptr) << textos().join(" | ").toStdString();
    // The return value and v_erro have to tell the same story: a refusal marks the error and an
    // acceptance leaves it clear.
    EXPECT_EQ(f->v_erro, c.mensagem != nullptr);
    if (c.mensagem) {
        QString esperado = QString::fromUtf8(c.mensagem);
        // A message of at most four characters is not a full text but a pH value, such as "5.81",
        // to be placed in the shared pH refusal. A real message this short would be misread.
        if (esperado.size() <= 4) esperado = kPhFora.arg(esperado);
        EXPECT_TRUE(mostrou(esperado, c.tamanho)) << textos().join(" | ").toStdString();
    } else {
        // An accepted carcass must pass in silence; even a mere notice would make the case fail.
        EXPECT_TRUE(testsupport::messages().empty()) << textos().join(" | ").toStdString();
    }
}

// The pH cases set MATURACAO to 0 to be judged by 5.5 to 5.8, while 5.95 passes because its
// chamber stays matured and the limit is then 6.0. In the Chile case side A has class C, outside
// the permitted "V;A", and the accepted V of side B does not help. The anomaly case records reason
// 2 on each side, yet the message lists it once. Tests are named by index because GoogleTest does
// not allow the spaces and accents of the case names, so inserting a case renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Casos, DestinoExigencias, ::testing::ValuesIn(std::vector<CasoDestino>{
        {"sem exigências", {}, false, nullptr, 0},
        {"pH no mínimo", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1", "UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0",
                           "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.5"}, true, nullptr, 0},
        {"pH no máximo", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1", "UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0",
                           "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.8"}, true, nullptr, 0},
        {"pH acima", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1", "UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0",
                       "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.81"}, true, "5.81", 22},
        {"pH abaixo", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1", "UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0",
                        "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.49"}, true, "5.49", 22},
        {"pH maturado usa a faixa maturada", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1",
                                              "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.95"}, true, nullptr, 0},
        {"sem leitura de pH", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1", "DELETE FROM VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA"},
         true, "PH não informado para esta Carcaça!\nData Abate: 07/03/2026\nSequência: 12", 22},
        {"pH não exportável", {"UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1",
                               "UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET RESULTADO_CLASSIFICACAO = 'NE'"}, false,
         "Esta carcaça não está classificada como \"EX\" - Exportável na Digitação de PH. \nE o destino informado na Ordem "
         "de Venda exige que o PH seja verificado.!!", 20},
        {"maturação suficiente", {"UPDATE VORKA_PEC.DESTINO_ABATE SET TEMPO_MATURACAO = 1"}, false, nullptr, 0},
        {"maturação curta", {"UPDATE VORKA_PEC.DESTINO_ABATE SET TEMPO_MATURACAO = 1, QUANTIDADE_TEMPO = 49"}, false,
         "A quantidade de tempo de maturação - 49 hora(s) -  é maior que o intervalo entre o fechamento e a abertura da câmara "
         "(3 - Maturação) - 48 hora(s) -. \nE o destino informado na Ordem de Venda exige que seja maior ou igual.!!", 20},
        {"câmara não maturada", {"UPDATE VORKA_PEC.DESTINO_ABATE SET TEMPO_MATURACAO = 1",
                                 "UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0"}, false,
         "A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na Digitação de PH!!", 22},
        {"data de abate igual", {"UPDATE VORKA_PEC.DESTINO_ABATE SET DATA_ABATE = 1"}, false, nullptr, 0},
        {"data de abate diferente", {"UPDATE VORKA_PEC.DESTINO_ABATE SET DATA_ABATE = 1",
                                     "UPDATE VORKA_PEC.REGISTRO_ABATE SET DATA_ABATE = DATA_ABATE - 1"}, false,
         "A data de abate da ordem de produção (07/03/2026) não é a mesma do abate da carcaça (06/03/2026). \nE o destino "
         "informado na Ordem de Venda exige que essas datas sejam iguais!", 20},
        {"ordem sem data de abate", {"UPDATE VORKA_PEC.DESTINO_ABATE SET DATA_ABATE = 1",
                                     "UPDATE VORKA_PCP.ORDEM_PRODUCAO SET DATA_ABATE = NULL"}, false,
         "Operação não Pemitida! É necessário informar a Data de Abate para a Ordem de Produção na Aba \"Lote Matéria-Prima\".", 20},
        {"cronologia fora", {"UPDATE VORKA_PEC.DESTINO_ABATE SET EXIGENCIA_CRONOLOGIA = 1"}, false,
         "Esta carcaça possui uma cronologia(12 - 24) não válida para o Destino da Ordem de Venda que prevê Cronologia de "
         "\"18 à 30\". \nO destino informado na Ordem de Venda exige que a Cronologia seja válida!!", 18},
        {"cronologia dentro", {"UPDATE VORKA_PEC.DESTINO_ABATE SET EXIGENCIA_CRONOLOGIA = 1, MES_MINIMO_CRONOLOGIA = 0"}, false,
         nullptr, 0},
        {"lote desclassificado", {"INSERT INTO VORKA_PEC.LOTE_ABATE_DESCLASSIFICADO (ID_LOTE_ABATE, ID_DESTINO_ABATE) VALUES (1, 10)"},
         false, "Operação não permitida!\nEsta carcaça pertence a um lote desclassificado para o Mercado de Destino UE!", 18},
        {"procedência não permitida", {"UPDATE VORKA_PEC.DESTINO_ABATE_PROCEDENCIA SET PERMITIR = 0"}, true,
         "O Mercado Destino \"UE\" - União Europeia da O.V. não permite carcaças habilitada para \"HAB\" - Habilitado", 18},
        {"classificação Chile", {"UPDATE VORKA_PEC.DESTINO_ABATE_PROCEDENCIA SET EXIGE_CLASSIFICACAO_CHILE = 1, "
                                 "CLASSIFICACOES_PERMITIDAS = 'V;A'",
                                 "UPDATE VORKA_PEC.REGISTRO_ABATE SET CLASSIFICACAO_CHILE_A = 'C', CLASSIFICACAO_CHILE_B = 'V'"},
         false, "O Mercado Destino \"União Europeia\" da O.V. não permite a Classificação Chile \"C\"", 18},
        {"anomalias desclassificam", {"UPDATE VORKA_PEC.DESTINO_ABATE SET CLASSIFICADO_ABATE = 1",
                                      "INSERT INTO VORKA_PEC.MOTIVO_ANOMALIA (ID_MOTIVO_ANOMALIA, DESCRICAO) VALUES (1, 'Hematoma')",
                                      "INSERT INTO VORKA_PEC.MOTIVO_ANOMALIA (ID_MOTIVO_ANOMALIA, DESCRICAO) VALUES (2, 'Abscesso')",
                                      "INSERT INTO VORKA_PEC.DESTINO_ABATE_MOTIVO VALUES (10, 1, 1)",
                                      "INSERT INTO VORKA_PEC.DESTINO_ABATE_MOTIVO VALUES (10, 2, 1)",
                                      "INSERT INTO VORKA_PEC.HISTORICO_ANOMALIA VALUES (1, 100, 'AB', 1)",
                                      "INSERT INTO VORKA_PEC.HISTORICO_ANOMALIA VALUES (2, 100, 'A', 2)",
                                      "INSERT INTO VORKA_PEC.HISTORICO_ANOMALIA VALUES (3, 100, 'B', 2)"},
         false, "Operação não Permitida! Carcaça foi Desclassificada para o Mercado de Destino UE\nMotivo(s) :Hematoma , Abscesso", 18},
}),
                         [](const auto& i) { return "caso" + std::to_string(i.index); });

// F5 in mode Leitor with a carcass the market refuses: the refusal, nothing written; the same
// box of an order whose operation is 'R' is booked.
TEST_F(Destino, ConfirmacaoRecusadaNaoGrava) {
    db.exec("UPDATE VORKA_PEC.DESTINO_ABATE SET PH = 1");
    // With the chamber not matured the normal range applies; under the matured limit of 6.0 the
    // 5.81 would pass and nothing would be refused.
    db.exec("UPDATE VORKA_PEC.HISTORICO_ABERTURA_CAMARA SET MATURACAO = 0");
    db.exec("UPDATE VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA SET VALOR_PH = 5.81");
    db.exec("UPDATE VORKA_PEC.PARAMETROS SET HABILITADO_UE = 1");
    auto f = abreComCaixa();
    f->habilitadoUE = true;
    f->Edit6->setText("R000100A");
    f->Edit2->setText("12.5");
    // The rest depends on the reader mode: it is expected to run the market check and to give the
    // booked row its "L".
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 2);
    f->B_ConfirmaClick(f->B_Confirma);
    EXPECT_TRUE(mostrou(kPhFora.arg("5.81"), 22)) << textos().join(" | ").toStdString();
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);

    testsupport::resetSeams();
    // The pH is still out of range, so this booking can succeed only because operation 'R' is
    // exempt from the market's requirements. The change goes to the open station's own context.
    f->Contexto.ordem.OPERACAO = "R";
    // The refusal left the error mark set. It is cleared here so that the final check reflects
    // only the second attempt.
    f->v_erro = false;
    // The box is read again and the fields are filled again, so the second attempt does not depend
    // on what the refusal left on screen.
    f->AbreLoteEntrada("R000100A");
    f->id_lote_entrada = 60;
    f->Edit6->setText("R000100A");
    f->Edit2->setText("12.5");
    f->B_ConfirmaClick(f->B_Confirma);
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    // The single row must hold the typed weight, the box it consumed and the letter of the reader
    // mode. It also shows that the refused attempt left no row of its own.
    EXPECT_EQ(db.scalar("SELECT PESO || ':' || ID_LOTE_ENTRADA || ':' || FORMA_ENTRADA FROM VORKA_PEC.PESAGEM_DESOSSA").toString(),
              "12.5:60:L");
}

// A carcass piece whose quarter box was already shipped is refused inside the booking: the panel,
// the failure marked, no row.
TEST_F(Destino, PecaJaExpedidaRecusada) {
    // No market requirement is switched on in this test, so the shipped mark is the only reason
    // left for a refusal.
    db.exec("UPDATE VORKA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1 WHERE ID_LOTE_ENTRADA = 60");
    auto f = abreComCaixa();
    // The slaughter record and piece type match the box's quarter row and make this a carcass
    // piece. abreComCaixa does not set them, so they have to be filled before confirming.
    f->id_registro_abate = 100;
    f->tipo_peca = 1;
    f->Edit6->setText("R000100A");
    f->Edit2->setText("12.5");
    f->B_ConfirmaClick(f->B_Confirma);
    EXPECT_TRUE(mostrou("Esta etiqueta ja foi expedida no sistema!!", 20)) << textos().join(" | ").toStdString();
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
}
