// Demo plant: a weighing line whose started order is weighed on the scale ("Balança" mode, no
// slaughter date, a lot of its own), the operators' weighing rights, species with their weight
// classes, typifications, carcass qualities, lots offered to the operators and two industrial
// containers.
#include "erp/demo.h"

namespace {

using oradb::Variant;

using erp::insere;

// Catalogue rows other areas may have written already.
void garante(oradb::Session& s, const QString& table, const QString& chave, const std::vector<std::pair<QString, Variant>>& row) {
    if (s.scalar("SELECT COUNT(*) FROM " + table + " WHERE " + chave + " = :K", {{"K", row.front().second}}).toInt() == 0)
        insere(s, table, row);
}

}  // namespace

ERP_DEMO_STEP(75_estacao)
{
    auto& s = ctx.s;
    const double hoje = ctx.today;
    insere(s, "VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 3}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa Balança"},
                                           {"ATIVA", 1}, {"TIPO_PROCESSO", "M"}, {"FORMA_ENTRADA_PADRAO", "B"},
                                           {"EXIBIR_QNTD_PROG_ENT_PROD", 1}});
    for (const char* u : {"VORKA", erp::kDemoOperador, erp::kDemoSupervisor})
        insere(s, "VORKA_PCP.USUARIO_LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 3}, {"USUARIO", u}});
    insere(s, "VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", 301}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", 3},
                                       {"DESCRICAO", "Desossa na balança - turno 1"}, {"DATA_PROGRAMACAO", Variant::date(hoje)},
                                       {"SITUACAO", "A"}, {"OPERACAO", "R"}, {"PRIORIDADE", 1}, {"ID_FAMILIA", 1},
                                       {"ORIGEM", "P"}});
    s.execute("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO,"
              " DATA_INICIO, USUARIO) VALUES (VORKA_PCP.SQ_HISTORICO_HORAS_TABELA_PCP.NEXTVAL, 301, 'A', :D, :U)",
              {{"D", Variant::date(hoje + 0.25)}, {"U", QString(erp::kDemoSupervisor)}});

    garante(s, "VORKA_PEC.ESPECIE_GADO", "ID_ESPECIE_GADO", {{"ID_ESPECIE_GADO", 1}, {"DESCRICAO", "Bovino"}});
    garante(s, "VORKA_PEC.QUALIDADE_CARCACA", "ID_QUALIDADE_CARCACA", {{"ID_QUALIDADE_CARCACA", 1}, {"DESCRICAO", "Padrão"}});
    insere(s, "VORKA_PEC.TIPIFICACAO_GADO", {{"ID_TIPIFICACAO_GADO", 1}, {"SIGLA", "M"}, {"DESCRICAO", "Macho"}});
    insere(s, "VORKA_PEC.TIPIFICACAO_GADO", {{"ID_TIPIFICACAO_GADO", 2}, {"SIGLA", "F"}, {"DESCRICAO", "Fêmea"}});
    insere(s, "VORKA_PEC.CLASSIFICACAO_PESAGEM", {{"ID_CLASSIFICACAO_PESAGEM", 1}, {"ID_ESPECIE_GADO", 1},
                                                  {"DESCRICAO", "Caixa padrão"}, {"PESO_INICIAL", 5}, {"PESO_FINAL", 40}});
    insere(s, "VORKA_PEC.PARAMETROS", {{"CODIGO_EMPRESA", 1}, {"HABILITADO_UE", 0}});

    insere(s, "VORKA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", 501}, {"CODIGO_EMPRESA", 1}, {"NUMERO_LOTE", 501},
                                           {"DESCRICAO", "Lote 501 - cortes bovinos"}, {"ORIGEM", "P"}, {"OPERACAO", "R"}});
    insere(s, "VORKA_PCP.PARAMETRO_LOTE_ESPECIE", {{"ID_PARAMETRO_LOTE", 501}, {"ID_ESPECIE_GADO", 1}});
    insere(s, "VORKA_PCP.FAMILIA_LOTE", {{"ID_FAMILIA", 1}, {"ID_PARAMETRO_LOTE", 501}});
    for (const char* u : {erp::kDemoOperador, erp::kDemoSupervisor})
        insere(s, "VORKA_PCP.PARAMETRO_LOTE_USUARIO", {{"ID_PARAMETRO_LOTE", 501}, {"USUARIO", u}});

    s.execute("UPDATE VORKA_VEN.PRODUTO SET PESO_BRUTO = 20 WHERE SEQUENCIAL_PRODUTO = 1");
    s.execute("UPDATE VORKA_PCP.PARAMETROS SET PECAS_MAXIMA_GANCHEIRA = 6, LIMITE_PESO_MINIMO = 10 WHERE CODIGO_EMPRESA = 1");
    insere(s, "VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 31}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 301},
                                           {"ID_PROCEDENCIA", 1}, {"SEQUENCIAL_PRODUTO", 1}, {"DATA", Variant::date(hoje)},
                                           {"QUANTIDADE", 300}, {"SITUACAO", "P"}, {"CODIGO_UNIDADE_MEDIDA", "KG"},
                                           {"ID_PARAMETRO_LOTE", 501}, {"OBSERVACAO", "Ordem pesada na balança"}});

    int id = 1;
    for (const char* u : {erp::kDemoOperador, erp::kDemoSupervisor})
        insere(s, "VORKA_RH.FUNCIONARIO", {{"ID_FUNCIONARIO", id++}, {"NOME", QString(u).toLower()}, {"USERNAME", u},
                                           {"PERMITE_PESAGEM_DESOSSA_MANUAL", 1}, {"PERMITIR_PESAGEM_DESOSSA_AUT", 1},
                                           {"PESAGEM_DESOSSA_MANUAL", 1}, {"PESAGEM_DESOSSA_LEITOR", 1}});
    insere(s, "VORKA_PCP.RECIPIENTE_INDUSTRIAL", {{"ID_RECIPIENTE_INDUSTRIAL", 1}, {"CODIGO", 1},
                                                  {"DESCRICAO", "Carrinho inox com varas"}, {"PESO", 12.5}});
    insere(s, "VORKA_PCP.RECIPIENTE_INDUSTRIAL", {{"ID_RECIPIENTE_INDUSTRIAL", 2}, {"CODIGO", 2},
                                                  {"DESCRICAO", "Caixa plástica 60 L"}, {"PESO", 2.1}});
}
