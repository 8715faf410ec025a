// VORKA_PCP.PKG_PARAMETRO_BALANCA_ITEM:
//   SETAR_PORTA_SERIAL_BALANCA(p_id_parametro_balanca_item, p_porta) stores the serial port a
//   workstation found its scale on in the scale item's PORTA.
#include "erp/package.h"
#include "oradb/query.h"

ERP_PACKAGE(vorka_pcp_pkg_parametro_balanca_item)
{
    oradb::registerRoutine(
        "VORKA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<oradb::Variant>& a) {
             oradb::Query q(&s);
             q.SQL.Add("UPDATE VORKA_PCP.PARAMETRO_BALANCA_ITEM");
             q.SQL.Add("   SET PORTA = :P_PORTA");
             q.SQL.Add(" WHERE ID_PARAMETRO_BALANCA_ITEM = :P_ID_PARAMETRO_BALANCA_ITEM");
             q.ParamByName("P_PORTA").setValue(a[1]);
             q.ParamByName("P_ID_PARAMETRO_BALANCA_ITEM").setValue(a[0]);
             q.ExecSQL();
             return oradb::Variant();
         },
         2, 2});
}
