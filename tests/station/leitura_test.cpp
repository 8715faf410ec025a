// Raw-material label reading through the real station on a fresh database: codes typed into the
// label field by a keyboard-wedge reader or sent by a serial reader on a pseudo-terminal, the
// dispatch by prefix, a box booked at once in mode Leitor, the refusals with their messages, a
// quarter label, and the busy guard against nested readings.
#include "devices/pty.h"
#include "fixture.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/station/LeituraEtiqueta.h"
#include "production/station/rules/Modos.h"

#include <QApplication>
#include <QTest>

using namespace stationtest;

namespace {

const char* const kCaixa = "00012345";
const char* const kQuarto = "R000000000012312";  // slaughter record 123, side A, piece 2

class Leitura : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"DESCRICAO", "Câmara"}, {"CODIGO_EMPRESA", 1}});
        // box labels of 8 characters carry the number whole, and so do the 16 of a quarter
        for (int comprimento : {8, 16}) {
            db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS",
                      {{"ID_PARAMETRO_CODIGO_BARRAS", comprimento}, {"CODIGO_EMPRESA", 1}, {"CAMPO_CHAVE", comprimento}});
            db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS",
                      {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", comprimento}, {"ID_PARAMETRO_CODIGO_BARRAS", comprimento},
                       {"COLUNA_RELACIONADA", "NUMERO_CAIXA"}, {"POSICAO", 1}, {"QTD_DIGITOS", comprimento}});
        }
        caixa(70, kCaixa, 20);
        contexto.FORMA_ENTRADA_PADRAO = QStringLiteral("L");
    }
    void caixa(int id, const char* numero, double peso, Row extra = {}) {
        Row r = {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", numero}, {"SEQUENCIAL_PRODUTO", 1}, {"PESO", peso},
                 {"CODIGO_ALMOXARIFADO", 1}, {"QUANTIDADE", 1}, {"DATA_VALIDADE", Variant::date(hoje + 10)}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_PCP.LOTE_ENTRADA", r);
    }
    // The keyboard-wedge reader types the code and Enter into the label field, which has the
    // focus as the operator left it; Enter moves on to the next field.
    static void digita(TF_PesagemDesossaDetalhe& f, const char* codigo) {
        ASSERT_TRUE(f.Edit6->isVisible() && f.Edit6->isEnabled()) << codigo;
        QApplication::setActiveWindow(&f);
        f.Edit6->setFocus();
        ASSERT_TRUE(f.Edit6->hasFocus());
        QTest::keyClicks(f.Edit6, QString::fromLatin1(codigo));
        QTest::keyClick(f.Edit6, Qt::Key_Return);
    }
    // Rows booked: box consumed : weight : mode : label read.
    QStringList linhas() {
        QStringList l;
        oradb::Query q(&db.owner());
        q.SQL.setText(QStringLiteral("SELECT ID_LOTE_ENTRADA || ':' || PESO || ':' || FORMA_ENTRADA || ':' || ETIQUETA_RASTREABILIDADE "
                                     "FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 1 ORDER BY ID_PESAGEM_DESOSSA"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
        return l;
    }
    // The box left stock: its outgoing movement was booked with the row and the box is closed.
    qint64 saidas(int caixa) {
        return db.count("VORKA_VEN.CONTA_CORRENTE_PRODUTO", QStringLiteral("OPERACAO = 'S' AND ID_LOTE_ENTRADA = %1").arg(caixa)) +
               db.count("VORKA_PCP.LOTE_ENTRADA", QStringLiteral("CANCELADO = 1 AND ID_LOTE_ENTRADA = %1").arg(caixa));
    }
};

}  // namespace

// Mode Leitor books a box as soon as its label is read: one row that consumes the box, with the
// box's weight and the code read. The same label again finds no box in stock and books nothing.
TEST_F(Leitura, CaixaLidaNoLeitorGravaNaHoraEDepoisERecusada) {
    auto f = abre();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), station::mLeitor);
    digita(*f, kCaixa);
    EXPECT_EQ(linhas(), QStringList({"70:20:L:00012345"})) << textos().join(" | ").toStdString();
    EXPECT_EQ(saidas(70), 2);
    EXPECT_FALSE(f->v_erro);
    EXPECT_TRUE(f->Edit6->text().isEmpty());
    EXPECT_TRUE(f->CodBarra.isEmpty());

    testsupport::clearMessages();
    digita(*f, kCaixa);
    EXPECT_TRUE(mostrou(QStringLiteral("Etiqueta não localizada no estoque!"), 27)) << textos().join(" | ").toStdString();
    EXPECT_EQ(linhas().size(), 1);
    EXPECT_EQ(saidas(70), 2);
    EXPECT_TRUE(f->v_erro);
}

// The box a Leitor booking consumed stays on the station, but it is not the next booking's: in
// Manual the weight typed is booked at the first F5, without a box and without consuming box 70
// again.
TEST_F(Leitura, CaixaDaLeituraAnteriorNaoPrendeAProximaPesagem) {
    auto f = abre();
    digita(*f, kCaixa);
    ASSERT_EQ(linhas(), QStringList({"70:20:L:00012345"})) << textos().join(" | ").toStdString();
    testsupport::clearMessages();
    f->cxRadioGroup1->Item(station::mManual)->click();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), station::mManual);
    f->Edit2->setText(QStringLiteral("5"));
    f->B_Confirma->click();
    EXPECT_EQ(linhas(), QStringList({"70:20:L:00012345", ":5:M:"})) << textos().join(" | ").toStdString();
    EXPECT_TRUE(textos().isEmpty()) << textos().join(" | ").toStdString();
    EXPECT_FALSE(f->v_erro);
    EXPECT_EQ(saidas(70), 2);
    f->Edit2->setText(QStringLiteral("6"));
    f->B_Confirma->click();
    EXPECT_EQ(linhas().size(), 3);
    EXPECT_TRUE(textos().isEmpty()) << textos().join(" | ").toStdString();
}

// A serial reader: the code travels through a pseudo-terminal and the packet splitter with the
// terminal's terminator, and the box is booked as if typed.
TEST_F(Leitura, LeitorSerialNumPseudoTerminal) {
    Pty leitor;
    platform::TComPort::setPortAlias(QStringLiteral("COM9"), leitor.path);
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = 'COM9', "
                           "BITS_SEGUNDOS_LEITOR = 9600, BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1, STRING_FIM_LEITOR = :F"),
            {{"F", QStringLiteral("\r")}});
    auto f = abre();
    ASSERT_TRUE(f->ComPortLeitor->Connected());
    leitor.write(QByteArray(kCaixa) + "\r");
    EXPECT_TRUE(testsupport::waitFor([&] { return !linhas().isEmpty(); })) << textos().join(" | ").toStdString();
    EXPECT_EQ(linhas(), QStringList({"70:20:L:00012345"}));
    EXPECT_EQ(saidas(70), 2);
}

namespace {

struct CasoLeitura {
    const char* nome;
    int modo;
    const char* codigo;
    std::vector<const char*> sql;
    int bloqueiaVencida;     // the line refuses expired raw material
    const char* mensagem;    // null: booked
    int tamanho;
};
void PrintTo(const CasoLeitura& c, std::ostream* os) { *os << c.nome; }

class LeituraCasos : public Leitura, public ::testing::WithParamInterface<CasoLeitura> {};

}  // namespace

TEST_P(LeituraCasos, Codigo) {
    const CasoLeitura& c = GetParam();
    for (const char* s : c.sql) db.exec(QString::fromUtf8(s));
    contexto.BLOQUEIA_MATERIA_PRIMA_VENCIDA = c.bloqueiaVencida;
    auto f = abre();
    if (f->cxRadioGroup1->ItemIndex() != c.modo) f->cxRadioGroup1->Item(c.modo)->click();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), c.modo);
    if (f->Edit6->isVisible() && f->Edit6->isEnabled()) digita(*f, c.codigo);
    else f->LerCodigoBarraAcumulado(QString::fromLatin1(c.codigo));
    if (!c.mensagem) {
        EXPECT_EQ(linhas(), QStringList({QStringLiteral("70:20:L:") + QString::fromLatin1(c.codigo)}))
            << textos().join(" | ").toStdString();
        return;
    }
    EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), c.tamanho)) << textos().join(" | ").toStdString();
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count("VORKA_VEN.CONTA_CORRENTE_PRODUTO"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraCasos,
    ::testing::ValuesIn(std::vector<CasoLeitura>{
        {"vencida com bloqueio", station::mLeitor, kCaixa, {"UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_VALIDADE = DATA_VALIDADE - 11"}, 1,
         "Operação não permitida! Produto com data validade vencida (09/03/2026)! Verifique!", 20},
        {"vencida sem bloqueio", station::mLeitor, kCaixa, {"UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_VALIDADE = DATA_VALIDADE - 11"}, 0,
         nullptr, 0},
        {"fora do estoque", station::mLeitor, "00099999", {}, 0, "Etiqueta não localizada no estoque!", 27},
        {"estoque de outra empresa", station::mLeitor, kCaixa, {"UPDATE VORKA_MAT.ALMOXARIFADO SET CODIGO_EMPRESA = 2"}, 0,
         "Etiqueta não localizada no estoque!", 27},
        {"bloqueada pela qualidade", station::mLeitor, kCaixa,
         {"UPDATE VORKA_PCP.LOTE_ENTRADA SET BLOQUEADO = 1",
          "INSERT INTO VORKA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_HIST_BLOQUEIO_LOTE_ENTRADA, ID_LOTE_ENTRADA, CODIGO_SETOR, "
          "DESCRICAO_SETOR, CODIGO_MOTIVO, DESCRICAO_MOTIVO) VALUES (1, 70, 3, 'Qualidade', 12, 'Temperatura')"},
         0, "Operação não permitida! Esse produto foi bloqueado pelo Setor: 3-Qualidade! Pelo motivo: 12-Temperatura! Verifique!", 20},
        {"agrupado por lote no Leitor", station::mLeitor, "OP00000000100001010", {}, 0,
         "É Necessário informar a Forma de Entrada Leitor e Balança para a leitura de Produtos Agrupados por Lote! ", 20},
        {"gancheira no Leitor e Balança", station::mLeitorBalanca, "G000000000000005", {}, 0,
         "É Necessário informar a Forma de Entrada Leitor para a leitura de Etiqueta de Gancheira! ", 20},
        {"gancheira na Balança", station::mBalanca, "G000000000000005", {}, 0,
         "É Necessário informar a Forma de Entrada Leitor para a leitura de Etiqueta de Gancheira! ", 20},
        {"pallet com letras no número", station::mLeitor, "P12X4", {}, 0, "Etiqueta inválida!", 27},
        {"leitura desativada na ordem", station::mLeitor, kCaixa, {"UPDATE VORKA_PCP.ORDEM_PRODUCAO SET IGNORA_LEITURA_ETIQUETA = 1"},
         0, "Leitura de Etiqueta desativada na Ordem de Produção (1) para esta Matéria-Prima!", 14},
    }),
    [](const auto& i) { return "caso" + std::to_string(i.index); });

// With the raw material located by product, two started orders of the line and date that consume
// the box's product make the reading ambiguous: refused, naming both, nothing booked.
TEST_F(Leitura, DuasOrdensIniciadasDaMesmaMateriaPrima) {
    db.insert("VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", 2}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", 1}, {"DESCRICAO", "Tabela 2"},
                                       {"DATA_PROGRAMACAO", Variant::date(hoje)}, {"SITUACAO", "A"}, {"OPERACAO", "C"},
                                       {"ID_FAMILIA", 7}, {"ORIGEM", "P"}});
    db.exec(QStringLiteral("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, "
                           "SITUACAO, DATA_INICIO) VALUES (2, 2, 'A', SYSDATE)"));
    db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 2}, {"ID_PROCEDENCIA", 1},
                                           {"SEQUENCIAL_PRODUTO", 1}, {"DATA", Variant::date(hoje)}, {"QUANTIDADE", 100},
                                           {"SITUACAO", "P"}, {"CODIGO_UNIDADE_MEDIDA", "KG"}, {"ID_PARAMETRO_LOTE", 1}});
    contexto.LOCALIZA_MATERIA_PRIMA_DESOSSA = 1;
    auto f = abre();
    digita(*f, kCaixa);
    EXPECT_TRUE(mostrou(QStringLiteral("Operação não Permitida! Existem mais de uma OP Ativa para a Matéria-Prima "
                                       "O.P: 1 - Tabela 1, Matéria-Prima: Picanha,\nO.P: 2 - Tabela 2, Matéria-Prima: Picanha"),
                        20))
        << textos().join(" | ").toStdString();
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);

    // with one of them finished the box goes to the other one, which the station now follows
    db.exec(QStringLiteral("UPDATE VORKA_PCP.HISTORICO_HORAS_TABELA_PCP SET SITUACAO = 'F' WHERE ID_TABELA_PCP = 1"));
    digita(*f, kCaixa);
    EXPECT_EQ(db.scalar("SELECT ID_ORDEM_PRODUCAO || ':' || ID_LOTE_ENTRADA FROM VORKA_PEC.PESAGEM_DESOSSA").toString(), "2:70")
        << textos().join(" | ").toStdString();
    EXPECT_EQ(f->Contexto.ordem.ID_ORDEM_PRODUCAO, 2);
}

// A quarter label: where the plant prints no quarter labels of its own the code is the number of
// the box quartering made, which is booked in mode Leitor; where it does, mode Leitor is refused
// and the operator is told to read it in "Leitor e Balança".
TEST_F(Leitura, EtiquetaDeQuarteio) {
    caixa(80, kQuarto, 30);
    db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 1}, {"ID_LOTE_ENTRADA", 80}, {"ID_REGISTRO_ABATE", 123}, {"BANDA", 1},
                                     {"TIPO_PECA", 2}, {"SEQUENCIAL_PRODUTO", 1}});
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET IMPRIMIR_ETQ_QUARTEIO = 1"));
    {
        auto f = abre();
        f->Edit3->setText(QStringLiteral("1010"));
        f->Edit3Exit();
        digita(*f, kQuarto);
        EXPECT_TRUE(mostrou(QStringLiteral("Operação não permitida!\nPara ler etiqueta da Rastreabilidade é necessário informar a "
                                           "forma entrada \"Leitor e Balança\"!"),
                            20))
            << textos().join(" | ").toStdString();
        EXPECT_TRUE(linhas().isEmpty());
    }
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET IMPRIMIR_ETQ_QUARTEIO = 0"));
    auto f = abre();
    f->Edit3->setText(QStringLiteral("1010"));
    f->Edit3Exit();
    digita(*f, kQuarto);
    EXPECT_EQ(linhas(), QStringList({QStringLiteral("80:30:L:") + QString::fromLatin1(kQuarto)})) << textos().join(" | ").toStdString();
    EXPECT_EQ(f->tipo_peca, 2);
}

// A code arriving while a refusal's message waits is not read (no nested reading, nothing
// booked), the window cannot close meanwhile, and the refusal's failure mark does not hold back
// the next good box.
TEST_F(Leitura, NadaSeLeEnquantoUmaMensagemEspera) {
    auto f = abre();
    bool fechou = true;
    testsupport::answerNext([&](QWidget* w) {
        f->LerCodigoBarraAcumulado(QString::fromLatin1(kCaixa));
        f->close();
        fechou = !f->isVisible();
        static_cast<QDialog*>(w)->done(platform::mrOk);
    });
    digita(*f, "00099999");
    EXPECT_EQ(f->leiturasDescartadas(), 1);
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_TRUE(f->v_erro);
    digita(*f, kCaixa);
    EXPECT_EQ(linhas(), QStringList({"70:20:L:00012345"})) << textos().join(" | ").toStdString();
    EXPECT_FALSE(f->v_erro);
}

// In "Leitor e Balança", with the plant's own quarter labels, a quarter label whose side is the
// letter "A" is read as side 1: the slaughter record and the piece are taken and the weighing
// opens; on a rack of two pieces the label joins the rack's list instead.
TEST_F(Leitura, QuarteioNoLeitorEBalancaAbreAPesagemOuEntraNaGancheira) {
    const char* codigo = "R0000000000123A2";
    caixa(80, codigo, 30);
    db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 1}, {"ID_LOTE_ENTRADA", 80}, {"ID_REGISTRO_ABATE", 123}, {"BANDA", 1},
                                     {"TIPO_PECA", 2}, {"SEQUENCIAL_PRODUTO", 1}});
    db.insert("VORKA_PEC.REGISTRO_ABATE", {{"ID_REGISTRO_ABATE", 123}, {"ID_CARCACA_PESAGEM", 500}, {"SEQUENCIA_ABATE", 12},
                                           {"DATA_ABATE", Variant::date(hoje - 1)}});
    for (bool gancheira : {false, true}) {
        SCOPED_TRACE(gancheira ? "gancheira de duas peças" : "uma peça");
        auto f = abre();
        f->cxRadioGroup1->Item(station::mLeitorBalanca)->click();
        ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), station::mLeitorBalanca);
        f->versaoControleEstoque = 2;
        if (gancheira) {
            f->cbGancheira->setChecked(true);
            f->SpinGancheira->setValue(2);
        }
        f->LerCodigoBarraAcumulado(QString::fromLatin1(codigo));
        EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
        EXPECT_EQ(f->id_registro_abate, 123);
        EXPECT_EQ(f->banda, 1);
        EXPECT_EQ(f->tipo_peca, 2);
        EXPECT_TRUE(f->LeuEtiquetaRastreabilidade);
        if (gancheira) {
            ASSERT_NE(F_PesagemDesossaLeituraEtiqueta, nullptr);
            EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta->Lidas(), 1);
            EXPECT_TRUE(F_PesagemDesossaLeituraEtiqueta->ContemEtiqueta(QStringLiteral("R000000000012312")));
        } else {
            EXPECT_EQ(f->SpeedButton10->text(), QStringLiteral("F1-E&ncerrar"));
        }
        EXPECT_TRUE(linhas().isEmpty());
    }
}
