// VORKA_PEC.PKG_PESAGEM_DESOSSA.inserir_registro_capote(p_id_pesagem_desossa): registers the
// deboning row in VORKA_PEC.REGISTRO_CAPOTE when its product is a cap-off (PRODUTO.CAPOTE = 1);
// nothing for other products or a missing row.
#include "erp/package.h"

ERP_PACKAGE(vorka_pec_pkg_pesagem_desossa)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_PEC.PKG_PESAGEM_DESOSSA.INSERIR_REGISTRO_CAPOTE",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             s.execute(QStringLiteral("INSERT INTO VORKA_PEC.REGISTRO_CAPOTE (ID_PESAGEM_DESOSSA, SEQUENCIAL_PRODUTO, PESO, "
                                      "DATA_MOVIMENTO) SELECT D.ID_PESAGEM_DESOSSA, D.SEQUENCIAL_PRODUTO, D.PESO, "
                                      "D.DATA_MOVIMENTO FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_VEN.PRODUTO P "
                                      "WHERE D.ID_PESAGEM_DESOSSA = :ID AND P.SEQUENCIAL_PRODUTO = D.SEQUENCIAL_PRODUTO "
                                      "AND NVL(P.CAPOTE, 0) = 1"),
                       {{"ID", a[0]}});
             return Variant();
         },
         1, 1, oradb::DataType::Unknown, true});
}
