#include "production/station/rules/Leitura.h"

#include "production/station/rules/Modos.h"

#include <cmath>

namespace station {

namespace {

// The automatic confirmation step shared by both routines.
void oferta(Decisao& d, const SituacaoPesagem& s, double liquido, bool repetido) {
    if (d.novaPesagem && liquido > 0 && repetido && s.podeOferecer) {
        d.oferece = true;
        d.defineConfirma = true;
        d.habilitaConfirma = true;
        d.confirma = s.automatica;
    } else {
        d.defineConfirma = true;
        d.habilitaConfirma = ConfirmaHabilitado(s.pesagemManual, s.requisicao);
    }
}

double liquido(double bruto, double tara) { return Quilos(Gramas(bruto) - Gramas(tara)); }

}  // namespace

Decisao DecideGenerica(const Quadro& q, const SituacaoPesagem& s) {
    Decisao d;
    d.novaPesagem = s.novaPesagem;
    d.validarNovaPesagem = s.validarNovaPesagem;
    const double g = q.bruto;
    const double n = liquido(g, s.tara);
    // The load leaving the scale (net at or below the minimum) re-arms the weighing.
    const bool saiu = n <= s.pesoMinimo;
    if (!s.pesando) {
        if (saiu) d.novaPesagem = true;
        return d;
    }
    d.mostra = true;
    d.bruto = g;
    d.liquido = n;
    if (!q.estavel) {
        d.cor = g >= s.pesoMinimo ? Cor::Amarelo : Cor::Vermelho;
        if (n <= 1 || saiu) d.novaPesagem = true;
        d.defineConfirma = true;
        d.habilitaConfirma = ConfirmaHabilitado(s.pesagemManual, s.requisicao);
        return d;
    }
    d.cor = n < 0 ? Cor::Vermelho : Cor::Verde;
    if (g <= 0) {
        if (saiu) d.novaPesagem = true;
        return d;
    }
    d.definePesoGravar = true;
    d.pesoGravar = n;
    if (s.validarNovaPesagem) {
        d.novaPesagem = std::round(n * 100) != std::round(s.pesoGrid * 100);
        d.validarNovaPesagem = false;
    }
    oferta(d, s, n, true);
    return d;
}

Decisao DecideFixa(const devices::TLeituraFixa& l, const SituacaoPesagem& s, MemoriaFixa& m) {
    Decisao d;
    d.novaPesagem = s.novaPesagem;
    d.validarNovaPesagem = s.validarNovaPesagem;
    if (!s.pesando || !l.Qualifica) return d;
    if (l.PesoValido) {
        const double g = l.Valor;
        d.mostra = true;
        d.bruto = g;
        d.liquido = liquido(g, s.tara);
        d.cor = g >= s.pesoMinimo ? (l.Estavel ? Cor::Verde : Cor::Amarelo) : Cor::Vermelho;
    }
    auto rearma = [&] {
        d.defineConfirma = true;
        d.habilitaConfirma = ConfirmaHabilitado(s.pesagemManual, s.requisicao);
        m.reinicia();
        d.novaPesagem = true;
    };
    if (!l.Estavel) {
        rearma();
        return d;
    }
    const double q = l.PesoValido ? l.Valor : 0;
    if (q < 1) rearma();
    if (q > 0) {
        const double n = liquido(q, s.tara);
        d.definePesoGravar = true;
        d.pesoGravar = n;
        ++m.contador;
        if (m.contador == 1) {
            m.nPeso1 = q;
        } else if (m.contador == 2) {
            m.nPeso2 = q;
            m.contador = 0;
        }
        oferta(d, s, n, m.nPeso1 > 0 && m.nPeso1 == m.nPeso2);
    }
    return d;
}

}  // namespace station
