// Memory of one station over a long run: boxes booked one after the other into one order (a
// stable frame with automatic weighing, the recording, the line's entry label sent to a loopback
// printer, the grid and totals refreshed), on a database file. It prints the process's resident
// set and the heap in use at 1,000 boxes and at the end, and the heap each box adds in the second
// half of the run against what the open order's grid holds per row (the rows the screen must keep):
// a flat station adds about one grid row per box.
//
//   bench_station_memoria [--caixas N] [--marca M]
#include "erp/schema.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"
#include "abre_estacao.h"
#include "planta.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

double rssMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double heapMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

int argumento(int argc, char** argv, const char* nome, int padrao) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], nome) == 0) return std::atoi(argv[i + 1]);
    return padrao;
}

struct Amostra {
    int caixas;
    double rss, heap;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "BENCH");
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    platform::timers::setManual(true);
    const int caixas = argumento(argc, argv, "--caixas", 10000);
    const int marca = argumento(argc, argv, "--marca", 1000);

    QTemporaryDir dir;
    bench::Impressora impressora;
    platform::files::setWorkFolder(dir.path());
    {
        QFile ini(dir.filePath(QStringLiteral("PORTIMPRESSORA.INI")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[F_PesagemDesossaDetalhe]\r\nPORTIMPRESSORA=127.0.0.1:" + QByteArray::number(impressora.porta) + "\r\n");
    }
    // the sounds as a plant has them: every confirmation plays one (muted here, recorded all the same)
    for (const char* som : {"ok.wav", "Erro.wav"}) {
        QFile f(dir.filePath(QString::fromLatin1(som)));
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
    }
    platform::sound::setMuted(true);
    const QString arquivo = dir.filePath(QStringLiteral("planta.db"));
    auto sessao = oradb::Session::openOwner(arquivo);
    erp::createSchema(*sessao);
    const int dias = 2;
    bench::planta(*sessao, dias, 40);
    // the network scale is up (and silent: the frames are handed to the station directly)
    QTcpServer balanca;
    balanca.listen(QHostAddress::LocalHost);
    sessao->execute("UPDATE VORKA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = :P", {{"P", int(balanca.serverPort())}});
    oradb::Database banco(QStringLiteral("Data_Base"));
    banco.attach(sessao.get());

    std::vector<Amostra> amostras;
    double gradeKbPorLinha = 0;
    {
        auto f = abreEstacao(std::floor(sessao->sysdate()), dias * 4.0, dias);
        f->Contexto.LOCALIZA_OP_SAID_PROD_CODBARRA = 1;
        f->Contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 75;
        f->Contexto.ETIQUETA_ATIVA = oradb::Variant(1);
        f->Contexto.DESCRICAO_ETIQUETA = QStringLiteral("Entrada");
        if (!f->Pesando || !f->CheckBox1->isChecked()) {
            std::fprintf(stderr, "the station's automatic weighing did not open\n");
            return 1;
        }
        long long bytes = 0;
        for (int i = 1; i <= caixas; ++i) {
            const double kg = 10 + (i % 80) * 0.07;
            f->ComDataPacketBalancaPacket(bench::quadro(0, true));  // the scale empties: the next box is new
            const int antes = f->confirmacoes;
            f->ComDataPacketBalancaPacket(bench::quadro(kg + 3.3, true));
            if (f->confirmacoes != antes + 1) {
                std::fprintf(stderr, "box %d was not confirmed\n", i);
                return 1;
            }
            // the label of this box reaches the printer before the next one is weighed
            const long long esperado = bytes + 1;
            while (impressora.recebidos.load() < esperado) std::this_thread::yield();
            bytes = impressora.recebidos.load();
            // the screen's own idle work: posted events and timers (the "Peso Confirmado!" timer)
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            platform::timers::advance(3000);
            if (i == marca || i == caixas || (i % marca == 0 && i > marca)) amostras.push_back({i, rssMb(), heapMb()});
        }
        // what the open order's rows cost in the grid: the heap the grid gives back when closed
        const double comGrade = heapMb();
        const int linhas = f->Q_Principal.rowCount();
        f->Q_Principal.Close();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gradeKbPorLinha = linhas > 0 ? (comGrade - heapMb()) * 1024.0 / linhas : 0;
        f->close();
    }
    banco.detach();

    std::printf("%8s %10s %10s\n", "boxes", "RSS MB", "heap MB");
    for (const Amostra& a : amostras) std::printf("%8d %10.1f %10.1f\n", a.caixas, a.rss, a.heap);
    const Amostra& fim = amostras.back();
    const Amostra* meio = &amostras.front();
    for (const Amostra& a : amostras)
        if (a.caixas <= fim.caixas / 2) meio = &a;
    const double kbPorCaixa = (fim.heap - meio->heap) * 1024.0 / std::max(1, fim.caixas - meio->caixas);
    const double rssKbPorCaixa = (fim.rss - meio->rss) * 1024.0 / std::max(1, fim.caixas - meio->caixas);
    std::printf("RSS at %d boxes: %.1f MB; at %d boxes: %.1f MB\n", amostras.front().caixas, amostras.front().rss, fim.caixas,
                fim.rss);
    std::printf("second half (%d to %d boxes): heap %.2f kB per box, RSS %.2f kB per box; the grid holds %.2f kB per row\n",
                meio->caixas, fim.caixas, kbPorCaixa, rssKbPorCaixa, gradeKbPorLinha);
    std::printf("heap per box / grid per row: %.2fx (flat: about 1x)\n", gradeKbPorLinha > 0 ? kbPorCaixa / gradeKbPorLinha : 0.0);
    return 0;
}
