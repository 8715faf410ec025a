#include "production/station/rules/Destino.h"

#include "platform/format/Format.h"
#include "production/station/rules/Modos.h"

#include <cmath>

namespace station {

QString LadoBanda(const QString& banda) {
    if (banda == QLatin1String("1")) return QStringLiteral("A");
    if (banda == QLatin1String("2")) return QStringLiteral("B");
    return banda;
}

FaixaPh FaixaDePh(bool maturado, double minimo, double maximo, double minimoMaturado, double maximoMaturado) {
    return maturado ? FaixaPh{minimoMaturado, maximoMaturado} : FaixaPh{minimo, maximo};
}

namespace {
long long centesimos(double v) { return std::llround(v * 100.0); }
}  // namespace

bool PhDentro(double ph, const FaixaPh& f) {
    const long long c = centesimos(ph);
    return c >= centesimos(f.minimo) && c <= centesimos(f.maximo);
}

QString TextoPhForaDaFaixa(double ph, const FaixaPh& f) {
    return QStringLiteral("Esta carcaça não está classificada por PH!") + QLatin1Char('\n') + QStringLiteral("PH Carcaça = ") +
           Numero(ph) + QLatin1Char('\n') + QStringLiteral("PH Mercado Destino = ") +
           Numero(f.minimo) + QStringLiteral(" a ") + Numero(f.maximo);
}

bool CronologiaValida(double minimoCarcaca, double maximoCarcaca, double minimoDestino, double maximoDestino) {
    return minimoDestino <= minimoCarcaca && maximoDestino >= maximoCarcaca;
}

QString TextoCronologia(double minimoCarcaca, double maximoCarcaca, double minimoDestino, double maximoDestino) {
    const auto n = [](double v) { return Numero(v); };
    return QStringLiteral("Esta carcaça possui uma cronologia(") + n(minimoCarcaca) + QStringLiteral(" - ") + n(maximoCarcaca) +
           QStringLiteral(") não válida para o Destino da Ordem de Venda ") + QStringLiteral("que prevê Cronologia de ") +
           QLatin1Char('"') + n(minimoDestino) + QStringLiteral(" à ") + n(maximoDestino) + QLatin1Char('"') +
           QStringLiteral(". ") + QLatin1Char('\n') +
           QStringLiteral("O destino informado na Ordem de Venda exige que a Cronologia seja válida!!");
}

}  // namespace station
