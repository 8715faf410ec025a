// main() of the widget tests: offscreen QApplication, modal test mode, muted sounds, and a
// temporary folder of this test process alone (PORT.INI and label files live there, so tests
// running side by side never read each other's port settings).
#include "platform/app/Journal.h"
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir tmp;
    if (tmp.isValid()) {
        // searchable by other users, as /tmp is: tests run programs as another user from here
        QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther);
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    // the tests never read this machine's station settings
    if (qEnvironmentVariableIsEmpty("DESOSSA_CONFIG")) qputenv("DESOSSA_CONFIG", "/dev/null");
    qputenv("DESOSSA_SOUNDS", "");  // nor the installed sounds: a missing work-folder sound beeps
    QApplication app(argc, argv);
    // the messages and devices of the tests stay out of the machine's journal
    if (tmp.isValid()) platform::journal::setFileSink(tmp.filePath(QStringLiteral("journal")));
    platform::modal::setTestMode(true);
    platform::sound::setMuted(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
