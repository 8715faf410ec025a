// Demo plant: raw material to read at the weighing station. Labelled boxes of the deboning
// orders' raw material (one expired, one blocked by quality), a hook rack of three boxes and a
// hanging-rail pallet of 10, 20 and 30 kg. Box numbers 9000xxxx stay clear of the station's
// numbering.
#include "erp/demo.h"

namespace {

void caixa(oradb::Session& s, const char* numero, int produto, double peso, int diasValidade,
           const std::vector<std::pair<QString, oradb::Variant>>& extra = {})
{
    QString colunas, valores;
    std::vector<std::pair<QString, oradb::Variant>> binds = {
        {"NUMERO", numero}, {"SEQ", produto}, {"PESO", peso}, {"DIAS", diasValidade}};
    for (const auto& [coluna, valor] : extra) {
        colunas += ", " + coluna;
        valores += ", :" + coluna;
        binds.push_back({coluna, valor});
    }
    s.execute("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE,"
              " TARA_TOTAL, DATA_PRODUCAO, DATA_VALIDADE, NUMERO_LOTE, CODIGO_ALMOXARIFADO, CANCELADO, EXPEDIDO,"
              " LIBERADO, USUARIO_CRIACAO" + colunas + ")"
              " SELECT VORKA_PCP.SQ_LOTE_ENTRADA.NEXTVAL, :NUMERO, :SEQ, :PESO, 1, 0.850, TRUNC(SYSDATE) - 2,"
              " TRUNC(SYSDATE) + :DIAS, 101, 1, 0, 0, 1, 'OPERADOR'" + valores + " FROM DUAL",
              binds);
}

}  // namespace

ERP_DEMO_STEP(79_leitura)
{
    auto& s = ctx.s;
    // Raw material of orders 2 (1020) and 4 (1030).
    caixa(s, "90000001", 2, 24.350, 20);
    caixa(s, "90000002", 2, 22.900, 20);
    caixa(s, "90000003", 3, 26.100, 20);
    caixa(s, "90000004", 3, 25.000, -1);  // expired yesterday
    caixa(s, "90000005", 2, 23.400, 20, {{"BLOQUEADO", 1}});
    s.execute("INSERT INTO VORKA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_HIST_BLOQUEIO_LOTE_ENTRADA, ID_LOTE_ENTRADA,"
              " CODIGO_SETOR, DESCRICAO_SETOR, CODIGO_MOTIVO, DESCRICAO_MOTIVO, DATA_BLOQUEIO, USUARIO_BLOQUEIO)"
              " SELECT VORKA_PCP.SQ_HIST_BLOQUEIO_LOTE_ENTRADA.NEXTVAL, ID_LOTE_ENTRADA, 3, 'Garantia da Qualidade', 12,"
              " 'Temperatura acima do limite', SYSDATE - 1, 'SUPERVISOR' FROM VORKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '90000005'");

    // Hook rack 1 ("G1") carrying three boxes of 1020.
    s.execute("INSERT INTO VORKA_PCP.GANCHEIRA (ID_GANCHEIRA, SEQUENCIAL_PRODUTO, DATA_CRIACAO, USUARIO_CRIACAO)"
              " VALUES (VORKA_PCP.SQ_GANCHEIRA.NEXTVAL, 2, SYSDATE - 1, 'OPERADOR')");
    for (const auto& [numero, peso] : {std::pair{"90000011", 21.0}, {"90000012", 22.5}, {"90000013", 20.75}})
        caixa(s, numero, 2, peso, 20, {{"ID_GANCHEIRA", 1}});

    // Pallet 1 ("P1") of 1030: 10, 20 and 30 kg.
    s.execute("INSERT INTO VORKA_PCP.PALLET (ID_PALLET, CODIGO_EMPRESA, DESMONTAR_AUTOMATICO, DATA_CRIACAO, USUARIO_CRIACAO)"
              " VALUES (VORKA_PCP.SQ_PALLET.NEXTVAL, 1, 0, SYSDATE - 1, 'OPERADOR')");
    for (const auto& [numero, peso] : {std::pair{"90000021", 10.0}, {"90000022", 20.0}, {"90000023", 30.0}})
        caixa(s, numero, 3, peso, 20, {{"ID_PALLET", 1}});

    // A grouped lot of 1010 made by production table 101 ("OP00000010100001010"): 12, 15 and 18 kg.
    for (const auto& [numero, peso] : {std::pair{"90000031", 12.0}, {"90000032", 15.0}, {"90000033", 18.0}})
        caixa(s, numero, 1, peso, 20, {{"ID_TABELA_PCP", 101}, {"ID_LINHA_PRODUCAO", 1}});
}
