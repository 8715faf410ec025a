/*
 * Plays short sounds by file name and keeps a bounded list of what was asked. playError() and
 * playOk() find their file through soundFile() and hand it to playFile(), which records the name
 * and plays it, or turns to beep() when the path is no file. The mutex guards the recorded list.
 */
#include "platform/media/Sound.h"

#include "platform/files/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSoundEffect>
#include <QUrl>

namespace platform::sound {
namespace {
QMutex mutex;
QStringList recorded;
constexpr qsizetype kHistorico = 256;
bool muted = false;

void record(const QString& what) {
    QMutexLocker lock(&mutex);
    // A station plays a sound per box for weeks: only the latest requests are kept.
    if (recorded.size() >= kHistorico) recorded.remove(0, recorded.size() - kHistorico + 1);
    // With 256 entries held, 256 - 256 + 1 = 1 is dropped, and this append brings the list back to
    // 256.
    recorded << what;
}
}  // namespace

void beep() {
    record(QStringLiteral("beep"));
    if (!muted) QApplication::beep();
}

void playFile(const QString& path) {
    try {
        QString p = files::matchCase(path);
        if (!QFileInfo(p).isFile()) {
            beep();
            return;
        }
        record(QFileInfo(p).fileName());
        if (muted || !QCoreApplication::instance()) return;
        static QSoundEffect* effect = nullptr;
        // One effect, made on first use and owned by the application object, serves every file.
        if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
        // An unchanged source is not set again, so repeating a sound does not load its file anew.
        if (effect->source() != QUrl::fromLocalFile(p)) effect->setSource(QUrl::fromLocalFile(p));
        effect->play();
    } catch (...) {
        // sound is best effort
    }
}

namespace {
// The station's own sound, else the one the package installs (folder: setting DESOSSA_SOUNDS,
// default /usr/share/desossa/sounds; empty: none).
QString soundFile(const QString& name) {
    const QString own = files::inWorkFolder(name);
    if (QFileInfo(own).isFile()) return own;
    const QString folder = qEnvironmentVariableIsSet("DESOSSA_SOUNDS") ? qEnvironmentVariable("DESOSSA_SOUNDS")
                                                                        : QStringLiteral("/usr/share/desossa/sounds");
    if (folder.isEmpty()) return own;
    const QString shared = folder + QLatin1Char('/') + name;
    // With the file in neither folder the work folder's path comes back, which playFile() turns
    // into a beep.
    return QFileInfo(shared).isFile() ? shared : own;
}
}  // namespace

void playError() { playFile(soundFile(QStringLiteral("Erro.wav"))); }
void playOk() { playFile(soundFile(QStringLiteral("ok.wav"))); }

QStringList history() {
    QMutexLocker lock(&mutex);
    return recorded;
}

void clearHistory() {
    QMutexLocker lock(&mutex);
    recorded.clear();
}

void setMuted(bool m) { muted = m; }

}  // namespace platform::sound
