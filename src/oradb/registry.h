#pragma once
#include "oradb/session.h"

namespace oradb {

bool packageVariableExists(const QString& qualifiedName);
Variant packageVariableInitial(const QString& qualifiedName);

}  // namespace oradb
