// The demo plant generator and its command.
#include "fixture.h"

#include "erp/demo.h"
#include "oradb/query.h"

#include <QDir>
#include <QProcess>
#include <QtEndian>

namespace {

// Checks the demo plant at three levels: the bytes of the generated logo, the rows and logins that
// createDemoPlant leaves in a database, and the demo command run as a child process. The fixture
// gives each test its own temporary folder and a database path in it, but creates no file there,
// because the command must find the path free. User sessions check logins, roles and company
// permissions, while owner sessions read the production tables. The command tests judge exit code,
// output and what is left in the folder.
TEST(DemoLogo, IsAValidDeterministicPng)
{
    const QByteArray png = erp::demoLogoPng(1);
    // Equal arguments must give equal bytes: the plant test below generates the logo of company 1
    // again and compares it with the stored blob.
    EXPECT_EQ(png, erp::demoLogoPng(1));
    EXPECT_NE(png, erp::demoLogoPng(2));
    // Fatal, because the reads at fixed offsets below make sense only in a PNG.
    ASSERT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_TRUE(png.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
    // IHDR then IDAT whose zlib stream inflates to one filter byte + RGB per row
    const quint32 w = qFromBigEndian<quint32>(png.constData() + 16);
    // Signature 8 + chunk length 4 + chunk type 4 puts the IHDR width at offset 16, and the height
    // follows 4 bytes later.
    const quint32 h = qFromBigEndian<quint32>(png.constData() + 20);
    const int idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    // A chunk's length stands in the four bytes before its type and its data right after it, hence
    // idat - 4 and idat + 4.
    const quint32 len = qFromBigEndian<quint32>(png.constData() + idat - 4);
    QByteArray z = png.mid(idat + 4, len);
    QByteArray prefixed(4, 0);
    // qUncompress wants the expected size as four big-endian bytes in front of the zlib stream,
    // which a PNG does not store. An image of 2 x 2 pixels would need 2 * (1 + 3 * 2) = 14.
    qToBigEndian(quint32(h * (1 + 3 * w)), prefixed.data());
    EXPECT_EQ(qUncompress(prefixed + z).size(), int(h * (1 + 3 * w)));
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("demo.db");
    }
    QTemporaryDir dir;
    QString file;
};

TEST_F(Demo, PlantHasCompaniesWithLogosAndUsersWhoCanLogIn)
{
    {
        // The first value is the login password of both users, the second the password of the role
        // VORKA_USER. The owner session ends with this block, before the first login.
        auto s = oradb::Session::openOwner(file);
        erp::createDemoPlant(*s, {"senha demo", "ROLEDEMO0123456789ABCDEFGHIJK"});
    }
    auto op = oradb::Session::open(file, "OPERADOR", "senha demo");
    EXPECT_TRUE(op->userHasRole("OPERADOR", "VORKA_USER"));
    EXPECT_NO_THROW(op->setRole("VORKA_USER", "ROLEDEMO0123456789ABCDEFGHIJK"));
    EXPECT_THROW(oradb::Session::open(file, "SUPERVISOR", "outra"), oradb::Error);
    auto sup = oradb::Session::open(file, "SUPERVISOR", "senha demo");

    // The company is session state: GET_EMPRESA in the filter below returns the 1 set here, so the
    // query must run on the same session.
    op->execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
    oradb::Query q(op.get());
    q.SQL.Add("SELECT LOGOTIPO FROM VORKA_FIS.EMPRESA");
    q.SQL.Add(" WHERE CODIGO_EMPRESA = VORKA.PKG_VORKA.GET_EMPRESA");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("LOGOTIPO").AsBlob(), erp::demoLogoPng(1));
    // Asked as OPERADOR, so the 2 counts the companies this user may see.
    EXPECT_EQ(op->scalar("SELECT COUNT(*) FROM VORKA_FIS.EMPRESA WHERE VORKA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1").toInt(), 2);
    EXPECT_EQ(op->scalar("SELECT COUNT(*) FROM VORKA.CONFIG_VORKA").toInt(), 1);

    // raw material to read: a pallet of 10/20/30 kg, a rack of three, a box blocked with its reason
    auto dono = oradb::Session::openOwner(file);
    EXPECT_DOUBLE_EQ(dono->scalar("SELECT SUM(PESO) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = 1").toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(dono->scalar("SELECT SUM(PESO) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_TABELA_PCP = 101").toDouble(), 45.0);
    EXPECT_EQ(dono->scalar("SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.GANCHEIRA G"
                           " WHERE G.ID_GANCHEIRA = L.ID_GANCHEIRA AND G.DATA_DESMONTAGEM IS NULL").toInt(), 3);
    EXPECT_EQ(dono->scalar("SELECT H.DESCRICAO_MOTIVO FROM VORKA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA H, VORKA_PCP.LOTE_ENTRADA L"
                           " WHERE L.ID_LOTE_ENTRADA = H.ID_LOTE_ENTRADA AND L.BLOQUEADO = 1").toString(),
              "Temperatura acima do limite");

    // the first row a screen numbers comes after the demo's own rows
    for (const char* t : {"VORKA_PCP.ORDEM_PRODUCAO", "VORKA_PCP.TABELA_PCP", "VORKA_PEC.PESAGEM_DESOSSA", "VORKA_PCP.BALANCA"}) {
        SCOPED_TRACE(t);
        // VORKA_PCP.BALANCA splits into schema VORKA_PCP and name BALANCA, which give the key
        // ID_BALANCA and the sequence VORKA_PCP.SQ_BALANCA. A table added to the list must follow
        // this naming.
        const QString name = QString(t).section('.', 1), schema = QString(t).section('.', 0, 0);
        const double max = op->scalar(QString("SELECT NVL(MAX(ID_%1), 0) FROM %2").arg(name, t)).toDouble();
        EXPECT_GT(op->scalar(QString("SELECT %1.SQ_%2.NEXTVAL FROM DUAL").arg(schema, name)).toDouble(), max);
    }
}

TEST_F(Demo, CommandRefusesAnExistingFileAndNeverEchoesAGivenPassword)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DESOSSA_DEMO_PASSWORD", "segredo-dado");
    env.insert("DESOSSA_ROLE_PASSWORD", "ROLEDEMO0123456789ABCDEFGHIJK");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(DESOSSA_ERP_EXE, {"demo", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.readAll().contains("segredo-dado"));
    EXPECT_NO_THROW(oradb::Session::open(file, "SUPERVISOR", "segredo-dado"));
    // The session opened above is a temporary that closes at the end of its statement, before the
    // folder is listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"demo.db"});  // no part file left

    p.start(DESOSSA_ERP_EXE, {"demo", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_NO_THROW(oradb::Session::open(file, "SUPERVISOR", "segredo-dado"));  // left untouched
}

// A target folder that does not exist is found before any password is made up and printed; a
// password file that cannot be read is named with the reason.
TEST_F(Demo, CommandChecksTheFolderAndThePasswordFilesFirst)
{
    auto env = QProcessEnvironment::systemEnvironment();
    // A password inherited from the machine's environment would change what the command has to do,
    // so both variables are taken out.
    env.remove("DESOSSA_DEMO_PASSWORD");
    env.remove("DESOSSA_ROLE_PASSWORD");
    const QString semPasta = dir.filePath("nao-existe/demo.db");
    const struct {
        const char* what;
        QStringList args;
        QString error;
    } cases[] = {
        {"missing folder", {"demo", semPasta},
         "desossa-erp: cannot write the demo plant to " + semPasta + ": the folder " + dir.filePath("nao-existe") +
             " does not exist\n"},
        {"missing password file", {"demo", file, "--password-file", dir.filePath("sem-senha")},
         "desossa-erp: cannot read the password file " + dir.filePath("sem-senha") + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(DESOSSA_ERP_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), c.error);
        EXPECT_EQ(p.readAllStandardOutput(), QByteArray());  // no password printed
    }
    // Dirs is in the filter because the command must not create the missing folder on its way to
    // the error either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
