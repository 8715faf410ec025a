#pragma once
// Folders of the workstation. The original's "C:\Work\..." files live in one configurable work
// folder (environment DESOSSA_WORK, else ~/work); temporary label files in
// QDir::tempPath() + "/QUILLFEN/"; the grid kit's localisation file beside the host program.
#include <QString>

namespace platform::files {

QString workFolder();                  // without trailing slash
void setWorkFolder(const QString& path);  // empty = back to the environment / default
QString tempFolder();                  // ends with "/", created on demand
QString hostFolder();                  // folder of the host executable
void setHostFolder(const QString& path);  // tests
// A file of the work folder, matched without regard to letter case ("Erro.wav", "erro.wav").
QString inWorkFolder(const QString& name);
// Maps a Windows path of the original ("C:\Work\Erro.wav", "c:\work\ok.wav") to the work folder.
QString mapWindowsPath(const QString& path);
// Finds an existing file ignoring letter case of the file name; returns the path as given when
// nothing matches.
QString matchCase(const QString& path);

// Installation settings (never built in): environment variable first, else the key in
// <work folder>/desossa.ini ("Group/Key"). Returns an empty text when absent.
QString setting(const QString& key, const char* envVar);

}  // namespace platform::files
