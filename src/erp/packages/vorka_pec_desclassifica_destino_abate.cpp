// Slaughter destination functions:
//   VORKA_PEC.DESCLASSIFICA_DESTINO_ABATE(id_lote_abate, id_ordem_producao)  acronym of the first
//       destination of the order (its sales orders' destinations, and the home-market ones when
//       an item has no sales order) for which the slaughter lot is disqualified; null when none
//   VORKA.DIFERENCA_DATA_HORA(inicio, fim)  time from inicio to fim in days (null when either is)
//   VORKA.HORAS(dias)                       whole hours of a time in days
#include "erp/package.h"

#include <cmath>

namespace {

using oradb::RoutineKind;
using oradb::Session;
using oradb::Variant;

Variant desclassifica(Session& s, std::vector<Variant>& a)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant();
    return s.scalar(
        "SELECT MIN(D.SIGLA) FROM VORKA_PEC.LOTE_ABATE_DESCLASSIFICADO X, VORKA_PEC.DESTINO_ABATE D "
        "WHERE X.ID_LOTE_ABATE = :LOTE AND D.ID_DESTINO_ABATE = X.ID_DESTINO_ABATE AND X.ID_DESTINO_ABATE IN ("
        "SELECT OV.ID_DESTINO_ABATE FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_VEN.ORDEM_VENDA OV "
        "WHERE O.ID_ORDEM_PRODUCAO = :ORDEM AND I.ID_TABELA_PCP = O.ID_TABELA_PCP AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA "
        "UNION SELECT M.ID_DESTINO_ABATE FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_PEC.DESTINO_ABATE M "
        "WHERE O.ID_ORDEM_PRODUCAO = :ORDEM AND I.ID_TABELA_PCP = O.ID_TABELA_PCP AND I.ID_ORDEM_VENDA IS NULL "
        "AND M.TIPO_DESTINO = 'D' AND M.MERCADO_INTERNO = 1)",
        {{"LOTE", Variant(a[0].toDouble())}, {"ORDEM", Variant(a[1].toDouble())}});
}

Variant diferenca(Session&, std::vector<Variant>& a)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant();
    return Variant(a[1].toDateTime() - a[0].toDateTime());
}

Variant horas(Session&, std::vector<Variant>& a)
{
    if (a[0].isNull())
        return Variant();
    // a minute short of an hour is not an hour; rounding guards the day fraction's binary error
    const double minutos = std::round(a[0].toDouble() * 24 * 60);
    return Variant(std::trunc(minutos / 60));
}

}  // namespace

ERP_PACKAGE(vorka_pec_desclassifica_destino_abate)
{
    oradb::registerRoutine("VORKA_PEC.DESCLASSIFICA_DESTINO_ABATE",
                           {RoutineKind::Function, desclassifica, 2, 2, oradb::DataType::String});
    oradb::registerRoutine("VORKA.DIFERENCA_DATA_HORA", {RoutineKind::Function, diferenca, 2, 2, oradb::DataType::Float});
    oradb::registerRoutine("VORKA.HORAS", {RoutineKind::Function, horas, 1, 1, oradb::DataType::Float});
}
