// The workstation's stop control while the station books boxes from a scale on a pseudo-terminal,
// the screen timers and the server clock moved by the test.
#include "balanca_serial.h"

#include "devices/pty.h"
#include "platform/serial/ComPort.h"
#include "production/ControleParadaProducao.h"
#include "scale-sim/frames.h"

#include <QLabel>
#include <QTest>

using namespace stationtest;
using testsupport::waitFor;

namespace {

class ParadaNaEstacao : public Estacao {
protected:
    Pty pty;
    double agora = 0;

    void SetUp() override {
        Estacao::SetUp();
        agora = hoje + 0.5;
        produtosPesaveis();
        platform::TComPort::setPortAlias(QStringLiteral("COM7"), pty.path);
        balanca(1, "S", QStringLiteral("COM7"));
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET NOME_ALIAS = 'Balança 01'"));
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET TEMPO_OCIOSO_CTRL_PARADAS = 1"));
        db.insert("VORKA_PCP.CATEGORIA_PARADA", {{"ID_CATEGORIA_PARADA", 1}, {"DESCRICAO", "Mecânica"}});
        db.insert("VORKA_PCP.CATEGORIA_PARADA_MOTIVO",
                  {{"ID_CATEGORIA_PARADA_MOTIVO", 11}, {"ID_CATEGORIA_PARADA", 1}, {"DESCRICAO", "Quebra da serra"}});
    }
    void TearDown() override {
        platform::TComPort::clearPortAliases();
        Estacao::TearDown();
    }
    // Time passes: the server clock and the screen timers move together.
    void avanca(int ms) {
        agora += ms / 86400000.0;
        db.owner().freezeClock(agora);
        platform::timers::advance(ms);
    }
    // A box put on the scale after the previous one left it: the automatic weighing books it.
    void pesaCaixa(TF_PesagemDesossaDetalhe& f, double kg) {
        const int antes = f.confirmacoes;
        pty.write(generico(0));
        ASSERT_TRUE(waitFor([&] { return f.Label8->text() == QLatin1String("0.000"); }));
        pty.write(generico(kg));
        ASSERT_TRUE(waitFor([&] { return f.confirmacoes > antes; }));
    }
};

}  // namespace

// Boxes booked by the automatic weighing, without a key, are the station at work: no stop opens
// while they come; the idle stop comes one interval after the last booking and starts there.
TEST_F(ParadaNaEstacao, CaixasPesadasNaoSaoOciosidade) {
    TF_ControleParadaProducao parada;
    parada.gerenciarParada(EntradaProducao, 1);
    ASSERT_EQ(parada.IntervaloOcioso(), 60000);
    auto f = abre();
    f->Edit3->setText("1010");
    f->Edit3Exit();
    ASSERT_TRUE(f->Pesando);

    double inicioParada = 0;
    QString estacao, linha;
    testsupport::answerNext([&](QWidget* w) {
        ASSERT_EQ(w, &parada);
        inicioParada = db.scalar(QStringLiteral("SELECT DATA_HORA_INICIO FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO")).toDateTime();
        estacao = parada.DBTextEstacao->text();
        linha = parada.DBTextLinha->text();
        QTest::mouseClick(parada.DBCtrlGrid1->Label(0), Qt::LeftButton);
        QTest::mouseClick(parada.DBCtrlGrid2->Label(0), Qt::LeftButton);
        parada.SpeedButton1->click();
    });
    double ultimaCaixa = 0;
    for (int i = 0; i < 6; ++i) {  // two minutes of boxes, one every 20 s
        pesaCaixa(*f, 10 + i);
        ultimaCaixa = agora;
        testsupport::runIdle();
        avanca(20000);
        ASSERT_EQ(db.count(QStringLiteral("VORKA_PCP.CONTROLE_PARADA_PRODUCAO")), 0) << "box " << i;
    }
    EXPECT_EQ(db.count(QStringLiteral("VORKA_PEC.PESAGEM_DESOSSA")), 6);
    EXPECT_EQ(platform::modal::pendingAnswers(), 1);

    avanca(40000);  // one idle minute after the last box
    EXPECT_EQ(platform::modal::pendingAnswers(), 0);
    EXPECT_EQ(db.count(QStringLiteral("VORKA_PCP.CONTROLE_PARADA_PRODUCAO"), QStringLiteral("DATA_HORA_FINAL IS NOT NULL")), 1);
    EXPECT_NEAR(inicioParada, ultimaCaixa, 1.0 / 86400000.0);
    EXPECT_QEQ(estacao, "Balança 01");
    EXPECT_QEQ(linha, "Desossa");
}
