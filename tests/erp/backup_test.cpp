// desossa-sql --backup and --restore on a database file: a backup taken while two stations book
// restores to a database that passes the integrity check and holds every box committed before
// the backup began, each with its weighing row (never half a booking).
#include "fixture.h"

#include "erp/package.h"
#include "oradb/query.h"

#include <QFileInfo>
#include <atomic>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace {

using erp_test::Result;

Result desossaSql(const QStringList& args)
{
    return erp_test::runProgram(DESOSSA_SQL_EXE, args);
}

QString integrity(const QString& file)
{
    sqlite3* db = nullptr;
    QString r;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return r;
}

// A station booking boxes: each a box row and its weighing row in one transaction.
class Station {
public:
    Station(const QString& file, long long firstId, std::atomic<bool>& stop) : file_(file), next_(firstId), stop_(stop) {}
    void run()
    {
        auto s = oradb::Session::openOwner(file_, "VORKA", false);
        while (!stop_) {
            const long long id = next_++;
            s->startTransaction();
            s->execute("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO) VALUES (:ID, :N, 12.5)",
                       {{"ID", id}, {"N", QString::number(id)}});
            s->execute("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_LOTE_ENTRADA, PESO) "
                       "VALUES (:ID, 1, :ID, 12.5)",
                       {{"ID", id}});
            s->commit();
            std::lock_guard lock(mutex_);
            committed_.insert(id);
        }
    }
    std::set<long long> committed() const
    {
        std::lock_guard lock(mutex_);
        return committed_;
    }

private:
    QString file_;
    long long next_;
    std::atomic<bool>& stop_;
    mutable std::mutex mutex_;
    std::set<long long> committed_;
};

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("plant.db");
        const Result init = desossaSql({"--db", db, "--init"});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
        erp::registerPackages();
    }
    QTemporaryDir dir;
    QString db;
};

TEST_F(Backup, TakenWhileTwoStationsBookRestoresEveryCommittedBox)
{
    std::atomic<bool> stop{false};
    Station a(db, 1, stop), b(db, 1000000, stop);
    std::thread ta([&] { a.run(); }), tb([&] { b.run(); });
    while (a.committed().size() < 20 || b.committed().size() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::set<long long> before = a.committed();
    before.merge(b.committed());
    const QString backup = dir.filePath("copia.db");
    const Result r = desossaSql({"--db", db, "--backup", backup});
    stop = true;
    ta.join();
    tb.join();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "backup written: " + backup + "\n");
    // one self-contained file, private to its owner
    EXPECT_FALSE(QFileInfo::exists(backup + "-wal"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const QString restored = dir.filePath("restaurada.db");
    const Result rr = desossaSql({"--db", restored, "--restore", backup});
    ASSERT_EQ(rr.exitCode, 0) << rr.err.toStdString();
    EXPECT_EQ(integrity(restored), "ok");
    auto s = oradb::Session::openOwner(restored, "VORKA", false);
    std::set<long long> boxes;
    oradb::Query q(s.get());
    q.SQL.setText("SELECT L.ID_LOTE_ENTRADA, COUNT(D.ID_PESAGEM_DESOSSA) N FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PEC.PESAGEM_DESOSSA D "
                  "WHERE D.ID_LOTE_ENTRADA(+) = L.ID_LOTE_ENTRADA GROUP BY L.ID_LOTE_ENTRADA");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        boxes.insert(q.Fields(0).AsInteger());
        EXPECT_EQ(q.Fields(1).AsInteger(), 1) << "box " << q.Fields(0).AsInteger();
    }
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA").toInt(), int(boxes.size()));
    for (long long id : before)
        EXPECT_TRUE(boxes.count(id)) << "committed box " << id << " missing";
    EXPECT_EQ(erp::schemaVersion(*s), erp::currentSchemaVersion());
}

TEST_F(Backup, RefusesToOverwriteOrToRestoreWhatIsNoBackup)
{
    const QString existing = dir.filePath("existe.db");
    QFile(existing).open(QIODevice::WriteOnly);
    const QString damaged = dir.filePath("danificada.db");
    ASSERT_EQ(desossaSql({"--db", db, "--backup", damaged}).exitCode, 0);
    QFile::resize(damaged, QFileInfo(damaged).size() / 2);
    const QString text = dir.filePath("texto.db");
    {
        QFile f(text);
        f.open(QIODevice::WriteOnly);
        f.write("not a database at all, just some text that is long enough to have a header............\n");
    }
    const struct {
        const char* what;
        QStringList args;
        QString error;
    } cases[] = {
        {"backup onto an existing file", {"--db", db, "--backup", existing},
         "desossa-sql: " + existing + " already exists; a backup is written into a new file\n"},
        {"restore of a truncated backup", {"--db", db, "--restore", damaged}, "desossa-sql: the backup " + damaged + " fails"},
        {"restore of a text file", {"--db", db, "--restore", text}, "desossa-sql: "},
        {"backup of a server database", {"--db", "postgresql://erp-server/erp", "--backup", dir.filePath("x.db")},
         "desossa-sql: a server database is backed up with pg_dump and restored with pg_restore (see the README, \"Backup and schema versions\")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = desossaSql(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.startsWith(c.error)) << r.err.toStdString();
    }
    // the refused restores left the plant untouched
    EXPECT_EQ(integrity(db), "ok");
    auto s = oradb::Session::openOwner(db, "VORKA", false);
    EXPECT_TRUE(erp::hasSchema(*s));
    EXPECT_EQ(QFileInfo(existing).size(), 0);
}

}  // namespace
