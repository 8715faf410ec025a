// VORKA_PCP.PKG_LOTE_ENTRADA.GERA_NUMERO_CAIXA(id_linha_producao): the number of a new box of a
// line: the next value of VORKA_PCP.SQ_NUMERO_CAIXA written with the company's picture
// (PARAMETRO_NUMERO_ETIQUETA.FORMATO_NUMERO_CAIXA, eight digits when none) and, when the company
// prints it (IMPRIME_EMPRESA = 1), the line in three digits.
#include "erp/package.h"

namespace {

// Zero-filled to the number of digit places of the picture ("0" or "#").
QString comFormato(qint64 valor, const QString& formato)
{
    int casas = 0;
    for (QChar c : formato)
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) ++casas;
    if (casas == 0) casas = 8;
    return QStringLiteral("%1").arg(valor, casas, 10, QLatin1Char('0'));
}

}  // namespace

ERP_PACKAGE(vorka_pcp_pkg_lote_entrada_numero)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_PCP.PKG_LOTE_ENTRADA.GERA_NUMERO_CAIXA",
        {oradb::RoutineKind::Function,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const qint64 valor = s.scalar(QStringLiteral("SELECT VORKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL FROM DUAL")).toInt();
             const std::vector<std::pair<QString, Variant>> linha = {{"L", a[0]}};
             const Variant formato = s.scalar(
                 QStringLiteral("SELECT P.FORMATO_NUMERO_CAIXA FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA P, "
                                "VORKA_PCP.LINHA_PRODUCAO L WHERE P.CODIGO_EMPRESA = L.CODIGO_EMPRESA AND L.ID_LINHA_PRODUCAO = :L"),
                 linha);
             const Variant imprime = s.scalar(
                 QStringLiteral("SELECT P.IMPRIME_EMPRESA FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA P, "
                                "VORKA_PCP.LINHA_PRODUCAO L WHERE P.CODIGO_EMPRESA = L.CODIGO_EMPRESA AND L.ID_LINHA_PRODUCAO = :L"),
                 linha);
             QString numero = comFormato(valor, formato.toString());
             if (imprime.toInt() == 1 && !a[0].isNull())
                 numero += QStringLiteral("%1").arg(a[0].toInt(), 3, 10, QLatin1Char('0'));
             return Variant(numero);
         },
         1, 1, oradb::DataType::String, true});
}
