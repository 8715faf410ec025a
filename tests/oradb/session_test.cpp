// Logging in with a user and password, roles, and what the database file keeps of them.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace oradbtest;

namespace {

// Each test gets its own temporary directory and database file, with one granted role and one user
// set up through the owner session. That session stays open while a test logs in a second time on
// the same file.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("erp.db");
        owner = fixtureSession(file);
        owner->createRole("VORKA_USER", "RoleSenha1");
        // The grant alone does not switch the role on: it has its own password, which
        // RolesNeedTheirPassword relies on.
        owner->createUser("OPERADOR", "Segredo#2024", {"VORKA_USER"});
    }
    // Turns the outcome of a login into a number that can be compared: the error's code, or 0 when
    // the session opens. The opened session is dropped at once, and exceptions of other types pass
    // through and fail the test.
    int loginCode(const QString& user, const QString& password)
    {
        try {
            oradb::Session::open(file, user, password);
        } catch (const oradb::Error& e) {
            return e.code();
        }
        return 0;
    }
    QTemporaryDir dir;
    QString file;
    // Declared after dir, so it is destroyed first and the session ends before the temporary
    // directory is removed.
    std::unique_ptr<oradb::Session> owner;
};

TEST_F(Login, PasswordIsCheckedAndUserNameIsCaseInsensitive)
{
    auto s = oradb::Session::open(file, "operador", "Segredo#2024");
    EXPECT_EQ(s->user(), "OPERADOR");
    EXPECT_EQ(s->scalar("SELECT USER FROM DUAL").toString(), "OPERADOR");
    EXPECT_TRUE(s->userHasRole("OPERADOR", "VORKA_USER"));

    // Differs from the stored password in the case of its first letter alone.
    EXPECT_EQ(loginCode("OPERADOR", "segredo#2024"), 1017) << "passwords are case-sensitive";
    EXPECT_EQ(loginCode("OPERADOR", ""), 1017);
    EXPECT_EQ(loginCode("NINGUEM", "Segredo#2024"), 1017) << "an unknown user gets the same answer";
}

TEST_F(Login, PasswordsAreNotKeptInClear)
{
    // Ends the session before its files are read back. The loop then takes in all files of the
    // directory, not just erp.db, so text left in a side file would count too.
    owner.reset();
    QByteArray bytes;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes += f.readAll();
    }
    // With nothing read, the three checks below would pass without proving anything.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("Segredo#2024"));
    EXPECT_FALSE(bytes.contains("RoleSenha1"));
    // Catches a password that was merely written as hex digits.
    EXPECT_FALSE(bytes.contains(QString("Segredo#2024").toUtf8().toHex()));
}

TEST_F(Login, RolesNeedTheirPassword)
{
    auto s = oradb::Session::open(file, "OPERADOR", "Segredo#2024");
    EXPECT_FALSE(s->roleEnabled("VORKA_USER"));
    try {
        s->setRole("VORKA_USER", "errada");
        ADD_FAILURE() << "a wrong role password was accepted";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 1979);
    }
    EXPECT_FALSE(s->roleEnabled("VORKA_USER"));

    oradb::Query q(s.get());
    q.SQL.setText("SET ROLE VORKA_USER IDENTIFIED BY RoleSenha1");
    q.ExecSQL();
    EXPECT_TRUE(s->roleEnabled("VORKA_USER"));

    // Created but not granted to OPERADOR, so even the right password must fail, with 1924 and not
    // the 1979 of a wrong password.
    owner->createRole("OUTRO_PAPEL", "x");
    try {
        s->setRole("OUTRO_PAPEL", "x");
        ADD_FAILURE() << "a role that was not granted was enabled";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 1924);
    }
}

// The layer's own statements on its system tables check every engine result: a damaged file
// (a system table gone) raises the engine's error as ORA-00942 instead of an empty answer, a
// wrong code or a crash.
TEST(EngineErrors, SystemStatementsRaiseTheEnginesError)
{
    // One row per operation: its label, the system table to remove first, and the call that needs
    // that table.
    struct Case {
        const char* what;
        const char* dropped;
        std::function<void(oradb::Session&)> call;
    } cases[] = {
        {"sequence list", "ORADB$SEQUENCES", [](oradb::Session& s) { s.sequences(); }},
        {"sequence creation", "ORADB$SEQUENCES", [](oradb::Session& s) { s.createSequence("VORKA.SQ_NOVA"); }},
        {"sequence advance", "ORADB$SEQUENCES", [](oradb::Session& s) { s.advanceSequence("VORKA.SQ_T", 50); }},
        {"NEXTVAL", "ORADB$SEQUENCES", [](oradb::Session& s) { s.scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL"); }},
        {"user creation", "ORADB$USERS", [](oradb::Session& s) { s.createUser("NOVO", "Senha#1"); }},
        {"role check", "ORADB$USER_ROLES", [](oradb::Session& s) { s.userHasRole("OPERADOR", "VORKA_USER"); }},
        {"role creation", "ORADB$ROLES", [](oradb::Session& s) { s.createRole("NOVO_PAPEL", "x"); }},
        {"grant", "ORADB$GRANTS", [](oradb::Session& s) { s.execute("GRANT SELECT ON VORKA.T TO PUBLIC"); }},
        {"temporary table", "ORADB$TEMP_TABLES", [](oradb::Session& s) { s.createTemporaryTable("VORKA.TMP_X", "(ID INTEGER)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A fresh file for each row, because the DROP TABLE below ruins it for the next one.
        auto s = fixtureSession(dir.filePath("erp.db"));
        s->execNative(QStringLiteral("DROP TABLE \"%1\"").arg(c.dropped));
        try {
            c.call(*s);
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "succeeded without " << c.dropped;
        } catch (const oradb::Error& e) {
            EXPECT_EQ(e.code(), 942) << e.what();
            // The code alone could come from some other missing table; the technical text has to
            // name the one dropped here.
            EXPECT_TRUE(e.technical().contains(c.dropped)) << e.technical().toStdString();
        }
    }
}

}  // namespace
