// scale-sim: a scale on a pseudo-terminal or a TCP port, for the demo and for tests.
//
//   scale-sim [--tcp PORT] [--listen ADDR] [--format generic|bracket|toledo|lider|digitron]
//             [--weight KG] [--unstable] [--decimals N] [--interval MS] [--request CODE]
//             [--stable-char C] [--unstable-char C]
//
// The first output line is the device path of the pseudo-terminal ("/dev/pts/5") or
// "ADDR:PORT" of the TCP server. Without --request the scale sends its frame every --interval
// ms; with --request it answers one frame each time it receives the character CODE (request/
// response scales). Lines on standard input change the reading: "12.5" (a settled weight),
// "12.5 U" (still moving), "U" or "S" alone (stability only); "quit" or end of input with
// --exit-on-eof stops the simulator.
//
//   scale-sim --replay FILE [--device NAME] [--delay MS] [--loop] [--tcp PORT]
//
// plays back what a device sent in a capture file of the station (setting CAPTURA_DISPOSITIVOS),
// with its original timing: the chunks the station received from NAME (its whole capture name,
// the component name or the port in parentheses; default: the first device that sent anything).
// Playback starts when the first TCP client connects, after --delay MS, or on the input line
// "play"; when it ends the simulator prints "replayed N" and, with --loop, starts again.
#include "desossa_version.h"
#include "frames.h"
#include "platform/serial/CapturaFormato.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace scalesim;

namespace {

bool mesmoDispositivo(const QString& nomeCaptura, const QString& pedido)
{
    if (nomeCaptura.compare(pedido, Qt::CaseInsensitive) == 0)
        return true;
    const qsizetype abre = nomeCaptura.indexOf(QLatin1Char('('));
    if (abre < 0 || !nomeCaptura.endsWith(QLatin1Char(')')))
        return false;
    return nomeCaptura.left(abre).compare(pedido, Qt::CaseInsensitive) == 0 ||
           nomeCaptura.mid(abre + 1, nomeCaptura.size() - abre - 2).compare(pedido, Qt::CaseInsensitive) == 0;
}

// The chunks the station received from one device, in capture order.
QList<platform::captura::Registro> trechosDoDispositivo(const QList<platform::captura::Registro>& todos, QString nome)
{
    QList<platform::captura::Registro> out;
    for (const auto& r : todos) {
        if (r.direcao != platform::captura::Direcao::Recebido)
            continue;
        if (nome.isEmpty())
            nome = r.dispositivo;
        if (mesmoDispositivo(r.dispositivo, nome))
            out << r;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("scale-sim");
    QCommandLineParser cli;
    cli.setApplicationDescription("Scale simulator: serves a pseudo-terminal or a TCP port.");
    cli.addHelpOption();
    cli.addVersionOption();
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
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
    QCommandLineOption replay("replay", "Play back a device capture file.", "file");
    QCommandLineOption device("device", "Device of the capture to play back.", "name");
    QCommandLineOption delay("delay", "Start the playback after MS milliseconds.", "ms");
    QCommandLineOption loop("loop", "Play the capture again and again.");
    cli.addOptions({tcp, listen, format, weight, unstable, decimals, interval, request, stableChar, unstableChar, exitOnEof,
                    replay, device, delay, loop});
    cli.process(app);

    QList<platform::captura::Registro> gravacao;
    if (cli.isSet(replay)) {
        QFile arquivo(cli.value(replay));
        if (!arquivo.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "scale-sim: cannot read %s\n", qPrintable(cli.value(replay)));
            return 1;
        }
        gravacao = trechosDoDispositivo(platform::captura::le(arquivo.readAll()), cli.value(device));
        if (gravacao.isEmpty()) {
            std::fprintf(stderr, "scale-sim: nothing received from %s in %s\n",
                         cli.isSet(device) ? qPrintable(cli.value(device)) : "any device", qPrintable(cli.value(replay)));
            return 1;
        }
    }
    const bool reproduzindo = !gravacao.isEmpty();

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
        if (!gravacao.isEmpty())
            return;
        if (porPedido && dados.contains(pedido))
            envia(quadro(fmt, estado), so);
    };

    if (cli.isSet(tcp)) {
        bool portOk = false;
        const uint port = cli.value(tcp).toUInt(&portOk);
        if (!portOk || port > 65535) {
            std::fprintf(stderr, "scale-sim: --tcp needs a port from 0 to 65535, not \"%s\"\n", qPrintable(cli.value(tcp)));
            return 2;
        }
        if (!server.listen(QHostAddress(cli.value(listen)), quint16(port))) {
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

    // Playback: each chunk at its original distance from the previous one.
    QTimer relogio;
    relogio.setSingleShot(true);
    qsizetype proximo = -1;
    auto tocaProximo = [&] {
        if (proximo < 0 || proximo >= gravacao.size())
            return;
        envia(gravacao.at(proximo).bytes);
        ++proximo;
        if (proximo < gravacao.size()) {
            relogio.start(int(std::clamp<qint64>(gravacao.at(proximo).msDesdeEpoca - gravacao.at(proximo - 1).msDesdeEpoca, 0, 3600000)));
            return;
        }
        std::printf("replayed %d\n", int(gravacao.size()));
        std::fflush(stdout);
        if (cli.isSet(loop)) {
            proximo = 0;
            relogio.start(0);
        } else {
            proximo = -1;
        }
    };
    QObject::connect(&relogio, &QTimer::timeout, tocaProximo);
    auto inicia = [&] {
        if (!reproduzindo || proximo >= 0)
            return;
        proximo = 0;
        relogio.start(0);
    };
    if (reproduzindo) {
        QObject::connect(&server, &QTcpServer::newConnection, &relogio, [&] { inicia(); }, Qt::QueuedConnection);
        if (cli.isSet(delay))
            QTimer::singleShot(std::max(0, cli.value(delay).toInt()), &relogio, [&] { inicia(); });
    }

    QTimer timer;
    if (!porPedido && !reproduzindo) {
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
            if (reproduzindo && linha.compare("play", Qt::CaseInsensitive) == 0) {
                inicia();
                continue;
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
