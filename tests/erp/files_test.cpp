// Database files as the plant finds them: missing, empty, damaged, foreign, unreadable or
// read-only. The shell names the file and the reason, never crashes and never creates a file
// it was not asked to create.
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using erp_test::Result;

// As root every file is readable: the permission cases then run the shell as "nobody".
Result desossaSql(const QStringList& args, const QString& input, bool asOtherUser)
{
    QString program = DESOSSA_SQL_EXE;
    QStringList all = args;
    if (asOtherUser && ::geteuid() == 0) {
        // The real program moves into the arguments of setpriv, which switches to the numeric user
        // and group before starting it. Clearing the supplementary groups matters because those of
        // root would otherwise stay with the process and could still grant access.
        all = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = "setpriv";
    }
    return erp_test::runProgram(program, all, input);
}

// Holds one intact database, good.db, from which the tests derive their files. These lie in the
// temporary folder or below it, so a listing of the file's own folder shows what a run leaves
// behind.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);  // reachable by the other user
        good = dir.filePath("good.db");
        ASSERT_EQ(desossaSql({"--db", good, "--init"}, QString(), false).exitCode, 0);
    }
    // A negative keepBytes copies the whole file; otherwise the copy ends after that many bytes,
    // so 3000 keeps the first 3000. A value beyond the file's size cuts nothing.
    QString copyOfGood(const QString& name, qint64 keepBytes = -1)
    {
        QFile in(good);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        if (keepBytes >= 0) bytes.truncate(keepBytes);
        return write(name, bytes);
    }
    // Replaces a file of the same name. The file is closed on return, so the path handed back
    // names complete contents.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Sorted by name, so that two listings can be compared directly.
    QStringList listing(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir dir;
    QString good;
};

TEST_F(Files, EachBrokenFileGivesItsClearMessage)
{
    QByteArray random(8192, 0);
    // Looks random but is the same in each run: i = 0 gives 13, and i = 1 gives 7932 % 251 = 151.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    const QString roDir = dir.filePath("somente-leitura");
    // Serves two cases: first as a folder given in place of a file, and last as the
    // write-protected home of a database.
    ASSERT_TRUE(QDir().mkdir(roDir));

    const struct {
        const char* what;
        // Called inside the loop, so each file comes into being when its case runs and not while
        // the table is built.
        std::function<QString()> make;
        bool asOther;
        const char* firstLine;  // what the shell prints first
        const char* reason;     // in the technical line
    } cases[] = {
        {"missing path", [&] { return dir.filePath("nao-existe.db"); }, false,
         "ORA-12154: TNS:could not resolve the connect identifier specified", "no such file"},
        {"empty file", [&] { return write("vazio.db", QByteArray()); }, false,
         "ORA-27048: skgfifi: file header information is invalid", "the file is empty"},
        {"truncated file", [&] { return copyOfGood("truncado.db", 3000); }, false,
         "ORA-01578: ORACLE data block corrupted", "damaged or truncated"},
        {"random bytes", [&] { return write("aleatorio.db", random); }, false,
         "ORA-27048: skgfifi: file header information is invalid", "not a database"},
        {"a folder", [&] { return roDir; }, false, "ORA-27041: unable to open file", "not a regular file"},
        {"unreadable file",
         [&] {
             const QString f = copyOfGood("ilegivel.db");
             ::chmod(QFile::encodeName(f).constData(), 0600);
             // Mode 0600 leaves the other user no access at all.
             return f;
         },
         true, "ORA-27041: unable to open file", "Permission denied for this user"},
        {"read-only file",
         [&] {
             const QString f = copyOfGood("somente-leitura.db");
             ::chmod(QFile::encodeName(f).constData(), 0644);
             // Mode 0644 lets the other user read but not write, and the shell must refuse this
             // with the same message as an unreadable file.
             return f;
         },
         true, "ORA-27041: unable to open file", "Permission denied for this user"},
        {"read-only folder",
         [&] {
             QFile::copy(good, roDir + "/banco.db");
             ::chmod(QFile::encodeName(roDir + "/banco.db").constData(), 0666);
             ::chmod(QFile::encodeName(roDir).constData(), 0555);
             // The database itself is writable for everyone here; it is the folder, with mode
             // 0555, that allows no new file such as the -wal one named in the reason.
             return roDir + "/banco.db";
         },
         true, "ORA-27041: unable to open file", "-wal and"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file must exist before the folder is listed, or its own creation would count as a
        // change.
        const QString path = c.make();
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList before = listing(folder);
        const Result r = desossaSql({"--db", path}, "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n", c.asOther);
        EXPECT_EQ(r.exitCode, 1);
        // The first line is the ORA text alone; the path is looked for in the lines after it.
        EXPECT_EQ(r.err.section('\n', 0, 0), QString(c.firstLine)) << r.err.toStdString();
        EXPECT_TRUE(r.err.section('\n', 1).contains(path)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_EQ(listing(folder), before);  // nothing created beside it
    }
}

TEST_F(Files, NewFilesArePrivateAndReadableOnesAreReported)
{
    // created by --init: the owner's alone
    struct stat st {};
    // The mask keeps the permission bits, since st_mode also holds the file type.
    ASSERT_EQ(::stat(QFile::encodeName(good).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // a file every local user can read still opens for its owner, with a warning
    ::chmod(QFile::encodeName(good).constData(), 0644);
    Result r = desossaSql({"--db", good}, "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;\n", false);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The warning goes to standard error, so the query result stays as it is without one.
    EXPECT_EQ(r.out, "N\n1\n");
    EXPECT_TRUE(r.err.startsWith("desossa-sql: warning: every local user can read the database file " + good + " (mode 0644)"))
        << r.err.toStdString();
}

}  // namespace
