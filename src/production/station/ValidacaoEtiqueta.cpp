// Raw-material label validation: the box number is cut out of the code read, the box is found and
// refused when it cannot be consumed, and its data (box, address, carcass, side, product, weight,
// slaughter record) is copied into the station.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Confirmacao.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

using namespace station;

namespace {

// The stock box with a number, in a storeroom of the company, neither cancelled nor shipped nor
// in a sales order; newest first.
const char* const kSqlLoteEntrada = R"(SELECT /*PRG #5107*/ L.ID_LOTE_ENTRADA, L.NUMERO_CAIXA, L.SEQUENCIAL_PRODUTO, L.PESO,
       L.ESPECIE_MOVIMENTO, L.TIPO_MOVIMENTO, L.LIBERADO, L.DATA_VALIDADE, L.CODIGO_ALMOXARIFADO, L.ID_ENDERECO_ALMOXARIFADO,
       L.ID_PARAMETRO_LOTE, L.ID_ITEM_TABELA_PCP, L.ID_ITEM_RECEPCAO_PRODUTO, L.CODIGO_SIF, L.DATA_ABATE,
       L.ID_RASTREIO_ORIGEM, L.ID_LINHA_PRODUCAO, L.CANCELADO, L.EXPEDIDO, L.DESOSSA, L.PROCEDENCIA,
       DECODE(P.APURACAO_QUANTIDADE_EXPEDIDA, 1, L.QUANTIDADE, 1) QUANTIDADE, NVL(L.BLOQUEADO, 0) BLOQUEADO,
       DECODE(IRP.SEQUENCIAL_PRODUTO_ORIGEM, NULL, 0, 1) PRODUTO_COMPOSTO, Q.ID_QUARTEIO,
       NVL(P.DESMONTAR_AUTOMATICO, 0) DESMONTAR_AUTOMATICO, NVL(L.ID_PALLET, 0) ID_PALLET, IRP.ID_RECEPCAO_PRODUTO,
       P.CODIGO_PRODUTO, P.DESCRICAO DESC_PRODUTO, P.TIPO_CLASSIFICACAO, P.FORMA_MOVIMENTACAO,
       P.APURACAO_QUANTIDADE_EXPEDIDA
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.ALMOXARIFADO A, VORKA_PCP.QUARTEIO Q,
       VORKA_VEN.ITEM_RECEPCAO_PRODUTO IRP
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND L.CANCELADO = 0 AND L.EXPEDIDO = 0 AND L.ID_ITEM_PEDIDO_LOTE IS NULL
   AND L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) AND L.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO(+)
 ORDER BY L.ID_LOTE_ENTRADA DESC)";

}  // namespace

void TF_PesagemDesossaDetalhe::AbreLoteEntrada(const QString& numero_caixa) {
    if (Q_LoteEntrada.SQL.Text().isEmpty()) {
        Q_LoteEntrada.setDatabaseName(db::kDataBase);
        Q_LoteEntrada.SQL.setText(QString::fromUtf8(kSqlLoteEntrada));
        Q_LoteEntrada.setObjectName(QStringLiteral("Q_LoteEntrada"));
        Q_LoteEntrada.setParent(this);
    }
    Q_LoteEntrada.Close();
    Q_LoteEntrada.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numero_caixa);
    Q_LoteEntrada.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
    Q_LoteEntrada.Open();
}

void TF_PesagemDesossaDetalhe::ReabreLoteEntrada() {
    if (Q_LoteEntrada.SQL.Text().isEmpty()) return;  // no box read yet
    Q_LoteEntrada.Close();
    Q_LoteEntrada.Open();
}
