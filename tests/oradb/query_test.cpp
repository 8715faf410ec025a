// Behaviour of the query component and the session across statements: parameters (one value
// per name, values kept between executions, "::" as a literal colon, OUT binds), fields by
// name, sequences per session, and the texts of database errors.
#include "oradb_test_util.h"
#include "test_package.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace oradbtest;
using oradb::DataType;
using oradb::Query;
using oradb::Variant;

namespace {

// Gtest creates a new fixture object for each test, so each starts with its own in-memory
// database, with the same rows and unused sequences. Tests may therefore insert rows or change
// session settings without cleaning up.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test, so it has to tolerate repeated calls in one process. The
        // statements that call VORKA.PKG_TESTE depend on it.
        registerTestPackage();
        s = fixtureSession();
    }
    // Opens the statement on a query of its own and returns the rows as text, so nothing stays
    // open on the session afterwards. It suits statements without parameters only, since there is
    // no chance to set any.
    QString rows(const QString& sql)
    {
        Query q(s.get());
        q.SQL.setText(sql);
        q.Open();
        return rowsText(q);
    }
    // Queries receive this as a raw pointer, so the session must outlive them. It does, because
    // the queries are locals of the test bodies and the member is destroyed with the fixture.
    std::unique_ptr<oradb::Session> s;
};

// Runs the statement and returns the raised error; fails the test when none is raised.
template <typename F>
oradb::Error expectError(F&& f)
{
    try {
        f();
    } catch (const oradb::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no oradb::Error raised";
    return oradb::Error(-1, QString());
}

TEST_F(QueryTest, NameUsedTwiceIsOneParameter)
{
    // Four mentions in two spellings each must collapse into two parameters, even across lines
    // added separately. The count is read before Open, so the list has to come from the text
    // alone. With Lote 2 and B 5 the row is 2 + 2 = 4 and 5 * 2 = 10.
    Query q(s.get());
    q.SQL.Add("SELECT :Lote + :LOTE SOMA, :B * 2 DOBRO FROM DUAL");
    q.SQL.Add(" WHERE :b IS NOT NULL");
    ASSERT_EQ(q.Params().Count(), 2);
    // each parameter is named as first written
    EXPECT_EQ(q.Params()[0].Name, "Lote");
    EXPECT_EQ(q.Params()[1].Name, "B");
    q.ParamByName("lote").setAsFloat(2);
    q.ParamByName("B").setAsFloat(5);
    q.Open();
    EXPECT_EQ(rowsText(q), "4\t10");
}

// Names are found whatever their spelling and order, given as text or as a literal.
TEST_F(QueryTest, ParametersFoundByNameInAnyCaseAndOrder)
{
    Query q(s.get());
    q.SQL.setText("SELECT :Primeiro || '-' || :SEGUNDO || '-' || :terceiro T FROM DUAL");
    // The three orders rotate the names so that each parameter is reached once through a QString,
    // at index 1, and twice through a character literal. Each value is its own name in upper case,
    // so the expected row is the same for all orders and a value landing on the wrong parameter
    // would show.
    const struct {
        const char* names[3];
    } orders[] = {{{"Primeiro", "SEGUNDO", "terceiro"}}, {{"TERCEIRO", "primeiro", "Segundo"}}, {{"segundo", "terceiro", "PRIMEIRO"}}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.names[0]);
        for (int i = 0; i < 3; ++i) {
            // literal and text spellings reach the same parameter
            if (i % 2 == 0) q.ParamByName(o.names[i]).setAsString(QString::fromLatin1(o.names[i]).toUpper());
            else q.ParamByName(QString::fromLatin1(o.names[i])).setAsString(QString::fromLatin1(o.names[i]).toUpper());
        }
        // On the first pass the query has not been opened yet, so Close must also accept a query
        // that is already closed.
        q.Close();
        q.Open();
        EXPECT_EQ(rowsText(q), "PRIMEIRO-SEGUNDO-TERCEIRO");
    }
    // The two lookups differ on a missing name: FindParam returns null for the caller to test,
    // while ParamByName raises an error that quotes the name as the caller spelled it.
    EXPECT_EQ(q.Params().FindParam("QUARTO"), nullptr);
    auto e = expectError([&] { q.ParamByName("quarto"); });
    EXPECT_EQ(e.message(), "Parameter 'quarto' not found");
}

TEST_F(QueryTest, DoubleColonIsLiteralColonAndQuotedColonsAreNoParameters)
{
    Query q(s.get());
    // The doubled colon reaches the block as the assignment operator ":=". Taken as a bind it
    // would add a parameter; the package variable read back from the session shows that the
    // assignment really ran.
    q.SQL.setText("BEGIN VORKA.PKG_TESTE.V_FLAG ::= 4; END;");
    EXPECT_EQ(q.Params().Count(), 0);
    q.ExecSQL();
    EXPECT_EQ(valueText(s->packageVariable("VORKA.PKG_TESTE.V_FLAG")), "4");

    // Here the colons stand inside a string literal and a quoted alias, two places where the
    // parameter scan must not look for names. The time shown comes from the fixture's frozen
    // clock.
    q.SQL.setText("SELECT TO_CHAR(SYSDATE, 'HH24:MI:SS') \"Hora:Min\" FROM DUAL");
    EXPECT_EQ(q.Params().Count(), 0);
    q.Open();
    EXPECT_EQ(rowsText(q), "14:30:00");
    EXPECT_EQ(columnsText(q), "Hora:Min");
}

TEST_F(QueryTest, ParameterValuesPersistBetweenExecutions)
{
    Query ins(s.get());
    ins.SQL.Add("INSERT INTO VORKA.T (ID, NOME, DATA, VALOR)");
    ins.SQL.Add("VALUES (:ID, :NOME, :DATA, :VALOR)");
    ins.ParamByName("ID").setAsFloat(1);
    ins.ParamByName("NOME").setAsString("PRIMEIRO");
    ins.ParamByName("DATA").setAsDateTime(dayNum(2024, 3, 10, 6, 15));
    ins.ParamByName("VALOR").setAsFloat(12.5);
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    ins.ParamByName("ID").setAsFloat(2);  // only the key changes
    ins.ExecSQL();
    ins.ParamByName("ID").setAsFloat(3);
    // Clear sets this one value to null and leaves NOME and DATA from the first run in place. The
    // third expected row therefore ends in a tab with nothing after it.
    ins.ParamByName("VALOR").Clear();  // null, keeps its type
    ins.ExecSQL();
    EXPECT_EQ(rows("SELECT ID, NOME, DATA, VALOR FROM VORKA.T ORDER BY ID"),
              "1\tPRIMEIRO\t10/03/2024 06:15:00\t12.5\n"
              "2\tPRIMEIRO\t10/03/2024 06:15:00\t12.5\n"
              "3\tPRIMEIRO\t10/03/2024 06:15:00\t");

    // A select reopened keeps its parameter; a new text (set at once) with the same name keeps the value.
    Query sel(s.get());
    sel.SQL.setText("SELECT DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = :SEQ");
    sel.ParamByName("SEQ").setAsFloat(2);
    sel.Open();
    EXPECT_EQ(rowsText(sel), "ALCATRA");
    sel.Close();
    sel.Open();
    EXPECT_EQ(rowsText(sel), "ALCATRA");
    sel.Close();
    // Replacing the text rebuilds the parameter list, yet the value 2 is carried over by name
    // although the case changed from SEQ to seq. Product 2 has code 1002, which proves the value
    // was used.
    sel.SQL.setText("SELECT CODIGO_PRODUTO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = :seq");
    sel.Open();
    EXPECT_EQ(rowsText(sel), "1002");
}

TEST_F(QueryTest, ParameterWithoutValueIsRefused)
{
    Query q(s.get());
    q.SQL.setText("SELECT :NUNCA FROM DUAL");
    // NUNCA has neither a value nor a type at this point. A parameter with only its type set is
    // accepted as null, as the :NUM and :DAT cases of AllNullColumnsKeepTheirType rely on.
    expectError([&] { q.Open(); });
    EXPECT_THROW(q.ParamByName("OUTRO"), oradb::Error);
}

TEST_F(QueryTest, OutBindsOfEveryTypeAreReadableAfterExecSQL)
{
    Query q(s.get());
    // The same name serves as input to the query and to the multiplication, so SEQ 1 gives NUMERO
    // 1 * 1.5 = 1.5.
    q.SQL.setText(
        "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = :SEQ; "
        ":TEXTO := d; :NUMERO := :SEQ * 1.5; :DATA := SYSDATE; :VAZIO := NULL; END;");
    q.ParamByName("SEQ").setAsFloat(1);
    // These three binds get a type but no value, which is enough for a bind the block only writes
    // to. VAZIO instead starts with a text, so finding it null afterwards proves that an assigned
    // NULL overwrites an old value.
    q.ParamByName("TEXTO").dataType = DataType::String;
    q.ParamByName("NUMERO").dataType = DataType::Float;
    q.ParamByName("DATA").dataType = DataType::DateTime;
    q.ParamByName("VAZIO").setAsString("antigo");
    q.ExecSQL();
    EXPECT_EQ(q.ParamByName("TEXTO").AsString(), "PICANHA");
    EXPECT_DOUBLE_EQ(q.ParamByName("NUMERO").AsFloat(), 1.5);
    EXPECT_DOUBLE_EQ(q.ParamByName("DATA").AsDateTime(), fixtureNow());
    EXPECT_TRUE(q.ParamByName("VAZIO").IsNull());
    EXPECT_EQ(q.ParamByName("SEQ").AsFloat(), 1.0) << "an IN bind keeps its value";
}

TEST_F(QueryTest, FieldsByNameAreCaseInsensitiveAndTyped)
{
    Query q(s.get());
    // Three columns are written in lower case and one has a quoted mixed-case alias; the lookups
    // below use other spellings of them. Box 12 belongs to product 2, so the join gives a single
    // row.
    q.SQL.setText("SELECT p.sequencial_produto, p.descricao, p.peso_medio, l.data_producao \"Data\" "
                  "FROM VORKA.PRODUTO P, VORKA_PCP.LOTE_ENTRADA L WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND L.ID_LOTE_ENTRADA = 12");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Descricao").AsString(), "ALCATRA");
    EXPECT_EQ(q.FieldByName("SEQUENCIAL_PRODUTO").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(q.FieldByName("peso_medio").AsFloat(), 2.25);
    EXPECT_DOUBLE_EQ(q.FieldByName("Data").AsDateTime(), dayNum(2024, 3, 2, 10, 30));
    EXPECT_EQ(q.FieldByName("DATA").dataType, DataType::DateTime);
    EXPECT_EQ(q.FieldByName("Data").AsString(), "02/03/2024 10:30:00");
    EXPECT_THROW(q.FieldByName("NAO_EXISTE"), oradb::Error);
}

// A layout decides by a field's type, so a column with nothing but NULLs keeps the type of its
// expression or of the column it reads.
TEST_F(QueryTest, AllNullColumnsKeepTheirType)
{
    // Pairs a select expression with the type its field must report. With no value in the result
    // to judge by, the type has to come from the column, the function, the operator or the bind.
    struct Case {
        const char* expr;
        DataType type;
    };
    const Case cases[] = {
        {"L.PESO", DataType::Float},
        {"L.OBS", DataType::String},
        {"L.DATA_PRODUCAO", DataType::DateTime},
        {"NVL(L.PESO, NULL)", DataType::Float},
        {"L.PESO * 2", DataType::Float},
        {"TRUNC(L.DATA_PRODUCAO)", DataType::DateTime},
        {"L.DATA_PRODUCAO + 1", DataType::DateTime},
        {"CASE WHEN 1 = 0 THEN L.DATA_PRODUCAO END", DataType::DateTime},
        {"DECODE(L.CANCELADO, 1, NULL, L.DATA_PRODUCAO)", DataType::DateTime},
        {"TO_CHAR(L.PESO)", DataType::String},
        {"(SELECT MAX(X.DATA_PRODUCAO) FROM VORKA_PCP.LOTE_ENTRADA X WHERE X.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)", DataType::DateTime},
        {"V.D", DataType::DateTime},
        {"V.N", DataType::Float},
        {":NUM", DataType::Float},
        {":DAT", DataType::DateTime},
    };
    for (const Case& c : cases) {
        // Each expression is tried with two filters that return no rows: one is false whatever the
        // data, the other has to be checked against the stored row.
        for (const char* where : {"1 = 0", "L.ID_LOTE_ENTRADA = 13 AND L.DATA_PRODUCAO IS NULL AND L.PESO IS NULL"}) {
            Query q(s.get());
            // row 13 has no date; PESO is 10, so the second filter finds no row either
            q.SQL.setText(QStringLiteral("SELECT %1 X FROM VORKA_PCP.LOTE_ENTRADA L, "
                                         "(SELECT DATA_PRODUCAO D, PESO N FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 13) V WHERE %2")
                              .arg(c.expr, where));
            // Only the last two cases contain these names, so the lookup returns null for the
            // others and nothing is set. Setting the type without a value is what lets those two
            // open.
            if (oradb::Param* p = q.Params().FindParam("NUM")) p->dataType = DataType::Float;
            if (oradb::Param* p = q.Params().FindParam("DAT")) p->dataType = DataType::DateTime;
            q.Open();
            EXPECT_EQ(q.Fields(0).dataType, c.type) << c.expr << " where " << where;
        }
    }
    // a row whose value is NULL keeps the declared type as well
    Query q(s.get());
    // Box 13 does exist, so this result has one row. Its date and OBS are stored as NULL, and 10 +
    // NULL is NULL while still counting as a number.
    q.SQL.setText("SELECT DATA_PRODUCAO, OBS, PESO + NULL FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 13");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).dataType, DataType::DateTime);
    EXPECT_EQ(q.Fields(1).dataType, DataType::String);
    EXPECT_EQ(q.Fields(2).dataType, DataType::Float);
}

// Labels print weights with the plant's decimal comma: D and G follow the session's setting
// unless the call names its own.
TEST_F(QueryTest, NumericCharactersOfTheSession)
{
    // The doubled quotes inside the third call become single ones in the SQL string, so its
    // setting is the pair ".,": decimal character first, group separator second. That column must
    // stay the same when the session changes.
    const char* sql = "SELECT TO_CHAR(1234.5, 'FM9G990D00'), TO_CHAR(2.5), "
                      "TO_CHAR(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS = ''.,''') FROM DUAL";
    EXPECT_EQ(rows(sql), "1,234.50\t2.5\t1,234.50");
    // After this the format gives 1.234,50, and a TO_CHAR without a format follows too, giving
    // 2,5. The number literals in the statement are still read with a dot.
    s->setNlsNumericCharacters(",.");
    EXPECT_EQ(s->nlsNumericCharacters(), ",.");
    EXPECT_EQ(rows(sql), "1.234,50\t2,5\t1,234.50");
    // The pair must be two different characters and neither may be a digit: the values tried are
    // empty, too short, a repeated character and one with a digit. The check after the loop makes
    // sure that a rejected value leaves the earlier setting in force.
    for (const char* bad : {"", ",", "..", "1."}) EXPECT_THROW(s->setNlsNumericCharacters(bad), oradb::Error) << bad;
    EXPECT_EQ(s->nlsNumericCharacters(), ",.");
}

// Results reach the screens as the doubles of their decimal values: what AsFloat gives equals
// the C++ literal, so the screens' own comparisons and sums agree with the server's.
TEST_F(QueryTest, DecimalResultsAreTheDoublesOfTheirLiterals)
{
    struct Case {
        const char* expr;
        double value;
    };
    // Several of these differ from what plain double arithmetic gives: 0.1 + 0.2 would not equal
    // 0.3, and ROUND(2.675, 2) would tend to 2.67. The weights add up to 75.25, and a third of
    // that is expected as 25.0833333333333, at 15 significant digits. AVG skips the product
    // without a weight: 3.85 / 3.
    const Case cases[] = {
        {"0.1 + 0.2", 0.3},
        {"20.3 - 10.1", 10.2},
        {"1.1 * 3", 3.3},
        {"0.3 / 3", 0.1},
        {"ROUND(2.675, 2)", 2.68},
        {"ROUND(1.005, 2)", 1.01},
        {"TRUNC(12.3456, 3)", 12.345},
        {"(SELECT SUM(PESO) FROM VORKA_PCP.LOTE_ENTRADA) / 3", 25.0833333333333},
        {"(SELECT SUM(PESO * 1.1) FROM VORKA_PCP.LOTE_ENTRADA)", 82.775},
        {"(SELECT AVG(PESO_MEDIO) FROM VORKA.PRODUTO)", 1.28333333333333},
        {"NVL(:P, 0) + 0.1", 20.4},
    };
    for (const Case& c : cases) {
        Query q(s.get());
        q.SQL.setText(QStringLiteral("SELECT %1 V FROM DUAL").arg(c.expr));
        // The sum is made in doubles and need not equal the literal 20.3, yet adding 0.1 in the
        // statement must give exactly 20.4. The bind's value is thus treated as its decimal.
        if (oradb::Param* p = q.Params().FindParam("P")) p->setAsFloat(10.1 + 10.2);
        q.Open();
        // The comparison is exact on purpose. A tolerance would hide the small differences this
        // test looks for.
        EXPECT_EQ(q.Fields(0).AsFloat(), c.value) << c.expr;
    }
}

TEST_F(QueryTest, SequencesAdvancePerDatabaseAndCurrvalIsPerSession)



{
    // Two sessions need a database they can share, so this test uses a file instead of the
    // fixture's in-memory session. The directory is declared before the sessions, so they close
    // the file before it is removed.
    QTemporaryDir dir;
    const QString file = dir.filePath("seq.db");
    auto a = fixtureSession(file);
    // Opened directly, after the first session has created the schema. Going through
    // fixtureSession again would try to create the same tables a second time.
    auto b = oradb::Session::openOwner(file);
    auto next = [](oradb::Session& ss) { return ss.scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(); };
    auto curr = [](oradb::Session& ss) { return ss.scalar("SELECT vorka.sq_t.currval FROM DUAL").toInt(); };
    EXPECT_EQ(next(*a), 1);
    EXPECT_EQ(next(*a), 2);
    EXPECT_EQ(curr(*a), 2);
    EXPECT_EQ(next(*b), 3);
    EXPECT_EQ(curr(*b), 3);
    EXPECT_EQ(curr(*a), 2) << "CURRVAL is the last value this session took";
    // A third session on the same file has not taken a number yet, so CURRVAL fails with 8002
    // although the sequence already stands at 3.
    auto e = expectError([&] { oradb::Session::openOwner(file)->scalar("SELECT VORKA.SQ_T.CURRVAL FROM DUAL"); });
    EXPECT_EQ(e.code(), 8002);

    // A sequence created with its start and increment.
    a->createSequence("VORKA_PEC.SQ_PESAGEM", 1000, 10);
    // The first number is the start value itself, with no increment added. The other session,
    // opened before the sequence existed, then gets 1000 + 10 = 1010.
    EXPECT_EQ(a->scalar("SELECT VORKA_PEC.SQ_PESAGEM.NEXTVAL FROM DUAL").toInt(), 1000);
    EXPECT_EQ(b->scalar("SELECT Vorka_Pec.Sq_Pesagem.NEXTVAL FROM DUAL").toInt(), 1010);
}

TEST_F(QueryTest, ErrorTextsNameTheConstraintColumnAndMessage)
{
    // Uses a new query for each statement, so a failed one leaves no state for the next. SELECT
    // statements go through ExecSQL here as well, because only the error matters.
    auto run = [&](const char* sql) {
        return expectError([&] {
            Query q(s.get());
            q.SQL.setText(sql);
            q.ExecSQL();
        });
    };
    // Key 1 is taken but code 9999 is free, so only the primary key can be violated. The next case
    // reverses this, with free key 7 and the existing code 1001, so that the unique index has to
    // be the one named.
    auto e = run("INSERT INTO VORKA.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO) VALUES (1, '9999')");
    EXPECT_EQ(e.code(), 1);
    EXPECT_TRUE(e.message().contains("PK_PRODUTO")) << e.what();
    EXPECT_FALSE(e.technical().isEmpty()) << "the engine's own detail is kept";

    e = run("INSERT INTO VORKA.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO) VALUES (7, '1001')");
    EXPECT_EQ(e.code(), 1);
    EXPECT_TRUE(e.message().contains("UK_PRODUTO_CODIGO")) << e.what();

    // The code column is NOT NULL and is left out, so the message must name a column here, not a
    // constraint.
    e = run("INSERT INTO VORKA.PRODUTO (SEQUENCIAL_PRODUTO) VALUES (7)");
    EXPECT_EQ(e.code(), 1400);
    EXPECT_TRUE(e.message().contains("CODIGO_PRODUTO")) << e.what();

    // The statement raises -20001 but the error reports 20001: codes are positive, and the sign
    // appears only in the "ORA-20001" text.
    e = run("BEGIN RAISE_APPLICATION_ERROR(-20001, 'Peso fora da faixa'); END;");
    EXPECT_EQ(e.code(), 20001);
    EXPECT_TRUE(e.message().startsWith("ORA-20001: Peso fora da faixa")) << e.what();

    e = run("BEGIN VORKA.PKG_TESTE.FALHA('Caixa ' || 'cancelada'); END;");
    EXPECT_EQ(e.code(), 20002);
    EXPECT_TRUE(e.message().startsWith("ORA-20002: Caixa cancelada")) << e.what();

    // An unknown table and an unknown column have separate codes, 942 and 904.
    e = run("SELECT * FROM VORKA.NAO_EXISTE");
    EXPECT_EQ(e.code(), 942);
    e = run("SELECT COLUNA_X FROM VORKA.PRODUTO");
    EXPECT_EQ(e.code(), 904);
    EXPECT_TRUE(e.message().contains("COLUNA_X")) << e.what();
}

TEST_F(QueryTest, DatabaseFoundByNameRunsQueriesOnItsSession)
{
    // The database object is given a raw pointer to the fixture's session, which the fixture keeps
    // owning. The query below is built without a session and reaches this one by name, in yet
    // another spelling, so the name must be set before Open.
    oradb::Database db("Data_Base");
    db.attach(s.get());
    EXPECT_EQ(oradb::Database::find("data_base"), &db);
    Query q;
    q.setDatabaseName("DATA_BASE");
    q.SQL.setText("SELECT USER \"USER\", VORKA.PKG_TESTE.DOBRO(:X) D FROM DUAL");
    q.ParamByName("x").setAsFloat(4);
    q.Open();
    EXPECT_EQ(rowsText(q), "VORKA\t8");
    EXPECT_EQ(q.FieldByName("USER").AsString(), "VORKA");
    q.Close();
    // Detached while the session still exists, and after the query that ran through it has been
    // closed.
    db.detach();
}

TEST_F(QueryTest, NavigationOverRowsAndEmptyResult)
{
    Query q(s.get());
    q.SQL.setText("SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO ORDER BY 1");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    QStringList seen;
    // Eof becomes true only after moving past the last row, so the loop also visits row 4. Last,
    // by contrast, stays on that row and its field can be read.
    for (q.First(); !q.Eof(); q.Next()) seen << q.Fields(0).AsString();
    EXPECT_EQ(seen.join(','), "1,2,3,4");
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), 4);
    // Locate moves the cursor to the row whose column equals the key. RecNo counts from 1, so key
    // 2, second in this order, gives 2.
    EXPECT_TRUE(q.Locate("SEQUENCIAL_PRODUTO", {Variant(qint64(2))}));
    EXPECT_EQ(q.RecNo(), 2);

    q.Close();
    q.SQL.setText("SELECT DESCRICAO FROM VORKA.PRODUTO WHERE 1 = 2");
    // With no rows Eof is true right after Open, so a loop like the one above would not run its
    // body. The columns are still described, which lets callers read field names from an empty
    // result.
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldCount(), 1);
    EXPECT_EQ(q.Fields(0).FieldName, "DESCRICAO");
}

}  // namespace
