// Several stations booking into one database file at once (separate processes), and worker
// threads sharing one session.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace oradbtest;
using oradb::Query;

namespace {

// Four stations with 40 bookings each must leave 160 rows, 160 distinct keys and a counter of 160;
// the totals checked at the end of the first test follow from these two constants.
constexpr int kStations = 4;
constexpr int kBookingsPerStation = 40;

// The native names hold schema and table as one quoted identifier with a dot. CONTADOR needs its
// row 1 from here: the stations only update it, and an UPDATE that matches no row is not an error.
void createBookingSchema(oradb::Session& s)
{
    s.execNative("CREATE TABLE \"VORKA_PEC.RESERVA\" (ID INTEGER NOT NULL, ESTACAO INTEGER, ORDEM INTEGER, "
                 "CONSTRAINT PK_RESERVA PRIMARY KEY (ID))");
    s.execNative("CREATE TABLE \"VORKA_PEC.CONTADOR\" (ID INTEGER NOT NULL, TOTAL INTEGER, CONSTRAINT PK_CONTADOR PRIMARY KEY (ID))");
    s.execNative("INSERT INTO \"VORKA_PEC.CONTADOR\" VALUES (1, 0)");
    s.createSequence("VORKA_PEC.SQ_RESERVA");
}

// One station: every booking is one explicit transaction (key from the sequence, the row, the
// shared counter). A booking that fails is rolled back and tried again, as the operator would;
// every third booking's first attempt is rolled back after its row was written.
// Writes "drawn <id>" per key drawn, "ok <id>" per committed booking and "err <text>" per
// failure to its report file.
int station(const QString& file, int number, const QString& report, int startFd)
{
    char go;
    // Blocks until the last write end of the pipe is closed; read then returns 0 and the station
    // goes on. Only a read error (-1) gives exit code 3.
    if (read(startFd, &go, 1) < 0) return 3;  // wait for the start signal (EOF)
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) return 2;
    QTextStream ts(&out);
    try {
        auto s = oradb::Session::openOwner(file);
        Query next(s.get()), ins(s.get()), upd(s.get());
        next.SQL.setText("SELECT VORKA_PEC.SQ_RESERVA.NEXTVAL ID FROM DUAL");
        ins.SQL.setText("INSERT INTO VORKA_PEC.RESERVA (ID, ESTACAO, ORDEM) VALUES (:ID, :ESTACAO, :ORDEM)");
        upd.SQL.setText("UPDATE VORKA_PEC.CONTADOR SET TOTAL = TOTAL + 1 WHERE ID = 1");
        for (int i = 0; i < kBookingsPerStation; ++i) {
            for (int attempt = 0; attempt < 5; ++attempt) {
                try {
                    s->startTransaction();
                    // Closed first, so that Open runs the select again and this attempt draws its
                    // own key.
                    next.Close();
                    next.Open();
                    const qint64 id = next.FieldByName("ID").AsInteger();
                    ts << "drawn " << id << "\n";
                    ins.ParamByName("ID").setAsFloat(double(id));
                    ins.ParamByName("ESTACAO").setAsInteger(number);
                    ins.ParamByName("ORDEM").setAsInteger(i);
                    ins.ExecSQL();
                    // True for i = 0, 3, ..., 39, so 14 bookings per station; a run without errors
                    // draws 160 + 56 = 216 keys. The next attempt books the same ORDEM under a new
                    // key.
                    if (i % 3 == 0 && attempt == 0) {
                        s->rollback();
                        continue;
                    }
                    upd.ExecSQL();
                    s->commit();
                    // Written only after commit() has returned, so each key reported here must be
                    // found in the table later.
                    ts << "ok " << id << "\n";
                    break;
                } catch (const oradb::Error& e) {
                    // simplified() folds line breaks into blanks, because the parent reads the
                    // report line by line.
                    ts << "err " << QString::fromUtf8(e.what()).simplified() << "\n";
                    try {
                        // The failure may have left no transaction open. An error of the rollback
                        // itself is swallowed, so that the next attempt still runs.
                        if (s->inTransaction()) s->rollback();
                    } catch (...) {
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        ts << "err fatal " << e.what() << "\n";
        return 1;
    }
    return 0;
}

TEST(Concurrency, StationsInSeparateProcessesBookWithoutLossOrDuplicates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("erp.db");
    {
        // This session ends with the block, before the forks, so no child inherits an open
        // database connection.
        auto s = oradb::Session::openOwner(file);
        createBookingSchema(*s);
    }

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int n = 0; n < kStations; ++n) {
        const QString report = dir.filePath(QStringLiteral("station%1.txt").arg(n));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child that kept its copy of the write end would never see the end of file it waits
            // for.
            close(start[1]);
            // _exit runs no destructors of the copied test, so a child does not remove the
            // temporary directory the others still use. The report is already flushed: its stream
            // is a local of station().
            _exit(station(file, n, report, start[0]));
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // every station starts now

    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station process ended abnormally, status " << status;
    }

    QList<qint64> committed, drawn;
    QStringList errors;
    for (int n = 0; n < kStations; ++n) {
        QFile in(dir.filePath(QStringLiteral("station%1.txt").arg(n)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("ok "))
                committed << line.mid(3).toLongLong();
            else if (line.startsWith("drawn "))
                drawn << line.mid(6).toLongLong();
            else
                errors << line;
        }
    }
    // A retry does not excuse a failure: stations waiting for each other must not see an error,
    // even if the booking succeeds on its second attempt.
    EXPECT_TRUE(errors.isEmpty()) << "failed booking attempts:\n" << errors.join('\n').toStdString();
    EXPECT_EQ(committed.size(), kStations * kBookingsPerStation);
    const QSet<qint64> unique(committed.begin(), committed.end());
    EXPECT_EQ(unique.size(), committed.size()) << "a key was handed out twice";
    const QSet<qint64> uniqueDrawn(drawn.begin(), drawn.end());
    EXPECT_EQ(uniqueDrawn.size(), drawn.size()) << "a key drawn by a rolled-back booking was drawn again";
    // Shows that the deliberate rollbacks took place; without them the check for reused keys would
    // prove nothing.
    EXPECT_GT(drawn.size(), committed.size());

    auto s = oradb::Session::openOwner(file);
    Query q(s.get());
    q.SQL.setText("SELECT ID FROM VORKA_PEC.RESERVA");
    q.Open();
    QSet<qint64> stored;
    for (q.First(); !q.Eof(); q.Next()) stored.insert(q.Fields(0).AsInteger());
    for (qint64 id : committed) EXPECT_TRUE(stored.contains(id)) << "committed booking " << id << " is missing";
    // With every committed key found above, equal sizes mean that no row of a rolled-back attempt
    // stayed behind.
    EXPECT_EQ(stored.size(), committed.size());
    // Two stations that read the same TOTAL and both wrote it plus one would leave less than 160.
    EXPECT_EQ(s->scalar("SELECT TOTAL FROM VORKA_PEC.CONTADOR WHERE ID = 1").toInt(), committed.size());
    EXPECT_EQ(s->scalar("SELECT COUNT(DISTINCT ESTACAO) FROM VORKA_PEC.RESERVA").toInt(), kStations);
}

// A worker thread may use the screens' session: calls are serialised, results stay per query.
TEST(Concurrency, ThreadsShareOneSession)
{
    auto s = fixtureSession();
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            try {
                Query q(s.get());
                q.SQL.setText("SELECT COUNT(*) N FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO <= :N");
                Query seq(s.get());
                seq.SQL.setText("SELECT VORKA_PCP.SQ_LOTE_ENTRADA.NEXTVAL ID FROM DUAL");
                Query ins(s.get());
                ins.SQL.setText("INSERT INTO VORKA.T (ID, VALOR) VALUES (:ID, :V)");
                for (int i = 0; i < 200; ++i) {
                    // Runs through 1 to 4, and the fixture's products are numbered 1 to 4, so the
                    // count must equal n. At the same i each thread asks for a different n (t = 1,
                    // i = 2 gives 4), which makes a result taken from another thread visible.
                    const int n = (t + i) % 4 + 1;
                    q.ParamByName("N").setAsFloat(n);
                    q.Close();
                    q.Open();
                    if (q.FieldByName("N").AsInteger() != n) ++wrong;
                    seq.Close();
                    seq.Open();
                    ins.ParamByName("ID").setAsFloat(double(seq.FieldByName("ID").AsInteger()));
                    ins.ParamByName("V").setAsFloat(t);
                    ins.ExecSQL();
                }
            } catch (const std::exception&) {
                // An exception leaving a thread function would end the whole test program, so it
                // is counted and checked after the join.
                ++failed;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    // 4 threads with 200 rows each; a key handed to two threads would make this less than 800.
    EXPECT_EQ(s->scalar("SELECT COUNT(DISTINCT ID) FROM VORKA.T").toInt(), 800);
}

// The label thread runs its statements on the screens' session while the screen holds a
// transaction open: its rows belong to that transaction, so they commit or roll back with the
// screen's own rows.
TEST(Concurrency, WorkerThreadStatementsJoinTheOpenTransaction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("erp.db");
    auto s = fixtureSession(file);
    // A second connection, which sees only what the first one has committed.
    auto other = oradb::Session::openOwner(file);
    oradb::Database db("Data_Base_Threads");
    db.attach(s.get());
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        s->execute("DELETE VORKA.T");
        db.StartTransaction();
        std::atomic<int> failures{0}, joined{0};
        std::thread worker([&] {
            try {
                oradb::Transaction t(db);
                // The transaction was opened before the worker started, so this object must join
                // it and not own it.
                if (!t.owner()) ++joined;
                Query ins;
                ins.setDatabaseName("data_base_threads");
                ins.SQL.setText("INSERT INTO VORKA.T (ID, NOME) VALUES (:ID, 'ETIQUETA')");
                for (int i = 0; i < 100; ++i) {
                    // Keys 1000 to 1099 stay clear of the screen's 0 to 99, as both sets go into
                    // one table.
                    ins.ParamByName("ID").setAsInteger(1000 + i);
                    ins.ExecSQL();
                }
                t.commit();  // joined: the screen decides
            } catch (const std::exception&) {
                ++failures;
            }
        });
        Query ins(s.get());
        ins.SQL.setText("INSERT INTO VORKA.T (ID, NOME) VALUES (:ID, 'TELA')");
        for (int i = 0; i < 100; ++i) {
            ins.ParamByName("ID").setAsInteger(i);
            ins.ExecSQL();
        }
        worker.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(joined.load(), 1);
        // The worker's t.commit() must have left the transaction open.
        EXPECT_TRUE(db.InTransaction());
        EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM VORKA.T").toInt(), 0) << "nothing is visible before the commit";
        EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.T").toInt(), 200);
        if (commit) db.Commit();
        else db.Rollback();
        EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM VORKA.T").toInt(), commit ? 200 : 0);
    }
}

}  // namespace
