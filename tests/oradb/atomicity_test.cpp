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

TEST_F(Atomicity, SequenceValuesFollowTheCallersTransaction)
{
    // Sequences advance inside the caller's transaction: a rolled-back booking gives its numbers
    // back (nothing that used them was committed), and committed rows never share a number.
    s->startTransaction();
    EXPECT_EQ(s->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 1);
    s->rollback();
    EXPECT_EQ(other->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 1);
    s->startTransaction();
    EXPECT_EQ(s->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 2);
    s->commit();
    EXPECT_EQ(other->scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(), 3);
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

}  // namespace
