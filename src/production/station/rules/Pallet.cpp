#include "production/station/rules/Pallet.h"

#include "production/station/rules/Modos.h"

#include <map>

namespace station {

namespace {

// a × b / c rounded to the nearest integer, halves to the even one (c > 0, a, b ≥ 0).
long long ProporcaoPar(long long a, long long b, long long c) {
    const __int128 n = __int128(a) * b;
    long long q = static_cast<long long>(n / c);
    const long long r = static_cast<long long>(n % c);
    if (2 * __int128(r) > c || (2 * __int128(r) == c && (q % 2) != 0)) ++q;
    return q;
}

}  // namespace

ParcelasPallet ParcelasPalletTendal(const std::vector<double>& pesosCaixasKg, double pesoKg) {
    ParcelasPallet r;
    long long total = 0;
    for (double p : pesosCaixasKg) total += Gramas(p);
    if (pesosCaixasKg.empty() || total <= 0) {
        r.erro = kSemEtiquetasNaOP;
        return r;
    }
    const long long peso = Gramas(pesoKg);
    // Each box but the last gets its share rounded to the gram (halves to even); the last box
    // takes what is left of the weighed total, so the shares always add up to it exactly.
    long long soma = 0;
    for (size_t i = 0; i + 1 < pesosCaixasKg.size(); ++i) {
        const long long g = ProporcaoPar(Gramas(pesosCaixasKg[i]), peso, total);
        r.gramas.push_back(g);
        soma += g;
    }
    r.gramas.push_back(peso - soma);
    return r;
}

SelecaoAgrupada SelecionaAgrupado(const std::vector<CaixaAgrupada>& caixas, double pesoKg) {
    SelecaoAgrupada r;
    const long long peso = Gramas(pesoKg);
    long long total = 0;
    for (const CaixaAgrupada& c : caixas) total += Gramas(c.pesoKg);
    if (peso <= 0) {
        r.erro = kPesoMaiorQueZero;
        return r;
    }
    if (peso > total) {
        r.erro = kPesoAcimaDoTotal;
        return r;
    }
    for (size_t i = 0; i < caixas.size(); ++i)
        if (Gramas(caixas[i].pesoKg) == peso) {
            r.caixaExata = int(i);
            r.novoPesoGramas = peso;
            return r;
        }
    long long soma = 0;
    std::map<double, long long> porPallet;
    for (const CaixaAgrupada& c : caixas) {
        const long long g = Gramas(c.pesoKg);
        soma += g;
        r.etiquetas.push_back(c.idEtiqueta);
        if (c.idPallet > 0) {
            long long& s = porPallet[c.idPallet];
            s += g;
            if (s >= Gramas(c.pesoTotalPalletKg)) {
                r.palletsVazios.push_back(c.idPallet);
                s = 0;
            }
        }
        if (soma >= peso) break;
    }
    r.novoPesoGramas = peso;
    r.restoGramas = soma - peso;
    return r;
}

}  // namespace station
