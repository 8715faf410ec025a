// The system journal, read back through its file sink: errors shown to the operator, devices
// connected and lost, printer failures; one identifier, a priority per kind.
#include "platform/app/Journal.h"
#include "platform/printer/PrinterOutput.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "support/Support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace testsupport;

namespace {

TEST(Journal, ErrorsShownGoInWithTheirTechnicalTextOtherMessagesDoNot)
{
    resetSeams();
    JournalCapture journal;
    platform::MessageBox(QStringLiteral("Tudo certo"), QStringLiteral("Aviso"), platform::MsgIcon::Information);
    // Logged with its line break kept. The next message has icon None and goes in all the same, so
    // the icon alone does not decide.
    platform::MessageBox(QStringLiteral("Falha na balança\nsegunda linha"), QStringLiteral(".:: Erro ::."), platform::MsgIcon::Error);
    platform::modal::recordMessage({QStringLiteral("Caixa já consumida"), QString(), platform::MsgIcon::None, 14,
                                    QStringLiteral("error"), QStringLiteral("F_Mensagem"), QStringLiteral("ORA-20001: consumida")});
    const auto all = journal.entries();
    // Two of three: the Information box leaves no entry. ASSERT stops here on another count,
    // because the lines below index the list.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].value("MESSAGE"), QStringLiteral("Falha na balança\nsegunda linha"));
    // MESSAGE joins the shown text and the technical text with a dash; without a technical text,
    // as in the first entry, it is the shown text alone.
    EXPECT_EQ(all[1].value("MESSAGE"), QStringLiteral("Caixa já consumida — ORA-20001: consumida"));
    EXPECT_EQ(all[1].value("DESOSSA_TECHNICAL"), QStringLiteral("ORA-20001: consumida"));
    EXPECT_EQ(all[1].value("DESOSSA_FORM"), QStringLiteral("F_Mensagem"));
    for (const auto& e : all) {
        EXPECT_EQ(e.value("SYSLOG_IDENTIFIER"), QStringLiteral("desossa"));
        EXPECT_EQ(e.value("PRIORITY"), QStringLiteral("3"));
        EXPECT_EQ(e.value("DESOSSA_EVENT"), QStringLiteral("error-shown"));
    }
}

TEST(Journal, PrinterFailureNamesThePortAndTheReason)
{
    JournalCapture journal;
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the server then leaves an address where
    // nothing listens, so the connection fails without any printer.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString port = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    EXPECT_THROW(platform::printer::write(port, "^XA^XZ"), platform::printer::PrinterError);
    // A relative file target throws the same PrinterError and is logged too, under the name as
    // passed in.
    EXPECT_THROW(platform::printer::write(QStringLiteral("../fora.prn"), "^XA^XZ"), platform::printer::PrinterError);
    const auto failures = journal.entries("printer-failure");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].value("DESOSSA_PORT"), port);
    EXPECT_FALSE(failures[0].value("DESOSSA_TECHNICAL").isEmpty());
    EXPECT_EQ(failures[0].value("PRIORITY"), QStringLiteral("3"));
    EXPECT_EQ(failures[1].value("DESOSSA_PORT"), QStringLiteral("../fora.prn"));
}

TEST(Journal, SerialDeviceConnectedAndLost)
{
    JournalCapture journal;
    int master = -1, slave = -1;
    char name[256];
    // The pseudo-terminal stands in for a serial device: name receives the path of the slave side,
    // which the port opens itself, so the test's own slave descriptor is not needed.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    {
        platform::TComPort port;
        port.setPort(QString::fromLocal8Bit(name));
        port.Open();
        ::close(master);  // the device goes away
        // The loss may be logged some time after the master side closes, so the journal is polled
        // while the port still exists.
        EXPECT_TRUE(waitFor([&] { return !journal.entries("device-lost").empty(); }));
    }
    const auto connected = journal.entries("device-connected");
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].value("DESOSSA_PORT"), QString::fromLocal8Bit(name));
    // Syslog levels: 6 is informational, 4 a warning, 3 an error. A lost device thus ranks below a
    // failed print.
    EXPECT_EQ(connected[0].value("PRIORITY"), QStringLiteral("6"));
    const auto lost = journal.entries("device-lost");
    // Still one entry after the port's destructor has run: destroying a port already lost does not
    // report it again.
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].value("PRIORITY"), QStringLiteral("4"));

    platform::TComPort missing;
    missing.setPort(QStringLiteral("/dev/desossa-no-such-port"));
    EXPECT_ANY_THROW(missing.Open());
    // A port that cannot be opened throws and is also logged as lost: one entry from the
    // pseudo-terminal plus this one makes two.
    ASSERT_EQ(journal.entries("device-lost").size(), 2u);
    EXPECT_EQ(journal.entries("device-lost")[1].value("DESOSSA_PORT"), QStringLiteral("/dev/desossa-no-such-port"));
}

TEST(Journal, NetworkScaleConnectedAndLost)
{
    JournalCapture journal;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    platform::TClientSocket scale;
    scale.setHost(QStringLiteral("127.0.0.1"));
    scale.setPort(server.serverPort());
    scale.setActive(true);
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    // A pending connection on the server does not mean that the client has handled its own connect
    // yet, so the test waits for that entry before the peer closes.
    ASSERT_TRUE(waitFor([&] { return !journal.entries("device-connected").empty(); }));
    peer->close();
    ASSERT_TRUE(waitFor([&] { return !journal.entries("device-lost").empty(); }));
    scale.setActive(false);
    // The server is still listening, so serverPort() still gives the port the client used; after a
    // close() it would be 0.
    const QString where = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    EXPECT_EQ(journal.entries("device-connected")[0].value("DESOSSA_PORT"), where);
    EXPECT_EQ(journal.entries("device-lost")[0].value("DESOSSA_PORT"), where);
    EXPECT_EQ(journal.entries("device-lost")[0].value("DESOSSA_DEVICE"), QStringLiteral("network scale"));
}

}  // namespace
