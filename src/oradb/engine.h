#pragma once
// Engine-level access to a session, for the ERP stand-in, tools and tests only: the screens
// see the public headers, which never reach the engine.
#include "oradb/session.h"

struct sqlite3;
struct pg_conn;

namespace oradb::internal {

SessionPrivate* d(const Session& s);
sqlite3* handle(const Session& s);  // null on the server backend
// The session runs on a PostgreSQL server (its database name is a postgresql:// URL or a libpq
// key=value string) rather than on an embedded database file.
bool isPostgres(const Session& s);
pg_conn* serverHandle(const Session& s);  // null on the embedded backend

}  // namespace oradb::internal
