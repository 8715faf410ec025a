#include "production/station/rules/Confirmacao.h"

#include "platform/format/Format.h"
#include "production/station/rules/Modos.h"

#include <QStringList>
#include <cmath>

namespace station {

std::vector<long long> DividePecas(double pesoKg, int pecas) {
    std::vector<long long> r;
    if (pecas < 1) return r;
    const long long total = Gramas(pesoKg);
    const long long cada = total / pecas;
    r.assign(size_t(pecas), cada);
    r.back() = total - cada * (pecas - 1);
    return r;
}

int QuantidadePecas(bool gancheira, int spinGancheira, bool quantidadeManual, double quantidade) {
    if (gancheira) return spinGancheira;
    if (quantidadeManual) {
        const int n = int(std::trunc(quantidade));
        return n <= 0 ? 1 : n;
    }
    return 1;
}

LimitesPeso Limites(double pesoBruto, double percentualMinimo, double percentualMaximo) {
    LimitesPeso l;
    l.minimo = percentualMinimo * pesoBruto / 100;
    l.maximo = pesoBruto + percentualMaximo * pesoBruto / 100;
    return l;
}

Limite VerificaLimite(double peso, const LimitesPeso& l) {
    const long long g = Gramas(peso);
    if (g < Gramas(l.minimo)) return Limite::Abaixo;
    if (g > Gramas(l.maximo)) return Limite::Acima;
    return Limite::Dentro;
}

QString TextoPesoInvalido(double peso, const LimitesPeso& l) {
    const QString mascara = QStringLiteral("##,##0.00");
    if (VerificaLimite(peso, l) == Limite::Acima)
        return QStringLiteral("Peso Inválido !!! ") + Formata(mascara, peso) +
               QStringLiteral(" acima do peso máximo ") + Formata(mascara, l.maximo);
    return QStringLiteral("Peso Inválido !!! ") + Formata(mascara, peso) +
           QStringLiteral(" abaixo do peso mínimo ") + Formata(mascara, l.minimo);
}

QString NumeroCaixaNovo(long long sequencia, const QString& formato, int imprimeEmpresa, double idLinha) {
    QString n = Formata(formato.isEmpty() ? QStringLiteral("00000000") : formato, double(sequencia));
    if (imprimeEmpresa == 1) n += Formata(QStringLiteral("000"), idLinha);
    return n;
}

QString TextoMensagem(bool pesoInvalido, double idPesagem, double numero, double pesoPorPeca) {
    const QString t = (pesoInvalido ? QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: ") : QStringLiteral(" ID_PESAGEM: ")) +
                      Numero(idPesagem) + QStringLiteral(" NÚMERO: ") + Numero(numero) +
                      QStringLiteral(" PESO: ") + Numero(pesoPorPeca) + QStringLiteral(" ");
    return t.left(250);
}

namespace {
QString hhmm(const QString& t) {
    const QStringList p = t.trimmed().split(QLatin1Char(':'));
    if (p.size() < 2) return t.trimmed();
    return p[0].trimmed().rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           p[1].trimmed().rightJustified(2, QLatin1Char('0'));
}
}  // namespace

bool MovimentoDiaAnterior(const QString& horaTransacao, const QString& horaInicioDia) {
    if (horaInicioDia.trimmed().isEmpty()) return false;
    return hhmm(horaTransacao) < hhmm(horaInicioDia);
}

QString NumeroCaixaDoCodigo(const QString& codigo, int posicao, int digitos) {
    const QString c = codigo.trimmed();
    const QString n = c.mid(qMax(posicao, 1) - 1, qMax(digitos, 0));
    return n.size() < digitos ? QString() : n;
}

int TipoPecaDoCodigo(const QString& codigo, int modo) {
    const QString c = codigo.trimmed();
    if (!UsaLeitor(modo) || !c.startsWith(QLatin1Char('R')) || c.size() < 16) return 0;
    return c.mid(15, 1).toInt();
}

}  // namespace station
