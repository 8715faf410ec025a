/*
 * Runs one fuzz input as SQL on a session shared between inputs and counts the outcome. A hash of
 * the bytes picks both the parameter values and the way the query is run, so an input takes the
 * same path when replayed. Each run is wrapped in a transaction that is rolled back, and if the
 * input ended it, the session is dropped and the next call builds a new one. An oradb::Error is a
 * normal result, while other exceptions abort the process.
 */
#include "fuzz_target.h"

#include "../oradb_test_util.h"
#include "../test_package.h"
#include "oradb/engine.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace oradbfuzz {
namespace {

Stats g_stats;
std::unique_ptr<oradb::Session> g_session;
long g_steps = 0;

// Bounds the engine's work per input (a recursive query can run forever).
int progress(void*)
{
    // SQLite calls this about every 1000 virtual machine instructions and interrupts the statement
    // on a nonzero return, so an input gets roughly 20 million.
    return ++g_steps > 20000 ? 1 : 0;
}

oradb::Session& session()
{
    if (!g_session) {
        oradbtest::registerTestPackage();
        g_session = oradbtest::fixtureSession();
        sqlite3_progress_handler(oradb::internal::handle(*g_session), 1000, progress, nullptr);
        // Close before the library's own statics go away at exit.
        static bool registered = false;
        // The session can be rebuilt many times, but the exit handler must be registered once.
        if (!registered) {
            registered = true;
            std::atexit([] { g_session.reset(); });
        }
    }
    return *g_session;
}

[[noreturn]] void die(const char* what, const QString& sql)
{
    std::fprintf(stderr, "fuzz: %s\n--- input ---\n%s\n-------------\n", what, sql.toUtf8().constData());
    std::abort();
}

void bindAll(oradb::Query& q, unsigned hash)
{
    for (int i = 0; i < q.Params().Count(); ++i) {
        oradb::Param& p = q.Params()[i];
        // With hash 7, parameter 0 gets case 2, a date, and parameter 1 gets case 3, the integer
        // 0.
        switch ((hash + unsigned(i)) % 5) {
        case 0: p.setAsFloat(1); break;
        case 1: p.setAsString(QStringLiteral("1")); break;
        case 2: p.setAsDateTime(oradbtest::fixtureNow()); break;
        case 3: p.setAsInteger(0); break;
        default: p.dataType = oradb::DataType::Float; p.Value = oradb::Variant(); break;
        }
    }
}

}  // namespace

const Stats& stats() { return g_stats; }

int runOne(const uint8_t* data, size_t size)
{
    if (size > (1 << 20)) return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    unsigned hash = 0;
    // Unsigned arithmetic wraps, so long inputs are fine. The bytes "AB" give 65 * 31 + 66 = 2081,
    // which is mode 1.
    for (size_t i = 0; i < size; ++i) hash = hash * 31 + data[i];

    oradb::Session& s = session();
    g_steps = 0;
    try {
        s.startTransaction();
    } catch (const std::exception& e) {
        die(e.what(), QStringLiteral("<start transaction>"));
    }
    try {
        oradb::Query q(&s);
        q.SQL.setText(sql);
        bindAll(q, hash);
        const unsigned mode = hash % 8;
        // Mode 0 opens any text and mode 1 executes any text, even a SELECT. The other modes open
        // only what starts with SELECT.
        const bool open = mode == 0 || (mode != 1 && sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive));
        if (mode == 2) q.Prepare();
        if (open) {
            q.Open();
            // Reading each field of each row exercises value conversion as well as fetching.
            for (q.First(); !q.Eof(); q.Next())
                for (int c = 0; c < q.FieldCount(); ++c) (void)q.Fields(c).Value();
        } else {
            q.ExecSQL();
            for (int i = 0; i < q.Params().Count(); ++i) (void)q.Params()[i].Value;
        }
        ++g_stats.ok;
    } catch (const oradb::Error& e) {
        if (e.code() == 0)
            ++g_stats.clientErrors;
        else
            ++g_stats.oraErrors;
    } catch (const std::exception& e) {
        die((std::string("exception outside oradb::Error: ") + e.what()).c_str(), sql);
    } catch (...) {
        die("unknown exception", sql);
    }
    // Undo the input's writes; a block that committed gets a fresh database.
    try {
        if (s.inTransaction())
            s.rollback();
        else
            g_session.reset();
    } catch (const std::exception& e) {
        die((std::string("rollback failed: ") + e.what()).c_str(), sql);
    }
    return 0;
}

}  // namespace oradbfuzz
