// VORKA_PCP.PKG_LINHA_PRODUCAO.visualizaOpTurno(id_tabela_pcp, id_linha_producao, tipo):
// 1 when the production table may be seen in the current shift. A table with no shift (TURNO
// null) is always visible; 'M' morning (before 12:00), 'T' afternoon (12:00 to 17:59),
// 'N' night (from 18:00) by the server clock.
#include "erp/package.h"

#include <cmath>

ERP_PACKAGE(vorka_pcp_pkg_linha_producao)
{
    oradb::registerRoutine(
        "VORKA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO",
        {oradb::RoutineKind::Function,
         [](oradb::Session& s, std::vector<oradb::Variant>& a) {
             if (a[0].isNull())
                 return oradb::Variant(1);
             const oradb::Variant turno = s.scalar("SELECT TURNO FROM VORKA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = :ID",
                                                   {{"ID", oradb::Variant(a[0].toDouble())}});
             if (turno.isNull())
                 return oradb::Variant(1);
             const double now = s.sysdate();
             const double hour = (now - std::floor(now)) * 24.0;
             const QString t = turno.toString().toUpper();
             const QString atual = hour < 12 ? "M" : hour < 18 ? "T" : "N";
             return oradb::Variant(t == atual ? 1 : 0);
         },
         3, 3, oradb::DataType::Float});
}
