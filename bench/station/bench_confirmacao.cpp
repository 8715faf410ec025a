// Booking throughput of whole confirmations, on a database file (WAL, synchronous=FULL) holding a
// year of production:
//  station - a stable frame handed to the weighing station with automatic weighing on: the
//            confirmation's checks and queries, the recording statement, the line's entry label
//            built and sent inside the booking, the commit, the screen's totals and grid refreshed
//            (the booked rows added to what the screen read, when nothing else was written),
//            and the label bytes received by a loopback printer;
//  floor   - the same rows (sequence step and production row) written by hand with the SQLite C
//            API in one transaction, and the same label bytes sent on a raw socket.
// Each box is timed alone; the program prints the median and 99th percentile of both and their
// ratio (target: station within 3x of the floor).
//
//   bench_station_confirmacao [--caixas N] [--dias D] [--caixas-por-dia K]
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
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <time.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;
using bench::Impressora;
using bench::planta;
using bench::quadro;

struct Resumo {
    double mediana = 0, p99 = 0;
};

Resumo resume(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    Resumo r;
    if (us.empty()) return r;
    r.mediana = us[us.size() / 2];
    r.p99 = us[std::min(us.size() - 1, size_t(std::ceil(us.size() * 0.99)) - 1)];
    return r;
}

// The floor: the statements a one-piece box writes, prepared once, by hand.
class Piso {
public:
    explicit Piso(const QString& arquivo) {
        sqlite3_open_v2(arquivo.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "UPDATE \"ORADB$SEQUENCES\" SET VALUE = VALUE + INCREMENT WHERE NAME = 'VORKA_PEC.SQ_PESAGEM_DESOSSA' RETURNING VALUE",
                           -1, &seq_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT COALESCE(MAX(NUMERO), 0) + 1 FROM \"VORKA_PEC.PESAGEM_DESOSSA\" WHERE ID_ORDEM_PRODUCAO = ?1",
                           -1, &numero_, nullptr);
        sqlite3_prepare_v2(
            db_,
            "INSERT INTO \"VORKA_PEC.PESAGEM_DESOSSA\" (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_QUALIDADE_CARCACA,"
            " ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE, DATA_MOVIMENTO, ID_LOCAL_PRODUCAO,"
            " FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE, ETIQUETA_RASTREABILIDADE, BANDA,"
            " TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO, TARA_CARRETILHA_PRODUTO, NOME_TERMINAL,"
            " ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA, TARA_BALANCIM)"
            " VALUES (?1, ?2, ?3, ?4, NULL, NULL, NULL, 'VORKA', 1, NULL, julianday('now') - 2415018.5, NULL, 'B', NULL, NULL,"
            " NULL, NULL, NULL, NULL, 3.3, 0, 0, 'BENCH', NULL, NULL, 0, 0, 0)",
            -1, &insere_, nullptr);
    }
    ~Piso() {
        for (sqlite3_stmt* s : {seq_, numero_, insere_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void caixa(double ordem, double kg) {
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(seq_);
        const sqlite3_int64 id = sqlite3_column_int64(seq_, 0);
        sqlite3_reset(seq_);
        sqlite3_bind_double(numero_, 1, ordem);
        sqlite3_step(numero_);
        const double numero = sqlite3_column_double(numero_, 0);
        sqlite3_reset(numero_);
        sqlite3_bind_double(insere_, 1, numero);
        sqlite3_bind_double(insere_, 2, kg);
        sqlite3_bind_int64(insere_, 3, id);
        sqlite3_bind_double(insere_, 4, ordem);
        sqlite3_step(insere_);
        sqlite3_reset(insere_);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* seq_ = nullptr;
    sqlite3_stmt* numero_ = nullptr;
    sqlite3_stmt* insere_ = nullptr;
};

double cpuUs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void envia(int porta, const QByteArray& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(porta));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    qsizetype feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + feito, size_t(bytes.size() - feito), 0);
        if (n <= 0) break;
        feito += n;
    }
    ::close(fd);
}

int argumento(int argc, char** argv, const char* nome, int padrao) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], nome) == 0) return std::atoi(argv[i + 1]);
    return padrao;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "BENCH");
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    platform::sound::setMuted(true);
    platform::timers::setManual(true);
    const int caixas = argumento(argc, argv, "--caixas", 300);
    const int dias = argumento(argc, argv, "--dias", 300);
    const int porDia = argumento(argc, argv, "--caixas-por-dia", 1200);

    QTemporaryDir dir;
    // the station's work folder, set up as a plant keeps it: before the day's work
    Impressora impressora;
    platform::files::setWorkFolder(dir.path());
    {
        QFile ini(dir.filePath(QStringLiteral("PORTIMPRESSORA.INI")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[F_PesagemDesossaDetalhe]\r\nPORTIMPRESSORA=127.0.0.1:" + QByteArray::number(impressora.porta) + "\r\n");
    }
    const QString arquivo = dir.filePath(QStringLiteral("ano.db"));
    auto sessao = oradb::Session::openOwner(arquivo);
    erp::createSchema(*sessao);
    const auto t0 = Relogio::now();
    planta(*sessao, dias, porDia);
    std::printf("database: %d days, %lld production rows, written in %.1f s\n", dias, (long long)dias * porDia,
                std::chrono::duration<double>(Relogio::now() - t0).count());
    oradb::Database banco(QStringLiteral("Data_Base"));
    banco.attach(sessao.get());

    // Today's last order: the station books into it, the floor into the one before.
    const double ordem = dias * 4.0, tabela = dias;
    std::vector<double> estacaoUs, pisoUs, estacaoCpuUs, pisoCpuUs, totaisUs, gradeUs;
    long long bytesPorCaixa = 0;
    int leiturasGrade = 0;
    {
        auto f = abreEstacao(std::floor(sessao->sysdate()), ordem, tabela);
        f->Contexto.LOCALIZA_OP_SAID_PROD_CODBARRA = 1;
        f->Contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 75;
        f->Contexto.ETIQUETA_ATIVA = oradb::Variant(1);
        f->Contexto.DESCRICAO_ETIQUETA = QStringLiteral("Entrada");
        if (!f->Pesando || !f->CheckBox1->isChecked()) {
            std::fprintf(stderr, "the station's automatic weighing did not open\n");
            return 1;
        }
        const int warmup = 5;
        for (int i = 0; i < caixas + warmup; ++i) {
            const double kg = 10 + (i % 80) * 0.07;
            f->ComDataPacketBalancaPacket(quadro(0, true));  // the scale empties: the next box is new
            const int antes = f->confirmacoes;
            const long long bytes0 = impressora.recebidos.load();
            const double cpu0 = cpuUs();
            const auto a = Relogio::now();
            f->ComDataPacketBalancaPacket(quadro(kg + 3.3, true));
            if (i == 0) {
                // the first label's size, once the printer has all of it
                long long visto = -1;
                auto estavel = Relogio::now();
                while (Relogio::now() - estavel < std::chrono::milliseconds(50)) {
                    const long long agora = impressora.recebidos.load();
                    if (agora != visto) {
                        visto = agora;
                        estavel = Relogio::now();
                    }
                    std::this_thread::yield();
                }
                bytesPorCaixa = visto - bytes0;
            }
            impressora.espera(bytes0 + bytesPorCaixa);
            const auto b = Relogio::now();
            if (f->confirmacoes != antes + 1) {
                std::fprintf(stderr, "box %d was not confirmed\n", i);
                return 1;
            }
            if (i >= warmup) {
                estacaoUs.push_back(std::chrono::duration<double, std::micro>(b - a).count());
                estacaoCpuUs.push_back(cpuUs() - cpu0);
                // for comparison: the screen's totals and its grid of the order's rows read whole,
                // outside the timed interval
                const double c = cpuUs();
                f->Q_Total.Close();
                f->Q_Total.Open();
                const double d = cpuUs();
                f->Q_Principal.Close();
                f->Q_Principal.Open();
                totaisUs.push_back(d - c);
                gradeUs.push_back(cpuUs() - d);
            }
        }
        const qint64 gravadas = sessao->scalar("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :O",
                                               {{"O", ordem}}).toInt() - porDia / 4;
        if (gravadas != caixas + warmup) {
            std::fprintf(stderr, "%lld rows booked for %d boxes\n", (long long)gravadas, caixas + warmup);
            return 1;
        }
        leiturasGrade = f->leiturasGrade;
        f->close();
    }
    banco.CloseDataSets();
    {
        Piso piso(arquivo);
        const QByteArray etiqueta(int(bytesPorCaixa), 'Z');
        for (int i = 0; i < caixas + 5; ++i) {
            const long long bytes0 = impressora.recebidos.load();
            const double cpu0 = cpuUs();
            const auto a = Relogio::now();
            piso.caixa(ordem - 1, 10 + (i % 80) * 0.07);
            if (bytesPorCaixa > 0) {
                envia(impressora.porta, etiqueta);
                impressora.espera(bytes0 + bytesPorCaixa);
            }
            const auto b = Relogio::now();
            if (i >= 5) {
                pisoUs.push_back(std::chrono::duration<double, std::micro>(b - a).count());
                pisoCpuUs.push_back(cpuUs() - cpu0);
            }
        }
    }
    const Resumo e = resume(estacaoUs), p = resume(pisoUs);
    std::printf("label bytes per box: %lld\n", bytesPorCaixa);
    std::printf("%-8s %12s %12s %10s %16s\n", "", "median us", "p99 us", "boxes/s", "median cpu us");
    std::printf("%-8s %12.0f %12.0f %10.1f %16.0f\n", "station", e.mediana, e.p99, 1e6 / e.mediana, resume(estacaoCpuUs).mediana);
    std::printf("%-8s %12.0f %12.0f %10.1f %16.0f\n", "floor", p.mediana, p.p99, 1e6 / p.mediana, resume(pisoCpuUs).mediana);
    std::printf("the screen's totals and grid of the order's rows read whole %d times in %d boxes (otherwise the booked rows added);\n"
                "  cpu of one whole read, for comparison: totals %.0f us, grid %.0f us (median)\n",
                leiturasGrade, caixas + 5, resume(totaisUs).mediana, resume(gradeUs).mediana);
    std::printf("station/floor: median %.2fx, p99 %.2fx (target <= 3x)\n", e.mediana / p.mediana, e.p99 / p.p99);
    banco.detach();
    return 0;
}
