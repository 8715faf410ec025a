#pragma once
// The stand-in's schema scripts on a PostgreSQL server. Each statement of the schema dialect
// becomes native statements: "VORKA_PCP.X" is table x of schema vorka_pcp, NUMBER numeric,
// VARCHAR2 varchar, DATE timestamp(0), INTEGER bigint (INTEGER PRIMARY KEY an identity column),
// BLOB bytea. A global temporary table is an unlogged table of every session's rows, keyed by
// the server session, read and written through a view of the same name that shows the
// session's own rows only: one definition for all stations, no DDL at connect, and the rows of
// a station that was switched off are purged when another enables its role. Sequences are
// native; roles and grants go through the routines of src/oradb/pg/roles.sql.
#include <QHash>
#include <QString>
#include <QStringList>

namespace erp {

// CREATE SEQUENCE name [START WITH n] [INCREMENT BY n] [NOCACHE | CACHE n | NOCYCLE | ...]
struct SequenceDefinition {
    QString name;  // upper case, schema-qualified
    qint64 start = 1;
    qint64 increment = 1;
};
// Throws oradb::Error naming what is wrong.
SequenceDefinition parseSequence(const QString& statement);

// The native statements of one schema statement (without its ';'). Role passwords (role name
// upper case -> password) go to the roles the statement creates.
QStringList postgresStatements(const QString& statement, const QHash<QString, QString>& rolePasswords = {});

// A schema script split into its statements (each without its ';'), with their first lines.
struct ScriptStatement {
    int line = 0;
    QString text;
};
// Throws oradb::Error ("origin:line: ...") for a statement left open at the end.
QList<ScriptStatement> splitSchemaScript(const QString& script, const QString& origin);

// The server's Oracle built-ins and role routines (src/oradb/pg), installed by createSchema.
QString postgresSupportScript();

// Server versions of the package functions screen queries call with columns as arguments,
// installed after the schema (they read its tables) and granted to the application role.
QString postgresRoutinesScript();

// True for a server database name: postgresql://... or the libpq key=value form.
bool isServerName(const QString& databaseName);
// A database name fit for messages: a password inside it is left out.
QString shownName(const QString& databaseName);

}  // namespace erp
