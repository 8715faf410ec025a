// Schema versions: a new database is at this build's version, a database written at the previous
// version is brought up to date by desossa-sql --upgrade with its rows kept, and running the
// upgrade again does nothing.
#include "fixture.h"

#include "erp/package.h"

#include <QProcessEnvironment>

namespace {

using erp_test::Result;

Result desossaSql(const QStringList& args)
{
    return erp_test::runProgram(DESOSSA_SQL_EXE, args);
}

TEST(SchemaVersion, NewDatabaseIsAtTheCurrentVersion)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("plant.db");
    ASSERT_EQ(desossaSql({"--db", db, "--init"}).exitCode, 0);
    erp::registerPackages();
    auto s = oradb::Session::openOwner(db, "VORKA", false);
    EXPECT_EQ(erp::schemaVersion(*s), erp::currentSchemaVersion());
    EXPECT_TRUE(erp::schemaVersionProblem(*s, db).isEmpty());
    const Result v = desossaSql({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.endsWith(QString("(schema version %1)\n").arg(erp::currentSchemaVersion()))) << v.out.toStdString();
    // an empty file is no ERP database
    auto none = oradb::Session::openOwner(dir.filePath("other.db"), "VORKA", true);
    EXPECT_EQ(erp::schemaVersion(*none), 0);
}

TEST(SchemaVersion, UpgradeFromThePreviousVersionKeepsTheRowsAndRunsOnce)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("plant.db");
    const int previous = erp::currentSchemaVersion() - 1;
    {
        // the database as the previous release wrote it, with a plant's rows
        erp::registerPackages();
        auto s = oradb::Session::openOwner(db, "VORKA", true);
        erp::upgradeSchema(*s, {}, previous);
        ASSERT_EQ(erp::schemaVersion(*s), previous);
        EXPECT_FALSE(erp::hasSchema(*s));
        s->execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'Frigorífico Sete')");
        EXPECT_TRUE(erp::schemaVersionProblem(*s, db).contains("desossa-sql --upgrade --db " + db));
    }
    const Result first = desossaSql({"--db", db, "--upgrade"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QString("schema version %1 applied\n").arg(erp::currentSchemaVersion()));
    const Result again = desossaSql({"--db", db, "--upgrade"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, QString("schema version %1: nothing to do\n").arg(erp::currentSchemaVersion()));

    auto s = oradb::Session::openOwner(db, "VORKA", false);
    EXPECT_EQ(erp::schemaVersion(*s), erp::currentSchemaVersion());
    EXPECT_TRUE(erp::hasSchema(*s));
    EXPECT_EQ(s->scalar("SELECT RAZAO_SOCIAL FROM VORKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 7").toString(), "Frigorífico Sete");
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.SCHEMA_VERSAO").toInt(), 1);
}

TEST(SchemaVersion, UpgradeRefusesWhatItCannotUpgrade)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("plant.db");
    ASSERT_EQ(desossaSql({"--db", db, "--init"}).exitCode, 0);
    {
        auto s = oradb::Session::openOwner(db, "VORKA", false);
        s->execNative(QString("INSERT INTO \"VORKA.SCHEMA_VERSAO\" (VERSAO) VALUES (%1)").arg(erp::currentSchemaVersion() + 1));
    }
    const struct {
        const char* what;
        QString db;
        QString error;
    } cases[] = {
        {"a newer database", db,
         QString("desossa-sql: %1 is at schema version %2, newer than this program's %3\n")
             .arg(db)
             .arg(erp::currentSchemaVersion() + 1)
             .arg(erp::currentSchemaVersion())},
        {"a missing file", dir.filePath("none.db"),
         "ORA-12154: TNS:could not resolve the connect identifier specified\n  database file " + dir.filePath("none.db")
             + ": no such file (a database is created only by desossa-sql --init or desossa-erp)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = desossaSql({"--db", c.db, "--upgrade"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.error);
    }
}

}  // namespace
