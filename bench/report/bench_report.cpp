// The analytic production entry report of an order with 20,000 weighings rendered to PDF, against
// a baseline that writes the same number of pages of plain text straight through QPdfWriter.
// Counters: pages, pages per second, the display lists' size, and the growth of the peak resident
// memory (VmHWM, reset before each run) compared with what the pages would take as images.
#include "erp/schema.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/report/Document.h"
#include "production/PesagemDesossaImpressao.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Times the printing of a large report to PDF and measures how far it raises the peak memory, next
// to plain text drawn on as many pages. The first report run builds the shared database through
// planta() and leaves its page count in paginasRelatorio; the baseline draws that many pages and
// leaves its time in segundosBase; the last report run divides by it. The three benchmarks
// therefore depend on the order in which they are registered.
constexpr int kPesagens = 20000;
// Fixed, so the order's date and the date bound to the report query agree on whatever day this
// runs.
const double kHoje = oradb::encodeDate(2026, 3, 10);

// Finds the line that starts with the field name and a colon and reads the number after it:
// "VmHWM:   123456 kB" gives 123456. Returns 0 when the field or the file is not there.
long vmKb(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    const std::string chave = std::string(campo) + ":";
    while (std::getline(f, linha))
        if (linha.rfind(chave, 0) == 0) return std::stol(linha.substr(chave.size()));
    return 0;
}
// Resets the peak resident size to the current one (Linux 4.0 and later).
void zeraPico() {
    // The stream is flushed when it goes out of scope, so the reset has taken effect before the
    // function returns. If the file cannot be opened the write does nothing and the old peak
    // stays.
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// Members are destroyed in reverse order: first the database object, which was given a bare
// pointer to the session, then the session, then the folder with its file.
struct Planta {
    QTemporaryDir dir;
    std::unique_ptr<oradb::Session> sessao;
    std::unique_ptr<oradb::Database> banco;
    Planta() {
        sessao = oradb::Session::openOwner(dir.filePath(QStringLiteral("erp.db")));
        erp::createSchema(*sessao);
        banco = std::make_unique<oradb::Database>(QStringLiteral("Data_Base"));
        banco->attach(sessao.get());
        auto& s = *sessao;
        s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigo')");
        s.execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
        s.execute("INSERT INTO VORKA_PCP.PROCEDENCIA (ID_PROCEDENCIA, DESCRICAO) VALUES (1, 'Abate próprio')");
        s.execute("INSERT INTO VORKA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO) VALUES (1, 'BOVINO')");
        s.execute("INSERT INTO VORKA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'Primeira')");
        s.execute("INSERT INTO VORKA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (2, 'Segunda')");
        // Order 500 is the one the weighings below refer to and the benchmark asks for.
        s.execute("INSERT INTO VORKA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, ID_PROCEDENCIA, "
                  "DATA, QUANTIDADE, PLACA) VALUES (500, 1, 1, 1, :D, 20000, 'ABC1D23')",
                  {{"D", oradb::Variant::date(kHoje)}});
        s.startTransaction();
        for (int p = 1; p <= 10; ++p)
            s.execute("INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:S, :C, :D)",
                      {{"S", p}, {"C", QString::number(1000 + p)}, {"D", QStringLiteral("Corte %1").arg(p)}});
        // Product follows the last digit of i and quality changes every ten rows, so each of the
        // 20 pairs gets 1,000 weighings. For i = 25: weight 8.25, product 6, quality 1.
        for (int i = 1; i <= kPesagens; ++i)
            s.execute("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, SEQUENCIAL_PRODUTO, "
                      "ID_ESPECIE_GADO, ID_QUALIDADE_CARCACA, TARA_GANCHEIRA, TARA_CARRETILHA) "
                      "VALUES (:I, 500, :P, :S, 1, :Q, 1.5, 0.5)",
                      {{"I", i}, {"P", 8 + (i % 997) / 100.0}, {"S", 1 + i % 10}, {"Q", 1 + (i / 10) % 2}});
        s.commit();
    }
};

// Built on the first call and kept for the whole process, so both report runs share one load, and
// a run filtered to the baseline alone does none.
Planta& planta() {
    static Planta p;
    return p;
}

// Stays 0 until a report has run; the baseline then draws 30 pages instead.
int paginasRelatorio = 0;
// Seconds per baseline document; while it is 0 the report leaves the time ratio out.
double segundosBase = 0;

// Same amount of output without the engine: each page a block of weight lines drawn with one
// font through QPdfWriter.
void BM_BaselinePdfTexto(benchmark::State& state) {
    QTemporaryDir dir;
    const int paginas = paginasRelatorio > 0 ? paginasRelatorio : 30;
    QString linha;
    for (int i = 0; i < 12; ++i) linha += QStringLiteral(" 1.234,567 -");
    double total = 0;
    for (auto _ : state) {
        QPdfWriter w(dir.filePath(QStringLiteral("base.pdf")));
        // Sets the writer to the report's units, so the coordinates below are in the same scale.
        w.setResolution(int(report::kUnitsPerInch));
        QPainter p(&w);
        p.setFont(report::reportFont(QStringLiteral("Arial"), 8));
        const auto t0 = std::chrono::steady_clock::now();
        for (int pg = 0; pg < paginas; ++pg) {
            // The writer starts with a page already open, so a new one is asked for only from the
            // second on.
            if (pg) w.newPage();
            for (int l = 0; l < 85; ++l) p.drawText(QRectF(180, 400 + l * 90, 5500, 90), Qt::AlignLeft, linha);
        }
        // Ending the painter finishes the PDF, so this stays inside the timed part.
        p.end();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    segundosBase = total / double(state.iterations());
    state.counters["pages"] = paginas;
    state.counters["pages_per_second"] = benchmark::Counter(double(paginas) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RelatorioAnaliticoPdf(benchmark::State& state) {
    // Called for its effect: the database must exist and be attached before the screen and its
    // query are used. It runs outside the timing loop.
    Planta& pl = planta();
    (void)pl;
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("analitico.pdf"));
    TF_PesagemDesossaImpressao tela;
    tela.ckBoxQuebra->setChecked(true);
    long picoAntes = 0, picoDepois = 0;
    size_t lista = 0;
    int paginas = 0;
    double total = 0;
    for (auto _ : state) {
        // Closed, bound and opened again for every print, before the clock starts, so the query is
        // not part of the measured seconds.
        tela.Q_Relatorio.Close();
        tela.Q_Relatorio.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
        tela.Q_Relatorio.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(500);
        tela.Q_Relatorio.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(kHoje);
        tela.Q_Relatorio.ParamByName(QStringLiteral("QUEBRA_QUALIDADE")).setAsInteger(1);
        tela.Q_Relatorio.Open();
        report::Report& r = tela.ppReportAnalitico;
        r.DeviceType = QStringLiteral("PDFFile");
        r.TextFileName = arquivo;
        r.ShowPrintDialog = false;
        // Reset after the query is open, so its rows already count in the starting value and the
        // growth comes from the printing alone.
        zeraPico();
        picoAntes = vmKb("VmHWM");
        const auto t0 = std::chrono::steady_clock::now();
        r.Print();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        picoDepois = vmKb("VmHWM");
        paginas = r.document()->pageCount();
        lista = r.document()->approximateBytes();
    }
    // Handed to the baseline, which runs next.
    paginasRelatorio = paginas;
    const double porExecucao = total / double(state.iterations());
    // One A4 page as a 300 dpi colour image.
    const double paginaImagemMb = 2480.0 * 3508.0 * 4.0 / (1024.0 * 1024.0);
    // From kB to MB, and from the last iteration only, as both readings are overwritten each time.
    const double crescimentoMb = double(picoDepois - picoAntes) / 1024.0;
    state.counters["pages"] = paginas;
    state.counters["pages_per_second"] = benchmark::Counter(double(paginas) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["display_lists_kb"] = double(lista) / 1024.0;
    state.counters["peak_growth_mb"] = crescimentoMb;
    state.counters["page_image_mb"] = paginaImagemMb;
    state.counters["all_pages_as_images_mb"] = paginaImagemMb * paginas;
    // One page image is 2480 * 3508 * 4 bytes, about 33.2 MB. The maximum avoids a division by
    // zero if no page was made.
    state.counters["peak_growth_vs_all_images"] = crescimentoMb / (paginaImagemMb * std::max(1, paginas));
    // Missing from the warm-up run, since the baseline has not run by then.
    if (segundosBase > 0) state.counters["time_vs_plain_pdf"] = porExecucao / segundosBase;
}

}  // namespace

// The report runs first so that the baseline writes as many pages; the baseline then gives the
// ratio reported in a second report run.
BENCHMARK(BM_RelatorioAnaliticoPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Name("report_warmup_20000_weighings");
BENCHMARK(BM_BaselinePdfTexto)->Unit(benchmark::kMillisecond);
// Three prints; time_vs_plain_pdf uses their average.
BENCHMARK(BM_RelatorioAnaliticoPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->Name("report_analytic_20000_weighings_pdf");

int main(int argc, char** argv) {
    // Must come before QApplication, which reads the variable when it starts. A platform already
    // chosen in the environment is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
