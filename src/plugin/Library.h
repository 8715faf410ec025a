#pragma once
// Bodies of the plug-in's entry points.
//
// Load step: creates the four search dialogs, the error dialog and the data module and sets the
// short date format. Widgets need the host's QApplication: when the
// library is loaded before the host created it, the load step is deferred to the first
// DBSync / Ex_F_PesagemDesossa call.
#include <QString>

namespace oradb {
class Session;
}

namespace plugin {

bool Loaded();
void Load();        // no-op when already loaded or when there is no QApplication yet
void EnsureLoaded();  // Load(), raising when there is still no QApplication
void DBSync(oradb::Session* handle);
void Ex_F_PesagemDesossa(bool modal);
void LibExit();

inline QString ClockWarning() { return QStringLiteral("Data/hora do servidor é muito diferente do computador local."); }
// Whether the server and local clocks are more than three hours apart (exactly three passes).
bool ClocksTooFarApart(double server, double local);

}  // namespace plugin
