#include "platform/serial/CapturaFormato.h"

#include <QDateTime>

namespace platform::captura {
namespace {
const char* const kFormatoData = "yyyy-MM-dd HH:mm:ss.zzz";
}

QByteArray formataLinha(qint64 msDesdeEpoca, const QString& dispositivo, Direcao direcao, const QByteArray& bytes)
{
    QByteArray linha = QDateTime::fromMSecsSinceEpoch(msDesdeEpoca).toString(QLatin1String(kFormatoData)).toLatin1();
    linha += '\t';
    QString nome = dispositivo;
    nome.replace(QLatin1Char('\t'), QLatin1Char(' '));
    nome.replace(QLatin1Char('\n'), QLatin1Char(' '));
    linha += nome.toUtf8();
    linha += direcao == Direcao::Recebido ? "\tRX\t" : "\tTX\t";
    linha += escapa(bytes);
    return linha;
}

QByteArray escapa(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u >= 0x20 && u <= 0x7E) {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

bool desescapa(const QByteArray& texto, QByteArray& bytes)
{
    bytes.clear();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char c = texto.at(i);
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (i + 1 < texto.size() && texto.at(i + 1) == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        if (i + 3 < texto.size() && texto.at(i + 1) == 'x') {
            bool ok = false;
            const int v = texto.mid(i + 2, 2).toInt(&ok, 16);
            if (!ok)
                return false;
            bytes += char(v);
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

QList<Registro> le(const QByteArray& conteudo)
{
    QList<Registro> out;
    for (QByteArray linha : conteudo.split('\n')) {
        if (linha.endsWith('\r'))
            linha.chop(1);
        const QList<QByteArray> campos = linha.split('\t');
        if (campos.size() != 4)
            continue;
        const QDateTime quando = QDateTime::fromString(QString::fromLatin1(campos[0]), QLatin1String(kFormatoData));
        if (!quando.isValid())
            continue;
        Registro r;
        r.msDesdeEpoca = quando.toMSecsSinceEpoch();
        r.dispositivo = QString::fromUtf8(campos[1]);
        if (campos[2] == "RX")
            r.direcao = Direcao::Recebido;
        else if (campos[2] == "TX")
            r.direcao = Direcao::Enviado;
        else
            continue;
        if (!desescapa(campos[3], r.bytes))
            continue;
        out << r;
    }
    return out;
}

}  // namespace platform::captura
