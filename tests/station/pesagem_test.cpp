// Weight acquisition against real devices: a streaming scale on a pseudo-terminal and a network
// scale on a loopback port.
#include "balanca_serial.h"

#include "db/Rotinas.h"

#include "devices/pty.h"
#include "platform/files/Paths.h"
#include "platform/serial/Captura.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "scale-sim/frames.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>

using namespace stationtest;
using testsupport::waitFor;

namespace {

QByteArray toledo(double kg, bool estavel) { return quadro(scalesim::Formato::Toledo, kg, estavel); }

}  // namespace

class PesagemSerial : public EstacaoSerial {
protected:
    // Writes a frame and waits until the station has taken it: shown, or booked (a booking
    // clears the display).
    void envia(TF_PesagemDesossaDetalhe& f, const QByteArray& frame, const QString& bruto) {
        const int antes = f.confirmacoes;
        pty->write(frame);
        EXPECT_TRUE(waitFor([&] { return f.Label8->text() == bruto || f.confirmacoes > antes; }))
            << frame.toStdString() << " → " << f.Label8->text().toStdString();
    }
    // Several frames, then one marker frame whose display proves the earlier ones were handled.
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreComProduto() {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        return f;
    }
};

// Nothing shown before F1; unstable yellow, stable green; gross, tare and net; one stay on the
// scale booked once; the load leaving the scale re-arms.
TEST_F(PesagemSerial, BalancaContinuaGenerica) {
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abre();
    ASSERT_TRUE(f->ComPortBalanca);
    ASSERT_TRUE(f->ComPortBalanca->Connected());
    // closed weighing: frames are not shown
    pty->write(generico(12.5, true));
    waitFor([] { return false; }, 150);
    EXPECT_EQ(f->Label8->text(), "0.000");
    EXPECT_EQ(f->confirmacoes, 0);

    f->Edit3->setText("1010");
    f->Edit3Exit();  // product with the order's lot: the weighing opens
    ASSERT_TRUE(f->Pesando);
    envia(*f, generico(12.5, false), "12.500");
    EXPECT_EQ(f->Label19->text(), "-3.300");
    EXPECT_EQ(f->Label22->text(), "9.200");
    EXPECT_EQ(f->Label22->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(f->confirmacoes, 0);

    envia(*f, generico(12.52, true), "12.520");
    EXPECT_EQ(f->Label22->palette().color(QPalette::Window), QColor(0, 192, 0));
    EXPECT_EQ(f->confirmacoes, 1);
    EXPECT_EQ(f->Edit2->text(), "9.220");
    // the box stays on the scale: more readings, no second booking
    for (int i = 0; i < 5; ++i) pty->write(generico(12.52, true));
    envia(*f, generico(12.53, true), "12.530");
    EXPECT_EQ(f->confirmacoes, 1);
    // the load leaves the scale, the next box is booked
    envia(*f, generico(0, true), "0.000");
    envia(*f, generico(8, true), "8.000");
    EXPECT_EQ(f->confirmacoes, 2);
    ASSERT_EQ(f->pesosConfirmados.size(), 2u);
    EXPECT_DOUBLE_EQ(f->pesosConfirmados[0], 9.22);
    EXPECT_DOUBLE_EQ(f->pesosConfirmados[1], 4.7);
}

// An automatic confirmation that is refused is not repeated for every frame of the same load
// (each refusal is a modal message: the station would never be free to close); the next load is
// confirmed again.
TEST_F(PesagemSerial, RecusaAutomaticaUmaVezPorCarga) {
    db.exec(QStringLiteral("DELETE FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA WHERE CODIGO_MATERIAL = 100"));
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abreComProduto();
    ASSERT_TRUE(f->Pesando);
    const QString recusa = QStringLiteral("O Produto 1010 não pertence à Família Bovinos");
    envia(*f, generico(12.5, true), "12.500");
    EXPECT_EQ(f->confirmacoes, 1);
    for (int i = 0; i < 5; ++i) pty->write(generico(12.5, true));
    envia(*f, generico(12.51, true), "12.510");
    EXPECT_EQ(f->confirmacoes, 1);
    EXPECT_EQ(textos().count(recusa), 1);
    envia(*f, generico(0, true), "0.000");
    envia(*f, generico(9, true), "9.000");
    EXPECT_EQ(f->confirmacoes, 2);
    EXPECT_EQ(textos().count(recusa), 2);
    EXPECT_EQ(db.count(QStringLiteral("VORKA_PEC.PESAGEM_DESOSSA")), 0);
    pty->write(generico(9, true));
    f->close();
    EXPECT_FALSE(f->isVisible());
}

// Another station holds the database's write lock past the lock time-out: the automatic
// confirmation says so (not that the sequence does not exist), writes nothing, and the same load
// is booked by a later frame once the lock is free, without lifting the box.
TEST_F(PesagemSerial, BancoOcupadoOfereceAMesmaCargaDeNovo) {
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abreComProduto();
    ASSERT_TRUE(f->Pesando);
    auto outra = oradb::Session::openOwner(db.file(), QStringLiteral("VORKA"), false);
    outra->startTransaction();
    outra->execute(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = CTB_ONLINE"));
    const int espera = db.owner().lockTimeout();
    db.owner().setLockTimeout(100);
    envia(*f, generico(12.5, true), "12.500");
    ASSERT_EQ(f->confirmacoes, 1);
    EXPECT_EQ(textos(), QStringList{db::kTextoBancoOcupado});
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count(QStringLiteral("VORKA_PEC.PESAGEM_DESOSSA")), 0);
    outra->rollback();
    pty->write(generico(12.5, true));
    EXPECT_TRUE(waitFor([&] { return f->confirmacoes == 2; }));
    EXPECT_EQ(db.count(QStringLiteral("VORKA_PEC.PESAGEM_DESOSSA")), 1);
    EXPECT_EQ(textos().size(), 1);
    // booked: the load stays on the scale without a third booking
    for (int i = 0; i < 3; ++i) pty->write(generico(12.5, true));
    envia(*f, generico(12.51, true), "12.510");
    EXPECT_EQ(f->confirmacoes, 2);
    db.owner().setLockTimeout(espera);
}

// Frames that arrive while the station is busy (a confirmation, a modal message) are dropped.
TEST_F(PesagemSerial, OcupadaDescartaQuadros) {
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abreComProduto();
    ASSERT_TRUE(f->Pesando);
    {
        TF_PesagemDesossaDetalhe::Ocupado ocupado(*f);
        pty->write(generico(12.5, true));
        EXPECT_TRUE(waitFor([&] { return f->quadrosDescartados() > 0; }));
        EXPECT_EQ(f->confirmacoes, 0);
        EXPECT_NE(f->Label8->text(), "12.500");
    }
    envia(*f, generico(12.5, true), "12.500");
    EXPECT_EQ(f->confirmacoes, 1);
}

// The pause between readings is a timer: the latest frame wins, nothing sleeps.
TEST_F(PesagemSerial, TempoDeEsperaUltimoQuadroVence) {
    balanca(1, "S", QStringLiteral("COM7"), 0, {{"SLEEP", 400}});
    auto f = abreComProduto();
    ASSERT_TRUE(f->Pesando);
    pty->write(generico(5, false) + generico(7, false));
    EXPECT_TRUE(waitFor([&] { return f->TimerLeitura->Enabled(); }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(f->Label8->text(), "0.000");
    platform::timers::advance(400);
    EXPECT_EQ(f->Label8->text(), "7.000");
}

// Fixed routine: only the second equal stable reading confirms.
TEST_F(PesagemSerial, RotinaFixaConfirmaNaSegundaLeituraIgual) {
    balanca(1, "S", QStringLiteral("COM7"), 0, {{"INICIO_STRING", 2}, {"FIM_STRING", 13}},
            "F", "TOLEDO");
    auto f = abreComProduto();
    ASSERT_TRUE(f->Pesando);
    envia(*f, toledo(10, false), "10.000");
    EXPECT_EQ(f->Label22->palette().color(QPalette::Window), QColor(Qt::yellow));
    envia(*f, toledo(12.5, true), "12.500");
    EXPECT_EQ(f->confirmacoes, 0);
    EXPECT_EQ(f->Label22->palette().color(QPalette::Window), QColor(0, 192, 0));
    pty->write(toledo(12.5, true));
    EXPECT_TRUE(waitFor([&] { return f->confirmacoes == 1; }));
    envia(*f, toledo(12.6, true), "12.600");
    EXPECT_EQ(f->confirmacoes, 1);
}

// A request/response scale books a decoded weight above zero, never an unreadable answer.
TEST_F(PesagemSerial, RequisicaoSoConfirmaPesoDecodificado) {
    balanca(1, "S", QStringLiteral("COM7"), 0, {{"PROTOCOLO_CAPTURA_PESO", 1}});
    auto f = abreComProduto();
    EXPECT_FALSE(f->CheckBox1->isVisibleTo(f.get()));
    EXPECT_TRUE(f->B_Confirma->isEnabled());
    envia(*f, generico(12.5, true), "12.500");
    EXPECT_EQ(f->confirmacoes, 1);
    testsupport::clearMessages();
    pty->write(QByteArray("\x02") + "12#4X0" + "E\x03");
    EXPECT_TRUE(waitFor([&] { return !testsupport::messages().empty(); }));
    // its error is shown once, however many bad frames follow
    pty->write(QByteArray("\x02") + "12#4X0" + "E\x03");
    pty->write(QByteArray("\x02") + "12#4X0" + "E\x03");
    envia(*f, generico(0, true), "0.000");
    EXPECT_EQ(f->confirmacoes, 1);
    EXPECT_EQ(testsupport::messages().size(), 1u);
    EXPECT_TRUE(testsupport::messages().front().text.startsWith("Erro na Rotina de Pesagem Genérica. Erro:"));
}

// A request/response scale: F5 sends the read command; the answer's weight is the one booked
// (13.30 − the 3.3 trolley = 10); an answer that cannot be decoded books nothing, and the next F5
// asks again.
TEST_F(PesagemSerial, RequisicaoGravaOPesoDaResposta) {
    balanca(1, "S", QStringLiteral("COM7"), 0, {{"PROTOCOLO_CAPTURA_PESO", 1}, {"COMANDO_LEITURA_BALANCA", 5}});
    auto f = abreComProduto();
    ASSERT_EQ(f->SpeedButton10->text(), "F1-E&ncerrar");
    auto pesos = [&] {
        QStringList l;
        oradb::Query q(&db.owner());
        q.SQL.setText(QStringLiteral("SELECT PESO FROM VORKA_PEC.PESAGEM_DESOSSA ORDER BY NUMERO"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
        return l;
    };
    struct Passo {
        QByteArray resposta;
        QStringList gravados;
    } passos[] = {
        {generico(13.30, true), {"10"}},
        {QByteArray("\x02") + "12#4X0" + "E\x03", {"10"}},
        {generico(8.30, false), {"10", "5"}},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.resposta.toStdString());
        testsupport::clearMessages();
        const int antes = f->confirmacoes;
        ASSERT_TRUE(f->B_Confirma->isEnabled());
        f->B_Confirma->click();
        EXPECT_EQ(pty->read(1), QByteArray("\x05"));
        EXPECT_EQ(f->confirmacoes, antes + 1);  // the press only asked
        pty->write(p.resposta);
        if (p.gravados.size() > pesos().size())
            EXPECT_TRUE(waitFor([&] { return f->confirmacoes == antes + 2; }));
        else
            waitFor([] { return false; }, 200);
        EXPECT_EQ(pesos(), p.gravados);
        EXPECT_TRUE(textos().isEmpty()) << textos().join(" | ").toStdString();
        EXPECT_EQ(f->SpeedButton10->text(), "F1-E&ncerrar");
        platform::timers::advance(3000);
        EXPECT_TRUE(f->lblAguardandoPesagem->isVisibleTo(f.get()));
    }
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA_LOG"), 0);
}

// A network scale: a frame split over two reads is decoded once; a lost connection shows the
// disconnected state and comes back by itself.
TEST_F(Estacao, BalancaDeRede) {
    produtosPesaveis();
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    balanca(1, "I", QStringLiteral("127.0.0.1"), servidor.serverPort());
    auto f = abre();
    ASSERT_TRUE(waitFor([&] { return servidor.hasPendingConnections() || servidor.waitForNewConnection(10); }));
    QTcpSocket* balanca = servidor.nextPendingConnection();
    ASSERT_NE(balanca, nullptr);
    ASSERT_TRUE(waitFor([&] { return f->ssClientBalanca->Active(); }));
    EXPECT_FALSE(f->lblBalancaDesconectada->isVisibleTo(f.get()));
    f->Edit3->setText("1010");
    f->Edit3Exit();
    ASSERT_TRUE(f->Pesando);

    const QByteArray quadro = generico(12.5, true);
    balanca->write(quadro.left(4));
    balanca->flush();
    waitFor([] { return false; }, 150);
    EXPECT_EQ(f->Label8->text(), "0.000");
    balanca->write(quadro.mid(4));
    balanca->flush();
    EXPECT_TRUE(waitFor([&] { return f->confirmacoes == 1; }));  // shown, booked, display cleared
    EXPECT_EQ(f->confirmacoes, 1);
    // two frames in one read are two readings
    balanca->write(generico(0, true) + generico(6, true));
    EXPECT_TRUE(waitFor([&] { return f->confirmacoes == 2; }));

    balanca->close();
    EXPECT_TRUE(waitFor([&] { return f->lblBalancaDesconectada->isVisibleTo(f.get()); }));
    EXPECT_TRUE(testsupport::unanswered().isEmpty());
    platform::timers::advance(3000);
    ASSERT_TRUE(waitFor([&] { return servidor.hasPendingConnections() || servidor.waitForNewConnection(10); }));
    QTcpSocket* volta = servidor.nextPendingConnection();
    ASSERT_NE(volta, nullptr);
    EXPECT_TRUE(waitFor([&] { return !f->lblBalancaDesconectada->isVisibleTo(f.get()); }));
    volta->write(generico(0, true) + generico(4, true));
    EXPECT_TRUE(waitFor([&] { return f->confirmacoes == 3; }));
}

#ifdef SCALE_SIM_PATH
// A weighing captured from the scale and played back by the simulator shows the same weights.
TEST_F(PesagemSerial, CapturaEReproducao) {
    qputenv("CAPTURA_DISPOSITIVOS", "1");
    platform::captura::recarrega();
    balanca(1, "S", QStringLiteral("COM7"));
    const std::vector<std::pair<double, bool>> leituras = {{5, false}, {12.5, true}, {12.5, true}, {0, true},
                                                             {3.25, false}, {8, true}};
    QStringList vistos;
    std::vector<double> confirmados;
    {
        auto f = abreComProduto();
        ASSERT_TRUE(f->Pesando);
        for (const auto& [kg, estavel] : leituras) {
            const QString bruto = QString::number(kg, 'f', 3);
            envia(*f, generico(kg, estavel), bruto);
            vistos << f->Label8->text();
            waitFor([] { return false; }, 100);  // spaced readings, as a scale sends them
        }
        EXPECT_EQ(f->confirmacoes, 2);
        confirmados = f->pesosConfirmados;
    }
    const QString ultimo = vistos.last();  // after the last reading (a booking clears the display)
    vistos.removeDuplicates();  // the weights in the order they first showed
    qunsetenv("CAPTURA_DISPOSITIVOS");
    platform::captura::recarrega();
    const QString arquivo = trabalho.filePath(QStringLiteral("captura_dispositivos.txt"));
    ASSERT_TRUE(QFile::exists(arquivo));

    QProcess sim;
    sim.start(QStringLiteral(SCALE_SIM_PATH), {QStringLiteral("--replay"), arquivo});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return sim.canReadLine(); }));
    const QString caminho = QString::fromLatin1(sim.readLine()).trimmed();
    platform::TComPort::setPortAlias(QStringLiteral("COM7"), caminho);
    auto f = abreComProduto();
    ASSERT_TRUE(f->ComPortBalanca && f->ComPortBalanca->Connected());
    sim.write("play\n");
    // every weight shown during the replay, in order (a busy machine may fold two readings into
    // one repaint, so the replayed list may skip one but never shows another weight)
    QStringList reproduzidos;
    waitFor([&] {
        if (reproduzidos.isEmpty() || reproduzidos.last() != f->Label8->text())
            if (f->Label8->text() != QLatin1String("0.000") || !reproduzidos.isEmpty()) reproduzidos << f->Label8->text();
        return f->confirmacoes == 2 && f->Label8->text() == ultimo;
    }, 10000);
    reproduzidos.removeDuplicates();
    int i = 0;
    for (const QString& v : reproduzidos) {
        while (i < vistos.size() && vistos[i] != v) ++i;
        EXPECT_LT(i, vistos.size()) << v.toStdString() << " was never shown while capturing";
    }
    EXPECT_GE(reproduzidos.size(), vistos.size() - 1);
    EXPECT_EQ(f->Label8->text(), ultimo);
    EXPECT_EQ(f->pesosConfirmados, confirmados);
    sim.write("quit\n");
    sim.waitForFinished(3000);
}
#endif

// A serial barcode reader is open in the reader modes and closed in the scale-only modes.
TEST_F(PesagemSerial, LeitorSerialAbertoNosModosDeLeitura) {
    Pty leitor;
    platform::TComPort::setPortAlias(QStringLiteral("COM8"), leitor.path);
    balanca(1, "S", QStringLiteral("COM7"));
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = 'COM8', "
                           "BITS_SEGUNDOS_LEITOR = 9600, BITS_DADOS_LEITOR = 8, BITS_PARADA_LEITOR = 1"));
    contexto.FORMA_ENTRADA_PADRAO = QStringLiteral("L");
    auto f = abre();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 2);
    EXPECT_TRUE(f->ComPortLeitor->Connected());
    EXPECT_FALSE(f->ComPortLeitor->DiscardNull());
    f->cxRadioGroup1->Item(0)->click();
    EXPECT_FALSE(f->ComPortLeitor->Connected());
    EXPECT_TRUE(f->ComPortLeitor->DiscardNull());
    f->cxRadioGroup1->Item(2)->click();
    EXPECT_TRUE(f->ComPortLeitor->Connected());
    f->close();
    EXPECT_FALSE(f->ComPortLeitor->Connected());
}
