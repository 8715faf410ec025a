// The query as a data set: editing with cached updates and update statements, an in-memory
// list built on an empty select, and the notifications grids rely on.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

using namespace oradbtest;
using oradb::Query;
using oradb::Variant;

namespace {

// GoogleTest builds a new fixture object for each test, so SetUp runs before each body. The two
// rows it inserts are the baseline that the expected strings below start from.
class DataSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = fixtureSession();
        // The quotes make VORKA.T a single identifier with a dot in it, while the queries in the
        // tests write it unquoted as schema and table.
        s->execNative("INSERT INTO \"VORKA.T\" (ID, NOME, VALOR) VALUES (1, 'um', 1.5); INSERT INTO \"VORKA.T\" (ID, NOME, VALOR) VALUES (2, 'dois', 2.5)");
    }
    // Reads through a second Query on the same session, so the result shows what is in the table
    // and not the rows held by the query under test. ORDER BY keeps the string stable.
    QString tableRows()
    {
        Query q(s.get());
        q.SQL.setText("SELECT ID, NOME, VALOR FROM VORKA.T ORDER BY ID");
        q.Open();
        return rowsText(q);
    }
    // The WHERE clauses match on :OLD_ID because the update also assigns ID: matching on :ID would
    // miss a row whose key had been edited.
    void useUpdateStatements(Query& q)
    {
        q.InsertSQL = QStringList{"INSERT INTO VORKA.T (ID, NOME, VALOR)", "VALUES (:ID, :NOME, :VALOR)"};
        q.ModifySQL = QStringList{"UPDATE VORKA.T SET ID = :ID, NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID"};
        q.DeleteSQL = QStringList{"DELETE FROM VORKA.T WHERE ID = :OLD_ID"};
    }
    std::unique_ptr<oradb::Session> s;
};

// An in-memory list: constants from DUAL with no row, filled by the program, never written.
TEST_F(DataSet, InMemoryListOnAnEmptySelect)
{
    Query q(s.get());
    // WHERE 1 = 2 yields no row but still defines the columns, and the literals give them their
    // types: two numbers and a string.
    q.SQL.setText("SELECT 0 ID_ETIQUETA, 0 ID_REGISTRO_ABATE, '                    ' CODBAR_ETIQUETA FROM DUAL WHERE 1 = 2");
    q.CachedUpdates = true;
    // DeleteSQL stays unset because this test deletes no row.
    q.InsertSQL = QStringList{"select 1 from dual"};
    q.ModifySQL = QStringList{"select 1 from dual"};
    q.Open();
    ASSERT_TRUE(q.IsEmpty());
    for (int i = 1; i <= 3; ++i) {
        q.Append();
        q.FieldByName("ID_ETIQUETA").setAsInteger(i);
        q.FieldByName("ID_REGISTRO_ABATE").setAsFloat(100 + i);
        q.FieldByName("CODBAR_ETIQUETA").setAsString(QStringLiteral("ETQ%1").arg(i));
        q.Post();
    }
    EXPECT_EQ(q.RecordCount(), 3);
    // Edit works on the current row, so the cursor must first reach row 2. Its ID_REGISTRO_ABATE
    // then goes from 102 to 0.
    ASSERT_TRUE(q.Locate("ID_ETIQUETA", {Variant(qint64(2))}));
    EXPECT_EQ(q.FieldByName("CODBAR_ETIQUETA").AsString(), "ETQ2");
    q.Edit();
    q.FieldByName("ID_REGISTRO_ABATE").setAsFloat(0);
    q.Post();
    q.ApplyUpdates();  // the dummy statements run without touching any table
    q.CommitUpdates();
    // The three rows must survive the commit. Running the select again would leave the list empty.
    EXPECT_EQ(rowsText(q), "1\t101\tETQ1\n2\t0\tETQ2\n3\t103\tETQ3");
    EXPECT_EQ(tableRows(), "1\tum\t1.5\n2\tdois\t2.5");
}

TEST_F(DataSet, CachedUpdatesReachTheTableOnlyWhenApplied)
{
    Query q(s.get());
    q.SQL.setText("SELECT ID, NOME, VALOR FROM VORKA.T ORDER BY ID");
    q.CachedUpdates = true;
    useUpdateStatements(q);
    q.Open();

    // The edits cover one update, one insert and one delete, so that applying them needs all three
    // statements.
    q.First();
    q.Edit();
    q.FieldByName("NOME").setAsString("UM");
    q.Post();
    q.Append();
    q.FieldByName("ID").setAsInteger(3);
    q.FieldByName("NOME").setAsString("tres");
    q.FieldByName("VALOR").setAsFloat(3.25);
    q.Post();
    // Append moved the cursor to the new row, so row 2 has to be located before Delete.
    ASSERT_TRUE(q.Locate("ID", {Variant(qint64(2))}));
    q.Delete();
    EXPECT_TRUE(q.UpdatesPending());
    EXPECT_EQ(tableRows(), "1\tum\t1.5\n2\tdois\t2.5") << "nothing is written before ApplyUpdates";

    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    // Row 1 carries the new name, row 2 is gone and row 3 has been added.
    EXPECT_EQ(tableRows(), "1\tUM\t1.5\n3\ttres\t3.25");
}

TEST_F(DataSet, CancelUpdatesRestoresTheServerRows)
{
    Query q(s.get());
    q.SQL.setText("SELECT ID, NOME FROM VORKA.T ORDER BY ID");
    q.CachedUpdates = true;
    // These statements bind :VALOR, which this select does not fetch. That does not matter here,
    // as the test never applies its updates.
    useUpdateStatements(q);
    q.Open();
    // No First is needed: the cursor is on row 1 after Open, and Last then moves to row 2 for the
    // delete.
    q.Edit();
    q.FieldByName("NOME").setAsString("mudado");
    q.Post();
    q.Last();
    q.Delete();
    q.CancelUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(rowsText(q), "1\tum\n2\tdois");
}

TEST_F(DataSet, PostWithoutCacheWritesAtOnceAndCancelDropsAnInsert)
{
    Query q(s.get());
    q.SQL.setText("SELECT ID, NOME, VALOR FROM VORKA.T ORDER BY ID");
    // CachedUpdates is left unset, so each Post runs its statement directly and tableRows shows
    // the effect without ApplyUpdates.
    q.InsertSQL = QStringList{"INSERT INTO VORKA.T (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)"};
    q.ModifySQL = QStringList{"UPDATE VORKA.T SET NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID"};
    q.Open();
    q.Last();
    q.Edit();
    EXPECT_EQ(q.State(), oradb::DataSetState::Edit);
    q.FieldByName("VALOR").setAsFloat(9);
    q.Post();
    EXPECT_EQ(tableRows(), "1\tum\t1.5\n2\tdois\t9");

    q.Append();
    q.FieldByName("ID").setAsInteger(7);
    q.Cancel();
    // The cancelled row with ID 7 no longer counts, which leaves the two fetched rows.
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.State(), oradb::DataSetState::Browse);

    // A failing statement raises and the table keeps its rows.
    q.Append();
    // ID 1 is already taken by the first row, so this insert is expected to fail inside Post.
    q.FieldByName("ID").setAsInteger(1);
    EXPECT_THROW(q.Post(), oradb::Error);
    EXPECT_EQ(tableRows(), "1\tum\t1.5\n2\tdois\t9");
}

TEST_F(DataSet, NotificationsForGrids)
{
    Query q(s.get());
    q.SQL.setText("SELECT ID, NOME FROM VORKA.T ORDER BY ID");
    int afterOpen = 0, afterScroll = 0, opened = 0, scrolled = 0, changed = 0, closed = 0;
    q.AfterOpen = [&](Query&) { ++afterOpen; };
    q.AfterScroll = [&](Query&) { ++afterScroll; };
    QObject::connect(&q, &Query::opened, [&] { ++opened; });
    QObject::connect(&q, &Query::scrolled, [&] { ++scrolled; });
    QObject::connect(&q, &Query::dataChanged, [&](int) { ++changed; });
    QObject::connect(&q, &Query::closed, [&] { ++closed; });
    q.Open();
    EXPECT_EQ(afterOpen, 1);
    EXPECT_EQ(opened, 1);
    // Open may fire AfterScroll itself, so the count is saved here and only the one step added by
    // Next is checked.
    const int scrollsAfterOpen = afterScroll;
    q.Next();
    EXPECT_EQ(afterScroll, scrollsAfterOpen + 1);
    // A lower bound is enough for this signal, since opening the query may emit it too.
    EXPECT_GE(scrolled, 1);
    q.Edit();
    q.FieldByName("NOME").setAsString("x");
    q.Post();
    EXPECT_GE(changed, 1);
    q.Close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(q.Active());
}

}  // namespace
