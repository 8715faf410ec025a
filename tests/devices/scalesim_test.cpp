// The scale simulator end to end: its frames travel through a real pseudo-terminal or a loopback
// socket into the port components and the decoders.
#include "devices/U_RotinaBalanca.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "simulador.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::TClientSocket;
using platform::TComDataPacket;
using platform::TComPort;

namespace {

// Collects the decoder's readings of the packets until one matches.
bool esperaLeitura(QSignalSpy& spy, const std::function<bool(const QString&)>& aceita, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    int visto = 0;
    while (t.elapsed() < timeoutMs) {
        while (visto < spy.count())
            if (aceita(spy.at(visto++).at(0).toString()))
                return true;
        spy.wait(200);
    }
    return false;
}

TEST(ScaleSim, GenericoPeloTerminalEComandosDaEntrada)
{
    Simulador sim({"--format", "generic", "--weight", "12.5", "--interval", "20"});
    ASSERT_TRUE(sim.endereco.startsWith("/dev/")) << sim.endereco.toStdString();
    TComPort port;
    port.setPort(sim.endereco);
    TComDataPacket packet;
    packet.setComPort(&port);
    packet.setStartString("\x02");
    packet.setStopString("\x03");
    packet.setIncludeStrings(true);
    QSignalSpy spy(&packet, &TComDataPacket::Packet);
    port.Open();

    devices::TBalanca bal;
    bal.setPosicaoInicioPeso(2);
    bal.setTamanhoPeso(6);
    bal.setCasasDecimaisPeso(2);
    bal.setPosicaoCaracterEstabilizacao(8);
    bal.setCaracterPesoEstavel("E");
    bal.setUtilizaEstabilizacaoBalanca(1);
    auto decodifica = [&](double peso, bool estavel) {
        return [&bal, peso, estavel](const QString& q) {
            bal.processarString(q);
            return bal.Peso() == peso && bal.PesoEstavel() == estavel;
        };
    };
    EXPECT_TRUE(esperaLeitura(spy, decodifica(12.5, true)));
    sim.comando("7.25 U");
    EXPECT_TRUE(esperaLeitura(spy, decodifica(7.25, false)));
    // the box settled: a weight without a flag is stable again
    sim.comando("7.25");
    EXPECT_TRUE(esperaLeitura(spy, decodifica(7.25, true)));
    sim.comando("U");
    EXPECT_TRUE(esperaLeitura(spy, decodifica(7.25, false)));
    sim.comando("S");
    EXPECT_TRUE(esperaLeitura(spy, decodifica(7.25, true)));
}

TEST(ScaleSim, PedidoEResposta)
{
    Simulador sim({"--format", "toledo", "--weight", "3.4", "--request", "5"});
    ASSERT_TRUE(sim.endereco.startsWith("/dev/"));
    TComPort port;
    port.setPort(sim.endereco);
    TComDataPacket packet;
    packet.setComPort(&port);
    packet.setStartString("\x02");
    packet.setStopString("\r");
    packet.setIncludeStrings(true);
    QSignalSpy spy(&packet, &TComDataPacket::Packet);
    port.Open();
    EXPECT_FALSE(spy.wait(300));  // silent until asked
    port.WriteStr(QStringLiteral("\x05"));
    ASSERT_TRUE(spy.wait(3000));
    devices::TConfiguracaoLeituraFixa cfg;
    cfg.Balanca = "TOLEDO";
    cfg.InicioString = 2;
    cfg.FimString = 13;
    cfg.CaracterEstab = "E";
    const auto r = devices::DecodificaLeituraFixa(spy.at(0).at(0).toString(), cfg);
    EXPECT_TRUE(r.PesoValido);
    EXPECT_DOUBLE_EQ(r.Valor, 3.4);
    EXPECT_TRUE(r.Estavel);
}

TEST(ScaleSim, LiderEDigitron)
{
    struct Caso {
        const char* formato;
        const char* nome;
        int inicio, fim, decimais;
        QString parada;
    } casos[] = {{"lider", "LIDER", 2, 3, 0, "\x03"}, {"digitron", "DIGITRON", 2, 13, 2, "\r"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.formato);
        Simulador sim({"--format", c.formato, "--weight", "8.75", "--unstable", "--interval", "20"});
        TComPort port;
        port.setPort(sim.endereco);
        TComDataPacket packet;
        packet.setComPort(&port);
        packet.setStopString(c.parada);
        packet.setIncludeStrings(true);
        QSignalSpy spy(&packet, &TComDataPacket::Packet);
        port.Open();
        devices::TConfiguracaoLeituraFixa cfg;
        cfg.Balanca = c.nome;
        cfg.InicioString = c.inicio;
        cfg.FimString = c.fim;
        cfg.PosicoesEstab = 1;
        cfg.PosicoesPeso = 2;
        cfg.TamanhoString = 6;
        cfg.CaracterEstab = "E";
        cfg.NumeroDecimais = c.decimais;
        EXPECT_TRUE(esperaLeitura(spy, [&](const QString& q) {
            const auto r = devices::DecodificaLeituraFixa(q, cfg);
            return r.PesoValido && r.Valor == 8.75 && !r.Estavel;
        }));
    }
}

TEST(ScaleSim, ColchetesPelaRede)
{
    Simulador sim({"--tcp", "0", "--format", "bracket", "--weight", "12.5", "--interval", "20"});
    const qsizetype doisPontos = sim.endereco.lastIndexOf(':');
    ASSERT_GT(doisPontos, 0) << sim.endereco.toStdString();
    TClientSocket s;
    s.setHost(sim.endereco.left(doisPontos));
    s.setPort(sim.endereco.mid(doisPontos + 1).toInt());
    QSignalSpy spy(&s, &TClientSocket::Read);
    s.Open();
    devices::TBalanca bal;
    bal.setProtocoloCapturaPeso(2);
    bal.setUtilizaEstabilizacaoBalanca(1);
    // A receive event may hold several frames; the socket screens take each event as one frame,
    // so the simulator's frames are split here the way the scale's pauses split them.
    EXPECT_TRUE(esperaLeitura(spy, [&](const QString& texto) {
        for (const QString& q : texto.split("\r\n", Qt::SkipEmptyParts))
            bal.processarString(q);
        return bal.StringProcessada() && bal.Peso() == 12.5 && bal.PesoEstavel();
    }));
}

}  // namespace
