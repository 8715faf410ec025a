// The weighing station's frame path on a fresh database with one open weighing: a generic scale
// frame decoded by TBalanca alone, the same frame through the station (decision, labels), and the
// screen thread's share of CPU time while a pseudo-terminal scale streams 20 frames per second.
#include "devices/pty.h"
#include "erp/schema.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "platform/media/Sound.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "abre_estacao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <thread>

namespace {

// The benchmark functions receive only a State, so the open session and database sit at file
// scope. main must fill both before running any benchmark; banco is declared after sessao, so it
// is destroyed first, before the session it was attached to.
std::unique_ptr<oradb::Session> sessao;
std::unique_ptr<oradb::Database> banco;
// Not owned: points at a local of main, so it is valid only while main runs.
Pty* pty = nullptr;

// Builds one nine-byte frame: start byte, six zero-padded digits, stability letter, end byte.
// quadro(1259, true) carries 001259E, so counting from 1 the weight starts at 2 and the letter is
// at 8. A number above six digits is not cut and would push the letter out of place.
QByteArray quadro(int centesimos, bool estavel) {
    return QByteArray("\x02") + QByteArray::number(centesimos).rightJustified(6, '0') + (estavel ? 'E' : 'M') + '\x03';
}

// Frames of boxes coming and going: mostly unstable readings, a stable one now and then.
std::vector<QString> quadros() {
    std::vector<QString> v;
    // Weights run from 1000 to 3331 hundredths; every eighth frame is stable, 8 of the 64.
    for (int i = 0; i < 64; ++i) v.push_back(QString::fromLatin1(quadro(1000 + i * 37, i % 8 == 7)));
    return v;
}

// Seeds the rows whose keys abreEstacao uses: company, line, order and table 1, lot 10, product
// 1010, terminal BENCH. Change the two together.
void prepara(oradb::Session& s) {
    s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETROS (ID_PARAMETROS, CODIGO_EMPRESA, PECAS_MAXIMA_GANCHEIRA) VALUES (1, 1, 4)");
    s.execute("INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '1010', 'Picanha')");
    s.execute("INSERT INTO VORKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'Desossa')");
    s.execute("INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO)"
              " VALUES (1, 1, 1, TRUNC(SYSDATE), 'A')");
    s.execute("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO)"
              " VALUES (1, 1, 'A')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, CODIGO_EMPRESA, NUMERO_LOTE) VALUES (1, 1, 10)");
    s.execute("INSERT INTO VORKA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,"
              " QUANTIDADE, SITUACAO, ID_PARAMETRO_LOTE) VALUES (1, 1, 1, 1, 100, 'P', 1)");
    s.execute("INSERT INTO VORKA_RH.FUNCIONARIO (ID_FUNCIONARIO, USERNAME, PERMITIR_PESAGEM_DESOSSA_AUT) VALUES (1, USER, 1)");
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'Genérica', 'G')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, TIPO_LEITOR)"
              " VALUES (1, 'BENCH', 1, 'L')");
    // These positions describe the frame quadro builds, and the port name must match the alias set
    // in main.
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
              " DESCRICAO, PADRAO, COMUNICACAO, PORTA, BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO,"
              " INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING, POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS,"
              " UTILIZA_ESTABILIZACAO_BALANCA) VALUES (1, 1, 1, 'Balança', 1, 'S', 'COM9', 9600, 8, 1, 'Nenhum', 'Nenhum',"
              " 2, 3, 2, 6, 8, 'E', 2, 1)");
}

// Dropping the fraction leaves the day alone, on the database's clock, as TRUNC(SYSDATE) does for
// the row in prepara.
double hoje() { return std::floor(sessao->scalar("SELECT SYSDATE FROM DUAL").toDouble()); }

void Decodificador(benchmark::State& state) {
    devices::TBalanca b;
    // The same layout as the scale row in prepara, so both benchmarks decode alike.
    b.setPosicaoCaracterEstabilizacao(8);
    b.setCaracterPesoEstavel(QStringLiteral("E"));
    b.setPosicaoInicioPeso(2);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(2);
    b.setUtilizaEstabilizacaoBalanca(1);
    const auto v = quadros();
    size_t i = 0;
    for (auto _ : state) {
        // The frames are built before the loop, so only wrapping and decoding are timed; the index
        // wraps after 64.
        b.processarString(QVariant(v[i++ % v.size()]));
        benchmark::DoNotOptimize(b.Peso());
    }
    state.SetItemsProcessed(state.iterations());
}

void Estacao(benchmark::State& state) {
    auto f = abreEstacao(hoje());
    // SkipWithError does not return, but it makes the loop below run zero times.
    if (!f->Pesando) state.SkipWithError("the weighing did not open");
    const auto v = quadros();
    size_t i = 0;
    for (auto _ : state) {
        f->ComDataPacketBalancaPacket(v[i++ % v.size()]);
        benchmark::DoNotOptimize(f->Label8->text());
    }
    state.SetItemsProcessed(state.iterations());
    // A plain total for this run's station, not a rate per frame.
    state.counters["confirmacoes"] = f->confirmacoes;
}

// Counts only the calling thread, so the scale thread's work and the time the event loop sleeps
// stay out.
double cpuDaThread() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A scale streaming 20 frames/s through a pseudo-terminal; the screen's thread runs its event
// loop (reading, decoding, painting) for three seconds.
void Ocupacao20QuadrosPorSegundo(benchmark::State& state) {
    auto f = abreEstacao(hoje());
    if (!f->ComPortBalanca || !f->ComPortBalanca->Connected()) state.SkipWithError("the scale port did not open");
    for (auto _ : state) {
        std::atomic<bool> parar{false};
        std::thread balanca([&] {
            int n = 0;
            // The argument only switches the stream on or off: 0 ends the thread at once and gives
            // the idle baseline. The rate comes from the 50 ms sleep, so another positive argument
            // would not change it.
            while (!parar && state.range(0) > 0) {
                // Weights cycle from 1200 to 1395 hundredths, with every tenth frame stable, about
                // two a second.
                pty->write(quadro(1200 + (n % 40) * 5, n % 10 == 9));
                ++n;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const double cpu0 = cpuDaThread();
        QElapsedTimer relogio;
        relogio.start();
        QEventLoop laco;
        QTimer::singleShot(3000, &laco, &QEventLoop::quit);
        laco.exec();
        const double cpu = cpuDaThread() - cpu0;
        const double parede = relogio.elapsed() / 1000.0;
        // Set before the join, or a streaming thread would never end. Both readings are already
        // taken, so waiting out its last sleep is not measured.
        parar = true;
        balanca.join();
        // For example, 0.15 s of CPU over 3.0 s gives 5.
        state.counters["ocupacao_pct"] = 100.0 * cpu / parede;
        state.counters["leituras"] = f->Label8->text().toDouble();
    }
}

}  // namespace

BENCHMARK(Decodificador);
BENCHMARK(Estacao);
// One iteration already lasts three seconds, and a further one would overwrite the counters.
BENCHMARK(Ocupacao20QuadrosPorSegundo)->Arg(0)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    platform::sound::setMuted(true);
    platform::timers::setManual(true);
    QTemporaryDir dir;
    sessao = oradb::Session::openOwner(dir.filePath(QStringLiteral("bench.db")));
    erp::createSchema(*sessao);
    prepara(*sessao);
    banco = std::make_unique<oradb::Database>(QStringLiteral("Data_Base"));
    banco->attach(sessao.get());
    Pty p;
    pty = &p;
    // Has to be set before a station opens its port.
    platform::TComPort::setPortAlias(QStringLiteral("COM9"), p.path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Datasets are closed while the session is still attached.
    banco->CloseDataSets();
    banco->detach();
    return 0;
}
