#include "platform/files/IniFile.h"

#include "platform/app/Exception.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace platform::files {
namespace {

QStringList linhas(const QString& path, bool& crlf)
{
    crlf = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(f.readAll());
    crlf = texto.contains(QLatin1String("\r\n"));
    QStringList out = texto.split(QLatin1Char('\n'));
    for (QString& l : out)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Section name of a header line "[NAME]", or a null string.
QString secao(const QString& linha)
{
    const QString t = linha.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool chave(const QString& linha, const QString& nome, QString* valor = nullptr)
{
    const qsizetype igual = linha.indexOf(QLatin1Char('='));
    if (igual < 0 || linha.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) != 0)
        return false;
    if (valor)
        *valor = linha.mid(igual + 1).trimmed();
    return true;
}

}  // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    bool crlf;
    bool dentro = false;
    for (const QString& l : linhas(path_, crlf)) {
        const QString s = secao(l);
        if (!s.isNull()) {
            dentro = s.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString valor;
        if (dentro && chave(l, key, &valor))
            return valor;
    }
    return defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) const
{
    bool crlf;
    QStringList ls = linhas(path_, crlf);
    const QString nova = key + QLatin1Char('=') + value;
    qsizetype inicio = -1, fimSecao = -1;
    bool feito = false;
    for (qsizetype i = 0; i < ls.size() && !feito; ++i) {
        const QString s = secao(ls[i]);
        if (!s.isNull()) {
            if (inicio >= 0) {
                fimSecao = i;
                break;
            }
            if (s.compare(section, Qt::CaseInsensitive) == 0)
                inicio = i;
            continue;
        }
        if (inicio >= 0 && chave(ls[i], key)) {
            ls[i] = nova;
            feito = true;
        }
    }
    if (!feito) {
        if (inicio < 0) {
            ls << QLatin1Char('[') + section + QLatin1Char(']') << nova;
        } else {
            qsizetype pos = fimSecao < 0 ? ls.size() : fimSecao;
            while (pos > inicio + 1 && ls[pos - 1].trimmed().isEmpty())
                --pos;  // keep the blank line that separates sections after the new key
            ls.insert(pos, nova);
        }
    }
    QSaveFile f(path_);
    const QString fim = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (!f.open(QIODevice::WriteOnly) || f.write((ls.join(fim) + fim).toUtf8()) < 0 || !f.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path_));
}

}  // namespace platform::files
