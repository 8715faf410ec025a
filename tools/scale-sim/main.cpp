// scale-sim: a scale on a pseudo-terminal or a TCP port, for the demo and for tests.
//
//   scale-sim [--tcp PORT] [--listen ADDR] [--format generic|bracket|toledo|lider|digitron]
//             [--weight KG] [--unstable] [--decimals N] [--interval MS] [--request CODE]
//             [--stable-char C] [--unstable-char C]
//
// The first output line is the device path of the pseudo-terminal ("/dev/pts/5") or
// "ADDR:PORT" of the TCP server. Without --request the scale sends its frame every --interval
// ms; with --request it answers one frame each time it receives the character CODE (request/
// response scales). Lines on standard input change the reading: "12.5", "12.5 U" (unstable),
// "S" (stable); "quit" or end of input with --exit-on-eof stops the simulator.
#include "frames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace scalesim;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("scale-sim");
    QCommandLineParser cli;
    cli.setApplicationDescription("Scale simulator: serves a pseudo-terminal or a TCP port.");
    cli.addHelpOption();
    QCommandLineOption tcp("tcp", "Serve TCP on PORT (0 = any free port) instead of a pseudo-terminal.", "port");
    QCommandLineOption listen("listen", "Address to listen on (default 127.0.0.1).", "addr", "127.0.0.1");
    QCommandLineOption format("format", "generic, bracket, toledo, lider or digitron.", "name", "generic");
    QCommandLineOption weight("weight", "Weight in kg.", "kg", "0");
    QCommandLineOption unstable("unstable", "Start with an unstable reading.");
    QCommandLineOption decimals("decimals", "Decimal places.", "n", "2");
    QCommandLineOption interval("interval", "Milliseconds between frames.", "ms", "200");
    QCommandLineOption request("request", "Answer one frame per received character CODE.", "code");
    QCommandLineOption stableChar("stable-char", "Stability character.", "c", "E");
    QCommandLineOption unstableChar("unstable-char", "Motion character.", "c", "M");
    QCommandLineOption exitOnEof("exit-on-eof", "Stop when standard input ends.");
    cli.addOptions({tcp, listen, format, weight, unstable, decimals, interval, request, stableChar, unstableChar, exitOnEof});
    cli.process(app);

    Formato fmt;
    if (!formatoDeNome(cli.value(format), fmt)) {
        std::fprintf(stderr, "scale-sim: unknown format %s\n", qPrintable(cli.value(format)));
        return 2;
    }
    Estado estado;
    estado.peso = cli.value(weight).toDouble();
    estado.estavel = !cli.isSet(unstable);
    estado.decimais = cli.value(decimals).toInt();
    auto primeiro = [](const QString& v, char padrao) { return v.isEmpty() ? padrao : v.toLatin1().at(0); };
    estado.caracterEstavel = primeiro(cli.value(stableChar), 'E');
    estado.caracterInstavel = primeiro(cli.value(unstableChar), 'M');
    const bool porPedido = cli.isSet(request);
    const char pedido = char(cli.value(request).toInt());

    int master = -1, slave = -1;
    QTcpServer server;
    QList<QPointer<QTcpSocket>> clientes;

    auto envia = [&](const QByteArray& dados, QTcpSocket* so = nullptr) {
        if (master >= 0) {
            // A full queue (nobody reading the port) drops the frame, as a real line would.
            const ssize_t n = ::write(master, dados.constData(), size_t(dados.size()));
            (void)n;
        }
        for (const auto& c : clientes)
            if (c && (!so || c == so))
                c->write(dados);
    };
    auto recebido = [&](const QByteArray& dados, QTcpSocket* so) {
        if (porPedido && dados.contains(pedido))
            envia(quadro(fmt, estado), so);
    };

    if (cli.isSet(tcp)) {
        if (!server.listen(QHostAddress(cli.value(listen)), quint16(cli.value(tcp).toUInt()))) {
            std::fprintf(stderr, "scale-sim: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                clientes << s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] { recebido(s->readAll(), s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        std::printf("%s:%u\n", qPrintable(server.serverAddress().toString()), unsigned(server.serverPort()));
    } else {
        char nome[256];
        if (::openpty(&master, &slave, nome, nullptr, nullptr) != 0) {
            std::perror("scale-sim: openpty");
            return 1;
        }
        struct termios t;
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        auto* leitura = new QSocketNotifier(master, QSocketNotifier::Read, &app);
        QObject::connect(leitura, &QSocketNotifier::activated, [&] {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                recebido(QByteArray(buf, n), nullptr);
        });
        std::printf("%s\n", nome);
    }
    std::fflush(stdout);

    QTimer timer;
    if (!porPedido) {
        QObject::connect(&timer, &QTimer::timeout, [&] { envia(quadro(fmt, estado)); });
        timer.start(std::max(1, cli.value(interval).toInt()));
    }

    // Commands on standard input change the reading.
    QByteArray pendente;
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entrada, &QSocketNotifier::activated, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            entrada.setEnabled(false);
            if (cli.isSet(exitOnEof))
                app.quit();
            return;
        }
        pendente.append(buf, n);
        qsizetype fim;
        while ((fim = pendente.indexOf('\n')) >= 0) {
            const QString linha = QString::fromLatin1(pendente.left(fim)).trimmed();
            pendente.remove(0, fim + 1);
            if (linha.compare("quit", Qt::CaseInsensitive) == 0) {
                app.quit();
                return;
            }
            if (!linha.isEmpty() && !aplicaComando(linha, estado))
                std::fprintf(stderr, "scale-sim: ignored \"%s\"\n", qPrintable(linha));
        }
    });

    const int rc = app.exec();
    if (master >= 0) {
        ::close(slave);
        ::close(master);
    }
    return rc;
}
