// VORKA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO(id_layout_exp): stamps the layout's last use
// with the server clock. An unknown layout changes nothing.
#include "erp/package.h"

ERP_PACKAGE(vorka_ven_pkg_layout_exp)
{
    oradb::registerRoutine("VORKA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO",
                           {oradb::RoutineKind::Procedure,
                            [](oradb::Session& s, std::vector<oradb::Variant>& a) {
                                s.execute("UPDATE VORKA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = SYSDATE "
                                          "WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP",
                                          {{"ID_LAYOUT_EXP", a[0]}});
                                return oradb::Variant();
                            },
                            1, 1});
}
