// Frames per second of the decoders. Each benchmark reports "frames/s" and "x9600", the number of
// 9600-baud scales (8N1: 960 characters per second, streaming the same frame back to back) one
// core could keep up with. The baseline is the per-frame cost of turning the received bytes
// into text, which every decoder pays anyway.
#include "devices/U_RotinaBalanca.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kPosicional("\x02P001250E\x03");              // 11 chars
const QByteArray kColchetes("[12.50]\r\n");                    // 9 chars
const QByteArray kToledo("\x02" "AEC001250000000\r");          // 17 chars
const QByteArray kLider("\x02 12,50E\x03");                    // 9 chars
const QByteArray kDigitron("E001250\r");                       // 8 chars

void contadores(benchmark::State& state, qsizetype tamanhoQuadro)
{
    const double quadrosPorSegundo9600 = 960.0 / double(tamanhoQuadro);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x9600"] =
        benchmark::Counter(double(state.iterations()) / quadrosPorSegundo9600, benchmark::Counter::kIsRate);
}

void BM_Base_BytesParaTexto(benchmark::State& state)
{
    for (auto _ : state) {
        QString s = QString::fromLatin1(kPosicional);
        benchmark::DoNotOptimize(s);
    }
    contadores(state, kPosicional.size());
}
BENCHMARK(BM_Base_BytesParaTexto);

void BM_ProcessarString_CaracterEstab(benchmark::State& state)
{
    devices::TBalanca b;
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(2);
    b.setPosicaoCaracterEstabilizacao(9);
    b.setCaracterPesoEstavel("E");
    b.setUtilizaEstabilizacaoBalanca(1);
    for (auto _ : state) {
        b.processarString(QVariant(QString::fromLatin1(kPosicional)));
        benchmark::DoNotOptimize(b.Peso());
    }
    contadores(state, kPosicional.size());
}
BENCHMARK(BM_ProcessarString_CaracterEstab);

void BM_ProcessarString_Repeticao(benchmark::State& state)
{
    devices::TBalanca b;
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(2);
    b.setUtilizaEstabilizacaoBalanca(0);
    b.setQuantidadeVerificacoesPeso(3);
    for (auto _ : state) {
        b.processarString(QVariant(QString::fromLatin1(kPosicional)));
        benchmark::DoNotOptimize(b.PesoEstavel());
    }
    contadores(state, kPosicional.size());
}
BENCHMARK(BM_ProcessarString_Repeticao);

void BM_ProcessarString_Colchetes(benchmark::State& state)
{
    devices::TBalanca b;
    b.setProtocoloCapturaPeso(2);
    b.setUtilizaEstabilizacaoBalanca(1);
    for (auto _ : state) {
        b.processarString(QVariant(QString::fromLatin1(kColchetes)));
        benchmark::DoNotOptimize(b.Peso());
    }
    contadores(state, kColchetes.size());
}
BENCHMARK(BM_ProcessarString_Colchetes);

// Assembly of 25-character frames from a stream received in 8-character chunks.
void BM_GeraStringLeitura(benchmark::State& state)
{
    devices::TBalanca b;
    b.setCaracterInicioString(2);
    const QString quadro = QStringLiteral("\x02") + QString(25, '0');
    const QString fluxo = quadro.repeated(8);
    qsizetype pos = 0;
    int64_t quadros = 0;
    for (auto _ : state) {
        const QString q = b.geraStringLeitura(fluxo.mid(pos, 8));
        pos = (pos + 8) % fluxo.size();
        quadros += q.isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(q);
    }
    // Rate per frame: every iteration takes 8 of the 26 characters of a frame.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 8 / 26, benchmark::Counter::kIsRate);
    state.counters["x9600"] =
        benchmark::Counter(double(state.iterations()) * 8 / 960.0, benchmark::Counter::kIsRate);
    state.counters["frames"] = double(quadros);
}
BENCHMARK(BM_GeraStringLeitura);

void leituraFixa(benchmark::State& state, const char* nome, const QByteArray& frame, int inicio, int fim)
{
    devices::TConfiguracaoLeituraFixa cfg;
    cfg.Balanca = QString::fromLatin1(nome);
    cfg.InicioString = inicio;
    cfg.FimString = fim;
    cfg.PosicoesEstab = 1;
    cfg.PosicoesPeso = 2;
    cfg.TamanhoString = 6;
    cfg.CaracterEstab = "E";
    for (auto _ : state) {
        auto r = devices::DecodificaLeituraFixa(QString::fromLatin1(frame), cfg);
        benchmark::DoNotOptimize(r.Valor);
    }
    contadores(state, frame.size());
}
void BM_LeituraFixa_Toledo(benchmark::State& s) { leituraFixa(s, "TOLEDO", kToledo, 2, 13); }
void BM_LeituraFixa_Lider(benchmark::State& s) { leituraFixa(s, "LIDER", kLider, 2, 3); }
void BM_LeituraFixa_Digitron(benchmark::State& s) { leituraFixa(s, "DIGITRON", kDigitron, 2, 13); }
BENCHMARK(BM_LeituraFixa_Toledo);
BENCHMARK(BM_LeituraFixa_Lider);
BENCHMARK(BM_LeituraFixa_Digitron);

}  // namespace

BENCHMARK_MAIN();
