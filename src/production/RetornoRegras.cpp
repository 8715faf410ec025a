#include "production/RetornoRegras.h"

#include "platform/format/Format.h"

#include <cmath>

namespace retorno {

QString CompletaEtiqueta(const QString& texto, int qtdDigitos) {
    const QString t = texto.trimmed();
    const int L = int(t.size());
    if (t == QLatin1String("PA") || L >= 16 || L == 0 || qtdDigitos == L) return t;
    const QChar c = t.at(0);
    if (c != QLatin1Char('R') && c != QLatin1Char('A')) return QStringLiteral("R") + QString(15 - L, QLatin1Char('0')) + t;
    return QString(c) + QString(16 - L, QLatin1Char('0')) + t.mid(1);
}

qint64 Gramas(double kg) { return qint64(std::llround(kg * 1000.0)); }

QString ExcessoRetorno(double pesoEntrada, double jaRetornado, double liquido) {
    const qint64 entrada = Gramas(pesoEntrada);
    const qint64 total = Gramas(jaRetornado) + Gramas(liquido);
    if (entrada >= total) return {};
    return QStringLiteral("Atenção! O Peso da Etiqueta Lida: ") + Formata(QStringLiteral("#0.000"), double(entrada) / 1000.0) +
           QStringLiteral(" é Menor que o Peso de Retorno: ") + Formata(QStringLiteral("#0.000"), double(total) / 1000.0) +
           QStringLiteral(" ! ");
}

}  // namespace retorno
