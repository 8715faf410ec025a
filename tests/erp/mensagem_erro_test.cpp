// Operator texts of VORKA.PKG_ERRO.MENSAGEM_ERRO, without a database.
#include "erp/packages/vorka_pkg_erro.h"

#include <gtest/gtest.h>

namespace {

// Feeds ready-made error texts to erp::mensagemErro and compares the whole result with the
// sentence the operator should read. Each row of the table becomes a test of its own, named by the
// row and run by the single TEST_P body, so a further text needs just another row. The rows cover
// translated ORA codes, application errors that keep their own wording, and texts that must pass
// unchanged.
struct Case {
    // Becomes part of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* erro;
    const char* esperado;
};

// Names inside the ORA text are carried over: a constraint is repeated in brackets, while a quoted
// schema, table and column become the field first and then schema and table without quotes. Where
// no names can be found, the sentence ends without them. The deciding ORA line may follow client
// text or an ORA-06512 stack line. ORA-20001 loses its prefix and the stack below it.
const Case kCases[] = {
    {"unique_key", "ORA-00001: unique constraint (VORKA_PEC.PK_PESAGEM_DESOSSA) violated",
     "Registro já cadastrado. Não é permitido repetir este valor (restrição VORKA_PEC.PK_PESAGEM_DESOSSA)."},
    {"unique_key_after_client_text", "General SQL error.\nORA-00001: unique constraint (VORKA.PK_X) violated",
     "Registro já cadastrado. Não é permitido repetir este valor (restrição VORKA.PK_X)."},
    {"mandatory_value", "ORA-01400: cannot insert NULL into (\"VORKA_PEC\".\"PESAGEM_DESOSSA\".\"PESO\")",
     "Campo obrigatório não informado: PESO (VORKA_PEC.PESAGEM_DESOSSA)."},
    {"mandatory_value_on_update", "ORA-01407: cannot update (\"VORKA\".\"CONFIG_VORKA\".\"CTB_ONLINE\") to NULL",
     "Campo obrigatório não informado: CTB_ONLINE (VORKA.CONFIG_VORKA)."},
    {"mandatory_value_unparsed", "ORA-01400: cannot insert NULL",
     "Campo obrigatório não informado."},
    {"no_data", "ORA-01403: no data found", "Nenhum registro encontrado."},
    {"no_data_with_stack", "ORA-01403: no data found\nORA-06512: at line 3", "Nenhum registro encontrado."},
    {"text_too_large",
     "ORA-12899: value too large for column \"VORKA_VEN\".\"LAYOUT_EXP\".\"TIPO\" (actual: 3, maximum: 1)",
     "Valor maior que o tamanho permitido para o campo TIPO (VORKA_VEN.LAYOUT_EXP): informado 3, máximo 1."},
    {"number_too_large", "ORA-01438: value larger than specified precision allowed for this column",
     "Valor numérico maior que o permitido para o campo."},
    {"child_record", "ORA-02292: integrity constraint (VORKA_PCP.FK_LOTE_ENTRADA_PALLET) violated - child record found",
     "Registro não pode ser excluído: existem registros dependentes (restrição VORKA_PCP.FK_LOTE_ENTRADA_PALLET)."},
    {"parent_missing", "ORA-02291: integrity constraint (VORKA_PCP.FK_X) violated - parent key not found",
     "Registro relacionado não cadastrado (restrição VORKA_PCP.FK_X)."},
    {"lost_connection_03113", "ORA-03113: end-of-file on communication channel",
     "Conexão com o banco de dados perdida. Feche o sistema e conecte novamente."},
    {"lost_connection_03114", "ORA-03114: not connected to ORACLE",
     "Conexão com o banco de dados perdida. Feche o sistema e conecte novamente."},
    {"lost_connection_12541", "ORA-12541: TNS:no listener",
     "Conexão com o banco de dados perdida. Feche o sistema e conecte novamente."},
    {"locked_row", "ORA-00054: resource busy and acquire with NOWAIT specified",
     "Registro em uso por outro usuário. Aguarde e tente novamente."},
    {"lock_wait_expired", "ORA-30006: resource busy; acquire with WAIT timeout expired",
     "Registro em uso por outro usuário. Aguarde e tente novamente."},
    {"application_error_without_stack",
     "ORA-20001: Caixa já consumida na ordem 15!\nORA-06512: at \"VORKA_PEC.PKG_PESAGEM_DESOSSA\", line 40",
     "Caixa já consumida na ordem 15!"},
    {"stack_line_before_known_error", "ORA-06512: at line 1\nORA-01403: no data found", "Nenhum registro encontrado."},
    {"unknown_ora_unchanged", "ORA-01722: invalid number", "ORA-01722: invalid number"},
    {"plain_text_unchanged", "Tipo de dado inválido!", "Tipo de dado inválido!"},
    {"empty_unchanged", "", ""},
};

class MensagemErro : public ::testing::TestWithParam<Case> {};

TEST_P(MensagemErro, TranslatesOraTexts)
{
    // Accented letters are UTF-8 in the table, so the input is decoded with fromUtf8 and the
    // result encoded again before the comparison.
    EXPECT_EQ(erp::mensagemErro(QString::fromUtf8(GetParam().erro)).toStdString(), GetParam().esperado);
}

// The tests are listed as Erros/MensagemErro.TranslatesOraTexts/unique_key and so on, which lets a
// filter pick one row.
INSTANTIATE_TEST_SUITE_P(Erros, MensagemErro, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
