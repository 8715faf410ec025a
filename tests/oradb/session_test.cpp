// Logging in with a user and password, roles, and what the database file keeps of them.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace oradbtest;

namespace {

class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("erp.db");
        owner = fixtureSession(file);
        owner->createRole("VORKA_USER", "RoleSenha1");
        owner->createUser("OPERADOR", "Segredo#2024", {"VORKA_USER"});
    }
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
    std::unique_ptr<oradb::Session> owner;
};

TEST_F(Login, PasswordIsCheckedAndUserNameIsCaseInsensitive)
{
    auto s = oradb::Session::open(file, "operador", "Segredo#2024");
    EXPECT_EQ(s->user(), "OPERADOR");
    EXPECT_EQ(s->scalar("SELECT USER FROM DUAL").toString(), "OPERADOR");
    EXPECT_TRUE(s->userHasRole("OPERADOR", "VORKA_USER"));

    EXPECT_EQ(loginCode("OPERADOR", "segredo#2024"), 1017) << "passwords are case-sensitive";
    EXPECT_EQ(loginCode("OPERADOR", ""), 1017);
    EXPECT_EQ(loginCode("NINGUEM", "Segredo#2024"), 1017) << "an unknown user gets the same answer";
}

TEST_F(Login, PasswordsAreNotKeptInClear)
{
    owner.reset();
    QByteArray bytes;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes += f.readAll();
    }
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("Segredo#2024"));
    EXPECT_FALSE(bytes.contains("RoleSenha1"));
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

    owner->createRole("OUTRO_PAPEL", "x");
    try {
        s->setRole("OUTRO_PAPEL", "x");
        ADD_FAILURE() << "a role that was not granted was enabled";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 1924);
    }
}

}  // namespace
