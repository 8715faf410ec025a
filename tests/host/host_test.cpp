// The host on the demo plant while another station holds a booking transaction: the hand-over
// rows and the list need no write lock, so the station opens at once; a writer waits for the
// lock time-out and gets ORA-30006.
#include "erp/package.h"
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"
#include "support/Programa.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Result = testsupport::ProgramResult;

// desossa-host on the demo plant may take a while on a loaded machine
Result run(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& input = QString())
{
    return testsupport::runProgram(program, args, input, env, 120000);
}

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("plant.db");
        write("password", "senha-demo");
        write("role-password", "PAPELDEMO2024");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DESOSSA_WORK", dir.filePath("work"));
        env.insert("DESOSSA_CONFIG", dir.filePath("no-settings.ini"));  // not the machine's settings
        env.remove("DESOSSA_PASSWORD");
        env.remove("DESOSSA_ROLE_PASSWORD");
        const Result demo = run(DESOSSA_ERP_EXE, {"demo", db, "--password-file", dir.filePath("password"),
                                                  "--role-password-file", dir.filePath("role-password")}, env);
        ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    }
    void write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Result host(const QStringList& extra, const QProcessEnvironment& e)
    {
        return run(DESOSSA_HOST_EXE, QStringList{"--db", db, "--user", "OPERADOR", "--password-file", dir.filePath("password")} + extra, e);
    }
    QTemporaryDir dir;
    QString db;
    QProcessEnvironment env;
};

TEST_F(Host, OpensItsListWhileAnotherStationBooks)
{
    erp::registerPackages();
    auto booking = oradb::Session::openOwner(db, "VORKA", false);
    booking->startTransaction();
    booking->execute("UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = CTB_ONLINE");

    // a station that needed the lock would give up after a second instead of showing its list
    QProcessEnvironment e = env;
    e.insert("DESOSSA_LOCK_TIMEOUT", "1");
    const QString shot = dir.filePath("lista.png");
    const Result h = host({"--role-password-file", dir.filePath("role-password"), "--language", "1", "--company", "1",
                           "--screenshot", shot},
                          e);
    EXPECT_EQ(h.exitCode, 0) << h.err.toStdString();
    EXPECT_GT(QFileInfo(shot).size(), 0);

    // a writer waits for the time-out, then gets the server's error
    const Result w = run(DESOSSA_SQL_EXE, {"--db", db}, e, "UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = 0;\n");
    EXPECT_EQ(w.err, "ORA-30006: resource busy; acquire with WAIT timeout expired\n");

    booking->rollback();
    const Result after = run(DESOSSA_SQL_EXE, {"--db", db}, e, "UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = 0;\n");
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

TEST_F(Host, RefusesWhatItCannotHandOverOrEnable)
{
    const struct {
        const char* what;
        QStringList args;
        QString error;
    } cases[] = {
        {"a wrong role password", {"--role-password-file", dir.filePath("password")},
         "desossa-host: ORA-01979: missing or invalid password for role 'VORKA_USER'"},
        {"a line break in a value", {"--role-password-file", dir.filePath("role-password"), "--param", "X=a\nPASSWORD=b"},
         "desossa-host: the value of --param contains a line break"},
        {"a missing database", {"--db", dir.filePath("nao-existe.db")},
         "desossa-host: ORA-12154: TNS:could not resolve the connect identifier specified"},
        // named with the reason, never read as an empty password
        {"a missing password file", {"--password-file", dir.filePath("sem-senha")},
         "desossa-host: cannot read the password file " + dir.filePath("sem-senha") + ": No such file or directory"},
        {"a missing role password file", {"--role-password-file", dir.filePath("sem-senha")},
         "desossa-host: cannot read the password file " + dir.filePath("sem-senha") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result h = host(c.args, env);
        EXPECT_EQ(h.exitCode, 1);
        // Qt may print its own notices first
        const QStringList lines = h.err.split('\n').filter(QRegularExpression("^desossa-host: "));
        EXPECT_EQ(lines.value(0), c.error) << h.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nao-existe.db")));
}

// Without a display the interactive demo stops at once, before building anything, and tells
// how to run the headless one.
TEST(DemoScript, InteractiveWithoutADisplaySaysSo)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("BUILD_DIR", "/nonexistent-build");
    const Result r = testsupport::runProgram("bash", {DESOSSA_DEMO_SCRIPT, "--interactive"}, QString(), env, 30000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("needs a display")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--headless")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// A database of another schema version is refused before anything is written, with the command
// that brings an older one up to date; once upgraded the host opens it.
TEST_F(Host, RefusesADatabaseOfAnotherSchemaVersion)
{
    const int own = erp::currentSchemaVersion();
    auto setVersion = [&](int v) {
        erp::registerPackages();
        auto owner = oradb::Session::openOwner(db, "VORKA", false);
        owner->execNative("DELETE FROM \"VORKA.SCHEMA_VERSAO\"");
        // version 1 predates the version table: no row at all
        if (v > 1) owner->execNative(QString("INSERT INTO \"VORKA.SCHEMA_VERSAO\" (VERSAO) VALUES (%1)").arg(v));
    };
    auto refusal = [&] {
        const Result h = host({"--role-password-file", dir.filePath("role-password")}, env);
        EXPECT_EQ(h.exitCode, 1);
        return h.err.split('\n').filter(QRegularExpression("^desossa-host: ")).value(0);
    };
    setVersion(own - 1);
    EXPECT_EQ(refusal(), QString("desossa-host: the database %1 is at schema version %2; this program needs version %3. "
                                 "Bring it up to date with: desossa-sql --upgrade --db %1")
                             .arg(db).arg(own - 1).arg(own));
    setVersion(own + 1);
    EXPECT_EQ(refusal(), QString("desossa-host: the database %1 is at schema version %2, newer than this program's version %3; "
                                 "install the programs that match it (desossa-sql --version)")
                             .arg(db).arg(own + 1).arg(own));

    setVersion(own - 1);
    const Result up = run(DESOSSA_SQL_EXE, {"--db", db, "--upgrade"}, env);
    EXPECT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_EQ(up.out, QString("schema version %1 applied\n").arg(own));
    const QString shot = dir.filePath("lista.png");
    const Result h = host({"--role-password-file", dir.filePath("role-password"), "--language", "1", "--company", "1",
                           "--screenshot", shot}, env);
    EXPECT_EQ(h.exitCode, 0) << h.err.toStdString();
    EXPECT_GT(QFileInfo(shot).size(), 0);
}

TEST_F(Host, VersionAndHelp)
{
    const Result v = run(DESOSSA_HOST_EXE, {"--version"}, env);
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.startsWith("desossa-host 1.")) << v.out.toStdString();
    const Result h = run(DESOSSA_HOST_EXE, {"--help"}, env);
    EXPECT_EQ(h.exitCode, 0);
    for (const char* expected : {"postgresql://", "DESOSSA_DB ", "DESOSSA_PASSWORD", "DESOSSA_ROLE_PASSWORD", "ClientName",
                                 "DESOSSA_PRINTER_ALIASES", "DESOSSA_LOCK_TIMEOUT", "/etc/desossa/desossa.ini", "--version"})
        EXPECT_TRUE(h.out.contains(expected)) << expected;
}

}  // namespace
