#pragma once
// Schema of the ERP stand-in. DDL lives in schema/*.sql (engine dialect, table names quoted as
// "SCHEMA.TABLE", upper case), run in file-name order. Besides plain statements a file may hold
//   CREATE SEQUENCE SCHEMA.NAME [START WITH n] [INCREMENT BY n];
//   CREATE ROLE NAME;
// which go to the session's catalogue. Statements end with ';' at a line end; a CREATE TRIGGER
// runs up to its "END;" line.
#include "oradb/session.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace erp {

// Creates every table, index, sequence and role of the stand-in and registers the packages.
// Each schema file is applied once per database (recorded in VORKA.SCHEMA_ARQUIVO), so running
// it again is harmless and a database made by an older build receives only the files it lacks.
// Role passwords are installation settings: VORKA_USER's comes from the environment variable
// DESOSSA_ROLE_PASSWORD (the role is created without a password when it is unset).
void createSchema(oradb::Session& s);
// Same, with the role passwords given by the caller (role name upper case -> password).
void createSchema(oradb::Session& s, const QHash<QString, QString>& rolePasswords);
// True when every embedded schema file has been applied.
bool hasSchema(oradb::Session& s);

// Schema versions. A version is a set of schema files (every file up to its last one, in name
// order); a database records each version it was brought to in VORKA.SCHEMA_VERSAO. A database
// written before versions were recorded is at version 1; 0 means no ERP schema at all.
int currentSchemaVersion();
int schemaVersion(oradb::Session& s);
// Brings the database to `target` (default: this build's version), one transaction per version
// step: the step's missing files and its version row commit together or not at all. Running it
// again does nothing. Returns the versions applied, in order.
QList<int> upgradeSchema(oradb::Session& s, const QHash<QString, QString>& rolePasswords, int target = 0);
// The text a program shows when the database's version is not its own (empty when it is).
QString schemaVersionProblem(oradb::Session& s, const QString& database);

// Embedded schema files, in the order they run ("10_vorka.sql", ...), and their text.
QStringList schemaFiles();
QString schemaText(const QString& fileName);

// Runs one script of the schema dialect (used for the embedded files; tests use it directly).
void runSchemaScript(oradb::Session& s, const QString& script, const QString& origin,
                     const QHash<QString, QString>& rolePasswords = {});

}  // namespace erp
