// desossa-sql end to end, as a subprocess on a database file.
#include "fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

using erp_test::Result;

// Runs desossa-sql as a child process and compares its exit code, standard output and standard
// error. Each fixture test starts from a new database file on which SetUp has run --init, and
// hands over its statements as input or with -f. Where a test needs a user or looks at the schema
// directly, it opens the same file in an owner session of this process and closes it before the
// next run. Query results are expected as a line of column names followed by one line per row,
// with tabs between the columns.
Result desossaSql(const QStringList& args, const QString& input = QString(),
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return erp_test::runProgram(DESOSSA_SQL_EXE, args, input, env);
}

class DesossaSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("plant.db");
        const Result init = desossaSql({"--db", db, "--init"});
        // A failed --init stops the test here with the program's own message, before any check
        // that needs the schema.
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }
    // Puts the fixture's database in front, so extra holds just the further options. An empty
    // input goes with -f.
    Result sql(const QString& input, QStringList extra = {})
    {
        return desossaSql(QStringList{"--db", db} + extra, input);
    }
    QTemporaryDir dir;
    QString db;
};

TEST(DesossaSqlHelp, ListsTheOptions)
{
    const Result r = desossaSql({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("usage: desossa-sql --db FILE")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("--init")) << r.out.toStdString();
}

TEST_F(DesossaSql, InitCreatesTheSchemaInANewFile)
{
    {
        auto s = oradb::Session::openOwner(db);
        EXPECT_TRUE(erp::hasSchema(*s));
    }
    // again on the same file: nothing to create, and it says so instead of passing for a new plant
    const Result again = desossaSql({"--db", db, "--init"}, "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "desossa-sql: " + db + " already holds the ERP schema; --init changed nothing\n");
    // The query is valid, yet it prints nothing: the refused --init ends the run before the
    // statements.
    EXPECT_EQ(again.out, "");
    const Result after = desossaSql({"--db", db}, "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n");
    EXPECT_EQ(after.out, "N\n1\n");
}

TEST_F(DesossaSql, StatementsEndWithSemicolonAndBlocksWithSlash)
{
    // Semicolons inside the BEGIN and DECLARE blocks do not end the statement; the slash alone on
    // its line does. The last select has no semicolon and is ended by a slash as well.
    const Result r = sql("-- a comment line\n"
                      "INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO)\n"
                      "  VALUES (7, 1);\n"
                      "BEGIN\n"
                      "  INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (7, 2);\n"
                      "  INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (7, 3);\n"
                      "END;\n"
                      "/\n"
                      "DECLARE\n"
                      "  N NUMBER;\n"
                      "BEGIN\n"
                      "  SELECT MAX(NUMERO) INTO N FROM VORKA.CLAUSULA_IN WHERE CHAVE = 7;\n"
                      "  INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (7, N * 10);\n"
                      "END;\n"
                      "/\n"
                      "\n"
                      "SELECT NUMERO\n"
                      "  FROM VORKA.CLAUSULA_IN\n"
                      " WHERE CHAVE = 7 ORDER BY NUMERO;\n"
                      "select count(*) total from vorka.clausula_in\n"
                      "/\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The plain insert gives 1 and the first block 2 and 3; the second block reads the maximum 3
    // and adds 3 * 10 = 30, which makes four rows. Inserts and blocks print nothing, and the
    // unquoted alias total comes out in upper case.
    EXPECT_EQ(r.out, "NUMERO\n1\n2\n3\n30\nTOTAL\n4\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(DesossaSql, BindsNullsNumbersAndDates)
{
    // Bind names match without regard to case, and the leading colon is optional on the command
    // line: nome fills :NOME and :VALOR fills :valor, where 41 + 1 gives 42.
    const Result r = sql("SELECT :NOME NOME, :valor + 1 MAIS_UM, NULL VAZIO, 2.5 MEIO, 1/4 QUARTO, -3 NEG,\n"
                      "       TO_DATE('25/12/2024 13:05:09', 'DD/MM/YYYY HH24:MI:SS') QUANDO,\n"
                      "       TO_DATE('01/02/2025', 'DD/MM/YYYY') DIA, 'a' || CHR(9) || 'b' || CHR(10) || 'c\\' TAB\n"
                      "  FROM DUAL;\n",
                      {"--bind", "nome=caixa 1", "--bind", ":VALOR=41"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // NULL is an empty field, so two tabs meet, and a date shows its time even at midnight. A tab,
    // line feed or backslash inside a value is written as an escape, which keeps a row on one line
    // and its columns countable.
    EXPECT_EQ(r.out,
              "NOME\tMAIS_UM\tVAZIO\tMEIO\tQUARTO\tNEG\tQUANDO\tDIA\tTAB\n"
              "caixa 1\t42\t\t2.5\t0.25\t-3\t25/12/2024 13:05:09\t01/02/2025 00:00:00\ta\\tb\\nc\\\\\n");
}

TEST_F(DesossaSql, ErrorsGoToStderrAndTheRunContinues)
{
    // The second insert repeats key 1 and :FALTA has no value. The final count must still run and
    // find 1, so the first insert outlives the errors after it.
    const Result r = sql("SELECT * FROM VORKA.NAO_EXISTE;\n"
                      "INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Um');\n"
                      "INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'De novo');\n"
                      "SELECT :FALTA X FROM DUAL;\n"
                      "SELECT COUNT(*) N FROM VORKA_FIS.EMPRESA;\n");
    // One failed statement is enough for exit code 1, even when the last one succeeds.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "N\n1\n");
    const QStringList erros = r.err.split('\n', Qt::SkipEmptyParts);
    // Fatal, because the checks below index the three lines.
    ASSERT_EQ(erros.size(), 3) << r.err.toStdString();
    EXPECT_TRUE(erros[0].startsWith("ORA-")) << erros[0].toStdString();
    EXPECT_TRUE(erros[1].startsWith("ORA-00001")) << erros[1].toStdString();
    EXPECT_TRUE(erros[2].startsWith("ORA-01008")) << erros[2].toStdString();
}

TEST_F(DesossaSql, LoginTakesThePasswordFromFileOrEnvironmentOnly)
{
    {
        auto s = oradb::Session::openOwner(db);
        s->createUser("OPERADOR", "senha-do-teste", {"VORKA_USER"});
    }
    const QString query = "SELECT USER U FROM DUAL;\n";
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DESOSSA_PASSWORD", "senha-do-teste");
    Result r = desossaSql({"--db", db, "--user", "OPERADOR"}, query, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // USER shows that the run was logged in as OPERADOR and not as the schema owner.
    EXPECT_EQ(r.out, "U\nOPERADOR\n");

    QFile f(dir.filePath("senha"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds a wrong password while the variable in env still holds the right one, so
    // ORA-01017 shows that the file wins.
    f.write("senha-errada\n");
    f.close();
    r = desossaSql({"--db", db, "--user", "OPERADOR", "--password-file", f.fileName()}, query, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("ORA-01017")) << r.err.toStdString();
    EXPECT_EQ(r.out, "");

    // A password given as an argument can be seen in the process list. The option must fail the
    // run although the password is right.
    r = desossaSql({"--db", db, "--user", "OPERADOR", "--password", "senha-do-teste"}, query);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");

    // a password file that cannot be read is named with the reason, never taken as empty
    for (const QString& ruim : {dir.filePath("nao-existe"), dir.path()}) {
        // One path is missing, the other exists but is a folder, which cannot be read as a file.
        SCOPED_TRACE(ruim.toStdString());
        r = desossaSql({"--db", db, "--user", "OPERADOR", "--password-file", ruim}, query, env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith("desossa-sql: cannot read the password file " + ruim + ": ")) << r.err.toStdString();
        // ORA-01017 here would mean that a login was tried after all, with an empty password or
        // with the one from the variable.
        EXPECT_FALSE(r.err.contains("ORA-01017")) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(DesossaSql, ReadsAScriptFile)
{
    QFile f(dir.filePath("script.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:E); END;\n/\nselect VORKA.PKG_VORKA.Get_Empresa EMPRESA from dual;\n");
    // Closing flushes the buffered text, so the program finds the whole script.
    f.close();
    const Result r = sql(QString(), {"-f", f.fileName(), "--bind", "E=3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The block sets company 3 from the bind and the select after it reads it back, which works
    // because both run in one session.
    EXPECT_EQ(r.out, "EMPRESA\n3\n");
}

}  // namespace
