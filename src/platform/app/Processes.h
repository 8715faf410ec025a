#pragma once
// The running processes of this computer (the process list of the desktop platform).
#include <QList>
#include <QString>

namespace platform::process {

// Asks every other process of this user that runs the given executable file to end (SIGTERM).
// A process counts only when its program is that very file (same device and inode) and its
// real user is ours: other users' processes and other programs with the same name are left
// alone, and so is this process. Returns the process ids that were asked to end.
QList<qint64> terminateInstances(const QString& executable);

}  // namespace platform::process
