// The command-line tools on a PostgreSQL database: the schema created by desossa-sql --init,
// the shell's output the same as on a database file, the demo plant written by desossa-erp,
// the demo users logging in to the shell.
#include "pg/pg_test_server.h"
#include "support/Programa.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::runProgram;

// Passwords for the programs under test, added to a copy of the environment so that the test
// process's own stays as it was. The demo password must equal the text written to the password
// file in the last test.
QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESOSSA_ROLE_PASSWORD", "PAPEL0123456789ABCDEFGHIJKLMN");
    env.insert("DESOSSA_DEMO_PASSWORD", "senha demo");
    return env;
}

// Opens a connection of its own for the query, so it sees only what the programs have committed.
// On failure it returns the server's message, which then shows up in the failed comparison.
std::string value(const std::string& url, const std::string& sql)
{
    pgtest::Connection c(url);
    PGresult* r = PQexec(c.get(), sql.c_str());
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : PQresultErrorMessage(r);
    PQclear(r);
    return v;
}

TEST(PgTools, InitCreatesTheSchemaOnceAndTheShellQueriesIt)
{
    pgtest::ScratchDatabase db("init");
    const QString url = QString::fromStdString(db.url());
    // An ASSERT, because the remaining steps would only repeat the failure on a database without a
    // schema.
    const auto r = runProgram(DESOSSA_SQL_EXE, {"--init", "--db", url}, QString(), environment());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // the second run finds every file applied, changes nothing and says so
    const auto again = runProgram(DESOSSA_SQL_EXE, {"--init", "--db", url}, QString(), environment());
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already holds the ERP schema")) << again.err.toStdString();
    // One row per applied file: the total equals the distinct names, so the second run has
    // recorded nothing twice, and the count above zero rules out an empty table passing.
    EXPECT_EQ(value(db.url(), "SELECT count(*) = count(DISTINCT arquivo) AND count(*) > 0 FROM vorka.schema_arquivo"), "t");
    // to_regclass gives NULL for a table that does not exist instead of raising an error, so the
    // answer is a plain "t" or "f".
    EXPECT_EQ(value(db.url(), "SELECT to_regclass('vorka_pec.pesagem_desossa') IS NOT NULL"), "t");
    // Oracle syntax on purpose: TRUNC(SYSDATE) - 1 and the upper-case names have to work through
    // the shell on the server as well.
    const auto q = runProgram(DESOSSA_SQL_EXE, {"--db", url},
                              "SELECT COUNT(*) N FROM VORKA_PCP.LOTE_ENTRADA WHERE DATA_PRODUCAO >= TRUNC(SYSDATE) - 1;\n", environment());
    EXPECT_EQ(q.exitCode, 0) << q.err.toStdString();
    EXPECT_TRUE(q.out.contains("N")) << q.out.toStdString();
}

TEST(PgTools, TheShellShowsValuesAsOnTheEmbeddedDatabase)
{
    // dates with and without their time, a date as text among texts, a text among dates
    const QString script =
        "SELECT TRUNC(SYSDATE) - TRUNC(SYSDATE) ZERO, TO_DATE('01/02/2025', 'DD/MM/YYYY') DIA,\n"
        "       TO_DATE('01/02/2025 13:05', 'DD/MM/YYYY HH24:MI') HORA, TRUNC(TO_DATE('01/02/2025 13:05', 'DD/MM/YYYY HH24:MI')) TRUNCADO,\n"
        "       ROUND(TO_DATE('16/02/2025', 'DD/MM/YYYY'), 'MM') MES, NVL(:VAZIO, TO_DATE('01/02/2025 13:05', 'DD/MM/YYYY HH24:MI')) TEXTO,\n"
        "       DECODE(:VAZIO, NULL, TRUNC(TO_DATE('01/02/2025 13:05', 'DD/MM/YYYY HH24:MI')), :VAZIO) DATA\n"
        "  FROM DUAL;\n";
    // Tab-separated titles, then the row. ROUND to the month moves the 16th up to 01/03/2025. NVL
    // has a text first, so its date becomes text in the default format and loses 13:05. DECODE's
    // first result is a date, so DATA prints like the other dates, with 00:00:00.
    const QString expected = "ZERO\tDIA\tHORA\tTRUNCADO\tMES\tTEXTO\tDATA\n"
                             "0\t01/02/2025 00:00:00\t01/02/2025 13:05:00\t01/02/2025 00:00:00\t01/03/2025 00:00:00\t01/02/2025\t01/02/2025 00:00:00\n";
    pgtest::ScratchDatabase db("shell");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same --db option takes a server URL or a file path; the loop holds both to one expected
    // text, so a difference between the engines fails under the name in the trace.
    for (const QString& name : {QString::fromStdString(db.url()), dir.filePath("plant.db")}) {
        SCOPED_TRACE(name.toStdString());
        const auto init = runProgram(DESOSSA_SQL_EXE, {"--init", "--db", name}, QString(), environment());
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
        // VAZIO is bound without a value and counts as null: NVL falls through to its date and
        // DECODE matches its NULL branch.
        const auto r = runProgram(DESOSSA_SQL_EXE, {"--db", name, "--bind", "VAZIO="}, script, environment());
        // Checked first, since a message on the error stream explains a wrong or missing row
        // better than the comparison of the output does.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected);
    }
}

TEST(PgTools, DemoWritesThePlantOnceAndItsUsersLogIn)
{
    pgtest::ScratchDatabase db("demo");
    const QString url = QString::fromStdString(db.url());
    const auto first = runProgram(DESOSSA_ERP_EXE, {"demo", url}, QString(), environment(), 300000);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("demo plant written to")) << first.out.toStdString();
    EXPECT_NE(value(db.url(), "SELECT count(*) FROM vorka_fis.empresa"), "0");

    // A second run must refuse rather than add a second plant to the same database, and it must
    // say why.
    const auto again = runProgram(DESOSSA_ERP_EXE, {"demo", url}, QString(), environment());
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already holds a plant")) << again.err.toStdString();

    QTemporaryDir dir;
    const QString passwordFile = dir.filePath("senha");
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the shell is
        // started to read it.
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("senha demo\n");
    }
    // The file ends in a newline that is not part of the password: the login succeeds only if the
    // shell strips it, as the demo password was set without one.
    const auto login = runProgram(DESOSSA_SQL_EXE, {"--db", url, "--user", "OPERADOR", "--password-file", passwordFile},
                                  "SELECT USER FROM DUAL;\n", environment());
    EXPECT_EQ(login.exitCode, 0) << login.err.toStdString();
    EXPECT_TRUE(login.out.contains("OPERADOR")) << login.out.toStdString();
    {
        // Replaces the whole content, so only the wrong password remains for the second login.
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("errada\n");
    }
    const auto refused = runProgram(DESOSSA_SQL_EXE, {"--db", url, "--user", "OPERADOR", "--password-file", passwordFile},
                                    "SELECT USER FROM DUAL;\n", environment());
    EXPECT_NE(refused.exitCode, 0);
    // The server's refusal must reach the user under Oracle's code for an invalid user name or
    // password, not as PostgreSQL's own text.
    EXPECT_TRUE(refused.err.contains("ORA-01017")) << refused.err.toStdString();
}

}  // namespace
