#pragma once
// Backup and restore of a database file through SQLite's online backup API: the copy is one
// consistent snapshot taken under a read transaction, so stations go on booking meanwhile
// (the file runs in WAL mode, where a reader never blocks a writer).
#include <QString>

namespace desossa_sql {

// Copies the database `db` into the new file `target` (refused when it exists), readable by its
// owner alone (DESOSSA_DB_GROUP=1: by the group too), as one self-contained file (no -wal
// beside it), and checks the copy's integrity. Returns an empty text or what went wrong.
QString backupDatabase(const QString& db, const QString& target);

// Replaces the contents of `db` (created when missing) with the backup `source`, after checking
// the backup's integrity; the stations must be stopped. Returns an empty text or the problem.
QString restoreDatabase(const QString& source, const QString& db);

// "ok", or the first problems PRAGMA integrity_check reports on the file.
QString integrityCheck(const QString& file);

}  // namespace desossa_sql
