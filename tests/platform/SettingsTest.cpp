// Installation settings: the environment wins over the user's work-folder desossa.ini, which wins
// over the machine's /etc/desossa/desossa.ini (here a file named by DESOSSA_CONFIG).
#include "oradb/settings.h"
#include "platform/files/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An ASSERT in a helper leaves only the helper, so after a failed open the test goes on without
// the file. The QFile destructor closes the file, so the text is written out before the next read.
void write(const QString& file, const QByteArray& text)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(Settings, EnvironmentThenWorkFolderThenTheMachinesFile)
{
    QTemporaryDir dir;
    const QByteArray oldConfig = qgetenv("DESOSSA_CONFIG");
    write(dir.filePath("desossa.ini"), "# the station's settings\n"
                                       "DESOSSA_PRINTER_ALIASES = LPT1=127.0.0.1:9100;LPT2=/dev/usb/lp1,x\n"
                                       "CAPTURA_DISPOSITIVOS=1\n"
                                       "[Database]\n"
                                       "ServerName=\"erp-server\"\n"
                                       "[General]\n"
                                       "ClientName=POSTO07\n");
    qputenv("DESOSSA_CONFIG", QFile::encodeName(dir.filePath("desossa.ini")));
    // The environment wins, so variables left from outside would hide the values of the file.
    qunsetenv("DESOSSA_PRINTER_ALIASES");
    qunsetenv("CAPTURA_DISPOSITIVOS");
    qunsetenv("ClientName");
    QTemporaryDir work;
    // An empty folder: without a desossa.ini in it the machine's file decides.
    platform::files::setWorkFolder(work.path());

    // the machine's file, values as written (lists keep their ';' and ',')
    EXPECT_EQ(oradb::installationSetting("DESOSSA_PRINTER_ALIASES").toStdString(), "LPT1=127.0.0.1:9100;LPT2=/dev/usb/lp1,x");
    EXPECT_EQ(oradb::installationSetting("ClientName").toStdString(), "POSTO07");
    // The first name is the section and key in the file, the second the environment variable. The
    // quotes around erp-server are not part of the value.
    EXPECT_EQ(platform::files::setting("Database/ServerName", "DESOSSA_SERVER_NAME").toStdString(), "erp-server");
    EXPECT_EQ(platform::files::setting("CAPTURA_DISPOSITIVOS", "CAPTURA_DISPOSITIVOS").toStdString(), "1");
    // the user's work folder over the machine
    write(work.filePath("desossa.ini"), "[General]\nCAPTURA_DISPOSITIVOS=0\n");
    // Found under [General] here, but before any section in the machine's file: a plain name
    // matches both.
    EXPECT_EQ(platform::files::setting("CAPTURA_DISPOSITIVOS", "CAPTURA_DISPOSITIVOS").toStdString(), "0");
    // the environment over both
    qputenv("CAPTURA_DISPOSITIVOS", "captura.txt");
    qputenv("DESOSSA_PRINTER_ALIASES", "LPT1=10.0.0.9:9100");
    EXPECT_EQ(platform::files::setting("CAPTURA_DISPOSITIVOS", "CAPTURA_DISPOSITIVOS").toStdString(), "captura.txt");
    EXPECT_EQ(oradb::installationSetting("DESOSSA_PRINTER_ALIASES").toStdString(), "LPT1=10.0.0.9:9100");
    // no file: nothing
    qputenv("DESOSSA_CONFIG", QFile::encodeName(dir.filePath("none.ini")));
    // ClientName was found above by the same call, so the file named by DESOSSA_CONFIG is looked
    // up again and not remembered.
    EXPECT_TRUE(oradb::installationSetting("ClientName").isEmpty());

    // The environment and the work folder belong to the whole process and would otherwise reach
    // later tests.
    qunsetenv("CAPTURA_DISPOSITIVOS");
    qunsetenv("DESOSSA_PRINTER_ALIASES");
    qputenv("DESOSSA_CONFIG", oldConfig);
    platform::files::setWorkFolder(QString());
}

}  // namespace
