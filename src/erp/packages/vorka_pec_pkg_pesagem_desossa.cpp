// VORKA_PEC.PKG_PESAGEM_DESOSSA.inserir_registro_capote(p_id_pesagem_desossa): registers the
// deboning row in VORKA_PEC.REGISTRO_CAPOTE when its product is a cap-off (PRODUTO.CAPOTE = 1);
// nothing for other products or a missing row.
// VORKA_PEC.PKG_PESAGEM_DESOSSA.incluir_registros_pallet(p_id_pallet, p_id_tabela_pcp,
// p_id_tipificacao_gado, p_id_especie_gado, p_id_qualidade_carcaca, p_id_endereco, p_nome_terminal,
// p_tara): books every box of the pallet not yet consumed as the station books a box read in mode
// Leitor: one production row (the box's product and net weight, the next piece number of the
// table's order for that raw material, else of its first order), its cap-off row, and the box
// cancelled. Runs in the caller's transaction. ORA-20110 without an order in the table,
// ORA-20111 when the pallet has no box left.
#include "erp/package.h"
#include "oradb/error.h"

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

    oradb::registerRoutine(
        "VORKA_PEC.PKG_PESAGEM_DESOSSA.INCLUIR_REGISTROS_PALLET",
        {oradb::RoutineKind::Procedure,
         [](oradb::Session& s, std::vector<Variant>& a) {
             const Variant pallet = a[0], tabela = a[1];
             const std::vector<std::pair<QString, Variant>> chave = {{"P", pallet}};
             const qint64 caixas = s.scalar(QStringLiteral(
                 "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_PALLET = :P AND NOT EXISTS "
                 "(SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)"), chave).toInt();
             if (caixas == 0)
                 throw oradb::Error::ora(20111, QStringLiteral("Pallet %1 sem caixas a consumir.").arg(pallet.toString()));
             if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_TABELA_PCP = :T"), {{"T", tabela}})
                     .toInt() == 0)
                 throw oradb::Error::ora(20110, QStringLiteral("Tabela PCP %1 sem ordem de produção.").arg(tabela.toString()));
             // one row per box, in the order the station reads them
             s.execute(QStringLiteral(
                 "DECLARE\n"
                 "  v_id NUMBER;\n"
                 "  v_ordem NUMBER;\n"
                 "  v_numero NUMBER;\n"
                 "BEGIN\n"
                 "  FOR r IN (SELECT L.ID_LOTE_ENTRADA, L.NUMERO_CAIXA, L.SEQUENCIAL_PRODUTO, L.PESO, L.ID_PARAMETRO_LOTE,\n"
                 "                   L.ID_ENDERECO_ALMOXARIFADO\n"
                 "              FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P\n"
                 "             WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
                 "               AND L.ID_PALLET = :P_ID_PALLET\n"
                 "               AND NOT EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)\n"
                 "             ORDER BY P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA) LOOP\n"
                 "    SELECT NVL(MIN(DECODE(O.SEQUENCIAL_PRODUTO, r.SEQUENCIAL_PRODUTO, O.ID_ORDEM_PRODUCAO)), MIN(O.ID_ORDEM_PRODUCAO))\n"
                 "      INTO v_ordem FROM VORKA_PCP.ORDEM_PRODUCAO O WHERE O.ID_TABELA_PCP = :P_ID_TABELA_PCP;\n"
                 "    SELECT NVL(MAX(NUMERO), 0) + 1 INTO v_numero FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = v_ordem;\n"
                 "    SELECT VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL INTO v_id FROM DUAL;\n"
                 "    INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, ID_QUALIDADE_CARCACA,\n"
                 "      ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE, DATA_MOVIMENTO,\n"
                 "      FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ETIQUETA_RASTREABILIDADE, TARA_CARRETILHA,\n"
                 "      NOME_TERMINAL)\n"
                 "    VALUES (v_id, v_ordem, v_numero, r.PESO, :P_ID_QUALIDADE_CARCACA, :P_ID_TIPIFICACAO_GADO, :P_ID_ESPECIE_GADO,\n"
                 "      TRIM(USER), r.SEQUENCIAL_PRODUTO, r.ID_PARAMETRO_LOTE, SYSDATE, 'L', r.ID_LOTE_ENTRADA,\n"
                 "      NVL(:P_ID_ENDERECO, r.ID_ENDERECO_ALMOXARIFADO), r.NUMERO_CAIXA, NVL(:P_TARA, 0), :P_NOME_TERMINAL);\n"
                 "    VORKA_PEC.PKG_PESAGEM_DESOSSA.INSERIR_REGISTRO_CAPOTE(v_id);\n"
                 "    UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE), USUARIO_CANCELAMENTO = TRIM(USER),\n"
                 "           CANCELADO = 1\n"
                 "     WHERE ID_LOTE_ENTRADA = r.ID_LOTE_ENTRADA;\n"
                 "  END LOOP;\n"
                 "END;"),
                 {{"P_ID_PALLET", pallet}, {"P_ID_TABELA_PCP", tabela}, {"P_ID_TIPIFICACAO_GADO", a[2]},
                  {"P_ID_ESPECIE_GADO", a[3]}, {"P_ID_QUALIDADE_CARCACA", a[4]}, {"P_ID_ENDERECO", a[5]},
                  {"P_NOME_TERMINAL", a[6]}, {"P_TARA", a[7]}});
             return Variant();
         },
         8, 8, oradb::DataType::Unknown, true});
}
