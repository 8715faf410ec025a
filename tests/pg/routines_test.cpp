// The package functions a screen query calls with columns as arguments run on the server as
// PL/pgSQL: over one fixture they must answer as the C++ routines do on the embedded engine.
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"
#include "pg/pg_test_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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

}  // namespace
