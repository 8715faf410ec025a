// Raw-material label validation through the real station on a fresh database: the box number cut
// out of a code by the plant's barcode layout, the refusals with their messages, and a box
// accepted with its data copied into the station.
#include "fixture.h"

using namespace stationtest;

namespace {

struct CasoEtiqueta {
    const char* nome;
    const char* codigo;
    std::vector<const char*> sql;
    int versao;            // stock control version
    const char* mensagem;  // null: accepted
    int tamanho;
};
void PrintTo(const CasoEtiqueta& c, std::ostream* os) { *os << c.nome; }

class ValidacaoEtiqueta : public Estacao, public ::testing::WithParamInterface<CasoEtiqueta> {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        // codes of 20 and 14 characters: the box number from position 3, 10 digits, plus the
        // 3-digit factory code because the company prints it
        for (int comprimento : {20, 14}) {
            db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", comprimento}, {"CODIGO_EMPRESA", 1},
                                                            {"CAMPO_CHAVE", comprimento}});
            db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", comprimento * 10 + 1},
                                                                 {"ID_PARAMETRO_CODIGO_BARRAS", comprimento},
                                                                 {"COLUNA_RELACIONADA", "NUMERO_CAIXA"}, {"POSICAO", 3},
                                                                 {"QTD_DIGITOS", 10}});
            db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", comprimento * 10 + 2},
                                                                 {"ID_PARAMETRO_CODIGO_BARRAS", comprimento},
                                                                 {"COLUNA_RELACIONADA", "CODIGO_FABRICA"}, {"POSICAO", 13},
                                                                 {"QTD_DIGITOS", 3}});
        }
        db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"IMPRIME_EMPRESA", 1}});
        db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"DESCRICAO", "Câmara"}, {"CODIGO_EMPRESA", 1}});
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 70}, {"NUMERO_CAIXA", "0000012345001"}, {"SEQUENCIAL_PRODUTO", 2},
                                             {"PESO", 20}, {"CODIGO_ALMOXARIFADO", 1}, {"ID_ENDERECO_ALMOXARIFADO", 5},
                                             {"QUANTIDADE", 9}});
        db.insert("VORKA_PEC.REGISTRO_ABATE", {{"ID_REGISTRO_ABATE", 100}, {"ID_CARCACA_PESAGEM", 500}, {"SEQUENCIA_ABATE", 12},
                                               {"DATA_ABATE", Variant::date(hoje - 3)}});
        db.insert("VORKA_PCP.QUARTEIO", {{"ID_QUARTEIO", 1}, {"ID_LOTE_ENTRADA", 70}, {"ID_CARCACA_PESAGEM", 500},
                                         {"ID_REGISTRO_ABATE", 100}, {"BANDA", 2}});
        db.exec("UPDATE VORKA_PCP.ORDEM_PRODUCAO SET DATA_ABATE = :D", {{"D", Variant::date(hoje - 3)}});
        contexto.ordem.DATA_ABATE = Variant::date(hoje - 3);
    }
};

const char* const kCodigo = "AB0000012345001XY999";

}  // namespace

TEST_P(ValidacaoEtiqueta, Caixa) {
    const CasoEtiqueta& c = GetParam();
    for (const char* s : c.sql) db.exec(QString::fromUtf8(s));
    auto f = abre();
    f->cxRadioGroup1->Item(2)->click();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 2);
    f->versaoControleEstoque = c.versao;
    f->CodBarra = QString::fromLatin1(c.codigo);
    f->validarEtiqueta();
    EXPECT_EQ(f->v_erro, c.mensagem != nullptr) << textos().join(" | ").toStdString();
    if (c.mensagem) {
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), c.tamanho)) << textos().join(" | ").toStdString();
        return;
    }
    EXPECT_EQ(f->id_lote_entrada, 70);
    EXPECT_EQ(f->id_endereco_almoxarifado, 5);
    EXPECT_EQ(f->id_carcaca_pesagem, 500);
    EXPECT_EQ(f->id_registro_abate, 100);
    EXPECT_EQ(f->banda, 2);
    EXPECT_EQ(f->Edit3->text(), "205");
    EXPECT_EQ(f->Edit2->text(), "20");
    EXPECT_EQ(f->Q_LoteEntrada.FieldByName("NUMERO_CAIXA").AsString(), "0000012345001");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ValidacaoEtiqueta,
    ::testing::ValuesIn(std::vector<CasoEtiqueta>{
        {"aceita", kCodigo, {}, 1, nullptr, 0},
        {"código curto", "AB0000012345XY", {}, 1, "Código de Barras Inválido!", 24},
        {"caixa inexistente", "AB0000099999001XY999", {}, 1, "Etiqueta Inexistente!", 24},
        {"caixa de outra empresa", kCodigo, {"UPDATE VORKA_MAT.ALMOXARIFADO SET CODIGO_EMPRESA = 2"}, 1, "Etiqueta Inexistente!", 24},
        {"já consumida", kCodigo,
         {"INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, ID_LOTE_ENTRADA) "
          "VALUES (900, 99, 1, 20, 70)"},
         1, "Etiqueta já lida na Desossa!", 24},
        {"SIF diferente", kCodigo,
         {"UPDATE VORKA_PCP.ORDEM_PRODUCAO SET SIF = '100'", "UPDATE VORKA_PCP.LOTE_ENTRADA SET CODIGO_SIF = '200'"}, 1,
         "Não é permitido gravar o SIF 200!\nO lote de Matéria-Prima 1, da Ordem de Produção 1 pertence ao SIF 100!", 25},
        {"devolução em aberto", kCodigo, {"UPDATE VORKA_PCP.LOTE_ENTRADA SET ESPECIE_MOVIMENTO = 'DEV', LIBERADO = 0"}, 1,
         "Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em aberto! É necessário "
         "concluir a Devolução para efetuar a saida desta etiqueta!",
         20},
        {"peso zero", kCodigo, {"UPDATE VORKA_PCP.LOTE_ENTRADA SET PESO = 0"}, 1,
         "Atenção, peso do produto não pode ser menor ou igual a zero! Verifique!", 20},
        {"peças demais", kCodigo, {"UPDATE VORKA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1"}, 1,
         "Operação não Permitida! A Quantidade de Peças da Etiqueta é maior que a Quantidade Máxima Configurada nos "
         "Parâmetros da Produção.",
         20},
        {"data de abate diferente", kCodigo, {"UPDATE VORKA_PEC.REGISTRO_ABATE SET DATA_ABATE = DATA_ABATE - 1"}, 1,
         "Data de Abate lido(06/03/2026) diferente da Matéria-Prima Informada na OP!", 15},
        {"versão 2 sem ordem ativa do produto", kCodigo, {}, 2,
         "Este Produto não está cadastrado como Matéria-Prima em nenhuma das OP Ativas! Verifique!", 20},
        {"versão 2 sobra onde a ordem espera produção normal", kCodigo,
         {"UPDATE VORKA_PCP.ORDEM_PRODUCAO SET SEQUENCIAL_PRODUTO = 2", "UPDATE VORKA_PCP.PARAMETRO_LOTE SET SOBRA_PRODUCAO = 1",
          "UPDATE VORKA_PCP.LOTE_ENTRADA SET ID_PARAMETRO_LOTE = 1"},
         2,
         "Operação não permitida! A etiqueta lida é de sobra de produção e na OP 1 foi indicado que a Materia-Prima "
         "205Costela deve ser de produção normal!",
         20},
    }),
    [](const auto& i) { return "caso" + std::to_string(i.index); });
