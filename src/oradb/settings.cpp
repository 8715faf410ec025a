#include "oradb/settings.h"

#include <QFile>
#include <QHash>

namespace oradb {

namespace {

// KEY=VALUE lines; [Section] lines put their keys under "Section/KEY" ([General] and no section:
// the bare key); lines starting with '#' or ';' are comments. Values are taken as written (a
// list of aliases keeps its ';' and ','), without surrounding blanks or double quotes.
QHash<QString, QString> readSettings(const QString& file)
{
    QHash<QString, QString> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    QString section;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(eq).trimmed();
        values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, value);
    }
    return values;
}

}  // namespace

QString installationSettingsFile()
{
    const QString own = qEnvironmentVariable("DESOSSA_CONFIG");
    return own.isEmpty() ? QStringLiteral("/etc/desossa/desossa.ini") : own;
}

QString installationSetting(const QString& key)
{
    return readSettings(installationSettingsFile()).value(key);
}

QString installationSetting(const char* name)
{
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return installationSetting(QString::fromLatin1(name));
}

}  // namespace oradb
