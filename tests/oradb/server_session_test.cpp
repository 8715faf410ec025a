// Sessions on the PostgreSQL backend: logins refused with Oracle's codes, a failing statement
// inside a transaction, and a connection lost under a session (the server restarted or the
// session killed): a clear ORA error, nothing half-booked, and the next statement reconnects.
#include "oradb/engine.h"
#include "oradb_test_util.h"
#include "pg_server.h"
#include "test_package.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QRegularExpression>
#include <functional>

using namespace oradbtest;

namespace {

class ServerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        const PgServer& server = pgServer();
        if (server.url.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << server.reason.toStdString();
        url = server.url;
        s = fixtureSession(url);
    }
    // Ends the session's server process, as a server restart or an administrator would.
    void killServerSession()
    {
        const int pid = PQbackendPID(oradb::internal::serverHandle(*s));
        pgtest::Connection admin(url.toStdString());
        admin.exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
    }
    int errorOf(const QString& sql)
    {
        try {
            s->execute(sql);
        } catch (const oradb::Error& e) {
            return e.code();
        }
        return 0;
    }
    QString ids()
    {
        oradb::Query q(s.get());
        q.SQL.setText(QStringLiteral("SELECT ID FROM VORKA.T ORDER BY ID"));
        q.Open();
        return rowsText(q);
    }
    QString url;
    std::unique_ptr<oradb::Session> s;
};

TEST_F(ServerSession, LoginsRefusedWithOracleCodes)
{
    const QString base = url;
    struct Login {
        const char* what;
        QString name;
        QString user;
        int code;
    } logins[] = {
        {"unknown user", base, QStringLiteral("ninguem_%1").arg(::getpid()), 1017},
        {"unknown database", QString(base).replace(QRegularExpression(QStringLiteral("/[^/]*$")), QStringLiteral("/nao_existe")),
         QStringLiteral("desossa"), 12154},
        {"no server listening", QStringLiteral("postgresql://desossa@127.0.0.1:1/desossa"), QStringLiteral("desossa"), 12541},
    };
    for (const Login& l : logins) {
        SCOPED_TRACE(l.what);
        try {
            oradb::Session::open(l.name, l.user, QStringLiteral("x"));
            ADD_FAILURE() << "login accepted";
        } catch (const oradb::Error& e) {
            EXPECT_EQ(e.code(), l.code) << e.what();
            EXPECT_FALSE(e.technical().contains(QStringLiteral("password=x"))) << "the password shows in the message";
        }
    }
}

TEST_F(ServerSession, FailingStatementKeepsTheTransaction)
{
    s->startTransaction();
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)"));
    EXPECT_EQ(errorOf(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)")), 1);
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (2)"));
    s->commit();
    EXPECT_EQ(ids(), QStringLiteral("1\n2"));
}

TEST_F(ServerSession, AFailingBlockWithoutHandlersKeepsTheTransaction)
{
    s->startTransaction();
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)"));
    EXPECT_EQ(errorOf(QStringLiteral("BEGIN INSERT INTO VORKA.T (ID) VALUES (2); INSERT INTO VORKA.T (ID) VALUES (1); END;")), 1);
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (3)"));
    s->commit();
    EXPECT_EQ(ids(), QStringLiteral("1\n3"));
}

TEST_F(ServerSession, LostConnectionOutsideATransactionComesBack)
{
    killServerSession();
    EXPECT_EQ(errorOf(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)")), 3113);
    // the next statement reconnects by itself
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (2)"));
    EXPECT_EQ(ids(), QStringLiteral("2"));
    EXPECT_EQ(valueText(s->scalar(QStringLiteral("SELECT SYSDATE FROM DUAL"))), QStringLiteral("15/03/2024 14:30:00"));
}

TEST_F(ServerSession, LostConnectionInsideATransactionBooksNothingHalf)
{
    s->startTransaction();
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)"));
    killServerSession();
    EXPECT_EQ(errorOf(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (2)")), 3113);
    // the rest of the transaction must not go on in a new one
    EXPECT_EQ(errorOf(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (3)")), 3114);
    try {
        s->commit();
        ADD_FAILURE() << "commit of a lost transaction reported success";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 3114);
    }
    s->rollback();
    EXPECT_FALSE(s->inTransaction());
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (4)"));
    EXPECT_EQ(ids(), QStringLiteral("4"));
}

TEST_F(ServerSession, LostConnectionInsideABlockLeavesNothing)
{
    killServerSession();
    EXPECT_EQ(errorOf(QStringLiteral("BEGIN INSERT INTO VORKA.T (ID) VALUES (1); INSERT INTO VORKA.T (ID) VALUES (2); END;")), 3113);
    EXPECT_EQ(ids(), QStringLiteral("<no rows>"));
}

TEST_F(ServerSession, ARoutineTheServerRefusesIsAnUnknownName)
{
    // the client's grant without the server function's EXECUTE (granted by hand, past the layer)
    registerTestPackage();
    const QString user = QStringLiteral("SEM_FUNCAO_%1").arg(::getpid());
    s->createUser(user, QStringLiteral("senha"));
    s->execute(QStringLiteral("GRANT SELECT ON VORKA.PRODUTO TO %1").arg(user));
    s->execNative(QStringLiteral("INSERT INTO oradb.object_grant VALUES ('%1', 'VORKA.PKG_TESTE', 'EXECUTE')").arg(user));
    {
        auto u = oradb::Session::open(url, user, QStringLiteral("senha"));
        try {
            u->scalar(QStringLiteral("SELECT VORKA.PKG_TESTE.DOBRO(PESO_MEDIO) FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1"));
            ADD_FAILURE() << "the server ran a routine without EXECUTE";
        } catch (const oradb::Error& e) {
            EXPECT_EQ(e.code(), 904) << e.what();
        }
    }
    s->execNative(QStringLiteral("DELETE FROM oradb.object_grant WHERE grantee = '%1'; DROP OWNED BY %2; DROP ROLE %2").arg(user, user.toLower()));
}

// Bookings on several stations number on from what they read (the order's last piece): a
// transaction that writes takes the database's write lock first, as on the embedded file, so a
// second one waits until the first ends (or gives up with ORA-30006 and leaves no transaction
// open), while readers and single statements never wait.
TEST_F(ServerSession, TransactionsTakeTheWriteLockInTurn)
{
    auto other = oradb::Session::openOwner(url);
    other->setLockTimeout(200);
    auto codeOf = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const oradb::Error& e) {
            return e.code();
        }
        return 0;
    };
    s->startTransaction();
    s->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (1)"));
    EXPECT_EQ(codeOf([&] { other->startTransaction(); }), 30006);
    EXPECT_FALSE(other->inTransaction());
    // a block outside a transaction writes under the same lock
    EXPECT_EQ(codeOf([&] { other->execute(QStringLiteral("BEGIN INSERT INTO VORKA.T (ID) VALUES (5); END;")); }), 30006);
    // readers and single statements go on
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA.T")).toInt(), 0);
    other->execute(QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (2)"));
    s->commit();
    // the next booking reads what the first committed
    other->startTransaction();
    other->execute(QStringLiteral("INSERT INTO VORKA.T (ID) SELECT MAX(ID) + 1 FROM VORKA.T"));
    EXPECT_EQ(codeOf([&] { s->setLockTimeout(200); s->startTransaction(); }), 30006);
    other->commit();
    EXPECT_EQ(ids(), QStringLiteral("1\n2\n3"));
}

}  // namespace
