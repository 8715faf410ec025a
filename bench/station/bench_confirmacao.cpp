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

// A printer on a loopback port that counts every byte it receives.
class Impressora {
public:
    Impressora() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                char buf[8192];
                ssize_t r;
                while ((r = ::recv(c, buf, sizeof buf, 0)) > 0) recebidos += r;
                ::close(c);
            }
        });
    }
    ~Impressora() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    void espera(long long total) const {
        while (recebidos.load() < total) std::this_thread::yield();
    }
    int porta = 0;
    std::atomic<long long> recebidos{0};

private:
    int fd_ = -1;
    std::thread thread_;
};

// A year of production on line 1: D days, one table and four orders a day, K boxes a day.
void planta(oradb::Session& s, int dias, int caixasPorDia) {
    s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETROS (ID_PARAMETROS, CODIGO_EMPRESA, PECAS_MAXIMA_GANCHEIRA, LIMITE_PESO_MINIMO,"
              " LIMITE_PESO_MAXIMO) VALUES (1, 1, 4, 0, 1000)");
    s.execute("INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO) VALUES (1, '1010', 'Picanha', 20)");
    s.execute("INSERT INTO VORKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'Desossa')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, CODIGO_EMPRESA, NUMERO_LOTE) VALUES (1, 1, 10)");
    s.execute("INSERT INTO VORKA_RH.FUNCIONARIO (ID_FUNCIONARIO, USERNAME, PERMITIR_PESAGEM_DESOSSA_AUT) VALUES (1, USER, 1)");
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'Genérica', 'G')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, TIPO_LEITOR)"
              " VALUES (1, 'BENCH', 1, 'L')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
              " DESCRICAO, PADRAO, COMUNICACAO, IP, IP_PORTA, INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING,"
              " POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS, UTILIZA_ESTABILIZACAO_BALANCA)"
              " VALUES (1, 1, 1, 'Balança', 1, 'I', '127.0.0.1', 1, 2, 3, 2, 6, 8, 'E', 2, 1)");
    // history: today is the last day; its table and orders are the station's
    const double hoje = std::floor(s.sysdate());
    const QString d = QString::number(dias), k = QString::number(caixasPorDia);
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + ") "
                 "INSERT INTO \"VORKA_PCP.TABELA_PCP\" (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DESCRICAO, DATA_PROGRAMACAO,"
                 " SITUACAO, ORIGEM) SELECT i, 1, 1, 'Tabela ' || i, " + QString::number(hoje) + " - " + d + " + i, 'A', 'P' FROM n");
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + " * 4) "
                 "INSERT INTO \"VORKA_PCP.ORDEM_PRODUCAO\" (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,"
                 " DATA, QUANTIDADE, SITUACAO, ID_PARAMETRO_LOTE, CODIGO_UNIDADE_MEDIDA) SELECT i, 1, (i + 3) / 4, 1, " +
                 QString::number(hoje) + " - " + d + " + (i + 3) / 4, 100000, 'P', 1, 'KG' FROM n");
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + " * " + k + ") "
                 "INSERT INTO \"VORKA_PEC.PESAGEM_DESOSSA\" (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, SEQUENCIAL_PRODUTO,"
                 " DATA_MOVIMENTO, USUARIO, FORMA_ENTRADA, NOME_TERMINAL) SELECT i, 1 + ((i - 1) / " + k + ") * 4 + (i % 4),"
                 " 1 + (i - 1) / 4 % (" + k + " / 4), 15 + (i % 90) / 10.0, 1, " + QString::number(hoje) + " - " + d +
                 " + 1 + (i - 1) / " + k + " + (i % 500) / 1000.0, 'VORKA', 'B', 'BENCH' FROM n");
    s.createSequence("VORKA_PEC.SQ_PESAGEM_DESOSSA", qint64(dias) * caixasPorDia + 1);
    // the line's entry label: the order's last piece, its weight with a decimal comma
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) VALUES (75, 'Entrada',"
              " 'SELECT NUMERO, PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"
              " AND NUMERO = (SELECT MAX(NUMERO) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO)', 1)");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (751, 75, 1, 0)");
    int campo = 7510;
    for (const auto& [tipo, conteudo, formato] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"C", "^XA^CI27^FO40,40^A0N,60,60^FD", nullptr}, {"V", "PESO", "FM990D000"}, {"C", " KG^FS^FO40,140^BCN,80^FD", nullptr},
             {"V", "NUMERO", "FM000000"}, {"C", "^FS^XZ", nullptr}})
        s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO,"
                  " FORMATO, TAMANHO) VALUES (:ID, 751, :ORDEM, :TIPO, :CONTEUDO, :FORMATO, 0)",
                  {{"ID", ++campo}, {"ORDEM", campo - 7510}, {"TIPO", tipo}, {"CONTEUDO", conteudo},
                   {"FORMATO", formato ? oradb::Variant(formato) : oradb::Variant()}});
}

QString quadro(double kg, bool estavel) {
    return QLatin1Char('\x02') + QString::number(std::llround(kg * 100)).rightJustified(6, QLatin1Char('0')) +
           QLatin1Char(estavel ? 'E' : 'M') + QLatin1Char('\x03');
}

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
