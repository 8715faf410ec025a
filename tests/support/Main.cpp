// main() of the widget tests: offscreen QApplication, modal test mode, muted sounds.
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    platform::sound::setMuted(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
