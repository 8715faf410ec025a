// The recording statement and its binder.
#include "production/station/Gravacao.h"

#include <stdexcept>

#include <QSet>

namespace station {

namespace {

using oradb::DataType;

// Pairs a parameter name with the type it takes when it is null. Names are kept in upper case
// because ValoresGravacao stores its keys that way and the binder compares them as they stand; an
// entry in lower case would match no value.
struct Tipo {
    const char* nome;
    DataType tipo;
};

// Every parameter of the block with its declared type.
const Tipo kParametros[] = {
    {"PRODUTO_COMPOSTO", DataType::Float}, {"ID_LOTE_ENTRADA_COMPOSTO", DataType::Float},
    {"ESPECIE_MOVIMENTO_COMPOSICAO", DataType::String}, {"PESO_COMPOSICAO", DataType::Float},
    {"SEQUENCIAL_PRODUTO", DataType::Float}, {"TIPO_MOVIMENTO_COMPOSICAO", DataType::String},
    {"NUMERO_CAIXA_COMPOSICAO", DataType::String}, {"ID_PARAMETRO_LOTE_COMPOSICAO", DataType::Float},
    {"QUANTIDADE_COMPOSICAO", DataType::Float}, {"ID_LINHA_PRODUCAO_COMPOSICAO", DataType::Float},
    {"CODIGO_ALMOXARIFADO_COMPOSICAO", DataType::Float}, {"INSERE_QUARTEIO", DataType::Float},
    {"ID_QUARTEIO", DataType::Float}, {"CODIGO_ALMOXARIFADO", DataType::Float},
    {"ID_ENDERECO_ALMOXARIFADO_ABATE", DataType::Float}, {"ID_ENDERECO_ALMOXARIFADO", DataType::Float},
    {"ID_CARCACA_PESAGEM", DataType::Float}, {"PESO", DataType::Float}, {"TARA", DataType::Float},
    {"ID_LINHA_PRODUCAO", DataType::Float}, {"FORMA_PESAGEM", DataType::String}, {"TIPO_PECA", DataType::Float},
    {"ID_REGISTRO_ABATE", DataType::Float}, {"BANDA", DataType::Float}, {"NOME_TERMINAL", DataType::String},
    {"ID_TABELA_PCP_TENDAL", DataType::Float}, {"ID_LOTE_ENTRADA", DataType::Float},
    {"NUMERO_CAIXA", DataType::String}, {"TIPO_MOVIMENTO", DataType::Float},
    {"ESPECIE_MOVIMENTO", DataType::String}, {"DATA_VALIDADE", DataType::DateTime},
    {"QUANTIDADE", DataType::Float}, {"TIPO_EMBALAGEM", DataType::Float}, {"TARA_TOTAL", DataType::Float},
    {"TARA_EMBALAGEM", DataType::Float}, {"TARA_CAIXA", DataType::Float}, {"CODIGO_SIF", DataType::String},
    {"ATUALIZA_TARA_GANCHEIRA", DataType::Float}, {"TARA_GANCHEIRA", DataType::Float},
    {"NUMERO", DataType::Float}, {"ID_PESAGEM_DESOSSA", DataType::Float}, {"ID_ORDEM_PRODUCAO", DataType::Float},
    {"ID_QUALIDADE_CARCACA", DataType::Float}, {"ID_TIPIFICACAO_GADO", DataType::Float},
    {"ID_ESPECIE_GADO", DataType::Float}, {"USUARIO", DataType::String}, {"ID_PARAMETRO_LOTE", DataType::Float},
    {"DATA_MOVIMENTO", DataType::DateTime}, {"ID_LOCAL_PRODUCAO", DataType::Integer},
    {"FORMA_ENTRADA", DataType::String}, {"ETIQUETA_RASTREABILIDADE", DataType::String},
    {"TARA_CARRETILHA", DataType::Float}, {"TARA_GANCHEIRA_PRODUTO", DataType::Float},
    {"TARA_CARRETILHA_PRODUTO", DataType::Float}, {"ID_RECIPIENTE_INDUSTRIAL", DataType::Float},
    {"PESO_RECIPIENTE", DataType::Float}, {"QTDE_VARA", DataType::Float}, {"TARA_TOTAL_VARA", DataType::Float},
    {"TARA_BALANCIM", DataType::Float},
};

}  // namespace

// One call books one piece. A box made under INSERE_QUARTEIO is inserted, linked to its quarter
// and then cancelled by the last step, as both use ID_LOTE_ENTRADA. The tare update hangs on
// ELSIF, so it is skipped when a quarter is made. A null flag equals 1 in no IF, so a flag left
// out acts as 0. The last step's handler switches replication mode and the package variable back
// before it raises again, because package state outlives the failed block in the session. There is
// no COMMIT, so the caller can still undo everything.
QStringList TextoGravacao() {
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("  IF :PRODUTO_COMPOSTO = 1 THEN"),
        QStringLiteral("    UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA_COMPOSTO;"),
        QStringLiteral("    vorka_pcp.pkg_lote_entrada.incluir_conta_corrente(SYSDATE, :especie_movimento_composicao, :ID_LOTE_ENTRADA_COMPOSTO,"),
        QStringLiteral("      :peso_composicao, :sequencial_produto, :tipo_movimento_composicao, :numero_caixa_composicao, 0, 0, 0,"),
        QStringLiteral("      vorka.pkg_vorka.get_empresa, :id_parametro_lote_composicao, :quantidade_composicao,"),
        QStringLiteral("      :id_linha_producao_composicao, :codigo_almoxarifado_composicao, 0, 0, 'S', null);"),
        QStringLiteral("  END IF;"),
        QStringLiteral("  IF :INSERE_QUARTEIO = 1 THEN"),
        QStringLiteral("    INSERT /*PRG#5107*/ INTO Vorka_Pcp.Quarteio (id_quarteio, codigo_almoxarifado, id_endereco_almoxarifado,"),
        QStringLiteral("      sequencial_produto, id_carcaca_pesagem, data_movimentacao, peso, tara, usuario_criacao, id_linha_producao,"),
        QStringLiteral("      forma_pesagem, tipo_peca, id_registro_abate, banda, origem, nome_terminal, id_tabela_pcp)"),
        QStringLiteral("    VALUES (:id_quarteio, :codigo_almoxarifado, nvl(:id_endereco_almoxarifado_abate, :id_endereco_almoxarifado),"),
        QStringLiteral("      :sequencial_produto, :id_carcaca_pesagem, SYSDATE, :peso, :tara, TRIM(USER), :id_linha_producao,"),
        QStringLiteral("      :forma_pesagem, :tipo_peca, :id_registro_abate, :banda, 'D', :nome_terminal, :id_tabela_pcp_tendal);"),
        QStringLiteral("    INSERT /*PRG#5107*/ INTO vorka_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao,"),
        QStringLiteral("      sequencial_produto, peso, tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem,"),
        QStringLiteral("      tara_total, reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, data_impressa, codigo_sif,"),
        QStringLiteral("      codigo_almoxarifado, id_endereco_almoxarifado, quarteio, desossa, origem, data_etiqueta, nome_terminal,"),
        QStringLiteral("      id_tabela_pcp, liberado)"),
        QStringLiteral("    VALUES (:id_lote_entrada, :numero_caixa, trunc(SYSDATE), :sequencial_produto, :peso, :tipo_movimento,"),
        QStringLiteral("      :especie_movimento, trunc(:data_validade), :quantidade, :tipo_embalagem, :tara_total, 0, 1, 0,"),
        QStringLiteral("      :tara_embalagem, :tara_caixa, trunc(SYSDATE), :codigo_sif, :codigo_almoxarifado,"),
        QStringLiteral("      nvl(:id_endereco_almoxarifado_abate, :id_endereco_almoxarifado), 1, 1, 'QA', sysdate, :nome_terminal,"),
        QStringLiteral("      :id_tabela_pcp_tendal, 0);"),
        QStringLiteral("    UPDATE /*PRG#5107*/ vorka_pcp.quarteio SET id_lote_entrada = :id_lote_entrada WHERE id_quarteio = :id_quarteio;"),
        QStringLiteral("    VORKA_PCP.PKG_QUARTEIO.gerar_quarteio_automatico(:id_registro_abate, :banda, :id_quarteio, :sequencial_produto);"),
        QStringLiteral("  ELSIF :ATUALIZA_TARA_GANCHEIRA = 1 THEN"),
        QStringLiteral("    UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET TARA_TOTAL = NVL(:TARA_GANCHEIRA, 0) WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;"),
        QStringLiteral("  END IF;"),
        QStringLiteral("  INSERT /*PRG#5107*/ INTO VORKA_PEC.PESAGEM_DESOSSA (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO,"),
        QStringLiteral("    ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE,"),
        QStringLiteral("    DATA_MOVIMENTO, ID_LOCAL_PRODUCAO, FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE,"),
        QStringLiteral("    ETIQUETA_RASTREABILIDADE, BANDA, TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO,"),
        QStringLiteral("    TARA_CARRETILHA_PRODUTO, NOME_TERMINAL, ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA,"),
        QStringLiteral("    TARA_BALANCIM)"),
        QStringLiteral("  VALUES (:NUMERO, :PESO, :ID_PESAGEM_DESOSSA, :ID_ORDEM_PRODUCAO, :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO,"),
        QStringLiteral("    :ID_ESPECIE_GADO, :USUARIO, :SEQUENCIAL_PRODUTO, :ID_PARAMETRO_LOTE, :DATA_MOVIMENTO, :ID_LOCAL_PRODUCAO,"),
        QStringLiteral("    NVL(:FORMA_ENTRADA, 'B'), :ID_LOTE_ENTRADA, :ID_ENDERECO_ALMOXARIFADO, :ID_REGISTRO_ABATE,"),
        QStringLiteral("    :ETIQUETA_RASTREABILIDADE, :BANDA, NVL(:TARA_GANCHEIRA, 0), NVL(:TARA_CARRETILHA, 0),"),
        QStringLiteral("    NVL(:TARA_GANCHEIRA_PRODUTO, 0), NVL(:TARA_CARRETILHA_PRODUTO, 0), :NOME_TERMINAL, :ID_RECIPIENTE_INDUSTRIAL,"),
        QStringLiteral("    :PESO_RECIPIENTE, :QTDE_VARA, :TARA_TOTAL_VARA, :TARA_BALANCIM);"),
        QStringLiteral("  BEGIN"),
        QStringLiteral("    VORKA.PKG_RPL.enable_replication_mode;"),
        QStringLiteral("    vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 1;"),
        QStringLiteral("    UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE),"),
        QStringLiteral("      USUARIO_CANCELAMENTO = TRIM(USER), CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;"),
        QStringLiteral("    VORKA.PKG_RPL.disable_replication_mode;"),
        QStringLiteral("    vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 0;"),
        QStringLiteral("  EXCEPTION"),
        QStringLiteral("    WHEN OTHERS THEN"),
        QStringLiteral("      VORKA.PKG_RPL.disable_replication_mode;"),
        QStringLiteral("      vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 0;"),
        QStringLiteral("      RAISE;"),
        QStringLiteral("  END;"),
        QStringLiteral("END;"),
    };
}

// Works in two passes: first each name in the values is checked against the table, then the table
// is walked and each parameter the query has gets a value or null. An exception from the first
// pass therefore leaves the query's parameters as they were.
void VinculaGravacao(oradb::Query& q, const ValoresGravacao& v) {
    // Built on the first call and kept, so later pieces reuse it. It serves the name check; the
    // types for binding are read from kParametros itself.
    static const QHash<QString, DataType> tipos = [] {
        QHash<QString, DataType> h;
        for (const auto& t : kParametros) h.insert(QString::fromLatin1(t.nome), t.tipo);
        return h;
    }();
    // Without this check a misspelled name would be dropped and its parameter bound as null, with
    // no sign of it. For example, "tara_caixa" is stored as TARA_CAIXA and passes, while
    // "TARA_CAIXAS" raises with that name in the message.
    for (auto it = v.valores().begin(); it != v.valores().end(); ++it)
        if (!tipos.contains(it.key()))
            throw std::invalid_argument("recording statement has no parameter " + it.key().toStdString());
    // Holds the names in the same order as kParametros, so nomes[i] belongs to kParametros[i]. The
    // loop below depends on that; sorting or filtering one of them alone would bind values to the
    // wrong parameters.
    static const std::vector<QString> nomes = [] {
        std::vector<QString> n;
        for (const auto& t : kParametros) n.push_back(QString::fromLatin1(t.nome));
        return n;
    }();
    // The loop runs over the table and not over the given values, so that a parameter without a
    // value is visited too and loses what the previous piece left in it.
    for (size_t i = 0; i < std::size(kParametros); ++i) {
        const auto& t = kParametros[i];
        oradb::Param* p = q.Params().FindParam(nomes[i]);
        // A name the query's text does not use is passed over. The reverse is not noticed here: a
        // bind added to the statement but not to kParametros would keep its old value, so both
        // have to change together.
        if (!p) continue;
        // A name that was not given and a name given as null look the same from here on: both come
        // back as a null value.
        const oradb::Variant valor = v.get(nomes[i]);
        if (valor.isNull()) {
            // A null says nothing about its type, so the declared one is put on the parameter: a
            // missing DATA_VALIDADE goes as a date and time, a missing NUMERO_CAIXA as text.
            p->dataType = t.tipo;
            p->Clear();
        } else {
            // The table's type is not applied to a value that is present; the value goes as it was
            // given. The caller therefore has to store the kind of value the column expects, such
            // as a number for PESO.
            p->setValue(valor);
        }
    }
}

}  // namespace station
