#pragma once
// Engine-level access to a session, for the ERP stand-in, tools and tests only: the screens
// see the public headers, which never reach the engine.
#include "oradb/session.h"

struct sqlite3;

namespace oradb::internal {

SessionPrivate* d(const Session& s);
sqlite3* handle(const Session& s);

}  // namespace oradb::internal
