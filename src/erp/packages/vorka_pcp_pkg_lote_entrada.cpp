// VORKA_PCP.PKG_LOTE_ENTRADA: stock movements of boxes.
//  incluir_conta_corrente(data, especie, id_lote_entrada, peso, sequencial_produto, tipo_movimento,
//    numero_caixa, _, _, _, codigo_empresa, id_parametro_lote, quantidade, id_linha_producao,
//    codigo_almoxarifado, _, _, saida, _): one row of VORKA_PCP.CONTA_CORRENTE_ESTOQUE.
//  v_setando_expedido_cancelado: set by callers while they cancel or ship boxes themselves.
#include "erp/package.h"

ERP_PACKAGE(vorka_pcp_pkg_lote_entrada)
{
    using oradb::Variant;
    oradb::registerPackageVariable("VORKA_PCP.PKG_LOTE_ENTRADA.V_SETANDO_EXPEDIDO_CANCELADO", Variant(0));
    oradb::registerRoutine(
        "VORKA_PCP.PKG_LOTE_ENTRADA.INCLUIR_CONTA_CORRENTE",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             s.execute(QStringLiteral(
                           "INSERT INTO VORKA_PCP.CONTA_CORRENTE_ESTOQUE (ID_CONTA_CORRENTE_ESTOQUE, DATA_MOVIMENTO, "
                           "ESPECIE_MOVIMENTO, ID_LOTE_ENTRADA, PESO, SEQUENCIAL_PRODUTO, TIPO_MOVIMENTO, NUMERO_CAIXA, "
                           "CODIGO_EMPRESA, ID_PARAMETRO_LOTE, QUANTIDADE, ID_LINHA_PRODUCAO, CODIGO_ALMOXARIFADO, SAIDA) "
                           "VALUES (VORKA_PCP.SQ_CONTA_CORRENTE_ESTOQUE.NEXTVAL, :D, :E, :L, :P, :S, :T, :N, :C, :PL, :Q, "
                           ":LP, :A, :SA)"),
                       {{"D", a[0]}, {"E", a[1]}, {"L", a[2]}, {"P", a[3]}, {"S", a[4]}, {"T", a[5]}, {"N", a[6]},
                        {"C", a[10]}, {"PL", a[11]}, {"Q", a[12]}, {"LP", a[13]}, {"A", a[14]}, {"SA", a[17]}});
             return Variant();
         },
         19, 19, oradb::DataType::Unknown, true});
}
