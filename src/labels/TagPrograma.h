#pragma once
// The program tag of the label unit's statements, after the statement's first keyword.
#include <QString>

inline QString tagged(const QString& sql)
{
    const qsizetype sp = sql.indexOf(' ');
    return sql.left(sp) + " /*PRG #8214*/" + sql.mid(sp);
}
