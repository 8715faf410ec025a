#pragma once
#include "oradb/session.h"

namespace oradb {

bool packageVariableExists(const QString& qualifiedName);
Variant packageVariableInitial(const QString& qualifiedName);
// True when a routine or variable is registered under "name." (a package).
bool packageExists(const QString& name);

}  // namespace oradb
