#pragma once
// Splits the shell's input into statements and blocks, the way the usual Oracle shells do:
// a statement ends with ';' at its line end (the ';' is not sent); a block (DECLARE, BEGIN, or
// CREATE of a procedure, function, package, trigger or type) ends with a line holding only '/'.
#include <QString>
#include <QStringList>
#include <vector>

namespace desossa_sql {

struct Command {
    QString text;
    int line = 0;  // first line in the input (1-based)
};

std::vector<Command> splitScript(const QString& input);

}  // namespace desossa_sql
