#pragma once
// What the production-entry list hands the weighing station: the chosen line and its company
// parameters, the date, process, terminal and production location, and the order being
// weighed. The station never reads the list itself; to follow another order of the list it asks
// `localizaOrdem`.
#include "oradb/variant.h"

#include <QString>
#include <functional>
#include <optional>

struct OrdemPesagem {
    double ID_ORDEM_PRODUCAO = 0;
    double ID_TABELA_PCP = 0;
    QString SITUACAO;
    QString SITUACAO_TABELA_PCP;
    QString SITUACAO_HISTORICO;
    QString OPERACAO;
    QString ORIGEM;
    QString FORMA_MOVIMENTACAO;
    oradb::Variant DATA_ABATE;
    double ID_FAMILIA = 0;
    QString DESC_FAMILIA;
    oradb::Variant NUMERO_LOTE;
    QString DESCRICAO_LOTE;
    double ID_PARAMETRO_LOTE = 0;
    int LOTE_ABATE_ETIQUETA = 0;  // the order is found by the slaughter lot of the label read
};

struct ContextoPesagem {
    // line
    double ID_LINHA_PRODUCAO = 0;
    double CODIGO_EMPRESA = 0;
    double CODIGO_ALMOXARIFADO_PRODUCAO = 0;
    double ID_ENDERECO_ALMOXARIFADO = 0;
    QString FORMA_ENTRADA_PADRAO;
    int POSSUI_ETAPAS_PRODUCAO = 0;
    int UTILIZA_RETORNO_MATERIA_PRIMA = 0;
    double ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 0;
    int permitir_subst_mp_ent_prod = 0;
    int BLOQUEIA_MATERIA_PRIMA_VENCIDA = 0;
    // the line's production entry label: printed after a booking when LOCALIZA_OP_SAID_PROD_CODBARRA = 1
    int LOCALIZA_OP_SAID_PROD_CODBARRA = 0;
    QString DESCRICAO_ETIQUETA;
    oradb::Variant ETIQUETA_ATIVA;  // null when the layout does not exist
    // list
    double processo = 0;
    double dataDesossa = 0;  // day number
    QString terminal;
    QString aliasTerminal;
    double localProducao = 0;
    // company parameters
    int CONTROLA_PRODUCAO_TERMINAL = 0;
    int RECLAS_PRODUTOS_ENTR_DESOSSA = 0;
    int UTILIZA_CONTROLE_PARADAS = 0;
    int LOCALIZA_MATERIA_PRIMA_DESOSSA = 0;
    // the order the list stands on
    OrdemPesagem ordem;
    // Positions the list on another order and returns its row (none when the list lacks it).
    std::function<std::optional<OrdemPesagem>(double idOrdem)> localizaOrdem;
    // The list's production-stop control: told the table being weighed, and started (Alt+F12).
    std::function<void(double idTabelaPcp)> tabelaParada;
    std::function<void(double idTabelaPcp)> ativaParada;
};
