#pragma once
// Sounds of the screens: the error sound (Erro.wav) and the OK sound (ok.wav) from the work
// folder, played with QSoundEffect; a missing file gives the system beep. Never raises.
// Every request is recorded so tests can see which sound was asked.
#include <QString>
#include <QStringList>

namespace platform::sound {

void playFile(const QString& path);  // file missing: beep
void beep();
void playError();  // <work>/Erro.wav
void playOk();     // <work>/ok.wav

// Recorded requests: the file name played ("Erro.wav", "ok.wav", ...) or "beep".
QStringList history();
void clearHistory();
// Muted: requests are recorded but nothing is played (tests, machines without audio).
void setMuted(bool muted);

}  // namespace platform::sound
