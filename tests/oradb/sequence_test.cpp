// Sequences are not transactional: a value NEXTVAL returned is never returned again, whether the
// work that used it committed, failed or was rolled back, and CURRVAL stays the session's last
// value. One table of ways to end without committing, on a database file and in memory here, on
// the server in oradb_server_tests.
#include "oradb_test_util.h"
#include "test_package.h"
#ifdef ORADB_SERVER_TESTS
#include "pg_server.h"
#endif

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

using namespace oradbtest;

namespace {

using Open = std::function<std::unique_ptr<oradb::Session>()>;

int errorOf(oradb::Session& s, const QString& sql)
{
    try {
        s.execute(sql);
    } catch (const oradb::Error& e) {
        return e.code();
    }
    return 0;
}

const QString kInsertDrawing = QStringLiteral("INSERT INTO VORKA.T (ID) VALUES (VORKA.SQ_T.NEXTVAL)");
// draws one value, then fails on the primary key (box 10 exists)
const QString kDuplicateDrawing =
    QStringLiteral("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO) VALUES (10, VORKA.SQ_T.NEXTVAL)");

struct Undo {
    const char* name;
    qint64 last;        // the highest value drawn
    bool drawsHere;     // drawn by the test's session (else by a session of its own)
    bool needsAnother;  // needs a second session on the same database
    std::function<void(oradb::Session&, const Open&)> run;
};

void PrintTo(const Undo& u, std::ostream* os) { *os << u.name; }

const Undo kUndos[] = {
    {"explicit_transaction_rolled_back", 2, true, false,
     [](oradb::Session& s, const Open&) {
         s.startTransaction();
         s.execute(kInsertDrawing);
         s.scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL");
         s.rollback();
     }},
    {"rollback_statement_in_a_transaction", 1, true, false,
     [](oradb::Session& s, const Open&) {
         s.startTransaction();
         s.execute(kInsertDrawing);
         s.execute("ROLLBACK");
         s.rollback();
     }},
    {"rollback_inside_a_block", 1, true, false,
     [](oradb::Session& s, const Open&) { s.execute(QStringLiteral("BEGIN %1; ROLLBACK; END;").arg(kInsertDrawing)); }},
    {"failing_block", 1, true, false,
     [](oradb::Session& s, const Open&) {
         EXPECT_EQ(errorOf(s, QStringLiteral("BEGIN %1; RAISE_APPLICATION_ERROR(-20001, 'falha'); END;").arg(kInsertDrawing)), 20001);
     }},
    {"failing_block_after_a_handled_failure", 2, true, false,
     [](oradb::Session& s, const Open&) {
         EXPECT_EQ(errorOf(s, QStringLiteral("BEGIN %1; BEGIN %2; EXCEPTION WHEN DUP_VAL_ON_INDEX THEN NULL; END; "
                                             "RAISE_APPLICATION_ERROR(-20001, 'falha'); END;")
                                  .arg(kInsertDrawing, kDuplicateDrawing)),
                   20001);
     }},
    {"failing_statement_alone", 1, true, false, [](oradb::Session& s, const Open&) { EXPECT_EQ(errorOf(s, kDuplicateDrawing), 1); }},
    {"failing_statement_in_a_transaction_then_commit", 1, true, false,
     [](oradb::Session& s, const Open&) {
         s.startTransaction();
         EXPECT_EQ(errorOf(s, kDuplicateDrawing), 1);
         s.commit();
     }},
    {"failing_statement_in_a_transaction_then_rollback", 2, true, false,
     [](oradb::Session& s, const Open&) {
         s.startTransaction();
         s.execute(kInsertDrawing);
         EXPECT_EQ(errorOf(s, kDuplicateDrawing), 1);
         s.rollback();
     }},
    {"session_closed_inside_a_transaction", 2, false, true,
     [](oradb::Session&, const Open& open) {
         auto t = open();
         t->startTransaction();
         t->execute(kInsertDrawing);
         t->execute(kInsertDrawing);
     }},
};

class Sequences : public ::testing::TestWithParam<std::tuple<Undo, const char*>> {
protected:
    void SetUp() override
    {
        registerTestPackage();
        const QString where = QString::fromUtf8(std::get<1>(GetParam()));
        if (where == QLatin1String("server")) {
#ifdef ORADB_SERVER_TESTS
            const PgServer& server = pgServer();
            if (server.url.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << server.reason.toStdString();
            name = server.url;
#endif
        } else if (where == QLatin1String("file")) {
            ASSERT_TRUE(dir.isValid());
            name = dir.filePath(QStringLiteral("erp.db"));
        } else {
            name = QStringLiteral(":memory:");
            if (std::get<0>(GetParam()).needsAnother) GTEST_SKIP() << "a private database has no second session";
        }
        s = fixtureSession(name);
    }
    qint64 next(oradb::Session& ss) { return ss.scalar("SELECT VORKA.SQ_T.NEXTVAL FROM DUAL").toInt(); }
    QTemporaryDir dir;
    QString name;
    std::unique_ptr<oradb::Session> s;
};

TEST_P(Sequences, ValuesDrawnAreNeverDrawnAgain)
{
    const Undo& u = std::get<0>(GetParam());
    u.run(*s, [this] { return oradb::Session::openOwner(name); });
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.T").toInt(), 0) << "the rows that used the values are undone";
    if (u.drawsHere) {
        EXPECT_EQ(s->scalar("SELECT VORKA.SQ_T.CURRVAL FROM DUAL").toInt(), u.last) << "CURRVAL is the session's last value";
    }
    qint64 expected = u.last + 1;
    if (name != QLatin1String(":memory:")) {
        auto other = oradb::Session::openOwner(name);
        EXPECT_EQ(next(*other), expected) << "another station draws on from the values taken";
        ++expected;
    }
    EXPECT_EQ(next(*s), expected);
    // the retry of a booking gets a new key: no ORA-00001
    s->startTransaction();
    EXPECT_EQ(errorOf(*s, kInsertDrawing), 0);
    s->commit();
    EXPECT_EQ(s->scalar("SELECT ID FROM VORKA.T").toInt(), expected + 1);
}

#ifdef ORADB_SERVER_TESTS
INSTANTIATE_TEST_SUITE_P(Undos, Sequences, ::testing::Combine(::testing::ValuesIn(kUndos), ::testing::Values("server")),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name); });
#else
INSTANTIATE_TEST_SUITE_P(Undos, Sequences, ::testing::Combine(::testing::ValuesIn(kUndos), ::testing::Values("file", "memory")),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });
#endif

}  // namespace
