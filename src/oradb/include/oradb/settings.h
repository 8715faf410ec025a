#pragma once
// Installation settings of a machine: the environment variable, else the key of the same name in
// /etc/desossa/desossa.ini (another file: DESOSSA_CONFIG). The environment always wins, so a
// person or a test can override the machine's file for one run.
#include <QString>

namespace oradb {

// Empty when neither the environment nor the file sets it.
QString installationSetting(const char* name);
// The file's value alone ("KEY", or "Section/KEY"), without the environment.
QString installationSetting(const QString& key);
// The machine's settings file in use.
QString installationSettingsFile();

}  // namespace oradb
