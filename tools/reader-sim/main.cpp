// reader-sim: a serial barcode reader on a pseudo-terminal, for the demo and for tests.
//
//   reader-sim [--terminator T] [--prefix S] [--file FILE] [--delay MS] [--interval MS] [--exit-on-eof]
//
// The first output line is the device path of the pseudo-terminal ("/dev/pts/5"). Every line
// on standard input is a code read: the reader sends prefix + code + terminator and prints
// "sent CODE". With --file the codes of FILE (one a line, blank lines skipped) are sent one every
// --interval ms, starting after --delay ms or on the input line "play"; when they are all sent
// it prints "done N". "quit" or, with --exit-on-eof, the end of standard input stops it.
// T and S take C escapes (\r, \n, \t, \xHH) and "#NN" character codes: "\r\n", "#13#10".
#include "desossa_version.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

int digitoHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\r\n", "\x03", "#13#10" → the bytes they stand for; anything else as written.
QByteArray decodifica(const QString& texto)
{
    const QByteArray t = texto.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c == '#' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t.at(i + 1)))) {
            int v = 0;
            while (i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t.at(i + 1))) && v < 256)
                v = v * 10 + (t.at(++i) - '0');
            out.append(char(v & 0xFF));
        } else if (c == '\\' && i + 1 < t.size()) {
            const char e = t.at(++i);
            if (e == 'r') out.append('\r');
            else if (e == 'n') out.append('\n');
            else if (e == 't') out.append('\t');
            else if (e == 'x' && i + 2 < t.size() && digitoHex(t.at(i + 1)) >= 0 && digitoHex(t.at(i + 2)) >= 0) {
                out.append(char(digitoHex(t.at(i + 1)) * 16 + digitoHex(t.at(i + 2))));
                i += 2;
            } else out.append(e);
        } else out.append(c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("reader-sim");
    QCommandLineParser cli;
    cli.setApplicationDescription("Barcode reader simulator on a pseudo-terminal.");
    cli.addHelpOption();
    cli.addVersionOption();
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
    QCommandLineOption terminator("terminator", "Sent after each code (default \\r).", "t", "\\r");
    QCommandLineOption prefix("prefix", "Sent before each code (default none).", "s", "");
    QCommandLineOption file("file", "Send the codes of FILE, one a line.", "file");
    QCommandLineOption delay("delay", "Start sending the file after MS milliseconds.", "ms");
    QCommandLineOption interval("interval", "Milliseconds between the codes of the file.", "ms", "300");
    QCommandLineOption exitOnEof("exit-on-eof", "Stop when standard input ends.");
    cli.addOptions({terminator, prefix, file, delay, interval, exitOnEof});
    cli.process(app);

    QStringList arquivo;
    if (cli.isSet(file)) {
        QFile f(cli.value(file));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "reader-sim: cannot read %s\n", qPrintable(cli.value(file)));
            return 1;
        }
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                arquivo << l.trimmed();
    }
    const QByteArray inicio = decodifica(cli.value(prefix));
    const QByteArray fim = decodifica(cli.value(terminator));

    int master = -1, slave = -1;
    char nome[256];
    if (::openpty(&master, &slave, nome, nullptr, nullptr) != 0) {
        std::perror("reader-sim: openpty");
        return 1;
    }
    struct termios t;
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    // Whatever the station sends to the reader (nothing, usually) is read and dropped.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QSocketNotifier ignora(master, QSocketNotifier::Read);
    QObject::connect(&ignora, &QSocketNotifier::activated, [&] {
        char buf[256];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    });
    std::printf("%s\n", nome);
    std::fflush(stdout);

    auto envia = [&](const QString& codigo) {
        const QByteArray dados = inicio + codigo.toUtf8() + fim;
        qsizetype feito = 0;
        while (feito < dados.size()) {
            const ssize_t n = ::write(master, dados.constData() + feito, size_t(dados.size() - feito));
            if (n <= 0)
                break;  // nobody drains the port: the rest is lost, as with a real line
            feito += n;
        }
        std::printf("sent %s\n", qPrintable(codigo));
        std::fflush(stdout);
    };

    QTimer relogio;
    qsizetype proximo = -1;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (proximo < 0 || proximo >= arquivo.size()) {
            relogio.stop();
            return;
        }
        envia(arquivo.at(proximo++));
        if (proximo >= arquivo.size()) {
            relogio.stop();
            std::printf("done %d\n", int(arquivo.size()));
            std::fflush(stdout);
        }
    });
    auto inicia = [&] {
        if (arquivo.isEmpty() || proximo >= 0)
            return;
        proximo = 0;
        relogio.start(std::max(1, cli.value(interval).toInt()));
    };
    if (cli.isSet(delay))
        QTimer::singleShot(std::max(0, cli.value(delay).toInt()), &relogio, inicia);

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
        qsizetype nl;
        while ((nl = pendente.indexOf('\n')) >= 0) {
            const QString linha = QString::fromUtf8(pendente.left(nl)).trimmed();
            pendente.remove(0, nl + 1);
            if (linha.compare("quit", Qt::CaseInsensitive) == 0) {
                app.quit();
                return;
            }
            if (!arquivo.isEmpty() && linha.compare("play", Qt::CaseInsensitive) == 0)
                inicia();
            else if (!linha.isEmpty())
                envia(linha);
        }
    });

    const int rc = app.exec();
    ::close(slave);
    ::close(master);
    return rc;
}
