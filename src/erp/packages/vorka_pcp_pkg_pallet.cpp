// VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(id_pallet, libera_caixas): takes a pallet apart: the
// pallet keeps the date and the database user of its dismantling and, with libera_caixas = 1,
// its boxes leave it (LOTE_ENTRADA.ID_PALLET cleared). A pallet already taken apart keeps its
// first date and user. ORA-20103 when the pallet does not exist.
#include "erp/package.h"
#include "oradb/error.h"

ERP_PACKAGE(vorka_pcp_pkg_pallet)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const std::vector<std::pair<QString, Variant>> id = {{"P", a[0]}};
             if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.PALLET WHERE ID_PALLET = :P"), id).toInt() == 0)
                 throw oradb::Error::ora(20103, QStringLiteral("Pallet %1 não encontrado.").arg(a[0].toString()));
             s.execute(QStringLiteral("UPDATE VORKA_PCP.PALLET SET DATA_DESMONTAGEM = SYSDATE, USUARIO_DESMONTAGEM = USER "
                                      "WHERE ID_PALLET = :P AND DATA_DESMONTAGEM IS NULL"),
                       id);
             if (!a[1].isNull() && a[1].toInt() == 1)
                 s.execute(QStringLiteral("UPDATE VORKA_PCP.LOTE_ENTRADA SET ID_PALLET = NULL WHERE ID_PALLET = :P"), id);
             return Variant();
         },
         2, 2, oradb::DataType::Unknown, true});
}
