// Demo plant: production lines, processes, products and today's production tables with orders in
// every situation and some weighings, for the production-entry list; the supervisor may release.
#include "erp/demo.h"

namespace {

using oradb::Variant;

using erp::insere;

}  // namespace

ERP_DEMO_STEP(50_producao)
{
    auto& s = ctx.s;
    const double hoje = ctx.today;
    for (int empresa : {1, 2})
        insere(s, "VORKA_PCP.PARAMETROS", {{"ID_PARAMETROS", empresa}, {"CODIGO_EMPRESA", empresa},
                                           {"CONTROLA_PRODUCAO_TERMINAL", 0}, {"UTILIZA_CONTROLE_PARADAS", 1},
                                           {"PRODUCAO_POR_LOCAL", 0}});
    insere(s, "VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", 1}, {"DESCRICAO", "Abate próprio"}});
    insere(s, "VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", 2}, {"DESCRICAO", "Compra de terceiros"}});
    insere(s, "VORKA_PCP.FAMILIA", {{"ID_FAMILIA", 1}, {"DESCRICAO", "Cortes bovinos"}});
    insere(s, "VORKA_PCP.FAMILIA", {{"ID_FAMILIA", 2}, {"DESCRICAO", "Embutidos"}});
    insere(s, "VORKA_MAT.TIPO_MOVIMENTACAO", {{"TIPO_MOVIMENTO", "ERD"}, {"DESCRICAO", "Entrada retorno desossa"},
                                               {"ESPECIE_RELACIONADA", "ENT"}});
    struct Produto {
        int seq;
        const char* codigo;
        const char* descricao;
        const char* unidade;
    };
    const Produto produtos[] = {
        {1, "1010", "Picanha resfriada", "KG"}, {2, "1020", "Alcatra resfriada", "KG"},
        {3, "1030", "Contrafilé resfriado", "KG"}, {4, "1040", "Fraldinha resfriada", "KG"},
        {5, "1050", "Costela em tiras", "KG"},  {6, "1060", "Músculo traseiro", "KG"},
        {7, "2010", "Linguiça toscana", "UN"},  {8, "2020", "Hambúrguer bovino", "UN"},
        {9, "2030", "Almôndega congelada", "UN"},
    };
    for (const auto& p : produtos)
        insere(s, "VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", p.seq}, {"CODIGO_PRODUTO", p.codigo},
                                        {"DESCRICAO", p.descricao}, {"CODIGO_UNIDADE_MEDIDA", p.unidade},
                                        {"FORMA_MOVIMENTACAO", "L"}});
    // a deboning line (programmed quantities shown) and an industrialised line (by situation)
    insere(s, "VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 1}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa Bovinos"},
                                           {"ATIVA", 1}, {"TIPO_PROCESSO", "D"}, {"EXIBIR_QNTD_PROG_ENT_PROD", 1},
                                           {"GERA_MATERIA_PRIMA_PRODUTO", 1}, {"FORMA_ENTRADA_PADRAO", "A"},
                                           {"TP_MOV_ENTRADA_RETORNO_DES", "ERD"}, {"UTILIZA_RETORNO_MATERIA_PRIMA", 1}});
    insere(s, "VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Industrializados"},
                                           {"ATIVA", 1}, {"TIPO_PROCESSO", "I"}, {"EXIBIR_QNTD_PROG_ENT_PROD", 1},
                                           {"FORMA_ENTRADA_PADRAO", "B"}});
    insere(s, "VORKA_PCP.PROCESSO", {{"ID_PROCESSO", 1}, {"DESCRICAO", "Desossa"}});
    insere(s, "VORKA_PCP.PROCESSO", {{"ID_PROCESSO", 2}, {"DESCRICAO", "Embalagem"}});
    for (int l : {1, 2})
        for (const char* u : {"VORKA", erp::kDemoOperador, erp::kDemoSupervisor})
            insere(s, "VORKA_PCP.USUARIO_LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", l}, {"USUARIO", u}});

    struct Tabela {
        int id, linha;
        const char* situacao;
        const char* historico;
        const char* descricao;
        int familia;
    };
    const Tabela tabelas[] = {
        {101, 1, "A", "A", "Desossa dianteiro - turno 1", 1}, {102, 1, "A", "E", "Desossa traseiro - turno 1", 1},
        {103, 1, "A", "S", "Desossa traseiro - parada", 1},   {104, 1, "P", "", "Desossa - programação tarde", 1},
        {201, 2, "A", "A", "Linguiças e hambúrgueres", 2},     {202, 2, "A", "D", "Almôndegas (finalizada)", 2},
        {203, 2, "P", "", "Embutidos - próximo lote", 2},
    };
    int hist = 1;
    for (const auto& t : tabelas) {
        insere(s, "VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", t.id}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", t.linha},
                                           {"DESCRICAO", t.descricao}, {"DATA_PROGRAMACAO", Variant::date(hoje)},
                                           {"SITUACAO", t.situacao}, {"OPERACAO", "R"}, {"PRIORIDADE", 1},
                                           {"ID_FAMILIA", t.familia}, {"ORIGEM", "D"}});
        if (*t.historico)
            insere(s, "VORKA_PCP.HISTORICO_HORAS_TABELA_PCP",
                   {{"ID_HISTORICO_HORAS_TABELA_PCP", hist++}, {"ID_TABELA_PCP", t.id}, {"SITUACAO", t.historico},
                    {"DATA_INICIO", Variant::date(hoje + 0.25)}, {"USUARIO", erp::kDemoSupervisor}});
    }
    s.createSequence("VORKA_PCP.SQ_HISTORICO_HORAS_TABELA_PCP", hist);

    struct Ordem {
        int id, tabela, produto, quantidade;
        const char* situacao;
        int pesagens;
        const char* placa;
    };
    const Ordem ordens[] = {
        {1, 101, 1, 120, "P", 18, "ABC1D23"}, {2, 101, 2, 200, "P", 25, "ABC1D23"}, {3, 101, 5, 150, "A", 40, "ABC1D23"},
        {4, 102, 3, 180, "P", 12, "QRS4T56"}, {5, 102, 4, 90, "P", 0, "QRS4T56"},   {6, 103, 6, 60, "P", 6, "XYZ7W89"},
        {7, 104, 1, 100, "P", 0, ""},         {8, 104, 3, 100, "P", 0, ""},         {9, 201, 7, 500, "P", 30, ""},
        {10, 201, 8, 800, "P", 22, ""},       {11, 202, 9, 300, "A", 35, ""},       {12, 203, 7, 400, "P", 0, ""},
        {13, 203, 8, 250, "P", 0, ""},
    };
    int pesagem = 1;
    for (const auto& o : ordens) {
        const Produto& p = produtos[o.produto - 1];
        insere(s, "VORKA_PCP.ORDEM_PRODUCAO",
               {{"ID_ORDEM_PRODUCAO", o.id}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", o.tabela},
                {"ID_PROCEDENCIA", o.id % 4 == 0 ? 2 : 1}, {"SEQUENCIAL_PRODUTO", o.produto}, {"DATA", Variant::date(hoje)},
                {"DATA_ABATE", Variant::date(hoje - 1)}, {"QUANTIDADE", o.quantidade}, {"SITUACAO", o.situacao},
                {"PLACA", o.placa}, {"CODIGO_UNIDADE_MEDIDA", p.unidade},
                {"OBSERVACAO", QString("Ordem %1 - %2").arg(o.id).arg(p.descricao)}});
        for (int i = 0; i < o.pesagens; ++i)
            insere(s, "VORKA_PEC.PESAGEM_DESOSSA",
                   {{"ID_PESAGEM_DESOSSA", pesagem++}, {"ID_ORDEM_PRODUCAO", o.id}, {"NUMERO", i + 1},
                    {"PESO", 18.0 + (i * 7 % 13) * 0.35}, {"SEQUENCIAL_PRODUTO", o.produto},
                    {"DATA_MOVIMENTO", Variant::date(hoje + 0.3 + i * 0.001)}, {"USUARIO", erp::kDemoOperador},
                    {"FORMA_ENTRADA", "B"}});
    }
    s.createSequence("VORKA_PEC.SQ_PESAGEM_DESOSSA", pesagem);
    s.grantRole(erp::kDemoSupervisor, "VORKA_LIBERACAO");
}
