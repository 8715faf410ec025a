// VORKA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO.PRODUTO_QUARTEIO_AUTOMATICO(sequencial_produto): 1 when
// the product has an active rule in VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO, else 0.
#include "erp/package.h"

ERP_PACKAGE(vorka_pcp_pkg_regra_quarteio_automatico)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO.PRODUTO_QUARTEIO_AUTOMATICO",
        {oradb::RoutineKind::Function,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const Variant n = s.scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO "
                                                       "WHERE SEQUENCIAL_PRODUTO = :S AND ATIVO = 1"),
                                        {{"S", a[0]}});
             return Variant(n.toInt() > 0 ? 1 : 0);
         },
         1, 1, oradb::DataType::Float});
}
