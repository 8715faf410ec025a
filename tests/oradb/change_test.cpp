// What a screen that keeps what it read relies on: the change marks of a session (another
// connection's commits, this connection's own row writes) and rows put into an open query
// without reading again, with the totals added as the engine's SUM would give them.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace oradbtest;
using oradb::Query;
using oradb::Session;
using oradb::Variant;

namespace {

QString escritas(const std::vector<Session::RowWrite>& w)
{
    QStringList l;
    for (const auto& e : w) l << e.table + QLatin1Char(':') + QLatin1Char(e.op);
    return l.join(QLatin1Char(' '));
}

class Marcas : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.filePath("erp.db");
        s = fixtureSession(file);
        s->execute("INSERT INTO VORKA.T (ID, NOME, VALOR) VALUES (1, 'um', 1.5)");
        s->execute("INSERT INTO VORKA.T (ID, NOME, VALOR) VALUES (2, 'dois', 2.5)");
    }
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<Session> s;
};

// Own writes are listed in order with their table and operation; they are not another
// connection's commit, and a mark taken after them sees nothing.
TEST_F(Marcas, EscritasDaPropriaConexao)
{
    const auto m = s->dataMark();
    ASSERT_TRUE(m);
    s->execute("INSERT INTO VORKA.T (ID, NOME) VALUES (3, 'tres')");
    s->execute("UPDATE VORKA.T SET VALOR = 9 WHERE ID IN (1, 3)");
    s->execute("DELETE VORKA.T WHERE ID = 2");
    s->scalar("SELECT COUNT(*) FROM VORKA.T");
    const auto w = s->ownWritesSince(*m);
    ASSERT_TRUE(w);
    EXPECT_EQ(escritas(*w), "VORKA.T:I VORKA.T:U VORKA.T:U VORKA.T:D");
    EXPECT_FALSE(s->changedByOthersSince(*m));
    const auto depois = s->dataMark();
    EXPECT_TRUE(s->ownWritesSince(*depois)->empty());
    // a rolled-back write still counts: what was read may differ from what is there
    s->startTransaction();
    s->execute("UPDATE VORKA.T SET VALOR = 1 WHERE ID = 1");
    s->rollback();
    EXPECT_EQ(escritas(*s->ownWritesSince(*depois)), "VORKA.T:U");
}

// Another connection's commit moves the mark; its rows are not this connection's writes; a
// transaction it left open and rolled back changes nothing.
TEST_F(Marcas, CommitDeOutraConexao)
{
    auto outra = Session::openOwner(file);
    const auto m = s->dataMark();
    outra->startTransaction();
    outra->execute("INSERT INTO VORKA.T (ID, NOME) VALUES (7, 'sete')");
    outra->rollback();
    EXPECT_FALSE(s->changedByOthersSince(*m));
    outra->execute("INSERT INTO VORKA.T (ID, NOME) VALUES (8, 'oito')");
    EXPECT_TRUE(s->changedByOthersSince(*m));
    EXPECT_TRUE(s->ownWritesSince(*m)->empty());
}

// Writes the log cannot name make them unknown: a table emptied whole (the engine drops its
// rows without a notice per row) and more rows than the log keeps.
TEST_F(Marcas, EscritasDesconhecidas)
{
    auto m = s->dataMark();
    s->execute("DELETE FROM VORKA.T");
    EXPECT_FALSE(s->ownWritesSince(*m));
    m = s->dataMark();
    s->execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                  "INSERT INTO \"VORKA.T\" (ID, NOME) SELECT i, 'x' FROM n");
    EXPECT_FALSE(s->ownWritesSince(*m));
    m = s->dataMark();
    s->execute("UPDATE VORKA.T SET VALOR = 1 WHERE ID = 1");
    EXPECT_TRUE(s->ownWritesSince(*m));
}

// Two partial sums added as the engine sums the union of their terms.
TEST(SomaParcial, IgualASomaDoServidor)
{
    auto s = fixtureSession();
    const std::vector<std::pair<std::vector<const char*>, std::vector<const char*>>> casos = {
        {{"3", "4"}, {"5"}},                  // integers
        {{"1.001", "2.002"}, {"3.003"}},      // three decimals
        {{"0.5"}, {"0.5"}},                   // an integral total of fractions
        {{"0.1"}, {"0.2"}},                   // binary fractions
        {{}, {"2.25"}},                       // nothing yet
        {{"123456.789", "0.001"}, {"-0.79"}},
    };
    for (const auto& [a, b] : casos) {
        auto soma = [&](const std::vector<const char*>& termos) {
            s->execute("DELETE VORKA.T");
            int id = 0;
            for (const char* t : termos)
                s->execute("INSERT INTO VORKA.T (ID, VALOR) VALUES (:ID, :V)", {{"ID", ++id}, {"V", QString::fromLatin1(t).toDouble()}});
            return s->scalar("SELECT SUM(VALOR) FROM VORKA.T");
        };
        std::vector<const char*> todos = a;
        todos.insert(todos.end(), b.begin(), b.end());
        const Variant esperado = soma(todos);
        const Variant obtido = oradb::sumOf(soma(a), soma(b));
        SCOPED_TRACE(valueText(esperado).toStdString());
        EXPECT_EQ(obtido.kind(), esperado.kind());
        EXPECT_EQ(valueText(obtido), valueText(esperado));
    }
    EXPECT_TRUE(oradb::sumOf(Variant(), Variant()).isNull());
}

// Rows put into an open query: where asked, the current row stays on its record, a grid is told
// which row came, nothing is written and nothing is pending.
TEST(LinhasConhecidas, InseridaEAlterada)
{
    auto s = fixtureSession();
    s->execute("INSERT INTO VORKA.T (ID, NOME) VALUES (1, 'um')");
    s->execute("INSERT INTO VORKA.T (ID, NOME) VALUES (2, 'dois')");
    Query q(s.get());
    q.SQL.setText("SELECT ID, NOME FROM VORKA.T ORDER BY ID DESC");
    q.Open();
    q.Last();  // on 1
    std::vector<int> inseridas, alteradas;
    QObject::connect(&q, &Query::rowInserted, [&](int r) { inseridas.push_back(r); });
    QObject::connect(&q, &Query::dataChanged, [&](int r) { alteradas.push_back(r); });
    q.insertRow(0, {Variant(qint64(3)), Variant("tres")});
    q.insertRow(3, {Variant(qint64(0)), Variant("zero")});
    EXPECT_EQ(rowsText(q), "3\ttres\n2\tdois\n1\tum\n0\tzero");
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(inseridas, std::vector<int>({0, 3}));
    q.setCell(1, 1, Variant("DOIS"));
    EXPECT_EQ(alteradas, std::vector<int>({1}));
    EXPECT_FALSE(q.Modified());
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(s->scalar("SELECT COUNT(*) || MAX(NOME) FROM VORKA.T").toString(), "2um");
    EXPECT_THROW(q.insertRow(9, {Variant(), Variant()}), oradb::Error);
    EXPECT_THROW(q.insertRow(0, {Variant()}), oradb::Error);
}

}  // namespace
