// The barcode reader simulator end to end: codes travel through a real pseudo-terminal into the
// port and the packet splitter the station's reader uses.
#include "platform/serial/ComPort.h"
#include "simulador.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using platform::TComDataPacket;
using platform::TComPort;

namespace {

// The packets received until `quantos` arrived or 5 s passed.
QStringList pacotes(QSignalSpy& spy, int quantos)
{
    // At most 25 waits of 200 ms, 5 s in all. A wait ends early when a packet comes, and packets
    // that are already there cost no wait.
    for (int i = 0; i < 25 && spy.count() < quantos; ++i)
        spy.wait(200);
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}

// The packet holds a pointer to the port, so the port is declared first and is destroyed last.
struct Leitor {
    TComPort port;
    TComDataPacket packet;
    // Only wires the two together. The port stays closed so that a test can attach its spy before
    // data can arrive.
    Leitor(const QString& porta, const QString& inicio, const QString& fim)
    {
        port.setPort(porta);
        packet.setComPort(&port);
        packet.setStartString(inicio);
        packet.setStopString(fim);
    }
};

}  // namespace

TEST(ReaderSim, CodigosDaEntradaComOTerminadorConfigurado)
{
    struct Caso {
        const char* terminador;  // as given to the simulator
        const char* fim;         // the stop string of the station's packet
    } casos[] = {{"\\r", "\r"}, {"#13#10", "\r\n"}, {"\\x03", "\x03"}};
    // A new simulator and reader for each terminator, so nothing left over from one case can reach
    // the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.terminador);
        Simulador sim({"--terminator", c.terminador}, QStringLiteral(READER_SIM_PATH));
        ASSERT_TRUE(sim.endereco.startsWith("/dev/")) << sim.endereco.toStdString();
        Leitor leitor(sim.endereco, QString(), QString::fromLatin1(c.fim));
        QSignalSpy spy(&leitor.packet, &TComDataPacket::Packet);
        leitor.port.Open();
        ASSERT_TRUE(leitor.port.Connected());
        sim.comando("000123456789");
        EXPECT_EQ(sim.linha(), "sent 000123456789");
        // The blanks around the code are typed on purpose: both the reported line and the packet
        // must come without them.
        sim.comando("  R0000000012345A2  ");
        EXPECT_EQ(sim.linha(), "sent R0000000012345A2");
        EXPECT_EQ(pacotes(spy, 2), QStringList({"000123456789", "R0000000012345A2"}));
    }
}

TEST(ReaderSim, ArquivoEnviadoAoPedidoComPrefixo)
{
    QTemporaryFile arquivo;
    ASSERT_TRUE(arquivo.open());
    // Four lines but three codes: the empty line is skipped and the blanks around the second code
    // are dropped, hence "done 3" below.
    arquivo.write("P77\n\n  G000000000000005 \nOP00000004200001234\n");
    arquivo.close();
    // The doubled backslashes reach the simulator as the text \x02 and \r\n, which it must turn
    // into control characters itself. The reader below is given the real characters.
    Simulador sim({"--file", arquivo.fileName(), "--prefix", "\\x02", "--terminator", "\\r\\n", "--interval", "5"},
                  QStringLiteral(READER_SIM_PATH));
    ASSERT_TRUE(sim.endereco.startsWith("/dev/"));
    Leitor leitor(sim.endereco, "\x02", "\r\n");
    QSignalSpy spy(&leitor.packet, &TComDataPacket::Packet);
    leitor.port.Open();
    ASSERT_TRUE(leitor.port.Connected());
    sim.comando("play");
    EXPECT_EQ(sim.linha(), "sent P77");
    EXPECT_EQ(sim.linha(), "sent G000000000000005");
    EXPECT_EQ(sim.linha(), "sent OP00000004200001234");
    EXPECT_EQ(sim.linha(), "done 3");
    // The packets hold neither the prefix nor the terminator, since both were set as the
    // delimiters of the splitter.
    EXPECT_EQ(pacotes(spy, 3), QStringList({"P77", "G000000000000005", "OP00000004200001234"}));
}
