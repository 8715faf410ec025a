// Opening the production-entry list (one line, one date) on a year of production: about 5,000
// orders and 1,000,000 weighings. The same result through oradb (the screen's statement, with
// its package functions) and hand-written for SQLite on the same connection.
#include "erp/package.h"
#include "erp/schema.h"
#include "oradb/engine.h"
#include "oradb/query.h"
#include "oradb/session.h"
#include "production/PesagemDesossa.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>

namespace {

// Fills a temporary SQLite database with generated production data and times one list on it in two
// ways, through an oradb query and through the sqlite3 API on the same connection. main creates
// the schema, lets gera fill it and sets sessao, and only then runs the two benchmarks, which both
// read through that pointer. Medianas collects their times while it prints the usual table, and
// main ends with the ratio of the two medians.
constexpr int kDias = 365;
// gera inserts exactly two production lines by hand, so raising this number also needs more rows
// there.
constexpr int kLinhas = 2;
constexpr int kOrdensPorTabela = 7;       // 365 * 2 * 7 = 5,110 orders
// Spread over 5,110 orders this gives 195 or 196 weighings to each.
constexpr int kPesagens = 1000000;
const double kInicio = oradb::encodeDate(2025, 1, 1);
const double kDataMedida = kInicio + 180;

// Not owned. Benchmark functions receive only their State, so main hands them the session through
// this pointer, which must be set before they run.
oradb::Session* sessao = nullptr;

// One year of production, written with native statements in one transaction.
void gera(oradb::Session& s) {
    s.startTransaction();
    // The quotes make schema and table one SQLite name with a dot in it; unquoted, SQLite would
    // look for an attached database of that name. Of the 60 products every third is counted in
    // units, the others in kilos.
    s.execNative(R"(
INSERT INTO "VORKA_FIS.EMPRESA" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico');
INSERT INTO "VORKA_PCP.PARAMETROS" (ID_PARAMETROS, CODIGO_EMPRESA, CONTROLA_PRODUCAO_TERMINAL, PRODUCAO_POR_LOCAL) VALUES (1, 1, 0, 0);
INSERT INTO "VORKA_PCP.PROCEDENCIA" (ID_PROCEDENCIA, DESCRICAO) VALUES (1, 'Abate próprio');
INSERT INTO "VORKA_PCP.LINHA_PRODUCAO" (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO, ATIVA, TIPO_PROCESSO) VALUES (1, 1, 'Desossa 1', 1, 'D'), (2, 1, 'Desossa 2', 1, 'D');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO "VORKA_VEN.PRODUTO" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA)
  SELECT i, CAST(1000 + i AS TEXT), 'Produto ' || i, CASE WHEN i % 3 = 0 THEN 'UN' ELSE 'KG' END FROM n;
)");
    s.execNative(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 * %2 - 1)
INSERT INTO "VORKA_PCP.TABELA_PCP" (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DESCRICAO, DATA_PROGRAMACAO, SITUACAO, OPERACAO, PRIORIDADE)
  SELECT i + 1, 1, i % %2 + 1, 'Programação ' || (i + 1), %3 + i / %2, 'A', 'R', 1 FROM n;
INSERT INTO "VORKA_PCP.HISTORICO_HORAS_TABELA_PCP" (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO, DATA_INICIO)
  SELECT ID_TABELA_PCP, ID_TABELA_PCP, 'A', DATA_PROGRAMACAO FROM "VORKA_PCP.TABELA_PCP";
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 * %2 * %4 - 1)
INSERT INTO "VORKA_PCP.ORDEM_PRODUCAO" (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, ID_PROCEDENCIA, SEQUENCIAL_PRODUTO, DATA, QUANTIDADE, SITUACAO, CODIGO_UNIDADE_MEDIDA)
  SELECT i + 1, 1, i / %4 + 1, 1, i % 60 + 1, %3 + i / (%2 * %4), 200, 'P', CASE WHEN (i % 60 + 1) % 3 = 0 THEN 'UN' ELSE 'KG' END FROM n;
)")
                     .arg(kDias)
                     .arg(kLinhas)
                     .arg(kInicio, 0, 'f', 1)
                     .arg(kOrdensPorTabela));
    // The same product that bounds the order rows above, so i % ordens + 1 below always names an
    // existing order.
    const int ordens = kDias * kLinhas * kOrdensPorTabela;
    // Neighbouring weighings go to different orders, so the rows of one order lie 5,110 ids apart
    // and the list has to gather them from across the table. Weights run from 10 to 18 in steps of
    // 0.5.
    s.execNative(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1)
INSERT INTO "VORKA_PEC.PESAGEM_DESOSSA" (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, DATA_MOVIMENTO)
  SELECT i + 1, i % %2 + 1, i / %2 + 1, 10 + (i % 17) * 0.5, %3 FROM n;
)")
                     .arg(kPesagens)
                     .arg(ordens)
                     .arg(kInicio, 0, 'f', 1));
    s.commit();
    // Run after the load, so that the planner's statistics describe the full tables for both
    // benchmarks.
    s.execNative("ANALYZE");
}

// Line, date and place must equal the three values that listaSqlite binds, or the two benchmarks
// would read different lists.
void bind(oradb::Query& q) {
    q.ParamByName("ID_LINHA_PRODUCAO").setAsFloat(1);
    q.ParamByName("DATA_DESOSSA").setAsDateTime(kDataMedida);
    q.ParamByName("ID_LOCAL_PRODUCAO").setAsInteger(0);
    q.ParamByName("TERMINAL").setAsString("TERM01");
    q.ParamByName("CONTROLA_PRODUCAO_TERMINAL").setAsFloat(0);
    q.ParamByName("ID_PROCESSO").setAsFloat(0);
    q.ParamByName("FILTRA_SITUACAO").setAsInteger(0);
    for (const char* p : {"PROGRAMADA", "ATIVA", "DESATIVADA"}) q.ParamByName(p).setAsString("X");
}

// The text and the binds are set once, outside the timing; each iteration closes the query, opens
// it again and walks its rows.
void listaOradb(benchmark::State& state) {
    oradb::Query q(sessao);
    q.SQL.setText(TCF_PesagemDesossa::SqlPesagemDesossa());
    bind(q);
    double soma = 0;
    for (auto _ : state) {
        q.Close();
        q.Open();
        for (int r = 0; r < q.rowCount(); ++r) soma += q.cell(r, 0).toDouble();
        // Assigned, not added, so the counter shows the rows of one list and can be compared
        // between the two benchmarks.
        state.counters["rows"] = q.rowCount();
    }
    benchmark::DoNotOptimize(soma);
}

// The same list written for SQLite: situations as subqueries on the history, left joins.
const char* const kSqlite = R"(
SELECT Y.*,
       CASE WHEN D = 'Iniciada' AND H NOT IN ('A', 'E') THEN 'Programada' ELSE D END SITUACAO_TABELA_PCP,
       CASE WHEN D = 'Programada' AND H NOT IN ('A', 'E', 'S') THEN 'Programada'
            WHEN H IN ('A', 'E') THEN 'Ativa' WHEN H NOT IN ('A', 'E') THEN 'Desativada' ELSE D END SITUACAO_OP
  FROM (SELECT SUM(CASE WHEN COALESCE(O.CODIGO_UNIDADE_MEDIDA, 'UN') = 'KG' THEN COALESCE(PD.PESO, 0)
                        WHEN PD.ID_PESAGEM_DESOSSA IS NULL THEN 0 ELSE 1 END) PESADAS,
               ?3 ID_LOCAL_PRODUCAO, PROC.DESCRICAO DESCRICAO_LOCAL, O.ID_ORDEM_PRODUCAO, O.ID_PROCEDENCIA,
               O.CODIGO_EMPRESA, O.DATA, O.DATA_ABATE, O.QUANTIDADE, O.SITUACAO, O.PLACA, O.CODIGO_UNIDADE_MEDIDA,
               O.OBSERVACAO, O.ID_TABELA_PCP, PROC.DESCRICAO DESCRICAO_PROCEDENCIA,
               CASE T.SITUACAO WHEN 'A' THEN 'Iniciada' WHEN 'C' THEN 'Concluída' ELSE 'Programada' END D,
               (SELECT H.SITUACAO FROM "VORKA_PCP.HISTORICO_HORAS_TABELA_PCP" H WHERE H.ID_TABELA_PCP = O.ID_TABELA_PCP
                 ORDER BY H.ID_HISTORICO_HORAS_TABELA_PCP DESC LIMIT 1) H,
               T.ID_FAMILIA, F.DESCRICAO DESC_FAMILIA, T.DESCRICAO DESCRICAO_TABELA_PCP, T.OPERACAO,
               (SELECT COUNT(*) FROM "VORKA_PCP.ITEM_TABELA_PCP" I WHERE I.ID_TABELA_PCP = O.ID_TABELA_PCP AND I.ID_ORDEM_VENDA IS NOT NULL) OP_EXPORTACAO,
               PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO, PL.NUMERO_LOTE, PL.DESCRICAO DESCRICAO_LOTE,
               PL.ID_PARAMETRO_LOTE, T.ORIGEM, NULL LOTE_ABATE, PR.FORMA_MOVIMENTACAO, T.LOTE_ABATE_ETIQUETA,
               O.ID_TABELA_PCP || ' - ' || T.DESCRICAO DESC_QUEBRA, T.PRIORIDADE
          FROM "VORKA_PCP.TABELA_PCP" T
          JOIN "VORKA_PCP.LINHA_PRODUCAO" L ON L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
          JOIN "VORKA_PCP.ORDEM_PRODUCAO" O ON O.ID_TABELA_PCP = T.ID_TABELA_PCP
          JOIN "VORKA_PCP.PROCEDENCIA" PROC ON PROC.ID_PROCEDENCIA = O.ID_PROCEDENCIA
          LEFT JOIN "VORKA_PEC.PESAGEM_DESOSSA" PD ON PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
          LEFT JOIN "VORKA_PCP.FAMILIA" F ON F.ID_FAMILIA = T.ID_FAMILIA
          LEFT JOIN "VORKA_VEN.PRODUTO" PR ON PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
          LEFT JOIN "VORKA_PCP.PARAMETRO_LOTE" PL ON PL.ID_PARAMETRO_LOTE = O.ID_PARAMETRO_LOTE
         WHERE T.ID_LINHA_PRODUCAO = ?1 AND T.DATA_PROGRAMACAO = ?2
           AND COALESCE(PD.ID_LOCAL_PRODUCAO, ?3) = ?3
           AND (L.TIPO_PROCESSO NOT IN ('T', 'M') OR T.OPERACAO = 'R' OR (L.TIPO_PROCESSO = 'M' AND T.OPERACAO = 'C'))
         GROUP BY O.ID_ORDEM_PRODUCAO
         ORDER BY T.PRIORIDADE, O.ID_TABELA_PCP, CAST(PR.CODIGO_PRODUTO AS NUMERIC)) Y
)";

void listaSqlite(benchmark::State& state) {
    // The handle of the same session, so both sides share one connection, its cache and its
    // settings.
    sqlite3* db = oradb::internal::handle(*sessao);
    sqlite3_stmt* st = nullptr;
    // On an error the function returns before the loop, so no time is recorded and main reports
    // the list as not measured.
    if (sqlite3_prepare_v2(db, kSqlite, -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    double soma = 0;
    for (auto _ : state) {
        // SQLite refuses new binds on a statement that was stepped and not reset; on the first
        // pass the reset has nothing to do.
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_double(st, 2, kDataMedida);
        sqlite3_bind_int(st, 3, 0);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                // Every column is fetched, as a list on screen would need: text by pointer, the
                // rest as a number, where a null counts as 0.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                else soma += sqlite3_column_double(st, c);
            }
            ++rows;
        }
        state.counters["rows"] = rows;
    }
    // A statement left open would keep SQLite from closing the connection when the session ends.
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(soma);
}

// Prints like the normal console reporter and also keeps the real times by benchmark name, so that
// main can compute a ratio after the run.
class Medianas : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // One entry per repetition. The time comes in the benchmark's own unit, milliseconds
            // for both, so main prints it without converting.
            if (r.run_type == Run::RT_Iteration) real[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
            // with --benchmark_report_aggregates_only only the aggregates arrive
            else if (r.aggregate_name == "median") medianaAgregada[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Prefers the single repetitions and falls back on the library's own median; 0 means that
    // nothing was measured under that name.
    double mediana(const std::string& nome) const {
        auto it = real.find(nome);
        if (it == real.end() || it->second.empty()) {
            auto a = medianaAgregada.find(nome);
            return a == medianaAgregada.end() ? 0 : a->second;
        }
        // Sorted as a copy, since the method is const and the stored order stays as reported.
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        // With an even count this takes the upper of the two middle values: of four times, the
        // third smallest.
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> real;
    std::map<std::string, double> medianaAgregada;
};

}  // namespace

int main(int argc, char** argv) {
    erp::registerPackages();
    // Declared before the session, so the database is closed before its folder is removed.
    QTemporaryDir dir;
    auto s = oradb::Session::openOwner(dir.filePath("ano.db"));
    erp::createSchema(*s);
    std::fprintf(stderr, "generating a year of production...\n");
    gera(*s);
    sessao = s.get();
    // Registered here rather than by macro. The names are the keys that mediana looks up below, so
    // they must change together.
    benchmark::RegisterBenchmark("lista/oradb", listaOradb)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lista/sqlite", listaSqlite)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Medianas rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    const double o = rep.mediana("lista/oradb"), r = rep.mediana("lista/sqlite");
    // Happens when a filter leaves one benchmark out, for example, and also keeps the ratio from
    // dividing by zero.
    if (o <= 0 || r <= 0)
        std::printf("\nlist for one line and date: not measured (both benchmarks must run)\n");
    else
        std::printf("\nlist for one line and date: oradb %.3f ms, raw SQLite %.3f ms, ratio %.2fx (target <= 3x) %s\n", o, r,
                    o / r, o / r <= 3 ? "ok" : "ABOVE TARGET");
    // The session is destroyed when main returns, so the pointer is cleared first.
    sessao = nullptr;
    return 0;
}
