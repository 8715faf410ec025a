// VORKA_PCP.PKG_QUARTEIO.gerar_quarteio_automatico(id_registro_abate, banda, id_quarteio,
// sequencial_produto): completes an automatic quarter made at deboning. The quarter row and its
// box are written by the caller; the stand-in checks that they exist and belong together
// (ORA-20101 otherwise), which is all its callers rely on.
// VORKA_PCP.PKG_QUARTEIO.estornar_quarteio_automatico(id_registro_abate, banda): undoes the
// automatic quartering of that slaughter record and side: its quarter rows (ORIGEM 'D') are
// marked reversed (the caller puts the box it consumed back). ORA-20102 when the side has no automatic quarter.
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
    oradb::registerRoutine(
        "VORKA_PCP.PKG_QUARTEIO.ESTORNAR_QUARTEIO_AUTOMATICO",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const std::vector<std::pair<QString, Variant>> chave = {{"R", a[0]}, {"B", a[1]}};
             const Variant n = s.scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.QUARTEIO WHERE ID_REGISTRO_ABATE = :R "
                                                       "AND BANDA = :B AND ORIGEM = 'D'"),
                                        chave);
             if (n.toInt() == 0)
                 throw oradb::Error::ora(20102, QStringLiteral("Registro de abate %1 banda %2 sem quarteio automático.")
                                                    .arg(a[0].toString(), a[1].toString()));
             s.execute(QStringLiteral("UPDATE VORKA_PCP.QUARTEIO SET DATA_ESTORNO = SYSDATE, USUARIO_ESTORNO = USER "
                                      "WHERE ID_REGISTRO_ABATE = :R AND BANDA = :B AND ORIGEM = 'D' AND DATA_ESTORNO IS NULL"),
                       chave);
             return Variant();
         },
         2, 2, oradb::DataType::Unknown, true});
}
