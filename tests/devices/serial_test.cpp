// Serial port component, packet splitter and client socket on real pseudo-terminals and
// loopback sockets.
#include "platform/app/Timer.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "pty.h"

#include <QComboBox>
#include <QDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

QStringList pacotes(const QSignalSpy& spy)
{
    QStringList r;
    for (const auto& args : spy)
        r << args.at(0).toString();
    return r;
}

// --- packet splitter, fed directly ---------------------------------------------------------------

struct CasoPacote {
    const char* nome;
    QString inicio, fim;
    bool incluir;
    int tamanho;
    QStringList pedacos;
    QStringList esperado;
};

TEST(TComDataPacket, Divisao)
{
    const CasoPacote casos[] = {
        {"start and stop included", "\x02", "\x03", true, 0, {"xx\x02" "P1\x03\x02P2\x03"}, {"\x02P1\x03", "\x02P2\x03"}},
        {"start and stop excluded", "\x02", "\x03", false, 0, {"\x02P1\x03"}, {"P1"}},
        {"split across chunks", "\x02", "\x03", true, 0, {"\x02P", "00", "1\x03\x02", "P2", "\x03"}, {"\x02P001\x03", "\x02P2\x03"}},
        {"split start string", "<<", ">>", false, 0, {"ab<", "<x>", ">"}, {"x"}},
        {"stop only", "", "\r\n", false, 0, {"123\r\n45", "6\r\n"}, {"123", "456"}},
        {"start only ends at next start", "[", "", true, 0, {"[1][2][3"}, {"[1]", "[2]"}},
        {"fixed size", "\x02", "", false, 3, {"\x02" "abc\x02" "de"}, {"abc"}},
        {"neither: every chunk", "", "", false, 0, {"ab", "cd"}, {"ab", "cd"}},
        {"stop before start is ignored", "\x02", "\x03", true, 0, {"\x03\x02P\x03"}, {"\x02P\x03"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TComDataPacket p;
        p.setStartString(c.inicio);
        p.setStopString(c.fim);
        p.setIncludeStrings(c.incluir);
        p.setSize(c.tamanho);
        QSignalSpy spy(&p, &TComDataPacket::Packet);
        for (const QString& s : c.pedacos)
            p.handleData(s);
        EXPECT_EQ(pacotes(spy), c.esperado);
    }
}

TEST(TComDataPacket, FluxoSemFimNaoCresceSemLimite)
{
    TComDataPacket p;
    p.setStartString(QStringLiteral("\x02"));
    p.setStopString(QStringLiteral("\x03"));
    QSignalSpy spy(&p, &TComDataPacket::Packet);
    p.handleData(QStringLiteral("\x02"));
    for (int i = 0; i < 100; ++i)
        p.handleData(QString(1024, 'x'));
    p.handleData(QStringLiteral("\x02ok\x03"));
    EXPECT_EQ(pacotes(spy), QStringList{QStringLiteral("ok")});
}

// --- port names --------------------------------------------------------------------------------

TEST(TComPortNomes, MapeamentoDeNomes)
{
    TComPort::clearPortAliases();
    EXPECT_EQ(TComPort::devicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(TComPort::devicePath("com10"), "/dev/ttyS9");
    EXPECT_EQ(TComPort::devicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    Pty pty;
    // Port names are stored upper-cased; the device is still found.
    EXPECT_EQ(TComPort::devicePath(pty.path.toUpper()), pty.path);
    TComPort::setPortAlias("COM3", pty.path);
    EXPECT_EQ(TComPort::devicePath("Com3"), pty.path);
    TComPort::clearPortAliases();
    EXPECT_EQ(TComPort::devicePath("COM3"), "/dev/ttyS2");
}

TEST(TComPortNomes, QuinzeVelocidades)
{
    const int taxas[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (int t : taxas) {
        TBaudRate b;
        ASSERT_TRUE(BaudRateFromInt(t, b)) << t;
        EXPECT_EQ(BaudRateToInt(b), t);
    }
    TBaudRate b;
    EXPECT_FALSE(BaudRateFromInt(0, b));
    EXPECT_FALSE(BaudRateFromInt(230400, b));
}

// --- on a pseudo-terminal ----------------------------------------------------------------------

TEST(TComPortPty, PacotesChegamPeloLacoDeEventos)
{
    Pty pty;
    TComPort port;
    port.setPort(pty.path);
    TComDataPacket packet;
    packet.setComPort(&port);
    packet.setStartString(QStringLiteral("\x02"));
    packet.setStopString(QStringLiteral("\x03"));
    packet.setIncludeStrings(true);
    QSignalSpy spy(&packet, &TComDataPacket::Packet);
    port.Open();
    ASSERT_TRUE(port.Connected());
    pty.write("\x02P001250E\x03\x02P00");
    ASSERT_TRUE(spy.wait(2000));
    pty.write("1300E\x03");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 2000);
    EXPECT_EQ(pacotes(spy), (QStringList{"\x02P001250E\x03", "\x02P001300E\x03"}));
}

TEST(TComPortPty, LeituraDiretaEscritaENulos)
{
    Pty pty;
    TComPort port;
    port.setPort(pty.path);
    port.Open();
    pty.write(QByteArray("A\0B\xe9", 4));
    QString lido;
    for (int i = 0; i < 200 && lido.size() < 4; ++i) {
        QString parte;
        port.ReadStr(parte, 1024);
        lido += parte;
        if (lido.size() < 4)
            QTest::qWait(5);
    }
    EXPECT_EQ(lido, QString::fromLatin1(QByteArray("A\0B\xe9", 4)));

    port.setDiscardNull(true);
    pty.write(QByteArray("\0X\0Y", 4));
    lido.clear();
    for (int i = 0; i < 200 && lido.size() < 2; ++i) {
        QString parte;
        port.ReadStr(parte, 1);  // one character at a time
        lido += parte;
        if (parte.isEmpty())
            QTest::qWait(5);
    }
    EXPECT_EQ(lido, "XY");

    EXPECT_EQ(port.WriteStr(QStringLiteral("\x05" "ok")), 3);
    EXPECT_EQ(pty.read(3), QByteArray("\x05ok"));
}

TEST(TComPortPty, LimparBufferDescartaEntrada)
{
    Pty pty;
    TComPort port;
    port.setPort(pty.path);
    port.Open();
    pty.write("antigo");
    QTRY_VERIFY_WITH_TIMEOUT(port.InputCount() >= 6, 2000);
    port.ClearBuffer(true, true);
    EXPECT_EQ(port.InputCount(), 0);
    pty.write("novo");
    QString lido;
    for (int i = 0; i < 200 && lido.size() < 4; ++i) {
        QString parte;
        port.ReadStr(parte, 1024);
        lido += parte;
        if (lido.size() < 4)
            QTest::qWait(5);
    }
    EXPECT_EQ(lido, "novo");
}

TEST(TComPortPty, AberturaExclusiva)
{
    Pty pty;
    EXPECT_TRUE(TComPort::deviceAvailable(pty.path));
    TComPort a, b;
    a.setPort(pty.path);
    b.setPort(pty.path);
    a.Open();
    EXPECT_FALSE(TComPort::deviceAvailable(pty.path));
    try {
        b.Open();
        FAIL() << "second open succeeded";
    } catch (const EComPort& e) {
        EXPECT_TRUE(e.message().contains(pty.path)) << e.message().toStdString();
    }
    EXPECT_FALSE(b.Connected());
    a.Close();
    EXPECT_TRUE(TComPort::deviceAvailable(pty.path));
    b.Open();
    EXPECT_TRUE(b.Connected());
}

TEST(TComPortPty, DispositivoInexistenteOuNaoSerial)
{
    TComPort port;
    port.setPort("/dev/nao-existe-ttyX");
    EXPECT_THROW(port.Open(), EComPort);
    EXPECT_FALSE(TComPort::deviceAvailable("/dev/nao-existe-ttyX"));
    EXPECT_FALSE(TComPort::deviceAvailable(""));
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("plain");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    port.setPort(arquivo);
    EXPECT_THROW(port.Open(), EComPort);  // not a serial device
}

TEST(TComPortPty, ConfiguracoesAplicadasAoTerminal)
{
    Pty pty;
    TComPort port;
    port.setPort(pty.path);
    port.setBaudRate(TBaudRate::br4800);
    port.setDataBits(TDataBits::dbSeven);
    port.setParity(TParityBits::prEven);
    port.setStopBits(TStopBits::sbTwoStopBits);
    port.Open();
    // A pseudo-terminal keeps 8 data bits and no parity whatever is asked; the rest applies.
    struct termios t;
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B4800));
    port.setParity(TParityBits::prMark);  // applied while open
    port.setFlowControl(TFlowControl::fcSoftware);
    port.setBaudRate(TBaudRate::br56000);  // no termios constant: must not fail
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_TRUE((t.c_cflag & (PARODD | CMSPAR)) == (PARODD | CMSPAR));
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(port.Connected());
}

TEST(TComPortIni, GravaECarregaPorComponente)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("PORT.INI");
    TComPort a;
    a.setObjectName("ComPortBalanca");
    a.setPort("COM4");
    a.setBaudRate(TBaudRate::br56000);
    a.setDataBits(TDataBits::dbSeven);
    a.setStopBits(TStopBits::sbOne5StopBits);
    a.setParity(TParityBits::prMark);
    a.setFlowControl(TFlowControl::fcHardware);
    a.StoreSettings(ini);
    TComPort outro;
    outro.setObjectName("ComPortLeitor");
    outro.setPort("COM9");
    outro.StoreSettings(ini);

    TComPort b;
    b.setObjectName("ComPortBalanca");
    b.LoadSettings(ini);
    EXPECT_EQ(b.Port(), "COM4");
    EXPECT_EQ(b.BaudRate(), TBaudRate::br56000);
    EXPECT_EQ(b.DataBits(), TDataBits::dbSeven);
    EXPECT_EQ(b.StopBits(), TStopBits::sbOne5StopBits);
    EXPECT_EQ(b.Parity(), TParityBits::prMark);
    EXPECT_EQ(b.FlowControl(), TFlowControl::fcHardware);
    TComPort c;
    c.setObjectName("ComPortLeitor");
    c.LoadSettings(ini);
    EXPECT_EQ(c.Port(), "COM9");

    // A missing file changes nothing; an unwritable one raises the port error.
    TComPort d;
    d.setPort("COM2");
    d.LoadSettings(dir.filePath("nada.ini"));
    EXPECT_EQ(d.Port(), "COM2");
    EXPECT_THROW(d.StoreSettings("/proc/nao/pode/PORT.INI"), EComPort);
}

TEST(TComPortDialogo, AplicaEscolhas)
{
    TComPort port;
    port.setPort("COM1");
    std::unique_ptr<QDialog> d(port.createSetupDialog());
    d->findChild<QComboBox*>("Port")->setCurrentText("COM5");
    d->findChild<QComboBox*>("BaudRate")->setCurrentText("19200");
    d->findChild<QComboBox*>("DataBits")->setCurrentText("7");
    d->findChild<QComboBox*>("StopBits")->setCurrentText("2");
    d->findChild<QComboBox*>("Parity")->setCurrentIndex(int(TParityBits::prOdd));
    d->findChild<QComboBox*>("FlowControl")->setCurrentIndex(int(TFlowControl::fcSoftware));
    port.applySetupDialog(d.get());
    EXPECT_EQ(port.Port(), "COM5");
    EXPECT_EQ(port.BaudRate(), TBaudRate::br19200);
    EXPECT_EQ(port.DataBits(), TDataBits::dbSeven);
    EXPECT_EQ(port.StopBits(), TStopBits::sbTwoStopBits);
    EXPECT_EQ(port.Parity(), TParityBits::prOdd);
    EXPECT_EQ(port.FlowControl(), TFlowControl::fcSoftware);
}

// --- client socket -----------------------------------------------------------------------------

TEST(TClientSocket, ConectaRecebeEFecha)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TClientSocket s;
    s.setHost("127.0.0.1");
    s.setPort(server.serverPort());
    QSignalSpy conectou(&s, &TClientSocket::Connect);
    QSignalSpy leu(&s, &TClientSocket::Read);
    s.Open();
    ASSERT_TRUE(conectou.wait(2000));
    EXPECT_TRUE(s.Active());
    if (!server.hasPendingConnections()) {
        ASSERT_TRUE(server.waitForNewConnection(2000));
    }
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("[12.50]\r\n");
    peer->flush();
    ASSERT_TRUE(leu.wait(2000));
    EXPECT_EQ(leu.at(0).at(0).toString(), "[12.50]\r\n");
    s.Close();
    EXPECT_FALSE(s.Active());
}

TEST(TClientSocket, PortaRecusadaDaErro)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 livre = server.serverPort();
    server.close();
    TClientSocket s;
    s.setHost("127.0.0.1");
    s.setPort(livre);
    QSignalSpy erro(&s, &TClientSocket::Error);
    QSignalSpy perdas(&s, &TClientSocket::ConnectionLost);
    s.Open();
    ASSERT_TRUE(erro.wait(2000));
    EXPECT_FALSE(s.Active());
    // a refused opening is a loss; without a reconnection interval nothing is tried again
    EXPECT_EQ(perdas.size(), 1);
    EXPECT_FALSE(erro.wait(200));
    EXPECT_EQ(erro.size(), 1);
    TClientSocket semHost;
    EXPECT_THROW(semHost.Open(), std::runtime_error);
}

// A network scale's stream, split into frames by the bound packet splitter.
struct BalancaRede {
    QTcpServer servidor;
    TClientSocket socket;
    TComDataPacket pacote;
    QSignalSpy quadros{&pacote, &TComDataPacket::Packet};
    QSignalSpy leituras{&socket, &TClientSocket::Read};
    QSignalSpy perdas{&socket, &TClientSocket::ConnectionLost};
    QSignalSpy conexoes{&socket, &TClientSocket::Connect};
    quint16 porta = 0;

    BalancaRede()
    {
        servidor.listen(QHostAddress::LocalHost);
        porta = servidor.serverPort();
        socket.setHost("127.0.0.1");
        socket.setPort(porta);
        socket.setReconnectInterval(30);
        socket.setConnectTimeout(1000);
        pacote.setStartString("\x02");
        pacote.setStopString("\x03");
        pacote.setIncludeStrings(true);
        pacote.setClientSocket(&socket);
    }
    // The scale's end of the next connection.
    QTcpSocket* aceita()
    {
        QSignalSpy nova(&servidor, &QTcpServer::newConnection);
        if (!servidor.hasPendingConnections() && !nova.wait(3000))
            return nullptr;
        return servidor.nextPendingConnection();
    }
    // One write of the scale, waited for until the station has read it.
    bool envia(QTcpSocket* par, const QByteArray& bytes)
    {
        const qsizetype antes = leituras.size();
        par->write(bytes);
        par->flush();
        return leituras.size() > antes || leituras.wait(3000);
    }
};

TEST(TClientSocket, FrameSplitOverTwoReadsIsOneFrame)
{
    BalancaRede b;
    b.socket.Open();
    QTcpSocket* par = b.aceita();
    ASSERT_TRUE(par);
    ASSERT_TRUE(b.conexoes.size() || b.conexoes.wait(3000));
    for (const char* pedaco : {"\x02" " 12", "50E\x03\x02" " 13", "00E\x03"})
        ASSERT_TRUE(b.envia(par, pedaco));
    EXPECT_EQ(b.leituras.size(), 3);
    EXPECT_EQ(pacotes(b.quadros), QStringList({"\x02" " 1250E\x03", "\x02" " 1300E\x03"}));
    EXPECT_EQ(b.perdas.size(), 0);
}

TEST(TClientSocket, LostConnectionIsReportedOnceAndReconnects)
{
    // The waits between attempts are screen timers: the test moves their time by hand.
    platform::timers::setManual(true);
    struct Volta {
        ~Volta() { platform::timers::setManual(false); }
    } volta;
    BalancaRede b;
    b.socket.Open();
    QTcpSocket* par = b.aceita();
    ASSERT_TRUE(par);
    ASSERT_TRUE(b.conexoes.size() || b.conexoes.wait(3000));
    // half a frame, then the scale drops the line
    ASSERT_TRUE(b.envia(par, "\x02" " 12"));
    par->close();
    ASSERT_TRUE(b.perdas.wait(3000));
    EXPECT_TRUE(b.socket.Lost());
    QSignalSpy nova(&b.servidor, &QTcpServer::newConnection);
    EXPECT_FALSE(nova.wait(100));  // nothing before the interval
    platform::timers::advance(30);
    par = b.aceita();  // the socket comes back by itself
    ASSERT_TRUE(par);
    ASSERT_TRUE(b.conexoes.size() == 2 || b.conexoes.wait(3000));
    EXPECT_FALSE(b.socket.Lost());
    ASSERT_TRUE(b.envia(par, "50E\x03\x02" " 0700E\x03"));
    // the half frame of the dead connection is not completed by the new one
    EXPECT_EQ(pacotes(b.quadros), QStringList({"\x02" " 0700E\x03"}));

    // the scale switched off: one refused attempt per interval, reported once
    par->close();
    b.servidor.close();
    ASSERT_TRUE(b.perdas.size() == 2 || b.perdas.wait(3000));
    QSignalSpy erros(&b.socket, &TClientSocket::Error);
    for (int i = 1; i <= 3; ++i) {
        platform::timers::advance(30);
        ASSERT_TRUE(erros.size() >= i || erros.wait(3000)) << "attempt " << i;
    }
    EXPECT_EQ(erros.size(), 3);
    EXPECT_EQ(b.perdas.size(), 2);
    ASSERT_TRUE(b.servidor.listen(QHostAddress::LocalHost, b.porta));
    platform::timers::advance(30);
    ASSERT_TRUE(b.aceita());
    ASSERT_TRUE(b.conexoes.size() == 3 || b.conexoes.wait(3000));

    // closed by the program: no loss, no new attempt
    b.socket.Close();
    platform::timers::advance(1000);
    QSignalSpy outra(&b.servidor, &QTcpServer::newConnection);
    EXPECT_FALSE(outra.wait(100));
    EXPECT_EQ(b.perdas.size(), 2);
    EXPECT_FALSE(b.socket.Lost());
}

}  // namespace
