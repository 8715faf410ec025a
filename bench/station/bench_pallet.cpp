// Pallet bookings at the weighing station on a database file (WAL, synchronous=FULL):
//  Caixa         - one box weighed by hand and booked by the confirmation (the baseline);
//  PalletTendal/N - a hanging-rail pallet of N boxes weighed as a whole: N shares, N validated
//                  boxes, N production rows and the pallet dismantled, in one transaction.
// Times are per box (items). The program ends with the ratios that matter: a pallet's cost per
// box against the single box, and per box at 200 against 50 boxes (a batch must not cost more
// per box the larger it is).
#include "erp/schema.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"
#include "abre_estacao.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// banco is attached to the raw pointer of sessao, and the station is opened once both exist, so
// the session must outlive the other two; main releases them in the order estacao, banco, sessao.
std::unique_ptr<oradb::Session> sessao;
std::unique_ptr<oradb::Database> banco;
std::unique_ptr<TF_PesagemDesossaDetalhe> estacao;
// Raised before use, so the first pallet is 1; after novoPallet returns, it still holds the number
// of the pallet just made, and PalletTendal builds the bar code from it.
int proximoPallet = 0;
// The next unused box id. Neither counter goes back between runs, so the rows of one run do not
// collide with those of the run before in the shared database.
int proximaCaixa = 1000;

// The ids tie in with the rest of the program: novoPallet books its boxes under product 1, main
// puts family 7 into the station's context, and terminal BENCH is the ClientName main sets.
void planta(oradb::Session& s) {
    s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico')");
    // The upper weight limit has to leave room for a whole pallet, not just a box: 200 boxes add
    // up to 3900.
    s.execute("INSERT INTO VORKA_PCP.PARAMETROS (ID_PARAMETROS, CODIGO_EMPRESA, PECAS_MAXIMA_GANCHEIRA, LIMITE_PESO_MINIMO,"
              " LIMITE_PESO_MAXIMO) VALUES (1, 1, 4, 0, 100000)");
    s.execute("INSERT INTO VORKA_VEN.LINHA (CODIGO_LINHA, DESCRICAO, ORIGEM) VALUES (1, 'Tendal', 'T')");
    s.execute("INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO, CODIGO_MATERIAL,"
              " CODIGO_LINHA) VALUES (1, '1010', 'Picanha', 20, 100, 1)");
    s.execute("INSERT INTO VORKA_PCP.FAMILIA (ID_FAMILIA, DESCRICAO) VALUES (7, 'Bovinos')");
    s.execute("INSERT INTO VORKA_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) VALUES (7, 100)");
    s.execute("INSERT INTO VORKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'Desossa')");
    // The table, and the order further down, carry today's date, the same day that main passes to
    // abreEstacao.
    s.execute("INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO,"
              " ID_FAMILIA) VALUES (1, 1, 1, TRUNC(SYSDATE), 'A', 7)");
    s.execute("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO)"
              " VALUES (1, 1, 'A')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, CODIGO_EMPRESA, NUMERO_LOTE) VALUES (1, 1, 10)");
    s.execute("INSERT INTO VORKA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,"
              " QUANTIDADE, SITUACAO, ID_PARAMETRO_LOTE, DATA) VALUES (1, 1, 1, 1, 1000000, 'P', 1, TRUNC(SYSDATE))");
    s.execute("INSERT INTO VORKA_RH.FUNCIONARIO (ID_FUNCIONARIO, USERNAME, PERMITE_PESAGEM_DESOSSA_MANUAL,"
              " PERMITIR_PESAGEM_DESOSSA_AUT, PESAGEM_DESOSSA_MANUAL, PESAGEM_DESOSSA_LEITOR) VALUES (1, USER, 1, 1, 1, 1)");
    s.execute("INSERT INTO VORKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) VALUES (1, 'Câmara', 1)");
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'Genérica', 'G')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, TIPO_LEITOR)"
              " VALUES (1, 'BENCH', 1, 'L')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
              " DESCRICAO, PADRAO, COMUNICACAO, IP, IP_PORTA, INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING,"
              " POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS, UTILIZA_ESTABILIZACAO_BALANCA)"
              " VALUES (1, 1, 1, 'Balança', 1, 'I', '127.0.0.1', 1, 2, 3, 2, 6, 8, 'E', 2, 1)");
}

// A new hanging-rail pallet of n boxes of 10 to 29 kg; its total weight.
double novoPallet(int n) {
    const int pallet = ++proximoPallet;
    sessao->execute("INSERT INTO VORKA_PCP.PALLET (ID_PALLET, CODIGO_EMPRESA) VALUES (:P, 1)", {{"P", pallet}});
    const int primeira = proximaCaixa;
    // The whole range is reserved at once: a first pallet of 50 takes ids 1000 to 1049 and the
    // next one starts at 1050.
    proximaCaixa += n;
    // One native statement makes all the boxes, with i running from 0 to n - 1. Box 1000 gets the
    // number '91000' and its weight is 10 + i % 20, so 50 boxes weigh 2 * 390 + 145 = 925 and 200
    // weigh 3900. Native SQL names the table as one quoted identifier with the dot inside it,
    // unlike the statements given to execute.
    sessao->execNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO,"
                                      " PESO, QUANTIDADE, CODIGO_ALMOXARIFADO, CANCELADO, EXPEDIDO, ID_PALLET)"
                                      " SELECT %2 + i, '9' || (%2 + i), 1, 10 + i % 20, 1, 1, 0, 0, %3 FROM n")
                           .arg(n - 1)
                           .arg(primeira)
                           .arg(pallet));
    // The sum is read back from the stored rows, so the caller's weight follows whatever the
    // insert above wrote.
    return sessao->scalar("SELECT SUM(PESO) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = :P", {{"P", pallet}}).toDouble();
}

// Types a fixed weight and calls the confirm handler directly, so no click event is part of the
// time. Setting the text is timed together with the booking.
void Caixa(benchmark::State& state) {
    auto& f = *estacao;
    f.cxRadioGroup1->Item(1)->click();
    for (auto _ : state) {
        f.Edit2->setText(QStringLiteral("12.345"));
        f.B_ConfirmaClick(f.B_Confirma);
        if (f.v_erro) state.SkipWithError("the box was refused");
    }
    state.SetItemsProcessed(state.iterations());
    // Coleta divides by this counter and leaves out runs without it, so a new benchmark needs it
    // to appear in the ratios.
    state.counters["caixas"] = 1;
}

void PalletTendal(benchmark::State& state) {
    auto& f = *estacao;
    f.cxRadioGroup1->Item(3)->click();
    const int n = int(state.range(0));
    for (auto _ : state) {
        // Creating the pallet's rows and reading it into the station stay off the clock; a pallet
        // is dismantled by its booking, so each iteration needs a new one.
        state.PauseTiming();
        // The weight to be booked is 3 % below the sum of the boxes, 897.25 for 50 boxes of 925,
        // so the shares differ from the boxes' own weights.
        const double peso = novoPallet(n) * 0.97;
        f.CodBarra = QStringLiteral("P%1").arg(proximoPallet);
        f.Edit6->setText(f.CodBarra);
        f.v_erro = false;
        // ValidandoPallet is raised just for the read and lowered before the confirmation; the
        // result of the read stays in vLendoPalletTendal.
        f.ValidandoPallet = true;
        f.vLendoPalletTendal = f.alimentarPalletTendal();
        f.ValidandoPallet = false;
        if (!f.vLendoPalletTendal) state.SkipWithError("the pallet was not read");
        // The weight is put straight into the station's field, so no scale frame takes part in
        // this benchmark.
        f.Peso_Gravar = peso;
        f.Nova_Pesagem = true;
        f.B_Confirma->setEnabled(true);
        state.ResumeTiming();
        f.B_ConfirmaClick(f.B_Confirma);
        if (f.v_erro) state.SkipWithError("the pallet was refused");
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["caixas"] = n;
}

BENCHMARK(Caixa)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
// The arguments become part of the run's name, PalletTendal/50 and PalletTendal/200, and main
// looks the results up by those names.
BENCHMARK(PalletTendal)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's time per item so that main can print the ratios.
class Coleta : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto caixas = r.counters.find("caixas");
            // A run with no iterations would lead to a division by zero below.
            if (caixas == r.counters.end() || r.iterations == 0) continue;
            // MinTime adds a suffix to the name: PalletTendal/50/min_time:2.000 is kept as
            // PalletTendal/50. Without the suffix, find gives npos and the name stays whole.
            const std::string nome = r.benchmark_name().substr(0, r.benchmark_name().find("/min_time"));
            const double itens = double(r.iterations) * caixas->second.value;
            // The accumulated times are seconds over all iterations: 2 s for 40 pallets of 50
            // boxes is 2e6 / 2000 = 1000 microseconds per box. A later run of the same name
            // replaces the earlier one.
            porItem[nome] = {r.real_accumulated_time * 1e6 / itens, r.cpu_accumulated_time * 1e6 / itens};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Tempo {
        double real = 0, cpu = 0;  // microseconds per box
    };
    std::map<std::string, Tempo> porItem;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plug-in when QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "BENCH");
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    platform::sound::setMuted(true);
    platform::timers::setManual(true);
    // Holds the database and the work folder and deletes them when main returns, by which time the
    // session must be closed.
    QTemporaryDir dir;
    platform::files::setWorkFolder(dir.path());
    sessao = oradb::Session::openOwner(dir.filePath(QStringLiteral("pallet.db")));
    erp::createSchema(*sessao);
    planta(*sessao);
    banco = std::make_unique<oradb::Database>(QStringLiteral("Data_Base"));
    banco->attach(sessao.get());
    // sysdate carries the time of day as a fraction; floor leaves the day alone.
    estacao = abreEstacao(std::floor(sessao->sysdate()));
    estacao->Contexto.ordem.ID_FAMILIA = 7;
    estacao->Contexto.ordem.DESC_FAMILIA = QStringLiteral("Bovinos");

    benchmark::Initialize(&argc, argv);
    Coleta coleta;
    benchmark::RunSpecifiedBenchmarks(&coleta);
    // Looking up a name that did not run, for instance because of a benchmark filter, creates an
    // entry of zeros; the test below then drops the ratios instead of dividing by zero.
    const auto caixa = coleta.porItem["Caixa"];
    const auto p50 = coleta.porItem["PalletTendal/50"];
    const auto p200 = coleta.porItem["PalletTendal/200"];
    if (caixa.real > 0 && p50.real > 0 && p200.real > 0) {
        std::printf("per box (real / cpu us): single box %.0f / %.0f, pallet of 50 %.0f / %.0f, pallet of 200 %.0f / %.0f\n",
                    caixa.real, caixa.cpu, p50.real, p50.cpu, p200.real, p200.cpu);
        std::printf("ratio pallet-of-200 per box / single box: real %.2f, cpu %.2f\n", p200.real / caixa.real, p200.cpu / caixa.cpu);
        // A value near 1 means that the cost per box stays flat as the pallet grows; 300 against
        // 250 microseconds would give 1.20, a fifth more per box.
        std::printf("ratio per box 200 / 50 boxes: real %.2f, cpu %.2f\n", p200.real / p50.real, p200.cpu / p50.cpu);
    }
    // These are globals and would otherwise outlive app and dir, which are local to main: the
    // station's widgets must go before QApplication, and the session before its folder.
    estacao.reset();
    banco.reset();
    sessao.reset();
    benchmark::Shutdown();
    return 0;
}
