// VORKA_VEN.PESO_BRUTO_PRODUTO(sequencial_produto, peso_liquido, qtd_pecas, qtd_caixas): gross
// weight of a box of the product: the net weight plus the individual packaging tare
// (TARA_EMBALAGEM) per piece when the product uses individual packaging, plus the box tare
// (TARA_CAIXA) per box when it uses collective packaging. With a net weight of 0 it is the
// box's tare total. Null for an unknown product.
#include "erp/package.h"

#include <cmath>

ERP_PACKAGE(vorka_ven_peso_bruto_produto)
{
    using oradb::Variant;
    oradb::registerRoutine(
        "VORKA_VEN.PESO_BRUTO_PRODUTO",
        {oradb::RoutineKind::Function,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const Variant t = s.scalar(
                 QStringLiteral("SELECT DECODE(NVL(EMBALAGEM_INDIVIDUAL, 0), 1, NVL(TARA_EMBALAGEM, 0), 0) * :PC + "
                                "DECODE(NVL(EMBALAGEM_COLETIVA, 0), 1, NVL(TARA_CAIXA, 0), 0) * :CX + :PL "
                                "FROM VORKA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :S"),
                 {{"PC", Variant(a[2].toDouble())}, {"CX", Variant(a[3].toDouble())}, {"PL", Variant(a[1].toDouble())},
                  {"S", a[0]}});
             return t;
         },
         4, 4, oradb::DataType::Float});
}
