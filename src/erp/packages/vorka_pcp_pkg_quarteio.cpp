// VORKA_PCP.PKG_QUARTEIO.gerar_quarteio_automatico(id_registro_abate, banda, id_quarteio,
// sequencial_produto): completes an automatic quarter made at deboning. The quarter row and its
// box are written by the caller; the stand-in checks that they exist and belong together
// (ORA-20101 otherwise), which is all its callers rely on.
#include "erp/package.h"
#include "oradb/error.h"

ERP_PACKAGE(vorka_pcp_pkg_quarteio)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_PCP.PKG_QUARTEIO.GERAR_QUARTEIO_AUTOMATICO",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const Variant n = s.scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA L "
                                                       "WHERE Q.ID_QUARTEIO = :Q AND L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA"),
                                        {{"Q", a[2]}});
             if (n.toInt() == 0)
                 throw oradb::Error::ora(20101, QStringLiteral("Quarteio %1 sem caixa.").arg(a[2].toString()));
             return Variant();
         },
         4, 4, oradb::DataType::Unknown, true});
}
