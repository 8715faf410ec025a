// Data-layer overhead, measured as ratios in one run:
//  recording  - a production-recording block (SELECT INTO, IF, INSERT of ~30 binds with a
//               NEXTVAL key, UPDATE) run through oradb, vs the same statements prepared by hand
//               on the SQLite C API; one transaction per piece on both sides;
//  insert     - the INSERT of that block alone (statement path without the interpreter);
//  list       - a four-table join with binds (one outer join), all rows read, both sides.
// Each pair runs in memory and on a file (WAL, synchronous=FULL) with identical settings.
// After the run the program prints oradb/raw for each pair (target: <= 1.3x); use
// --benchmark_repetitions=3 on a busy machine.
#include "oradb/oradb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBoxes = 10000;
constexpr int kProducts = 100;
constexpr int kOrders = 400;
constexpr int kWeighingsPerOrder = 50;

// Identical schema and rows for both sides; `exec` runs native SQLite text.
void createSchema(const std::function<void(const char*)>& exec)
{
    exec("CREATE TABLE \"VORKA_VEN.PRODUTO\" (SEQUENCIAL_PRODUTO INTEGER NOT NULL, CODIGO_PRODUTO VARCHAR2(20), "
         "DESCRICAO VARCHAR2(60), PESO_MEDIO NUMBER, CONSTRAINT PK_PRODUTO PRIMARY KEY (SEQUENCIAL_PRODUTO))");
    exec("CREATE TABLE \"VORKA_PCP.ORDEM_PRODUCAO\" (ID_ORDEM_PRODUCAO INTEGER NOT NULL, ID_TABELA_PCP INTEGER, "
         "SEQUENCIAL_PRODUTO INTEGER, DATA_PRODUCAO DATE, SITUACAO VARCHAR2(1), CONSTRAINT PK_ORDEM_PRODUCAO PRIMARY KEY (ID_ORDEM_PRODUCAO))");
    exec("CREATE INDEX \"VORKA_PCP.IX_ORDEM_TABELA\" ON \"VORKA_PCP.ORDEM_PRODUCAO\" (ID_TABELA_PCP)");
    exec("CREATE TABLE \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA INTEGER NOT NULL, NUMERO_CAIXA VARCHAR2(20), "
         "SEQUENCIAL_PRODUTO INTEGER, PESO NUMBER, TARA_TOTAL NUMBER, CANCELADO INTEGER, DATA_CANCELAMENTO DATE, "
         "USUARIO_CANCELAMENTO VARCHAR2(30), DATA_PRODUCAO DATE, CONSTRAINT PK_LOTE_ENTRADA PRIMARY KEY (ID_LOTE_ENTRADA))");
    exec("CREATE TABLE \"VORKA_PEC.PESAGEM_DESOSSA\" (NUMERO NUMBER, PESO NUMBER, ID_PESAGEM_DESOSSA INTEGER NOT NULL, "
         "ID_ORDEM_PRODUCAO INTEGER, ID_QUALIDADE_CARCACA INTEGER, ID_TIPIFICACAO_GADO INTEGER, ID_ESPECIE_GADO INTEGER, "
         "USUARIO VARCHAR2(30), SEQUENCIAL_PRODUTO INTEGER, ID_PARAMETRO_LOTE INTEGER, DATA_MOVIMENTO DATE, "
         "ID_LOCAL_PRODUCAO INTEGER, FORMA_ENTRADA VARCHAR2(1), ID_LOTE_ENTRADA INTEGER, ID_ENDERECO_ALMOXARIFADO INTEGER, "
         "ID_REGISTRO_ABATE INTEGER, ETIQUETA_RASTREABILIDADE VARCHAR2(60), BANDA INTEGER, TARA_GANCHEIRA NUMBER, "
         "TARA_CARRETILHA NUMBER, TARA_GANCHEIRA_PRODUTO NUMBER, TARA_CARRETILHA_PRODUTO NUMBER, NOME_TERMINAL VARCHAR2(30), "
         "ID_RECIPIENTE_INDUSTRIAL INTEGER, PESO_RECIPIENTE NUMBER, QTDE_VARA NUMBER, TARA_TOTAL_VARA NUMBER, TARA_BALANCIM NUMBER, "
         "CONSTRAINT PK_PESAGEM_DESOSSA PRIMARY KEY (ID_PESAGEM_DESOSSA))");
    exec("CREATE INDEX \"VORKA_PEC.IX_PESAGEM_ORDEM\" ON \"VORKA_PEC.PESAGEM_DESOSSA\" (ID_ORDEM_PRODUCAO)");
    exec("CREATE INDEX \"VORKA_PEC.IX_PESAGEM_LOTE\" ON \"VORKA_PEC.PESAGEM_DESOSSA\" (ID_LOTE_ENTRADA)");

    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
         "INSERT INTO \"VORKA_VEN.PRODUTO\" SELECT i, printf('%05d', i), 'PRODUTO ' || i, 1 + i / 10.0 FROM n");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
         "INSERT INTO \"VORKA_PCP.ORDEM_PRODUCAO\" SELECT i, 1000 + i, 1 + i % 100, 45366, 'I' FROM n");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
         "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" SELECT i, printf('%08d', i), 1 + i % 100, 20 + i % 7, 0, 0, NULL, NULL, 45360 FROM n");
    // A year's worth of list rows: kOrders orders with kWeighingsPerOrder pieces each.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
         "INSERT INTO \"VORKA_PEC.PESAGEM_DESOSSA\" (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, USUARIO, "
         "SEQUENCIAL_PRODUTO, DATA_MOVIMENTO, FORMA_ENTRADA, ID_LOTE_ENTRADA, TARA_GANCHEIRA, NOME_TERMINAL) "
         "SELECT i, 10 + (i % 50) / 10.0, i, 1 + (i - 1) / 50, 'VORKA', 1 + i % 100, 45366 + (i % 50) / 100.0, 'B', "
         "CASE WHEN i % 3 = 0 THEN NULL ELSE 1 + i % 10000 END, NULL, 'BALANCA01' FROM n");
}

const char* const kRecordingBlock =
    "DECLARE\n"
    "  v_tara NUMBER;\n"
    "  v_produto NUMBER;\n"
    "BEGIN\n"
    "  SELECT NVL(TARA_TOTAL, 0), SEQUENCIAL_PRODUTO INTO v_tara, v_produto\n"
    "    FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "  IF :ATUALIZA_TARA_GANCHEIRA = 1 THEN\n"
    "    UPDATE VORKA_PCP.LOTE_ENTRADA SET TARA_TOTAL = NVL(:TARA_GANCHEIRA, 0) WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "  END IF;\n"
    "  INSERT /*PRG#5107*/ INTO VORKA_PEC.PESAGEM_DESOSSA (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO,\n"
    "    ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE,\n"
    "    DATA_MOVIMENTO, ID_LOCAL_PRODUCAO, FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE,\n"
    "    ETIQUETA_RASTREABILIDADE, BANDA, TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO, TARA_CARRETILHA_PRODUTO,\n"
    "    NOME_TERMINAL, ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA, TARA_BALANCIM)\n"
    "  VALUES (:NUMERO, :PESO, VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :ID_ORDEM_PRODUCAO,\n"
    "    :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO, :ID_ESPECIE_GADO, :USUARIO, :SEQUENCIAL_PRODUTO, :ID_PARAMETRO_LOTE,\n"
    "    :DATA_MOVIMENTO, :ID_LOCAL_PRODUCAO, NVL(:FORMA_ENTRADA, 'B'), :ID_LOTE_ENTRADA, :ID_ENDERECO_ALMOXARIFADO, :ID_REGISTRO_ABATE,\n"
    "    :ETIQUETA_RASTREABILIDADE, :BANDA, NVL(:TARA_GANCHEIRA, 0), NVL(:TARA_CARRETILHA, 0), NVL(:TARA_GANCHEIRA_PRODUTO, 0),\n"
    "    NVL(:TARA_CARRETILHA_PRODUTO, 0), :NOME_TERMINAL, :ID_RECIPIENTE_INDUSTRIAL, :PESO_RECIPIENTE, :QTDE_VARA,\n"
    "    :TARA_TOTAL_VARA, :TARA_BALANCIM);\n"
    "  UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE), USUARIO_CANCELAMENTO = TRIM(USER),\n"
    "    CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "END;";

const char* const kListOracle =
    "SELECT PESD.ID_PESAGEM_DESOSSA, PESD.NUMERO, PESD.PESO, PESD.DATA_MOVIMENTO, PROD.CODIGO_PRODUTO, PROD.DESCRICAO,\n"
    "       ORDP.ID_TABELA_PCP, LE.NUMERO_CAIXA, NVL(PESD.TARA_GANCHEIRA, 0) TARA, PESD.NOME_TERMINAL\n"
    "  FROM VORKA_PEC.PESAGEM_DESOSSA PESD, VORKA_VEN.PRODUTO PROD, VORKA_PCP.ORDEM_PRODUCAO ORDP, VORKA_PCP.LOTE_ENTRADA LE\n"
    " WHERE PESD.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO\n"
    "   AND PESD.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO\n"
    "   AND PESD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA(+)\n"
    "   AND ORDP.ID_TABELA_PCP = :ID_TABELA_PCP\n"
    "   AND PESD.DATA_MOVIMENTO >= :DATA_INICIAL\n"
    " ORDER BY PESD.ID_PESAGEM_DESOSSA DESC";

const char* const kListRaw =
    "SELECT PESD.ID_PESAGEM_DESOSSA, PESD.NUMERO, PESD.PESO, PESD.DATA_MOVIMENTO, PROD.CODIGO_PRODUTO, PROD.DESCRICAO,"
    "       ORDP.ID_TABELA_PCP, LE.NUMERO_CAIXA, IFNULL(PESD.TARA_GANCHEIRA, 0) TARA, PESD.NOME_TERMINAL"
    "  FROM \"VORKA_PEC.PESAGEM_DESOSSA\" PESD"
    "  JOIN \"VORKA_VEN.PRODUTO\" PROD ON PESD.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO"
    "  JOIN \"VORKA_PCP.ORDEM_PRODUCAO\" ORDP ON PESD.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO"
    "  LEFT JOIN \"VORKA_PCP.LOTE_ENTRADA\" LE ON PESD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA"
    " WHERE ORDP.ID_TABELA_PCP = ?1 AND PESD.DATA_MOVIMENTO >= ?2"
    " ORDER BY PESD.ID_PESAGEM_DESOSSA DESC";

// The values of one weighed piece.
struct Piece {
    double idLote, peso, numero, idOrdem, seqProduto, taraCarretilha, taraBalancim, qtdeVara, taraTotalVara;
    double dataMovimento;
    QString etiqueta;
};

Piece piece(long i, double now)
{
    Piece p;
    p.idLote = double(1 + i % kBoxes);
    p.peso = 10 + double(i % 100) / 100.0;
    p.numero = double(i);
    p.idOrdem = double(1 + i % kOrders);
    p.seqProduto = double(1 + i % kProducts);
    p.taraCarretilha = 1.25;
    p.taraBalancim = 0.5;
    p.qtdeVara = 2;
    p.taraTotalVara = 0.8;
    p.dataMovimento = now;
    p.etiqueta = QStringLiteral("0102030405%1").arg(i, 8, 10, QLatin1Char('0'));
    return p;
}

// Wall clock as a day number (UTC; cheap, so that it weighs little on either side).
double nowDays()
{
    using namespace std::chrono;
    const double ms = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    return 25569.0 + ms / 86400000.0;
}

// Where the database lives for one benchmark run.
struct Place {
    std::unique_ptr<QTemporaryDir> dir;
    QString file;
    explicit Place(bool onFile)
    {
        if (onFile) {
            dir = std::make_unique<QTemporaryDir>();
            file = dir->filePath("bench.db");
        } else {
            file = ":memory:";
        }
    }
};

// The measured loop: the benchmark's, or a fixed count of pieces (--profile, for callgrind,
// whose instruction counts are repeatable on a busy machine).
struct Loop {
    benchmark::State* state = nullptr;
    long count = 0;
    template <class F>
    void run(F&& f)
    {
        if (!state) {
            for (long i = 0; i < count; ++i) f();
            return;
        }
        for (auto _ : *state) f();
        state->SetItemsProcessed(state->iterations());
    }
};

// ---------------------------------------------------------------- oradb side

std::unique_ptr<oradb::Session> oradbSession(const Place& place)
{
    auto s = oradb::Session::openOwner(place.file);
    createSchema([&](const char* sql) { s->execNative(QString::fromUtf8(sql)); });
    s->createSequence("VORKA_PEC.SQ_PESAGEM_DESOSSA", 1000000);
    return s;
}

void setNull(oradb::Param& p)
{
    p.dataType = oradb::DataType::Float;
    p.Value = oradb::Variant();
}

// Every parameter is given each time, as the station does.
void setPieceParams(oradb::Query& q, const Piece& p)
{
    q.ParamByName("ID_LOTE_ENTRADA").setAsFloat(p.idLote);
    setNull(q.ParamByName("TARA_GANCHEIRA"));
    q.ParamByName("NUMERO").setAsFloat(p.numero);
    q.ParamByName("PESO").setAsFloat(p.peso);
    q.ParamByName("ID_ORDEM_PRODUCAO").setAsFloat(p.idOrdem);
    setNull(q.ParamByName("ID_QUALIDADE_CARCACA"));
    setNull(q.ParamByName("ID_TIPIFICACAO_GADO"));
    setNull(q.ParamByName("ID_ESPECIE_GADO"));
    q.ParamByName("USUARIO").setAsString("VORKA");
    q.ParamByName("SEQUENCIAL_PRODUTO").setAsFloat(p.seqProduto);
    setNull(q.ParamByName("ID_PARAMETRO_LOTE"));
    q.ParamByName("DATA_MOVIMENTO").setAsDateTime(p.dataMovimento);
    setNull(q.ParamByName("ID_LOCAL_PRODUCAO"));
    q.ParamByName("FORMA_ENTRADA").setAsString("A");
    setNull(q.ParamByName("ID_ENDERECO_ALMOXARIFADO"));
    setNull(q.ParamByName("ID_REGISTRO_ABATE"));
    q.ParamByName("ETIQUETA_RASTREABILIDADE").setAsString(p.etiqueta);
    setNull(q.ParamByName("BANDA"));
    q.ParamByName("TARA_CARRETILHA").setAsFloat(p.taraCarretilha);
    q.ParamByName("TARA_GANCHEIRA_PRODUTO").setAsFloat(0);
    q.ParamByName("TARA_CARRETILHA_PRODUTO").setAsFloat(0);
    q.ParamByName("NOME_TERMINAL").setAsString("BALANCA01");
    setNull(q.ParamByName("ID_RECIPIENTE_INDUSTRIAL"));
    setNull(q.ParamByName("PESO_RECIPIENTE"));
    q.ParamByName("QTDE_VARA").setAsFloat(p.qtdeVara);
    q.ParamByName("TARA_TOTAL_VARA").setAsFloat(p.taraTotalVara);
    q.ParamByName("TARA_BALANCIM").setAsFloat(p.taraBalancim);
}

void recordingOradb(Loop& loop, bool onFile)
{
    Place place(onFile);
    auto s = oradbSession(place);
    oradb::Query q(s.get());
    q.SQL.setText(kRecordingBlock);
    long i = 0;
    loop.run([&] {
        const Piece p = piece(i++, nowDays());
        s->startTransaction();
        q.ParamByName("ATUALIZA_TARA_GANCHEIRA").setAsFloat(0);
        setPieceParams(q, p);
        q.ExecSQL();
        s->commit();
    });
}

void listOradb(benchmark::State& state, bool onFile)
{
    Place place(onFile);
    auto s = oradbSession(place);
    oradb::Query q(s.get());
    q.SQL.setText(kListOracle);
    long i = 0, rows = 0;
    double sum = 0;
    for (auto _ : state) {
        q.Close();
        q.ParamByName("ID_TABELA_PCP").setAsFloat(double(1001 + i++ % kOrders));
        q.ParamByName("DATA_INICIAL").setAsDateTime(45366.0);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            sum += q.Fields(2).AsFloat();
            for (int c = 0; c < q.FieldCount(); ++c) benchmark::DoNotOptimize(q.Fields(c).Value());
            ++rows;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

// ---------------------------------------------------------------- raw SQLite side

struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const Place& place)
    {
        sqlite3_open_v2(place.file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (place.file != ":memory:") exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE \"BENCH$SEQUENCES\" (NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL, INCREMENT INTEGER NOT NULL DEFAULT 1)");
        exec("INSERT INTO \"BENCH$SEQUENCES\" VALUES ('VORKA_PEC.SQ_PESAGEM_DESOSSA', 999999, 1)");
        createSchema([this](const char* sql) { exec(sql); });
    }
    ~RawDb() { sqlite3_close_v2(db); }
    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "raw: %s\n", err ? err : "?");
            sqlite3_free(err);
            std::abort();
        }
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw prepare: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
        return st;
    }
    void stepDone(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "raw step: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_reset(st);
    }
};

void bindOptional(sqlite3_stmt* st, int i, double v, bool isNull)
{
    if (isNull)
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_double(st, i, v);
}

// The hand-written statements of the recording, prepared once.
struct RawRecording {
    RawDb& raw;
    sqlite3_stmt *begin, *commit, *sel, *tara, *seq, *ins, *cancel;
    explicit RawRecording(RawDb& r) : raw(r)
    {
        begin = raw.prepare("BEGIN IMMEDIATE");
        commit = raw.prepare("COMMIT");
        sel = raw.prepare("SELECT IFNULL(TARA_TOTAL, 0), SEQUENCIAL_PRODUTO FROM \"VORKA_PCP.LOTE_ENTRADA\" WHERE ID_LOTE_ENTRADA = ?1");
        tara = raw.prepare("UPDATE \"VORKA_PCP.LOTE_ENTRADA\" SET TARA_TOTAL = IFNULL(?1, 0) WHERE ID_LOTE_ENTRADA = ?2");
        seq = raw.prepare("UPDATE \"BENCH$SEQUENCES\" SET VALUE = VALUE + INCREMENT WHERE NAME = 'VORKA_PEC.SQ_PESAGEM_DESOSSA' RETURNING VALUE");
        ins = raw.prepare(
            "INSERT INTO \"VORKA_PEC.PESAGEM_DESOSSA\" (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_QUALIDADE_CARCACA, "
            "ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE, DATA_MOVIMENTO, ID_LOCAL_PRODUCAO, "
            "FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE, ETIQUETA_RASTREABILIDADE, BANDA, "
            "TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO, TARA_CARRETILHA_PRODUTO, NOME_TERMINAL, "
            "ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA, TARA_BALANCIM) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, IFNULL(?13, 'B'), ?14, ?15, ?16, ?17, ?18, IFNULL(?19, 0), "
            "IFNULL(?20, 0), IFNULL(?21, 0), IFNULL(?22, 0), ?23, ?24, ?25, ?26, ?27, ?28)");
        cancel = raw.prepare(
            "UPDATE \"VORKA_PCP.LOTE_ENTRADA\" SET DATA_CANCELAMENTO = ?1, USUARIO_CANCELAMENTO = ?2, CANCELADO = 1 WHERE ID_LOTE_ENTRADA = ?3");
    }
    ~RawRecording()
    {
        for (sqlite3_stmt* st : {begin, commit, sel, tara, seq, ins, cancel}) sqlite3_finalize(st);
    }
    // The production row with a key from the sequence.
    void insert(const Piece& p)
    {
        if (sqlite3_step(seq) != SQLITE_ROW) std::abort();
        const sqlite3_int64 id = sqlite3_column_int64(seq, 0);
        sqlite3_step(seq);
        sqlite3_reset(seq);

        const QByteArray etiqueta = p.etiqueta.toUtf8();
        sqlite3_bind_double(ins, 1, p.numero);
        sqlite3_bind_double(ins, 2, p.peso);
        sqlite3_bind_int64(ins, 3, id);
        sqlite3_bind_double(ins, 4, p.idOrdem);
        sqlite3_bind_null(ins, 5);
        sqlite3_bind_null(ins, 6);
        sqlite3_bind_null(ins, 7);
        sqlite3_bind_text(ins, 8, "VORKA", -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 9, p.seqProduto);
        sqlite3_bind_null(ins, 10);
        sqlite3_bind_double(ins, 11, p.dataMovimento);
        sqlite3_bind_null(ins, 12);
        sqlite3_bind_text(ins, 13, "A", -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 14, p.idLote);
        sqlite3_bind_null(ins, 15);
        sqlite3_bind_null(ins, 16);
        sqlite3_bind_text(ins, 17, etiqueta.constData(), int(etiqueta.size()), SQLITE_TRANSIENT);
        sqlite3_bind_null(ins, 18);
        bindOptional(ins, 19, 0, true);
        sqlite3_bind_double(ins, 20, p.taraCarretilha);
        sqlite3_bind_double(ins, 21, 0);
        sqlite3_bind_double(ins, 22, 0);
        sqlite3_bind_text(ins, 23, "BALANCA01", -1, SQLITE_STATIC);
        sqlite3_bind_null(ins, 24);
        sqlite3_bind_null(ins, 25);
        sqlite3_bind_double(ins, 26, p.qtdeVara);
        sqlite3_bind_double(ins, 27, p.taraTotalVara);
        sqlite3_bind_double(ins, 28, p.taraBalancim);
        raw.stepDone(ins);
    }
    // The whole block: SELECT INTO, IF, INSERT, UPDATE.
    void record(const Piece& p, double now)
    {
        sqlite3_bind_double(sel, 1, p.idLote);
        if (sqlite3_step(sel) != SQLITE_ROW) std::abort();  // no row would be ORA-01403
        benchmark::DoNotOptimize(sqlite3_column_double(sel, 0));
        benchmark::DoNotOptimize(sqlite3_column_int64(sel, 1));
        if (sqlite3_step(sel) != SQLITE_DONE) std::abort();  // a second row would be ORA-01422
        sqlite3_reset(sel);

        const double atualizaTara = 0;
        if (atualizaTara == 1) {
            sqlite3_bind_null(tara, 1);
            sqlite3_bind_double(tara, 2, p.idLote);
            raw.stepDone(tara);
        }

        insert(p);

        sqlite3_bind_double(cancel, 1, std::floor(now));
        sqlite3_bind_text(cancel, 2, "VORKA", -1, SQLITE_STATIC);
        sqlite3_bind_double(cancel, 3, p.idLote);
        raw.stepDone(cancel);
    }
};

void recordingRaw(Loop& loop, bool onFile)
{
    Place place(onFile);
    RawDb raw(place);
    RawRecording rec(raw);
    long i = 0;
    loop.run([&] {
        const double now = nowDays();
        const Piece p = piece(i++, now);
        raw.stepDone(rec.begin);
        rec.record(p, now);
        raw.stepDone(rec.commit);
    });
}

// One INSERT of the production row (28 binds, NEXTVAL key) per transaction: the statement path
// without the block interpreter, to tell the two overheads apart.
const char* const kInsertOracle =
    "INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO,\n"
    "  ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE,\n"
    "  DATA_MOVIMENTO, ID_LOCAL_PRODUCAO, FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE,\n"
    "  ETIQUETA_RASTREABILIDADE, BANDA, TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO, TARA_CARRETILHA_PRODUTO,\n"
    "  NOME_TERMINAL, ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA, TARA_BALANCIM)\n"
    "VALUES (:NUMERO, :PESO, VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :ID_ORDEM_PRODUCAO,\n"
    "  :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO, :ID_ESPECIE_GADO, :USUARIO, :SEQUENCIAL_PRODUTO, :ID_PARAMETRO_LOTE,\n"
    "  :DATA_MOVIMENTO, :ID_LOCAL_PRODUCAO, NVL(:FORMA_ENTRADA, 'B'), :ID_LOTE_ENTRADA, :ID_ENDERECO_ALMOXARIFADO, :ID_REGISTRO_ABATE,\n"
    "  :ETIQUETA_RASTREABILIDADE, :BANDA, NVL(:TARA_GANCHEIRA, 0), NVL(:TARA_CARRETILHA, 0), NVL(:TARA_GANCHEIRA_PRODUTO, 0),\n"
    "  NVL(:TARA_CARRETILHA_PRODUTO, 0), :NOME_TERMINAL, :ID_RECIPIENTE_INDUSTRIAL, :PESO_RECIPIENTE, :QTDE_VARA,\n"
    "  :TARA_TOTAL_VARA, :TARA_BALANCIM)";

void insertOradb(Loop& loop, bool onFile)
{
    Place place(onFile);
    auto s = oradbSession(place);
    oradb::Query q(s.get());
    q.SQL.setText(kInsertOracle);
    long i = 0;
    loop.run([&] {
        const Piece p = piece(i++, nowDays());
        s->startTransaction();
        setPieceParams(q, p);
        q.ExecSQL();
        s->commit();
    });
}

void insertRaw(Loop& loop, bool onFile)
{
    Place place(onFile);
    RawDb raw(place);
    RawRecording rec(raw);
    long i = 0;
    loop.run([&] {
        const Piece p = piece(i++, nowDays());
        raw.stepDone(rec.begin);
        rec.insert(p);
        raw.stepDone(rec.commit);
    });
}

// A row value as the client keeps it.
struct Cell {
    int type;
    sqlite3_int64 i;
    double d;
    std::string s;
};

void listRaw(benchmark::State& state, bool onFile)
{
    Place place(onFile);
    RawDb raw(place);
    sqlite3_stmt* st = raw.prepare(kListRaw);
    long i = 0, rows = 0;
    double sum = 0;
    std::vector<std::vector<Cell>> result;
    for (auto _ : state) {
        result.clear();
        sqlite3_bind_double(st, 1, double(1001 + i++ % kOrders));
        sqlite3_bind_double(st, 2, 45366.0);
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c) {
                Cell& cell = row[size_t(c)];
                cell.type = sqlite3_column_type(st, c);
                switch (cell.type) {
                case SQLITE_INTEGER: cell.i = sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: cell.d = sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: cell.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), size_t(sqlite3_column_bytes(st, c))); break;
                default: break;
                }
            }
            result.push_back(std::move(row));
        }
        sqlite3_reset(st);
        for (const auto& row : result) {
            sum += row[2].type == SQLITE_FLOAT ? row[2].d : double(row[2].i);
            for (const Cell& c : row) benchmark::DoNotOptimize(&c);
            ++rows;
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    state.counters["rows/query"] = double(rows) / double(state.iterations());
}

// Keeps the times per iteration of every run (all repetitions) so that main can print ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            real[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
            cpu[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> real, cpu;
};

}  // namespace

int main(int argc, char** argv)
{
    using Measured = std::function<void(benchmark::State&, bool)>;
    auto looped = [](void (*f)(Loop&, bool)) {
        return Measured([f](benchmark::State& state, bool onFile) {
            Loop loop{&state};
            f(loop, onFile);
        });
    };
    // --profile=recording|insert[/file]:N runs N pieces on each side and nothing else (for callgrind)
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--profile=", 0) != 0) continue;
        const std::string what = arg.substr(10, arg.find(':') - 10);
        Loop loop;
        loop.count = std::stol(arg.substr(arg.find(':') + 1));
        const bool onFile = what.find("/file") != std::string::npos;
        if (what.rfind("recording", 0) == 0) {
            recordingOradb(loop, onFile);
            recordingRaw(loop, onFile);
        } else {
            insertOradb(loop, onFile);
            insertRaw(loop, onFile);
        }
        return 0;
    }
    struct Pair {
        const char* name;
        Measured oradb, raw;
    };
    const Pair pairs[] = {{"recording", looped(recordingOradb), looped(recordingRaw)},
                          {"insert", looped(insertOradb), looped(insertRaw)},
                          {"list", listOradb, listRaw}};
    for (const Pair& p : pairs) {
        for (bool onFile : {false, true}) {
            const std::string base = std::string(p.name) + (onFile ? "/file" : "/memory");
            benchmark::RegisterBenchmark((base + "/oradb").c_str(), p.oradb, onFile)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((base + "/raw").c_str(), p.raw, onFile)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Medians over repetitions (--benchmark_repetitions=N). Real time on a file is dominated by
    // the disk flush of each commit; the CPU ratio shows the data layer's own cost there.
    std::printf("\noradb / raw SQLite, median of runs (target <= 1.3x)\n");
    std::printf("  %-18s %8s %8s\n", "", "real", "cpu");
    for (const auto& [name, times] : reporter.real) {
        const auto slash = name.rfind("/oradb");
        if (slash == std::string::npos) continue;
        const std::string base = name.substr(0, slash);
        const auto raw = reporter.real.find(base + "/raw");
        if (raw == reporter.real.end()) continue;
        const double r = RatioReporter::median(times) / RatioReporter::median(raw->second);
        const double c = RatioReporter::median(reporter.cpu[name]) / RatioReporter::median(reporter.cpu[base + "/raw"]);
        std::printf("  %-18s %7.2fx %7.2fx  %s\n", base.c_str(), r, c, r <= 1.3 ? "ok" : "ABOVE TARGET");
    }
    return 0;
}
