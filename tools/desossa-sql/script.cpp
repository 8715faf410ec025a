#include "script.h"

#include <QRegularExpression>

namespace desossa_sql {

namespace {

bool startsBlock(const QString& firstLine)
{
    static const QRegularExpression re(
        "^(DECLARE|BEGIN)\\b|^CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\\b",
        QRegularExpression::CaseInsensitiveOption);
    return re.match(firstLine.trimmed()).hasMatch();
}

}  // namespace

std::vector<Command> splitScript(const QString& input)
{
    std::vector<Command> out;
    QStringList lines = input.split('\n');
    QString buf;
    int first = 0;
    bool block = false;
    auto flush = [&] {
        QString t = buf.trimmed();
        if (!t.isEmpty())
            out.push_back({t, first});
        buf.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t == "/") {
            // ends a block, or a statement typed without ';'; alone it does nothing
            flush();
            block = false;
            continue;
        }
        if (buf.isEmpty()) {
            if (t.isEmpty() || t.startsWith("--"))
                continue;
            first = i + 1;
            block = startsBlock(t);
        }
        if (block) {
            buf += line + "\n";
            continue;
        }
        if (t.endsWith(';')) {
            QString l = line;
            l.truncate(l.lastIndexOf(';'));
            buf += l;
            flush();
        } else {
            buf += line + "\n";
        }
    }
    flush();  // unterminated last command
    return out;
}

}  // namespace desossa_sql
