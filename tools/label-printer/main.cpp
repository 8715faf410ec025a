// label-printer: a virtual ZPL label printer on a raw TCP port, for the demo and for tests.
//
//   label-printer [--port N] [--listen ADDR] [--folder DIR] [--refuse] [--close-after N]
//                 [--paper-out] [--pause] [--head-open] [--ribbon-out] [--silent]
//   label-printer --list --folder DIR
//
// The first output line is "ADDR:PORT" of the server (--port 0 picks a free port). Each
// connection's bytes become one job file in DIR (numbered, with a timestamp); "~HS" is answered
// with the printer's status. --list prints the jobs received in DIR and exits.
#include "desossa_version.h"
#include "VirtualPrinter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace labelprinter;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("label-printer");
    QCommandLineParser cli;
    cli.setApplicationDescription("Virtual ZPL label printer on a raw TCP port.");
    cli.addHelpOption();
    cli.addVersionOption();
    QCoreApplication::setApplicationVersion(DESOSSA_VERSION);
    QCommandLineOption port("port", "TCP port (0 = any free port).", "n", "9100");
    QCommandLineOption listen("listen", "Address to listen on.", "addr", "127.0.0.1");
    QCommandLineOption folder("folder", "Folder of the job files.", "dir", "label-jobs");
    QCommandLineOption refuse("refuse", "Reset every connection.");
    QCommandLineOption closeAfter("close-after", "Reset a connection after N bytes.", "n");
    QCommandLineOption paperOut("paper-out", "Report paper out in the status.");
    QCommandLineOption pause("pause", "Report pause in the status.");
    QCommandLineOption headOpen("head-open", "Report the print head open in the status.");
    QCommandLineOption ribbonOut("ribbon-out", "Report ribbon out in the status.");
    QCommandLineOption silent("silent", "Never answer the status query.");
    QCommandLineOption list("list", "Print the jobs received in the folder and exit.");
    cli.addOptions({port, listen, folder, refuse, closeAfter, paperOut, pause, headOpen, ribbonOut, silent, list});
    cli.process(app);

    if (cli.isSet(list)) {
        const QStringList files = VirtualPrinter::jobFiles(cli.value(folder));
        for (const QString& f : files) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            std::printf("== %s (%lld bytes)\n", qPrintable(QFileInfo(f).fileName()), static_cast<long long>(bytes.size()));
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            if (!bytes.endsWith('\n'))
                std::printf("\n");
        }
        std::printf("%lld job(s)\n", static_cast<long long>(files.size()));
        return 0;
    }

    Options o;
    bool ok = false;
    const int p = cli.value(port).toInt(&ok);
    if (!ok || p < 0 || p > 65535) {
        std::fprintf(stderr, "label-printer: invalid port %s\n", qPrintable(cli.value(port)));
        return 2;
    }
    o.port = quint16(p);
    o.listen = cli.value(listen);
    o.folder = cli.value(folder);
    o.refuse = cli.isSet(refuse);
    if (cli.isSet(closeAfter)) {
        o.closeAfter = cli.value(closeAfter).toLongLong(&ok);
        if (!ok || o.closeAfter < 0) {
            std::fprintf(stderr, "label-printer: invalid --close-after %s\n", qPrintable(cli.value(closeAfter)));
            return 2;
        }
    }
    o.paperOut = cli.isSet(paperOut);
    o.paused = cli.isSet(pause);
    o.headOpen = cli.isSet(headOpen);
    o.ribbonOut = cli.isSet(ribbonOut);
    o.silent = cli.isSet(silent);

    VirtualPrinter printer(o);
    QString error;
    if (!printer.start(&error)) {
        std::fprintf(stderr, "label-printer: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s:%u\n", qPrintable(o.listen), unsigned(printer.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
