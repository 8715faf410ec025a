#pragma once
// Secrets handed over in the environment (DESOSSA_PASSWORD, DESOSSA_ROLE_PASSWORD,
// DESOSSA_DEMO_PASSWORD) are taken out of it when read: no child process (a spreadsheet program,
// a shell) inherits them. Header-only, so that the host and the tools, which do not link the
// platform library, use the same rule.
#include <QString>
#include <QtGlobal>

namespace platform::environment {

// The variable's value ("" when unset); the variable is gone afterwards.
inline QString takeSecret(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return QString();
    const QString value = qEnvironmentVariable(name);
    qunsetenv(name);
    return value;
}

}  // namespace platform::environment
