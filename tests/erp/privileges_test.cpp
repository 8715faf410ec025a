// Privileges through the SQL shell with a real login: without the application role a user
// reaches no ERP object; SET ROLE ... IDENTIFIED BY with the right password opens what the
// screens use.
#include "fixture.h"
#include "oradb/engine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

const char* const kRolePassword = "Papel-Segredo-7";

class Privileges : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("plant.db");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESOSSA_ROLE_PASSWORD", kRolePassword);
        ASSERT_EQ(run({"--db", db, "--init"}, QString(), env).exitCode, 0);
        auto owner = oradb::Session::openOwner(db);
        owner->createUser("OPERADOR", "senha-operador", {"VORKA_USER"});
        owner->createUser("VISITANTE", "senha-visitante");
        writePassword("OPERADOR", "senha-operador");
        writePassword("VISITANTE", "senha-visitante");
    }
    void writePassword(const QString& user, const QString& password)
    {
        QFile f(dir.filePath(user + ".pw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8());
    }
    using Result = erp_test::Result;
    static Result run(const QStringList& args, const QString& input,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        return erp_test::runProgram(DESOSSA_SQL_EXE, args, input, env);
    }
    Result as(const QString& user, const QString& script)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DESOSSA_PASSWORD");
        return run({"--db", db, "--user", user, "--password-file", dir.filePath(user + ".pw")}, script, env);
    }
    // The ORA codes of the errors a script printed, in order.
    static QStringList codes(const Result& r)
    {
        QStringList out;
        static const QRegularExpression ora("^(ORA-\\d{5})", QRegularExpression::MultilineOption);
        for (auto it = ora.globalMatch(r.err); it.hasNext();) out << it.next().captured(1);
        return out;
    }
    QTemporaryDir dir;
    QString db;
};

// What a screen does, one statement each.
const struct {
    const char* what;
    const char* sql;
    const char* withoutRole;  // ORA code without the role ("" = allowed)
} kCases[] = {
    {"select a table", "SELECT COUNT(*) N FROM VORKA_PEC.PESAGEM_DESOSSA;\n", "ORA-00942"},
    {"insert", "INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1);\n", "ORA-00942"},
    {"update", "UPDATE VORKA_PEC.PESAGEM_DESOSSA SET PESO = 0;\n", "ORA-00942"},
    {"delete", "DELETE FROM VORKA_PEC.PESAGEM_DESOSSA;\n", "ORA-00942"},
    {"delete without FROM", "DELETE VORKA_PCP.LOTE_ENTRADA WHERE 1 = 0;\n", "ORA-00942"},
    {"a table in a subquery", "SELECT 1 N FROM DUAL WHERE EXISTS (SELECT 1 FROM VORKA_FIS.EMPRESA);\n", "ORA-00942"},
    {"a sequence", "SELECT VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL N FROM DUAL;\n", "ORA-00942"},
    {"a package procedure", "BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;\n/\n", "ORA-06550"},
    {"a package function in SQL", "SELECT VORKA.PKG_VORKA.GET_EMPRESA N FROM DUAL;\n", "ORA-00904"},
    {"a package variable", "BEGIN VORKA.PKG_VORKA.V_NO_INSERT := 1; END;\n/\n", "ORA-06550"},
    {"a standalone procedure", "BEGIN VORKA.SET_NLS_PARAMETERS; END;\n/\n", "ORA-06550"},
    {"a table inside a block", "DECLARE N NUMBER; BEGIN SELECT COUNT(*) INTO N FROM VORKA.CONFIG_VORKA; END;\n/\n", "ORA-00942"},
    {"the hand-over rows", "INSERT INTO VORKA.VORKA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*X', 'Y', 1);\n", ""},
    {"the user dictionary", "SELECT COUNT(*) N FROM ALL_USERS;\n", ""},
};

TEST_F(Privileges, WithoutTheRoleNothingOfTheErpIsReachable)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result r = as("OPERADOR", c.sql);
        EXPECT_EQ(codes(r).join(','), QString(c.withoutRole)) << r.err.toStdString();
    }
    // nothing was removed or written by the refused statements
    auto owner = oradb::Session::openOwner(db);
    EXPECT_EQ(owner->scalar("SELECT COUNT(*) FROM VORKA.CONFIG_VORKA").toInt(), 1);
}

TEST_F(Privileges, TheRoleWithItsPasswordOpensWhatTheScreensUse)
{
    const QString setRole = QString("SET ROLE VORKA_USER IDENTIFIED BY \"%1\";\n").arg(kRolePassword);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const Result r = as("OPERADOR", setRole + c.sql);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Privileges, AWrongRolePasswordOrAnUngrantedRoleEnablesNothing)
{
    const struct {
        const char* user;
        QString script;
        const char* codes;
    } cases[] = {
        {"OPERADOR", "SET ROLE VORKA_USER IDENTIFIED BY errada;\nSELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n", "ORA-01979,ORA-00942"},
        {"OPERADOR", "SET ROLE VORKA_USER;\nSELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n", "ORA-01979,ORA-00942"},
        {"VISITANTE", QString("SET ROLE VORKA_USER IDENTIFIED BY \"%1\";\nSELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n").arg(kRolePassword),
         "ORA-01924,ORA-00942"},
        {"OPERADOR", "SET ROLE NAO_EXISTE IDENTIFIED BY x;\n", "ORA-01924"},
        // a logged-in user gives no privileges, not even to itself
        {"OPERADOR", "GRANT SELECT ON VORKA.CONFIG_VORKA TO OPERADOR;\nSELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n",
         "ORA-01031,ORA-00942"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const Result r = as(c.user, c.script);
        EXPECT_EQ(codes(r).join(','), QString(c.codes)) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
    }
}

TEST_F(Privileges, GrantsGiveExactlyWhatTheyName)
{
    // owner mode (no --user) is the file owner's tool: it grants
    const Result g = run({"--db", db},
                         "GRANT SELECT ON VORKA.CONFIG_VORKA TO VISITANTE;\n"
                         "GRANT EXECUTE ON VORKA.PKG_VORKA TO VISITANTE;\n"
                         "GRANT SELECT ON VORKA.NAO_EXISTE TO VISITANTE;\n"
                         "GRANT EXECUTE ON VORKA.CONFIG_VORKA TO VISITANTE;\n"
                         "GRANT SELECT ON VORKA.CONFIG_VORKA TO NINGUEM;\n"
                         "GRANT NAO_EXISTE TO VISITANTE;\n");
    EXPECT_EQ(codes(g).join(','), "ORA-00942,ORA-00990,ORA-01917,ORA-01919") << g.err.toStdString();

    const Result r = as("VISITANTE",
                        "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n"
                        "UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = 1;\n"
                        "DELETE FROM VORKA.CONFIG_VORKA;\n"
                        "SELECT VORKA.PKG_VORKA.GET_EMPRESA N FROM DUAL;\n"
                        "SELECT COUNT(*) N FROM VORKA_FIS.EMPRESA;\n");
    EXPECT_EQ(codes(r).join(','), "ORA-01031,ORA-01031,ORA-00942") << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("N\n1\n")) << r.out.toStdString();
}

TEST(Grants, EveryErpTableAndSequenceIsGrantedToTheApplicationRole)
{
    // A schema file that adds a table or sequence grants it (see src/erp/README.md).
    auto s = erp_test::memoryErp();
    const char* sql =
        "SELECT NAME FROM (SELECT name AS NAME FROM sqlite_master WHERE type IN ('table', 'view') AND name LIKE '%.%'"
        "                  UNION SELECT NAME FROM \"ORADB$TEMP_TABLES\" UNION SELECT NAME FROM \"ORADB$SEQUENCES\")"
        " WHERE NAME NOT IN ('VORKA.SCHEMA_ARQUIVO')"
        "   AND NOT EXISTS (SELECT 1 FROM \"ORADB$GRANTS\" G WHERE G.OBJECT = NAME AND G.GRANTEE IN ('VORKA_USER', 'PUBLIC'))"
        " ORDER BY NAME";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(oradb::internal::handle(*s), sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(oradb::internal::handle(*s));
    QStringList missing;
    while (sqlite3_step(st) == SQLITE_ROW) missing << reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    EXPECT_TRUE(missing.isEmpty()) << "not granted to VORKA_USER: " << missing.join(", ").toStdString();
}

}  // namespace
