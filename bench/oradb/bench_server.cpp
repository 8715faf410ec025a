// Data-layer overhead on a PostgreSQL server, as ratios measured in one run against the same work
// written by hand with libpq prepared statements:
//  recording - a recording block (SELECT INTO, INSERT with a NEXTVAL key, UPDATE) through oradb,
//              vs BEGIN / the three statements / COMMIT on libpq;
//  expressions - the same booking as a block that also computes on its locals, vs the same libpq;
//  list      - a four-table join with binds and an outer join, every row read, both sides;
// then bookings per second of 1, 4 and 8 stations booking at once (one connection each, as
// separate machines would have). Target: oradb/libpq <= 1.3x. The server is the tests' private
// one (scripts/pg-server.sh) in the build folder, or DESOSSA_PG_URL.
#include "oradb/oradb.h"
#include "pg/pg_test_server.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds a scratch PostgreSQL database, does the same bookings and the same list through an oradb
// session and through a libpq connection, and prints both times with their ratio. main loads
// kSchema, opens both sides, warms them up and hands groups of lambdas to bestInTurns, which times
// them with seconds. Both sides work on the same tables and take booking numbers from one counter;
// the lists are timed after those bookings have ended, so both read the same rows. Last, threads
// with a session each book at once through the same bookOradb.
constexpr int kBoxes = 5000;
// Both counts must match the generate_series ranges in kSchema: bookings pick box 1 + i % 5000 and
// order 1 + i % 200, and RawBooking reads row 0 of its box query without counting rows, so the box
// has to exist.
constexpr int kOrders = 200;

// Each of the 20 table ids gets 10 orders and each order 100 weighings, so a list finds 1,000
// loaded rows plus those booked since. Every third weighing has no box, which gives the outer join
// rows to keep. The keys come from the sequence, so later bookings go on after 20000 and cannot
// collide with the loaded ones. ANALYZE gives the planner statistics for the filled tables.
const char* const kSchema =
    "CREATE SCHEMA vorka_ven; CREATE SCHEMA vorka_pcp; CREATE SCHEMA vorka_pec;"
    "CREATE TABLE vorka_ven.produto (sequencial_produto integer PRIMARY KEY, codigo_produto varchar(20), descricao varchar(60));"
    "CREATE TABLE vorka_pcp.ordem_producao (id_ordem_producao integer PRIMARY KEY, id_tabela_pcp integer, sequencial_produto integer);"
    "CREATE INDEX ix_ordem_tabela ON vorka_pcp.ordem_producao (id_tabela_pcp);"
    "CREATE TABLE vorka_pcp.lote_entrada (id_lote_entrada integer PRIMARY KEY, numero_caixa varchar(20), tara_total numeric, "
    "  cancelado integer, data_cancelamento timestamp(0), usuario_cancelamento varchar(30));"
    "CREATE TABLE vorka_pec.pesagem_desossa (id_pesagem_desossa bigint PRIMARY KEY, numero numeric, peso numeric, "
    "  id_ordem_producao integer, sequencial_produto integer, id_lote_entrada integer, data_movimento timestamp(0), "
    "  usuario varchar(30), forma_entrada varchar(1), tara_gancheira numeric, nome_terminal varchar(30));"
    "CREATE INDEX ix_pesagem_ordem ON vorka_pec.pesagem_desossa (id_ordem_producao);"
    "CREATE SEQUENCE vorka_pec.sq_pesagem_desossa;"
    "INSERT INTO vorka_ven.produto SELECT i, lpad(i::text, 5, '0'), 'PRODUTO ' || i FROM generate_series(1, 100) i;"
    "INSERT INTO vorka_pcp.ordem_producao SELECT i, 1000 + i % 20, 1 + i % 100 FROM generate_series(1, 200) i;"
    "INSERT INTO vorka_pcp.lote_entrada SELECT i, lpad(i::text, 8, '0'), 0.5, 0, NULL, NULL FROM generate_series(1, 5000) i;"
    "INSERT INTO vorka_pec.pesagem_desossa SELECT nextval('vorka_pec.sq_pesagem_desossa'), i, 10 + (i % 50) / 10.0, 1 + i % 200, "
    "  1 + i % 100, CASE WHEN i % 3 = 0 THEN NULL ELSE 1 + i % 5000 END, '2024-03-15'::timestamp + (i % 50) * interval '1 minute', "
    "  'VORKA', 'B', NULL, 'BALANCA01' FROM generate_series(1, 20000) i;"
    "ANALYZE;";

// The box id stands in all three statements but is bound once, by name. The values keep the Oracle
// forms (NVL, NEXTVAL, TRUNC(SYSDATE)) that the libpq side spells as coalesce, nextval and
// date_trunc.
const char* const kBlock =
    "DECLARE v_tara NUMBER; BEGIN\n"
    "  SELECT NVL(TARA_TOTAL, 0) INTO v_tara FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "  INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, NUMERO, PESO, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO,\n"
    "    ID_LOTE_ENTRADA, DATA_MOVIMENTO, USUARIO, FORMA_ENTRADA, TARA_GANCHEIRA, NOME_TERMINAL)\n"
    "  VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :NUMERO, :PESO, :ID_ORDEM_PRODUCAO, :SEQUENCIAL_PRODUTO,\n"
    "    :ID_LOTE_ENTRADA, :DATA_MOVIMENTO, :USUARIO, NVL(:FORMA_ENTRADA, 'B'), NVL(:TARA_GANCHEIRA, 0), :NOME_TERMINAL);\n"
    "  UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE), USUARIO_CANCELAMENTO = TRIM(USER), CANCELADO = 1\n"
    "   WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "END;";

// The same booking as a block that computes on its locals (net weight, counters, a note), as the
// station's blocks do; hand-written code computes those in C++, so the libpq side is the same.
const char* const kExpressionBlock =
    "DECLARE v_tara NUMBER; v_liquido NUMBER; v_obs VARCHAR2(100); v_n INTEGER := 0; BEGIN\n"
    "  SELECT NVL(TARA_TOTAL, 0) INTO v_tara FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "  v_liquido := :PESO - NVL(:TARA_GANCHEIRA, 0) - v_tara;\n"
    "  IF v_liquido <= 0 THEN v_liquido := :PESO; END IF;\n"
    "  v_n := v_n + 1;\n"
    "  v_obs := 'Caixa ' || :NUMERO || ' - ' || :NOME_TERMINAL;\n"
    "  INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, NUMERO, PESO, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO,\n"
    "    ID_LOTE_ENTRADA, DATA_MOVIMENTO, USUARIO, FORMA_ENTRADA, TARA_GANCHEIRA, NOME_TERMINAL)\n"
    "  VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :NUMERO, v_liquido, :ID_ORDEM_PRODUCAO, :SEQUENCIAL_PRODUTO,\n"
    "    :ID_LOTE_ENTRADA, :DATA_MOVIMENTO, :USUARIO, NVL(:FORMA_ENTRADA, 'B'), NVL(:TARA_GANCHEIRA, 0), :NOME_TERMINAL);\n"
    "  UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE), USUARIO_CANCELAMENTO = TRIM(USER), CANCELADO = 1\n"
    "   WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "END;";

// The (+) makes LOTE_ENTRADA the optional side: a weighing with a null ID_LOTE_ENTRADA stays in
// the list with a null NUMERO_CAIXA.
const char* const kListOracle =
    "SELECT PESD.ID_PESAGEM_DESOSSA, PESD.NUMERO, PESD.PESO, PESD.DATA_MOVIMENTO, PROD.CODIGO_PRODUTO, PROD.DESCRICAO,\n"
    "       ORDP.ID_TABELA_PCP, LE.NUMERO_CAIXA, NVL(PESD.TARA_GANCHEIRA, 0) TARA, PESD.NOME_TERMINAL\n"
    "  FROM VORKA_PEC.PESAGEM_DESOSSA PESD, VORKA_VEN.PRODUTO PROD, VORKA_PCP.ORDEM_PRODUCAO ORDP, VORKA_PCP.LOTE_ENTRADA LE\n"
    " WHERE PESD.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO AND PESD.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO\n"
    "   AND PESD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA(+) AND ORDP.ID_TABELA_PCP = :ID_TABELA_PCP AND PESD.DATA_MOVIMENTO >= :DATA_INICIAL\n"
    " ORDER BY PESD.ID_PESAGEM_DESOSSA DESC";

// Must keep the ten columns, the filters and the order of kListOracle, or the two sides would not
// read the same cells. Binds go by position: $1 is the table id, $2 the first date.
const char* const kListRaw =
    "SELECT pesd.id_pesagem_desossa, pesd.numero, pesd.peso, pesd.data_movimento, prod.codigo_produto, prod.descricao,"
    "       ordp.id_tabela_pcp, le.numero_caixa, coalesce(pesd.tara_gancheira, 0) tara, pesd.nome_terminal"
    "  FROM vorka_pec.pesagem_desossa pesd JOIN vorka_ven.produto prod ON pesd.sequencial_produto = prod.sequencial_produto"
    "  JOIN vorka_pcp.ordem_producao ordp ON pesd.id_ordem_producao = ordp.id_ordem_producao"
    "  LEFT JOIN vorka_pcp.lote_entrada le ON pesd.id_lote_entrada = le.id_lote_entrada"
    " WHERE ordp.id_tabela_pcp = $1 AND pesd.data_movimento >= $2 ORDER BY pesd.id_pesagem_desossa DESC";

double seconds(const std::function<void()>& f)
{
    // The steady clock never goes back, so an adjustment of the system time during a run cannot
    // distort the interval.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best round of each of several workloads (the least disturbed by other work on the
// machine), their rounds taken in turns, so that a burst of other work weighs on all alike.
std::vector<double> bestInTurns(int rounds, const std::vector<std::function<void()>>& fs)
{
    // Starts above any real timing, so the first round always replaces it. Results keep the order
    // of fs, which is how the callers pick them out by index.
    std::vector<double> b(fs.size(), 1e30);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < fs.size(); ++i) b[i] = std::min(b[i], seconds(fs[i]));
    return b;
}

// Days since 1899-12-30, the day zero of Delphi's TDateTime, with the time of day as a fraction:
// 2024-03-15 gives 45366, and adding 0.5 makes it noon.
double day(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// One booking through oradb, as the station sends it.
void bookOradb(oradb::Query& q, long i)
{
    // The same formulas as in RawBooking::book, so one value of i means the same booking on both
    // sides. For i = 100025 they give box 26, weight 10.25, order 26 and product 26.
    q.ParamByName("ID_LOTE_ENTRADA").setAsFloat(double(1 + i % kBoxes));
    q.ParamByName("NUMERO").setAsFloat(double(i));
    q.ParamByName("PESO").setAsFloat(10 + double(i % 100) / 100.0);
    q.ParamByName("ID_ORDEM_PRODUCAO").setAsFloat(double(1 + i % kOrders));
    q.ParamByName("SEQUENCIAL_PRODUTO").setAsFloat(double(1 + i % 100));
    // Noon, the same moment that the libpq side passes as text.
    q.ParamByName("DATA_MOVIMENTO").setAsDateTime(day(2024, 3, 15) + 0.5);
    q.ParamByName("USUARIO").setAsString("VORKA");
    q.ParamByName("FORMA_ENTRADA").setAsString("A");
    q.ParamByName("TARA_GANCHEIRA").setAsFloat(0.5);
    q.ParamByName("NOME_TERMINAL").setAsString("BALANCA01");
    // Runs whichever block q holds; kBlock and kExpressionBlock use the same ten bind names, so
    // this function serves both.
    q.ExecSQL();
}

// Ends the program on a failed statement, since a ratio with failed work in it would mean nothing.
// It does not free the result: book still reads from it afterwards and clears it itself.
void check(PGresult* r, PGconn* c)
{
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
        std::exit(1);
    }
}

// The same booking written by hand: prepared statements in one transaction.
struct RawBooking {
    // Borrowed, not closed here; the connection must outlive this object.
    PGconn* c;
    // Prepares the statements once, so that book only executes them. Statement names belong to the
    // connection, so a second RawBooking on the same connection would fail on the duplicate names.
    explicit RawBooking(PGconn* c) : c(c)
    {
        // With no parameter types given, the server infers them from the context; here $1 becomes
        // an integer from the column it is compared with.
        check(PQprepare(c, "sel", "SELECT coalesce(tara_total, 0) FROM vorka_pcp.lote_entrada WHERE id_lote_entrada = $1", 1, nullptr), c);
        // The cast on $9 matters: beside the integer 0 alone it would be inferred as an integer,
        // and the text "0.5" would be refused. The key comes from nextval, so eleven columns need
        // only ten parameters.
        check(PQprepare(c, "ins",
                        "INSERT INTO vorka_pec.pesagem_desossa (id_pesagem_desossa, numero, peso, id_ordem_producao, sequencial_produto, "
                        "id_lote_entrada, data_movimento, usuario, forma_entrada, tara_gancheira, nome_terminal) VALUES "
                        "(nextval('vorka_pec.sq_pesagem_desossa'), $1, $2, $3, $4, $5, $6, $7, coalesce($8, 'B'), coalesce($9::numeric, 0), $10)",
                        10, nullptr),
              c);
        // date_trunc accepts several date types, so $2 is cast to choose the timestamp one.
        check(PQprepare(c, "upd",
                        "UPDATE vorka_pcp.lote_entrada SET data_cancelamento = date_trunc('day', $2::timestamp), "
                        "usuario_cancelamento = $3, cancelado = 1 WHERE id_lote_entrada = $1",
                        3, nullptr),
              c);
    }
    void book(long i)
    {
        // Named strings, because the arrays below keep only their c_str() pointers, which must
        // stay valid until the statements have run.
        const std::string lote = std::to_string(1 + i % kBoxes), numero = std::to_string(i), peso = std::to_string(10 + double(i % 100) / 100.0),
                          ordem = std::to_string(1 + i % kOrders), produto = std::to_string(1 + i % 100);
        const char* sel[] = {lote.c_str()};
        // Ordered as $1 to $10 of "ins", so the box comes fifth, after the product.
        const char* ins[] = {numero.c_str(), peso.c_str(), ordem.c_str(), produto.c_str(), lote.c_str(), "2024-03-15 12:00:00", "VORKA", "A", "0.5", "BALANCA01"};
        const char* upd[] = {lote.c_str(), "2024-03-15 14:30:00", "VORKA"};
        // Without an open transaction each of the three statements would commit by itself, and
        // three commits would be timed instead of one.
        PQclear(PQexec(c, "BEGIN"));
        PGresult* r = PQexecPrepared(c, "sel", 1, sel, nullptr, nullptr, 0);
        check(r, c);
        // volatile keeps the conversion from being optimised away, so the cost of reading the
        // value into C++ is counted.
        volatile double tara = std::atof(PQgetvalue(r, 0, 0));
        (void)tara;
        // Only after the value was read, as PQgetvalue points into the result's own memory.
        PQclear(r);
        r = PQexecPrepared(c, "ins", 10, ins, nullptr, nullptr, 0);
        check(r, c);
        PQclear(r);
        r = PQexecPrepared(c, "upd", 3, upd, nullptr, nullptr, 0);
        check(r, c);
        PQclear(r);
        PQclear(PQexec(c, "COMMIT"));
    }
};

}  // namespace

int main()
{
    std::string url;
    try {
        url = pgtest::serverUrl();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", e.what());
        return 1;
    }
    // Declared before the sessions and connections of main, so it is destroyed after them.
    pgtest::ScratchDatabase db("bench");
    {
        pgtest::Connection admin(db.url());
        admin.exec(kSchema);
    }
    const QString name = QString::fromStdString(db.url());
    auto s = oradb::Session::openOwner(name);
    // 14.5/24 of a day is 14:30, the time the libpq side passes to its UPDATE; cut to the day,
    // both give 2024-03-15.
    s->freezeClock(day(2024, 3, 15) + 14.5 / 24);
    pgtest::Connection raw(db.url());
    RawBooking booking(raw.get());

    constexpr int kPieces = 100;
    // Every booking takes a new number. Warm-up and rounds use 60 + 12 * 300 = 3,660 of them,
    // fewer than the 5,000 boxes, so no box is updated twice in this phase.
    long next = 100000;
    oradb::Query block(s.get());
    block.SQL.setText(QString::fromUtf8(kBlock));
    oradb::Query exprBlock(s.get());
    // With weight 10.25 and both tares 0.5 this block stores 9.25, while the libpq side stores the
    // weight as bound. Weights start at 10, so the branch for a net weight of zero or less is not
    // taken.
    exprBlock.SQL.setText(QString::fromUtf8(kExpressionBlock));
    // warm both sides: statements prepared, plans cached
    for (int i = 0; i < 20; ++i) { bookOradb(block, next++); bookOradb(exprBlock, next++); booking.book(next++); }
    const std::vector<double> rec = bestInTurns(12, {[&] { for (int i = 0; i < kPieces; ++i) bookOradb(block, next++); },
                                                     [&] { for (int i = 0; i < kPieces; ++i) bookOradb(exprBlock, next++); },
                                                     [&] { for (int i = 0; i < kPieces; ++i) booking.book(next++); }});
    // Indexes follow the order of the lambdas above; recRaw is the divisor of both booking ratios.
    const double recOradb = rec[0], exprOradb = rec[1], recRaw = rec[2];

    // Table ids run from 1000 to 1019, so 30 lists read the first ten of them twice.
    constexpr int kLists = 30;
    oradb::Query list(s.get());
    list.SQL.setText(QString::fromUtf8(kListOracle));
    check(PQprepare(raw.get(), "list", kListRaw, 2, nullptr), raw.get());
    // These count non-null cells (non-empty ones on the libpq side) over all rounds, not rows.
    long rowsOradb = 0, rowsRaw = 0;
    auto listOradb = [&] {
        for (int i = 0; i < kLists; ++i) {
            list.Close();
            list.ParamByName("ID_TABELA_PCP").setAsFloat(double(1000 + i % 20));
            list.ParamByName("DATA_INICIAL").setAsDateTime(day(2024, 3, 15));
            list.Open();
            for (int r = 0; r < list.rowCount(); ++r)
                for (int c = 0; c < list.FieldCount(); ++c) rowsOradb += list.cell(r, c).isNull() ? 0 : 1;
        }
    };
    auto listRaw = [&] {
        for (int i = 0; i < kLists; ++i) {
            const std::string tabela = std::to_string(1000 + i % 20);
            const char* v[] = {tabela.c_str(), "2024-03-15 00:00:00"};
            PGresult* r = PQexecPrepared(raw.get(), "list", 2, v, nullptr, nullptr, 0);
            check(r, raw.get());
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c) {
                    // converted to values as the screens need them
                    if (PQgetisnull(r, row, c)) continue;
                    // Copies the text, so nothing points into the result when it is cleared.
                    const QString text = QString::fromUtf8(PQgetvalue(r, row, c));
                    rowsRaw += text.isEmpty() ? 0 : 1;
                }
            PQclear(r);
        }
    };
    // One untimed pass each, so that the first timed round does not pay for planning or cold
    // caches.
    listOradb();
    listRaw();
    const std::vector<double> lst = bestInTurns(5, {listOradb, listRaw});
    const double lstOradb = lst[0], lstRaw = lst[1];

    // A round holds kPieces bookings, so a round of 0.08 s prints as 0.800 ms per booking.
    std::printf("recording  oradb %.3f ms  libpq %.3f ms  ratio %.2fx\n", recOradb * 1000 / kPieces, recRaw * 1000 / kPieces, recOradb / recRaw);
    std::printf("expressions oradb %.3f ms  libpq %.3f ms  ratio %.2fx\n", exprOradb * 1000 / kPieces, recRaw * 1000 / kPieces, exprOradb / recRaw);
    std::printf("list       oradb %.3f ms  libpq %.3f ms  ratio %.2fx\n", lstOradb * 1000 / kLists, lstRaw * 1000 / kLists, lstOradb / lstRaw);

    // stations booking at once, each on its own connection
    for (int stations : {1, 4, 8}) {
        constexpr int kEach = 150;
        // Numbers are consecutive across all threads and at most 8 * 150 = 1,200 per run, fewer
        // than the boxes, so two stations never wait for the lock on the same box row.
        std::atomic<long> counter{next + 1000000L * stations};
        // The time includes starting the threads, opening their sessions and the first run of the
        // block on each, not only the bookings.
        const double t = seconds([&] {
            std::vector<std::thread> threads;
            for (int k = 0; k < stations; ++k)
                threads.emplace_back([&] {
                    auto station = oradb::Session::openOwner(name);
                    oradb::Query q(station.get());
                    q.SQL.setText(QString::fromUtf8(kBlock));
                    for (int i = 0; i < kEach; ++i) bookOradb(q, counter++);
                });
            // The threads use counter and name by reference, so they must end before this scope
            // does.
            for (auto& th : threads) th.join();
        });
        std::printf("stations %d  %.0f bookings/s\n", stations, stations * kEach / t);
    }
    return 0;
}
