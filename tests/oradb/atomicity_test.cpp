// Statement and block atomicity, explicit transactions and autocommit, seen from the session
// that writes and from a second session on the same database file.
#include "oradb_test_util.h"
#include "test_package.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace oradbtest;
using oradb::Query;

namespace {

class Atomicity : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestPackage();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("erp.db");
        s = fixtureSession(file);
        other = oradb::Session::openOwner(file);
    }
    // Runs a statement or block; returns the ORA code it raised, 0 when it succeeded.
    int run(oradb::Session& ss, const QString& sql)
    {
        Query q(&ss);
        q.SQL.setText(sql);
        try {
            q.ExecSQL();
        } catch (const oradb::Error& e) {
            return e.code() == 0 ? -1 : e.code();
        }
        return 0;
    }
    QString ids(oradb::Session& ss)
    {
        Query q(&ss);
        q.SQL.setText("SELECT ID FROM VORKA.T ORDER BY ID");
        q.Open();
        return rowsText(q);
    }
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<oradb::Session> s, other;
};

TEST_F(Atomicity, FailingBlockLeavesNoneOfItsWrites)
{
    const QString block =
        "BEGIN\n"
        "  INSERT INTO VORKA.T (ID, NOME) VALUES (1, 'um');\n"
        "  UPDATE VORKA.PRODUTO SET DESCRICAO = 'ALTERADA' WHERE SEQUENCIAL_PRODUTO = 1;\n"
        "  INSERT INTO VORKA.T (ID, NOME) VALUES (1, 'repetido');\n"
        "END;";
    for (int attempt = 0; attempt < 2; ++attempt) {  // the cached statement fails the same way
        EXPECT_EQ(run(*s, block), 1);
        EXPECT_FALSE(s->inTransaction());
        EXPECT_EQ(ids(*s), "<no rows>");
        EXPECT_EQ(ids(*other), "<no rows>");
        EXPECT_EQ(valueText(s->scalar("SELECT DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1")), "PICANHA");
    }
    // Errors raised by a package or by SELECT INTO undo the block's earlier writes as well.
    EXPECT_EQ(run(*s, "BEGIN INSERT INTO VORKA.T (ID) VALUES (2); VORKA.PKG_TESTE.FALHA('nao'); END;"), 20002);
    EXPECT_EQ(run(*s, "DECLARE n NUMBER; BEGIN INSERT INTO VORKA.T (ID) VALUES (3); "
                      "SELECT ID INTO n FROM VORKA.T WHERE ID = 99; END;"), 1403);
    EXPECT_EQ(ids(*s), "<no rows>");
    // The session is still usable.
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (4)"), 0);
    EXPECT_EQ(ids(*other), "4");
}

TEST_F(Atomicity, FailingMultiRowStatementLeavesNothing)
{
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID, NOME) SELECT 1, 'A' FROM DUAL UNION ALL SELECT 1, 'B' FROM DUAL"), 1);
    EXPECT_EQ(ids(*s), "<no rows>");
}

TEST_F(Atomicity, FailureInsideTransactionKeepsTheTransactionAndEarlierWork)
{
    oradb::Database db("Atomicity_Db");
    db.attach(s.get());
    db.StartTransaction();
    ASSERT_TRUE(db.InTransaction());
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (1)"), 0);
    EXPECT_EQ(run(*s, "BEGIN INSERT INTO VORKA.T (ID) VALUES (2); RAISE_APPLICATION_ERROR(-20001, 'falha'); END;"), 20001);
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (1)"), 1);
    EXPECT_TRUE(db.InTransaction()) << "a failing statement does not end the caller's transaction";
    EXPECT_EQ(ids(*s), "1");
    EXPECT_EQ(ids(*other), "<no rows>") << "uncommitted work is not visible to another session";
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (3)"), 0);
    db.Commit();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(ids(*other), "1\n3");
    db.detach();
}

TEST_F(Atomicity, AutocommitOutsideTransactions)
{
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (1)"), 0);
    EXPECT_EQ(ids(*other), "1");
    EXPECT_EQ(run(*s, "BEGIN UPDATE VORKA.T SET NOME = 'bloco' WHERE ID = 1; END;"), 0);
    EXPECT_EQ(valueText(other->scalar("SELECT NOME FROM VORKA.T WHERE ID = 1")), "bloco");
    // The other session can write right away: nothing is left locked.
    EXPECT_EQ(run(*other, "INSERT INTO VORKA.T (ID) VALUES (2)"), 0);
    EXPECT_EQ(ids(*s), "1\n2");
}

TEST_F(Atomicity, RollbackDiscardsAndCommitPublishes)
{
    s->startTransaction();
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (1)"), 0);
    EXPECT_EQ(run(*s, "BEGIN UPDATE VORKA.PRODUTO SET PESO_MEDIO = 99 WHERE SEQUENCIAL_PRODUTO = 1; END;"), 0);
    EXPECT_EQ(ids(*s), "1");
    s->rollback();
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(ids(*s), "<no rows>");
    EXPECT_EQ(valueText(s->scalar("SELECT PESO_MEDIO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1")), "1.5");

    s->startTransaction();
    EXPECT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (2)"), 0);
    s->commit();
    EXPECT_EQ(ids(*other), "2");
}

TEST_F(Atomicity, ValueDrawnOutsideATransactionIsKeptAndLaterCommitsStillSync)
{
    // drawn on its own, the value is committed at once (no other session gets it again), and
    // the session goes back to syncing every commit
    EXPECT_EQ(s->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 1);
    EXPECT_EQ(other->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 2);
    s->execNative("CREATE TABLE \"VORKA.SINCRONIA\" AS SELECT synchronous S FROM pragma_synchronous");
    EXPECT_EQ(s->scalar("SELECT S FROM VORKA.SINCRONIA").toInt(), 2);  // FULL
}

TEST_F(Atomicity, HandledExceptionsKeepTheWorkAroundThem)
{
    EXPECT_EQ(run(*s,
                  "BEGIN\n"
                  "  INSERT INTO VORKA.T (ID) VALUES (1);\n"
                  "  BEGIN\n"
                  "    INSERT INTO VORKA.T (ID) VALUES (2);\n"
                  "    INSERT INTO VORKA.T (ID) VALUES (1);\n"
                  "  EXCEPTION WHEN OTHERS THEN NULL;\n"
                  "  END;\n"
                  "  INSERT INTO VORKA.T (ID) VALUES (3);\n"
                  "END;"),
              0);
    // The failing INSERT alone is undone; the handled block's earlier insert stays.
    EXPECT_EQ(ids(*other), "1\n2\n3");
}

TEST_F(Atomicity, CommitInsideBlockKeepsWhatCameBefore)
{
    EXPECT_EQ(run(*s, "BEGIN INSERT INTO VORKA.T (ID) VALUES (1); COMMIT; INSERT INTO VORKA.T (ID) VALUES (1); END;"), 1);
    EXPECT_EQ(ids(*other), "1");
}

// A scoped transaction starts one only when none is open; a joined one leaves the decision to
// the owner; leaving the scope without commit undoes what the owner started.
TEST_F(Atomicity, ScopedTransactionOwnsOrJoins)
{
    {
        oradb::Transaction t(*s);
        EXPECT_TRUE(t.owner());
        EXPECT_TRUE(s->inTransaction());
        ASSERT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (1)"), 0);
        EXPECT_EQ(ids(*other), "<no rows>");
    }
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(ids(*s), "<no rows>") << "left without commit: rolled back";

    {
        oradb::Transaction t(*s);
        ASSERT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (2)"), 0);
        t.commit();
        EXPECT_FALSE(s->inTransaction());
    }
    EXPECT_EQ(ids(*other), "2");

    s->startTransaction();
    {
        oradb::Transaction joined(*s);
        EXPECT_FALSE(joined.owner());
        ASSERT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (3)"), 0);
        joined.commit();
    }
    {
        oradb::Transaction joined(*s);
        joined.rollback();
    }
    {
        oradb::Transaction joined(*s);  // left without commit: the owner's work stays
    }
    EXPECT_TRUE(s->inTransaction());
    EXPECT_EQ(ids(*s), "2\n3");
    EXPECT_EQ(ids(*other), "2") << "a joined commit publishes nothing";
    s->rollback();
    EXPECT_EQ(ids(*s), "2");

    // through the plug-in's database object
    oradb::Database db("Transacao_Teste");
    db.attach(s.get());
    {
        oradb::Transaction t(db);
        EXPECT_TRUE(db.InTransaction());
        ASSERT_EQ(run(*s, "INSERT INTO VORKA.T (ID) VALUES (4)"), 0);
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(ids(*other), "2");
}

// A COMMIT refused by the engine (here a deferred foreign key) raises, keeps the transaction
// open with its work, and a later rollback undoes it.
TEST_F(Atomicity, FailedCommitKeepsTheTransactionOpen)
{
    s->execNative("CREATE TABLE \"VORKA.PAI\" (ID INTEGER PRIMARY KEY)");
    s->execNative("CREATE TABLE \"VORKA.FILHO\" (ID INTEGER PRIMARY KEY, "
                  "ID_PAI INTEGER REFERENCES \"VORKA.PAI\" (ID) DEFERRABLE INITIALLY DEFERRED)");
    auto filhos = [&](oradb::Session& ss) { return ss.scalar("SELECT COUNT(*) FROM VORKA.FILHO").toInt(); };

    oradb::Database db("Commit_Falho");
    db.attach(s.get());
    db.StartTransaction();
    ASSERT_EQ(run(*s, "INSERT INTO VORKA.FILHO (ID, ID_PAI) VALUES (1, 99)"), 0);
    try {
        db.Commit();
        ADD_FAILURE() << "the commit of an orphan row succeeded";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 2291) << e.what();
    }
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(filhos(*s), 1) << "the work stays in the open transaction";
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(filhos(*s), 0);
    EXPECT_EQ(filhos(*other), 0);

    // the same through a scoped transaction: its destructor rolls back after the failed commit
    {
        oradb::Transaction t(*s);
        ASSERT_EQ(run(*s, "INSERT INTO VORKA.FILHO (ID, ID_PAI) VALUES (2, 98)"), 0);
        EXPECT_THROW(t.commit(), oradb::Error);
        EXPECT_TRUE(s->inTransaction());
    }
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(filhos(*s), 0);
    // the session goes on in autocommit
    ASSERT_EQ(run(*s, "INSERT INTO VORKA.PAI (ID) VALUES (7)"), 0);
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM VORKA.PAI").toInt(), 1);
}

}  // namespace
