// The package functions a screen query calls with columns as arguments run on the server as
// PL/pgSQL: over one fixture they must answer as the C++ routines do on the embedded engine.
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"
#include "pg/pg_test_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

const char* const kFixture[] = {
    // tables: started, concluded, programmed, an unknown code, one without a situation
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO) "
    "VALUES (1, 1, 1, SYSDATE, 'A')",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO) "
    "VALUES (2, 1, 1, SYSDATE, 'C')",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO) "
    "VALUES (3, 1, 1, SYSDATE, 'P')",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO) "
    "VALUES (4, 1, 1, SYSDATE, 'X')",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, SITUACAO) "
    "VALUES (5, 1, 1, SYSDATE, NULL)",
    // shifts, one in each part of the day, and a company the user may not work on
    "UPDATE VORKA_PCP.TABELA_PCP SET TURNO = 'M' WHERE ID_TABELA_PCP = 1",
    "UPDATE VORKA_PCP.TABELA_PCP SET TURNO = 't' WHERE ID_TABELA_PCP = 2",
    "UPDATE VORKA_PCP.TABELA_PCP SET TURNO = 'N', ID_FAMILIA = 1 WHERE ID_TABELA_PCP = 3",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, TURNO) "
    "VALUES (6, 2, 1, SYSDATE, 'T')",
    "INSERT INTO VORKA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, TURNO) "
    "VALUES (7, 1, 1, SYSDATE, 'N')",
    // history: the newest row counts, not the last inserted nor the open one
    "INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO) VALUES (10, 1, 'A')",
    "INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO) VALUES (30, 1, 'D')",
    "INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO) VALUES (20, 1, 'E')",
    "INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO) VALUES (15, 2, 'E')",
};

struct Case {
    const char* name;
    const char* argument;  // a column of TABELA_PCP T (so the call runs per row, on the server)
    int id;                // the row of T
    const char* tabela;    // SITUACAO_TABELA_PCP, "" for null
    const char* historico; // SITUACAO_HISTORICO, "" for null
};

const Case kCases[] = {
    {"started_newest_history_deactivated", "T.ID_TABELA_PCP", 1, "Iniciada", "D"},
    {"concluded_one_history_row", "T.ID_TABELA_PCP", 2, "Concluída", "E"},
    {"programmed_without_history", "T.ID_TABELA_PCP", 3, "Programada", ""},
    {"unknown_code_is_programmed", "T.ID_TABELA_PCP", 4, "Programada", ""},
    {"no_situation", "T.ID_TABELA_PCP", 5, "", ""},
    {"null_argument", "T.ID_FAMILIA", 1, "", ""},
    {"table_that_does_not_exist", "T.ID_TABELA_PCP + 100", 1, "", ""},
};

QString text(const oradb::Variant& v) { return v.isNull() ? QString() : v.toString(); }

class PgRoutines : public ::testing::Test {
protected:
    static void fill(oradb::Session& s)
    {
        erp::createSchema(s, {{"VORKA_USER", "segredo"}});
        for (const char* sql : kFixture) s.execute(sql);
        s.commit();
    }
};

TEST_F(PgRoutines, ServerFunctionsAnswerAsTheEmbeddedOnes)
{
    QTemporaryDir dir;
    auto embedded = oradb::Session::openOwner(dir.filePath("erp.db"));
    fill(*embedded);
    pgtest::ScratchDatabase db("routines");
    auto server = oradb::Session::openOwner(QString::fromStdString(db.url()));
    fill(*server);

    const QString pkg = "VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* fn : {"SITUACAO_TABELA_PCP", "SITUACAO_HISTORICO"}) {
            const QString sql = QString("SELECT %1%2(%3) R FROM VORKA_PCP.TABELA_PCP T WHERE T.ID_TABELA_PCP = :ID").arg(pkg, fn, c.argument);
            const QString expect = QString::fromUtf8(QByteArray(fn) == "SITUACAO_TABELA_PCP" ? c.tabela : c.historico);
            EXPECT_EQ(text(embedded->scalar(sql, {{"ID", oradb::Variant(c.id)}})), expect) << fn << " embedded";
            EXPECT_EQ(text(server->scalar(sql, {{"ID", oradb::Variant(c.id)}})), expect) << fn << " server";
        }
    }
    // per row on the server against the C++ routine the session runs for a constant argument:
    // the line's visibility by shift, the company permission of the logged-in user
    const struct {
        const char* perRow;
        const char* argument;  // the column that varies
        const char* constant;  // %1: the row's argument written as a literal
    } kSameAnswer[] = {
        {"NVL(VORKA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(T.ID_TABELA_PCP, T.ID_LINHA_PRODUCAO, 'M'), 1)", "T.ID_TABELA_PCP",
         "NVL(VORKA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(%1, 1, 'M'), 1)"},
        {"VORKA.PERMISSAO_EMPRESA(T.CODIGO_EMPRESA)", "T.CODIGO_EMPRESA", "VORKA.PERMISSAO_EMPRESA(%1)"},
        {"VORKA.PERMISSAO_EMPRESA(T.ID_FAMILIA)", "T.ID_FAMILIA", "VORKA.PERMISSAO_EMPRESA(%1)"},
    };
    // the owner, and a station's user who may work on company 1 only
    const std::string login = "estacao_" + std::to_string(getpid());
    server->execNative(QString::fromStdString("SELECT oradb.create_user('" + login + "', 'pw'), oradb.grant_role('" + login + "', 'VORKA_USER')"));
    server->execute("INSERT INTO VORKA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (:U, 1)", {{"U", QString::fromStdString(login).toUpper()}});
    server->commit();
    auto station = oradb::Session::open(QString::fromStdString(db.url()), QString::fromStdString(login), "pw");
    station->setRole("VORKA_USER", "segredo");
    for (oradb::Session* s : {server.get(), station.get()})
        for (const auto& f : kSameAnswer)
            for (int id : {1, 2, 3, 6, 7}) {
                const std::vector<std::pair<QString, oradb::Variant>> binds{{"ID", oradb::Variant(id)}};
                const QString row = "FROM VORKA_PCP.TABELA_PCP T WHERE T.ID_TABELA_PCP = :ID";
                const oradb::Variant v = s->scalar(QString("SELECT %1 R ").arg(f.argument) + row, binds);
                const QString constant = QString("SELECT %1 R FROM DUAL").arg(QString(f.constant).arg(v.isNull() ? "NULL" : v.toString()));
                EXPECT_EQ(text(s->scalar(QString("SELECT %1 R ").arg(f.perRow) + row, binds)), text(s->scalar(constant)))
                    << s->user().toStdString() << ": " << f.perRow << " table " << id;
            }
    // the station sees company 2 refused, as its user has no row for it
    EXPECT_EQ(station->scalar("SELECT VORKA.PERMISSAO_EMPRESA(T.CODIGO_EMPRESA) R FROM VORKA_PCP.TABELA_PCP T WHERE T.ID_TABELA_PCP = 6").toInt(), 0);
    station.reset();
    server.reset();
    pgtest::Connection(pgtest::serverUrl()).exec("DROP OWNED BY " + login + " CASCADE; DROP ROLE IF EXISTS " + login);
}


// The functions of the station's booking and destination checks: tares of a box, the automatic
// quartering rule, the hours a carcass spent in the chamber.
const char* const kBookingFixture[] = {
    // both packagings; only the collective one; individual without a tare; none at all
    "INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, EMBALAGEM_INDIVIDUAL, TARA_EMBALAGEM, EMBALAGEM_COLETIVA, TARA_CAIXA) "
    "VALUES (1, '101', 1, 0.05, 1, 1.2)",
    "INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, EMBALAGEM_INDIVIDUAL, TARA_EMBALAGEM, EMBALAGEM_COLETIVA, TARA_CAIXA) "
    "VALUES (2, '102', 0, 0.05, 1, 0.8)",
    "INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, EMBALAGEM_INDIVIDUAL, TARA_EMBALAGEM, EMBALAGEM_COLETIVA, TARA_CAIXA) "
    "VALUES (3, '103', 1, NULL, NULL, 0.8)",
    // an active rule for 1, an inactive one for 2, none for 3
    "INSERT INTO VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO (SEQUENCIAL_PRODUTO, ATIVO) VALUES (1, 1)",
    "INSERT INTO VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO (SEQUENCIAL_PRODUTO, ATIVO) VALUES (2, 0)",
    // chamber closed and opened: a minute short of a day, a day, ninety minutes, still closed,
    // opened before it was closed, half a minute short of an hour
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (1, TO_DATE('10/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('11/01/2026 07:59:00', 'DD/MM/YYYY HH24:MI:SS'))",
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (2, TO_DATE('10/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('11/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'))",
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (3, TO_DATE('28/02/2026 23:00:00', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('01/03/2026 00:30:00', 'DD/MM/YYYY HH24:MI:SS'))",
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (4, TO_DATE('10/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'), NULL)",
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (5, TO_DATE('10/01/2026 09:30:00', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('10/01/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'))",
    "INSERT INTO VORKA_PEC.HISTORICO_ABERTURA_CAMARA (ID_HISTORICO_ABERTURA_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA) "
    "VALUES (6, TO_DATE('10/01/2026 10:00:00', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('10/01/2026 10:59:30', 'DD/MM/YYYY HH24:MI:SS'))",
};

const char* const kTara = "SELECT VORKA_VEN.PESO_BRUTO_PRODUTO(P.SEQUENCIAL_PRODUTO %1, :PL, :PC, :CX) R FROM VORKA_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = :ID";
const char* const kRegra = "SELECT VORKA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO.PRODUTO_QUARTEIO_AUTOMATICO(P.SEQUENCIAL_PRODUTO %1) R "
                           "FROM VORKA_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = :ID";
const char* const kHoras = "SELECT VORKA.HORAS(VORKA.DIFERENCA_DATA_HORA(H.DATA_FECHAMENTO_CAMARA, H.DATA_ABERTURA_CAMARA)) R "
                           "FROM VORKA_PEC.HISTORICO_ABERTURA_CAMARA H WHERE H.ID_HISTORICO_ABERTURA_CAMARA = :ID";
const char* const kDias = "SELECT VORKA.DIFERENCA_DATA_HORA(H.DATA_FECHAMENTO_CAMARA, H.DATA_ABERTURA_CAMARA) R "
                          "FROM VORKA_PEC.HISTORICO_ABERTURA_CAMARA H WHERE H.ID_HISTORICO_ABERTURA_CAMARA = :ID";

struct BookingCase {
    const char* name;
    const char* sql;      // %1: added to the product's column ("+ 100": a product that does not exist)
    const char* shift;
    int id;
    oradb::Variant pl, pc, cx;
    std::optional<double> expect;
};

const oradb::Variant kNull;
const BookingCase kBookingCases[] = {
    {"tare_both_packagings", kTara, "", 1, 0, 3, 1, 1.35},
    {"tare_collective_only_plus_net", kTara, "", 2, 10.5, 3, 2, 12.1},
    {"tare_individual_without_tare", kTara, "", 3, 2, 4, 1, 2},
    {"tare_null_counts_are_zero", kTara, "", 1, kNull, kNull, kNull, 0},
    {"tare_unknown_product", kTara, "+ 100", 1, 0, 1, 1, std::nullopt},
    {"rule_active", kRegra, "", 1, {}, {}, {}, 1},
    {"rule_inactive", kRegra, "", 2, {}, {}, {}, 0},
    {"rule_none", kRegra, "", 3, {}, {}, {}, 0},
    {"hours_minute_short_of_a_day", kHoras, "", 1, {}, {}, {}, 23},
    {"hours_a_day", kHoras, "", 2, {}, {}, {}, 24},
    {"hours_across_the_month", kHoras, "", 3, {}, {}, {}, 1},
    {"hours_still_closed", kHoras, "", 4, {}, {}, {}, std::nullopt},
    {"hours_opened_before_closed", kHoras, "", 5, {}, {}, {}, -1},
    {"hours_half_a_minute_short", kHoras, "", 6, {}, {}, {}, 1},
    {"days_ninety_minutes", kDias, "", 3, {}, {}, {}, 0.0625},
    {"days_still_closed", kDias, "", 4, {}, {}, {}, std::nullopt},
};

TEST_F(PgRoutines, BookingFunctionsAnswerAsTheEmbeddedOnes)
{
    auto fillBooking = [](oradb::Session& s) {
        erp::createSchema(s, {{"VORKA_USER", "segredo"}});
        for (const char* sql : kBookingFixture) s.execute(sql);
        s.commit();
    };
    QTemporaryDir dir;
    auto embedded = oradb::Session::openOwner(dir.filePath("erp.db"));
    fillBooking(*embedded);
    pgtest::ScratchDatabase db("routines");
    auto server = oradb::Session::openOwner(QString::fromStdString(db.url()));
    fillBooking(*server);
    // a station's user, whose role must be allowed to run them
    const std::string login = "balanca_" + std::to_string(getpid());
    server->execNative(QString::fromStdString("SELECT oradb.create_user('" + login + "', 'pw'), oradb.grant_role('" + login + "', 'VORKA_USER')"));
    server->commit();
    auto station = oradb::Session::open(QString::fromStdString(db.url()), QString::fromStdString(login), "pw");
    station->setRole("VORKA_USER", "segredo");

    for (const BookingCase& c : kBookingCases) {
        SCOPED_TRACE(c.name);
        const QString sql = QString(c.sql).replace("%1", c.shift);
        std::vector<std::pair<QString, oradb::Variant>> binds{{"ID", oradb::Variant(c.id)}};
        if (sql.contains(":PL")) binds.insert(binds.end(), {{"PL", c.pl}, {"PC", c.pc}, {"CX", c.cx}});
        for (oradb::Session* s : {embedded.get(), server.get(), station.get()}) {
            const oradb::Variant v = s->scalar(sql, binds);
            const char* where = s == embedded.get() ? "embedded" : s == server.get() ? "server" : "station";
            ASSERT_EQ(v.isNull(), !c.expect.has_value()) << where;
            if (c.expect) {
                EXPECT_NEAR(v.toDouble(), *c.expect, 1e-9) << where;
            }
        }
    }
    station.reset();
    server.reset();
    pgtest::Connection(pgtest::serverUrl()).exec("DROP OWNED BY " + login + " CASCADE; DROP ROLE IF EXISTS " + login);
}

}  // namespace
