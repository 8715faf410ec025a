#include "production/station/rules/Classificacao.h"

#include "production/station/rules/Confirmacao.h"

namespace station {

namespace {

// Only plain digits convert: signs, blanks and letters inside a numeric part make the code invalid.
bool Numero(const QString& parte, long long& valor) {
    if (parte.isEmpty() || parte.size() > 18) return false;
    for (QChar c : parte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    valor = parte.toLongLong();
    return true;
}

void Invalida(Classificacao& r) { r.erro = kEtiquetaInvalida; }

}  // namespace

Classificacao ClassificaEtiqueta(const QString& codigo, const LayoutCaixa& layout) {
    Classificacao r;
    r.codigo = codigo.trimmed();
    const QString& c = r.codigo;
    if (c.isEmpty()) return r;

    if (c.startsWith(QLatin1Char('G'))) {
        r.tipo = TipoEtiqueta::Gancheira;
        if (!Numero(c.mid(1, 15).trimmed(), r.idGancheira)) Invalida(r);
    } else if (c.startsWith(QLatin1String("OP")) || c.startsWith(QLatin1String("RP"))) {
        r.tipo = c.startsWith(QLatin1Char('O')) ? TipoEtiqueta::AgrupadoOP : TipoEtiqueta::AgrupadoRP;
        if (c.size() != 19 || !Numero(c.mid(2, 9), r.idChave) || !Numero(c.mid(11, 8), r.codigoProduto))
            Invalida(r);
    } else if (c.startsWith(QLatin1Char('P'))) {
        r.tipo = TipoEtiqueta::Pallet;
        if (!Numero(c.mid(1), r.idPallet)) Invalida(r);
    } else if (c.startsWith(QLatin1Char('R'))) {
        r.tipo = TipoEtiqueta::Quarteio;
        r.numeroCaixa = c;
        long long tipo = 0;
        const QChar lado = c.size() == 16 ? c.at(14) : QChar();
        if (lado == QLatin1Char('A') || lado == QLatin1Char('1')) r.banda = 1;
        else if (lado == QLatin1Char('B') || lado == QLatin1Char('2')) r.banda = 2;
        else if (lado == QLatin1Char('0')) r.banda = 0;
        else {
            Invalida(r);
            return r;
        }
        if (!Numero(c.mid(1, 13), r.idRegistroAbate) || !Numero(c.mid(15, 1), tipo)) Invalida(r);
        r.tipoPeca = int(tipo);
    } else {
        r.tipo = TipoEtiqueta::Caixa;
        if (layout.existe) r.numeroCaixa = NumeroCaixaDoCodigo(c, layout.posicao, layout.digitos);
    }
    return r;
}

}  // namespace station
