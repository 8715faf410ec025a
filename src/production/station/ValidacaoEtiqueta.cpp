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

#include <cmath>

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
       NVL(PA.DESMONTAR_AUTOMATICO, 0) DESMONTAR_AUTOMATICO, NVL(L.ID_PALLET, 0) ID_PALLET, IRP.ID_RECEPCAO_PRODUTO,
       P.CODIGO_PRODUTO, P.DESCRICAO DESC_PRODUTO, P.TIPO_CLASSIFICACAO, P.FORMA_MOVIMENTACAO, P.MOVIMENTACAO_PRODUCAO,
       P.APURACAO_QUANTIDADE_EXPEDIDA
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.ALMOXARIFADO A, VORKA_PCP.QUARTEIO Q,
       VORKA_VEN.ITEM_RECEPCAO_PRODUTO IRP, VORKA_PCP.PALLET PA
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND L.CANCELADO = 0 AND L.EXPEDIDO = 0 AND L.ID_ITEM_PEDIDO_LOTE IS NULL
   AND L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA(+) AND L.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO(+)
   AND L.ID_PALLET = PA.ID_PALLET(+)
 ORDER BY L.ID_LOTE_ENTRADA DESC)";

}  // namespace

// Loads the box into the shared member query Q_LoteEntrada, which validarEtiqueta, SifDivergente
// and ReabreLoteEntrada go on using. Empty SQL text marks the first call: only then are the
// database, text, name and parent set, and later calls just change the two parameters. When
// several boxes carry the number, the cursor stands on the one with the highest ID_LOTE_ENTRADA.
void TF_PesagemDesossaDetalhe::AbreLoteEntrada(const QString& numero_caixa) {
    if (Q_LoteEntrada.SQL.Text().isEmpty()) {
        Q_LoteEntrada.setDatabaseName(db::kDataBase);
        Q_LoteEntrada.SQL.setText(QString::fromUtf8(kSqlLoteEntrada));
        Q_LoteEntrada.setObjectName(QStringLiteral("Q_LoteEntrada"));
        Q_LoteEntrada.setParent(this);
    }
    // The cursor is closed before the parameters change and opened after, so the rows always
    // belong to the number just passed, never to the previous reading.
    Q_LoteEntrada.Close();
    Q_LoteEntrada.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numero_caixa);
    Q_LoteEntrada.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
    Q_LoteEntrada.Open();
}

// Runs the same search again with the parameters left by the last AbreLoteEntrada, so changes made
// to the box since then show up. The box may no longer be found, for instance once it is shipped,
// so callers must be ready for an empty result.
void TF_PesagemDesossaDetalhe::ReabreLoteEntrada() {
    if (Q_LoteEntrada.SQL.Text().isEmpty()) return;  // no box read yet
    Q_LoteEntrada.Close();
    Q_LoteEntrada.Open();
}

// Looks on the station's production line for an order of the product typed in Edit3, in a table
// with SITUACAO 'A' and with the same DATA as the current order. Where the company has
// UTILIZA_CONTROLE_PRODUCAO at 1, the table must also be 'Iniciada' with its history in 'A' or
// 'E'; a company without a parameters row counts as 0 and skips that test. Edit3 must be filled
// before the call.
bool TF_PesagemDesossaDetalhe::ExisteOrdemAtivaProduto() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(
        "SELECT /*PRG #5107*/ 1 EXISTE FROM VORKA_PCP.TABELA_PCP T, VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_PCP.LINHA_PRODUCAO LP, "
        "VORKA_VEN.PRODUTO PR, VORKA_PCP.PARAMETROS P "
        "WHERE T.ID_TABELA_PCP = OP.ID_TABELA_PCP AND LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO "
        "AND PR.SEQUENCIAL_PRODUTO = OP.SEQUENCIAL_PRODUTO AND P.CODIGO_EMPRESA(+) = LP.CODIGO_EMPRESA "
        "AND T.SITUACAO = 'A' AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND OP.DATA = :DATA "
        "AND PR.CODIGO_PRODUTO = :CODIGO_PRODUTO "
        "AND (NVL(P.UTILIZA_CONTROLE_PRODUCAO, 0) = 0 OR (NVL(P.UTILIZA_CONTROLE_PRODUCAO, 0) = 1 "
        "AND VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP(T.ID_TABELA_PCP) = 'Iniciada' "
        "AND VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(T.ID_TABELA_PCP) IN ('A', 'E')))"));
    q.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Contexto.ID_LINHA_PRODUCAO);
    // The day comes from the current order's own row, not from the clock, so work on an order of
    // another day is still matched against the orders of that day.
    const double data = db::BuscaValor(QStringLiteral("VORKA_PCP.ORDEM_PRODUCAO"), QStringLiteral("DATA"),
                                       QStringLiteral("ID_ORDEM_PRODUCAO"), QString(), oradb::Variant(OrdemAtual()))
                            .toDateTime();
    q.ParamByName(QStringLiteral("DATA")).setAsDateTime(data);
    // codes are text: compared as text, so a code that is not a number is simply not found
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(Edit3->text().trimmed());
    q.Open();
    return !q.IsEmpty();
}

// Picks the input mode from two flags of the order and product. Reading the label and checking the
// weight gives mLeitorBalanca, reading without the check gives mLeitor, and not reading gives
// mBalanca. Example: IGNORA_LEITURA_ETIQUETA 0 and IGNORA_PESAGEM_CONFERENCIA 1 lead to mLeitor;
// with the first flag at 1 the second no longer matters and the mode is mBalanca.
void TF_PesagemDesossaDetalhe::AjustaFormaEntrada() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT /*PRG #5107*/ NVL(OP.IGNORA_LEITURA_ETIQUETA, 0) IGNORA_LEITURA_ETIQUETA, "
                                 "NVL(P.IGNORA_PESAGEM_CONFERENCIA, 0) IGNORA_PESAGEM_CONFERENCIA "
                                 "FROM VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_VEN.PRODUTO P "
                                 "WHERE OP.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND OP.ID_TABELA_PCP = :ID_TABELA_PCP "
                                 "AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(Contexto.ordem.ID_TABELA_PCP);
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(Edit3->text().trimmed());
    q.Open();
    // A product with no row in this table counts as having both flags off: the label is read and
    // the weight is checked.
    const bool lerEtiqueta = q.IsEmpty() || q.FieldByName(QStringLiteral("IGNORA_LEITURA_ETIQUETA")).AsInteger() != 1;
    const bool conferir = q.IsEmpty() || q.FieldByName(QStringLiteral("IGNORA_PESAGEM_CONFERENCIA")).AsInteger() != 1;
    // Form of movement "S" rules out the reader even when the flags ask for the label to be read.
    const bool leitor = lerEtiqueta && vFormaMovimentacao != QLatin1String("S");
    const int modo = leitor ? (conferir ? mLeitorBalanca : mLeitor) : mBalanca;
    // The click handler runs only when the mode really changes, so reading another box of the same
    // kind does not repeat its effects.
    if (cxRadioGroup1->ItemIndex() != modo) {
        cxRadioGroup1->setItemIndex(modo);
        cxRadioGroup1Click();
    }
    lblMensagem->setText(leitor && conferir ? QStringLiteral("Aguardando Pesagem") : QString());
    // A hidden CheckBox1 is left alone. With mLeitorBalanca the operator may change it and its
    // state is kept; with mLeitor it is locked; with mBalanca it stays free. In the last two it is
    // also ticked, except when requisicao() is true, where its current state stands.
    if (CheckBox1->isVisible()) {
        if (leitor && conferir) {
            CheckBox1->setEnabled(true);
        } else if (leitor) {
            if (!requisicao()) CheckBox1->setChecked(true);
            CheckBox1->setEnabled(false);
        } else {
            CheckBox1->setEnabled(true);
            if (!requisicao()) CheckBox1->setChecked(true);
        }
    }
}

// Runs the numbered steps in order and leaves at the first one that fails. The outcome is told
// through v_erro, which no line here sets back to false, so the caller must clear it before a
// reading. The optional hooks in leitura run between steps; one that returns false ends the
// validation without a message or v_erro from this method.
void TF_PesagemDesossaDetalhe::validarEtiqueta(const PassosLeitura* leitura) {
    Ocupado ocupado(*this);
    // Read once at the start. AjustaFormaEntrada may switch the radio group in step 18, but the
    // refusals after it still judge erroUSB by the mode in which the label was read.
    const int modo = cxRadioGroup1->ItemIndex();
    const bool leitorTeclado = parametroPeriferico.TipoLeitor == QLatin1String("L");
    const OrdemPesagem& o = Contexto.ordem;
    // A refusal: its message, v_erro, and unless said otherwise the sound, the reader's marks and
    // the label field cleared for the next reading.
    struct Recusa {
        bool som = true;
        bool painel = true;
        bool erroUsbSempre = false;
        bool focoProduto = false;
    };
    auto recusa = [&](const QString& texto, int tamanho, Recusa r) {
        if (r.som) TocarSom(1);
        if (r.painel) MostraPainel(texto, tamanho);
        else MostraMensagem(texto, tamanho);
        v_erro = true;
        // erroUSB needs CheckBox2 ticked and a reader of type "L"; on top of that the mode must
        // use the reader, unless the refusal sets erroUsbSempre.
        if (CheckBox2->isChecked() && leitorTeclado && (r.erroUsbSempre || UsaLeitor(modo))) erroUSB = true;
        if (lendo_gancheira) erroEtqGancheira = true;
        if (CheckBox2->isChecked()) {
            // The field is enabled before it gets the focus because Qt does not give focus to a
            // disabled widget. Clearing CodBarra does not disturb the running validation, which
            // works on its own trimmed copy.
            Edit6->setEnabled(true);
            Edit6->clear();
            CodBarra.clear();
            if (r.focoProduto) Edit3->setFocus();
            else Edit6->setFocus();
        }
    };
    const Recusa painel;
    Recusa mensagem;
    mensagem.painel = false;
    // 1, 2. the box number: its place in the code by the code's length
    v_tipo_recepcao.clear();
    // With no parameter row for this code length the whole code is taken as the box number: a code
    // of 12 characters gives position 1 and 12 digits.
    const QString codigo = CodBarra.trimmed();
    int posicao = 1;
    int digitos = int(codigo.size());
    LocalizaParametros(QStringLiteral("NUMERO_CAIXA"), codigo.size());
    if (!Q_ParametoCodigoBarras.IsEmpty()) {
        // Position and length must be read before the next LocalizaParametros, which moves the
        // same query to the row of CODIGO_FABRICA.
        posicao = int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("POSICAO")).AsInteger());
        digitos = int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("QTD_DIGITOS")).AsInteger());
        LocalizaParametros(QStringLiteral("CODIGO_FABRICA"), codigo.size());
        const int fabrica =
            Q_ParametoCodigoBarras.IsEmpty() ? 0 : int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("QTD_DIGITOS")).AsInteger());
        const oradb::Variant imprime = oradb::Database::find(db::kDataBase)->session()->scalar(
            QStringLiteral("SELECT /*PRG #7843*/ IMPRIME_EMPRESA FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA WHERE CODIGO_EMPRESA = :E"),
            {{QStringLiteral("E"), oradb::Variant(Contexto.CODIGO_EMPRESA)}});
        // When the company prints its own code on the label, the number is longer by the factory
        // digits while its start stays put. Example: position 3 with 8 digits and a factory code
        // of 2 digits gives 10 digits from position 3.
        if (imprime.toInt() == 1) digitos += fabrica;
    }
    const QString numero = NumeroCaixaDoCodigo(codigo, posicao, digitos);
    // 3
    tipo_peca = TipoPecaDoCodigo(codigo, modo);
    // This hook runs before the empty check, so it must accept an empty number.
    if (leitura && leitura->antesDoNumero && !leitura->antesDoNumero(numero)) return;
    // 4
    if (numero.isEmpty()) return recusa(QStringLiteral("Código de Barras Inválido!"), 24, painel);
    // 5
    AbreLoteEntrada(numero);
    // Reads from the current row of Q_LoteEntrada, so it holds good only while that query stays
    // open on this box.
    auto caixa = [&](const char* c) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(c)); };
    const bool existe = !Q_LoteEntrada.IsEmpty();
    // 6. an open return cannot leave
    if (existe && caixa("ESPECIE_MOVIMENTO").AsString() == QLatin1String("DEV") && caixa("LIBERADO").AsInteger() == 0) {
        MostraMensagem(QStringLiteral("Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em "
                                      "aberto! É necessário concluir a Devolução para efetuar a saida desta etiqueta!"),
                       20);
        Edit6->clear();
        CodBarra.clear();
        Edit6->setEnabled(true);
        LimpaDados();
        if (Edit3->isReadOnly()) Edit3->clear();
        v_erro = true;
        return;
    }
    if (leitura && leitura->aposDevolucao && !leitura->aposDevolucao()) return;
    // 7
    const bool quebraFrio =
        !Q_Parametros.IsEmpty() && Q_Parametros.FieldByName(QStringLiteral("UTILIZA_QUEBRA_FRIO_DESOSSA")).AsInteger() == 1;
    // With the cold-loss parameter on and stock control version 1, a box that has a quarter record
    // may not be read in mLeitor. The same box passes this step in mLeitorBalanca.
    if (quebraFrio && modo == mLeitor && existe && !caixa("ID_QUARTEIO").IsNull() && versaoControleEstoque == 1) {
        Recusa r;
        r.erroUsbSempre = true;
        return recusa(QStringLiteral("Essa etiqueta de quarteio só pode ser lida na opção Leitor/Balança!"), 18, r);
    }
    // 8. the box's SIF must be the order's
    if (SifDivergente()) return;
    // 9
    if (existe) {
        v_apuracao_quantidade_expedida = int(caixa("APURACAO_QUANTIDADE_EXPEDIDA").AsInteger());
        v_tipo_classificacao = caixa("TIPO_CLASSIFICACAO").AsString();
        LeuProdutoCompostoBalanca = caixa("PRODUTO_COMPOSTO").AsInteger() == 1;
    }
    // 10 - 13
    if (!existe) return recusa(QStringLiteral("Etiqueta Inexistente!"), 24, painel);
    if (Q_VerificaPesagem.SQL.Text().isEmpty()) {
        Q_VerificaPesagem.setDatabaseName(db::kDataBase);
        Q_VerificaPesagem.SQL.setText(QStringLiteral("SELECT /*PRG #5107*/ ID_PESAGEM_DESOSSA FROM VORKA_PEC.PESAGEM_DESOSSA "
                                                     "WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
        Q_VerificaPesagem.setObjectName(QStringLiteral("Q_VerificaPesagem"));
        Q_VerificaPesagem.setParent(this);
    }
    Q_VerificaPesagem.Close();
    // The earlier reading is looked up by the box's id and not by its number, since one number can
    // belong to more than one box. A single weighing row is enough to refuse.
    Q_VerificaPesagem.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(caixa("ID_LOTE_ENTRADA").AsFloat());
    Q_VerificaPesagem.Open();
    if (!Q_VerificaPesagem.IsEmpty()) return recusa(QStringLiteral("Etiqueta já lida na Desossa!"), 24, painel);
    if (caixa("CANCELADO").AsInteger() == 1) return recusa(QStringLiteral("Esta etiqueta está cancelada no sistema!"), 24, painel);
    if (caixa("EXPEDIDO").AsInteger() == 1) return recusa(QStringLiteral("Produto já expedido!"), 24, painel);
    if (leitura && leitura->aposExpedicao && !leitura->aposExpedicao()) return;
    // 14. direct acceptance
    auto produtoDaCaixa = [&] {
        if (Contexto.RECLAS_PRODUTOS_ENTR_DESOSSA != 0 && !Edit3->text().trimmed().isEmpty()) return;
        Edit3->setText(caixa("CODIGO_PRODUTO").AsString());
        Label13->setText(caixa("DESC_PRODUTO").AsString());
    };
    // Set before the direct acceptance, so both ways of accepting a box fill them. Later refusals
    // do not reset them here, so test v_erro before using them.
    id_lote_entrada = caixa("ID_LOTE_ENTRADA").AsFloat();
    id_endereco_almoxarifado = caixa("ID_ENDERECO_ALMOXARIFADO").AsFloat();
    // Three cases are accepted here: operation "R", form of movement "S", or a box tied to both a
    // table item and a reception item. They skip everything below, including the checks on weight,
    // active order and number of pieces, and the slaughter lookup. A box with just one of the two
    // ties goes on.
    if (o.OPERACAO == QLatin1String("R") || vFormaMovimentacao == QLatin1String("S") ||
        (!caixa("ID_ITEM_TABELA_PCP").IsNull() && !caixa("ID_ITEM_RECEPCAO_PRODUTO").IsNull())) {
        produtoDaCaixa();
        // In mLeitorBalanca the weight on the label is not copied and Edit2 keeps what it holds.
        if (modo != mLeitorBalanca) Edit2->setText(caixa("PESO").AsString());
        return;
    }
    // 15, 16. the box's quarter: carcass weighing, side, leftover lot
    oradb::Query quarto;
    quarto.setDatabaseName(db::kDataBase);
    // The first half returns boxes that have a quarter record, the second those that have none,
    // with carcass 0 and no side. NOT EXISTS keeps a box from coming back through both halves, and
    // a box without a quarter is still found. A carcass of 0 later means there is no slaughter
    // record to look up, unless the box was received as "R".
    quarto.SQL.setText(QStringLiteral(
        "SELECT /*PRG#7794*/ L.ID_LOTE_ENTRADA, NVL(Q.ID_CARCACA_PESAGEM, 0) ID_CARCACA_PESAGEM, Q.BANDA, "
        "NVL(PL.SOBRA_PRODUCAO, 0) SOBRA_PRODUCAO FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.QUARTEIO Q, VORKA_PCP.PARAMETRO_LOTE PL "
        "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA "
        "AND L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+) "
        "UNION ALL SELECT L.ID_LOTE_ENTRADA, 0, NULL, NVL(PL.SOBRA_PRODUCAO, 0) "
        "FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.PARAMETRO_LOTE PL WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA "
        "AND L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+) "
        "AND NOT EXISTS (SELECT 1 FROM VORKA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)"));
    quarto.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numero);
    quarto.Open();
    if (quarto.IsEmpty()) return recusa(QStringLiteral("A Etiqueta lida não foi localizada no sistema!"), 24, painel);
    id_carcaca_pesagem = quarto.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).AsFloat();
    produtoDaCaixa();
    banda = quarto.FieldByName(QStringLiteral("BANDA")).AsFloat();
    Label13->setText(caixa("DESC_PRODUTO").AsString());
    sobraProducao = quarto.FieldByName(QStringLiteral("SOBRA_PRODUCAO")).AsInteger() == 1;
    // 17
    if (caixa("PESO").AsFloat() <= 0) {
        MostraMensagem(QStringLiteral("Atenção, peso do produto não pode ser menor ou igual a zero! Verifique!"), 20);
        v_erro = true;
        return;
    }
    if (modo != mLeitorBalanca) Edit2->setText(caixa("PESO").AsString());
    // 18. stock control version 2: the product must be a raw material of an active order, of the kind it expects
    if (versaoControleEstoque == 2) {
        const QString produto = Edit3->text().trimmed() + Label13->text();
        const QString tabela = oradb::numberText(o.ID_TABELA_PCP);
        if (!ExisteOrdemAtivaProduto()) {
            // A copy of the message style, silent and with the focus on the product field, since
            // it is the product and not the label that has no active order.
            Recusa r = mensagem;
            r.som = false;
            r.focoProduto = true;
            return recusa(QStringLiteral("Este Produto não está cadastrado como Matéria-Prima em nenhuma das OP Ativas! Verifique!"),
                          20, r);
        }
        // What the order expects and what the box is must agree. Leftover with leftover passes,
        // and so does normal with normal; each of the two mixed cases has its own message.
        const bool sobra = ProdutoSobra();
        if (sobra && !sobraProducao)
            return recusa(QStringLiteral("Operação não permitida! Na OP ") + tabela + QStringLiteral(" foi indicado que a Materia-Prima ") +
                              produto + QStringLiteral(" precisa ser do tipo sobra de produção!"),
                          20, mensagem);
        if (!sobra && sobraProducao)
            return recusa(QStringLiteral("Operação não permitida! A etiqueta lida é de sobra de produção e na OP ") + tabela +
                              QStringLiteral(" foi indicado que a Materia-Prima ") + produto +
                              QStringLiteral(" deve ser de produção normal!"),
                          20, mensagem);
        // Done only once the product has been accepted, because the mode is chosen from the
        // product code in Edit3.
        AjustaFormaEntrada();
    }
    // 19
    const double maximo =
        Q_Parametros.IsEmpty() ? 0 : Q_Parametros.FieldByName(QStringLiteral("PECAS_MAXIMA_GANCHEIRA")).AsFloat();
    if (caixa("QUANTIDADE").AsFloat() > maximo)
        return recusa(QStringLiteral("Operação não Permitida! A Quantidade de Peças da Etiqueta é maior que a Quantidade Máxima "
                                     "Configurada nos Parâmetros da Produção."),
                      20, mensagem);
    // 20
    if (Edit3->text().trimmed().isEmpty()) {
        platform::MessageBox(QStringLiteral("É necessário informar o produto!"), QString(), platform::MsgIcon::Information);
        Edit3->setFocus();
        v_erro = true;
        return;
    }
    // 21. a box received with its traceability looks its carcass up by itself
    v_tipo_recepcao = oradb::Database::find(db::kDataBase)
                          ->session()
                          ->scalar(QStringLiteral("SELECT RE.TIPO_RECEPCAO FROM VORKA_PCP.RECEPCAO_ITEM_RASTREADO R, "
                                                  "VORKA_VEN.ITEM_RECEPCAO_PRODUTO I, VORKA_VEN.RECEPCAO_PRODUTO RE, VORKA_PCP.LOTE_ENTRADA E "
                                                  "WHERE E.ID_RECEPCAO_ITEM_RASTREADO = R.ID_RECEPCAO_ITEM_RASTREADO "
                                                  "AND R.ID_ITEM_RECEPCAO_PRODUTO = I.ID_ITEM_RECEPCAO_PRODUTO "
                                                  "AND I.ID_RECEPCAO_PRODUTO = RE.ID_RECEPCAO_PRODUTO AND E.ID_LOTE_ENTRADA = :P"),
                                   {{QStringLiteral("P"), oradb::Variant(id_lote_entrada)}})
                          .toString();
    const bool recebida = v_tipo_recepcao == QLatin1String("R");
    // The 1 is only a marker that lets a received box into the next step. It must not outlive that
    // step, so each way out of the block puts it back to 0; a new return added inside must do the
    // same.
    if (recebida) id_carcaca_pesagem = 1;
    // 22. the slaughter record
    if (id_carcaca_pesagem != 0) {
        PreparaConsultasDestino();
        Q_RegistroAbate.Close();
        // a received box is found by the box alone, never by a carcass weighing numbered 1
        if (recebida) {
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(0);
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).Clear();
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(id_lote_entrada);
        } else {
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(id_carcaca_pesagem);
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(0);
            Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).Clear();
        }
        // The side is cleared for both kinds of search, so the record is looked for by the box or
        // by the carcass weighing alone.
        Q_RegistroAbate.ParamByName(QStringLiteral("BANDA")).setAsString(QString());
        Q_RegistroAbate.ParamByName(QStringLiteral("BANDA")).Clear();
        Q_RegistroAbate.Open();
        // Finding no slaughter record is not a refusal: nothing is copied and the box stays
        // accepted.
        if (!Q_RegistroAbate.IsEmpty()) {
            auto registro = [&](const char* c) { return Q_RegistroAbate.FieldByName(QString::fromLatin1(c)); };
            const std::pair<QComboBox*, const char*> lookups[] = {
                {DBLookupComboBox1, "ID_ESPECIE"}, {DBLookupComboBox2, "ID_TIPIFICACAO"}, {DBLookupComboBox3, "ID_QUALIDADE"}};
            for (const auto& [combo, coluna] : lookups) {
                const int i = combo->findData(registro(coluna).AsFloat());
                // findData gives -1 for a key that is not in the list; setting that index would
                // blank the combo, so the current choice is kept instead.
                if (i >= 0) combo->setCurrentIndex(i);
                combo->setEnabled(false);
            }
            id_registro_abate = registro("ID_REGISTRO_ABATE").AsFloat();
            minimoMesesCronologia = registro("IDADE_MINIMA").AsFloat();
            maximoMesesCronologia = registro("IDADE_MAXIMA").AsFloat();
            // The lambda returns the field by value; binding it to a const reference keeps that
            // copy alive until the end of the block.
            const oradb::Field& dataRegistro = registro("DATA_ABATE");
            // The dates are compared only when the order and the record both have one and the rule
            // is on. floor drops the time of day: 45000.25 and 45000.90 are the same day, 45000.90
            // and 45001.10 are not.
            if (!o.DATA_ABATE.isNull() && !dataRegistro.IsNull() && ExigeMesmaDataAbate() &&
                std::floor(dataRegistro.AsDateTime()) != std::floor(o.DATA_ABATE.toDateTime())) {
                // The refusal leaves the method early, so the marker is undone here as well.
                if (recebida) id_carcaca_pesagem = 0;
                return recusa(QStringLiteral("Data de Abate lido(") +
                                  platform::FormatDateTime(QStringLiteral("dd/mm/yyyy"), dataRegistro.AsDateTime()) +
                                  QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                              15, painel);
            }
        }
        if (recebida) id_carcaca_pesagem = 0;
    }
}

// The box's SIF differs from the order's: refused (the reader is re-armed whatever the mode).
bool TF_PesagemDesossaDetalhe::SifDivergente() {
    // Compares the SIF of the current order with that of the box in Q_LoteEntrada, as trimmed
    // text, so "0123" and "123" differ. If either is empty, or the order or the box is not found,
    // there is nothing to compare and the result is false.
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT /*PRG #5107*/ LMP.SIF CODIGO_SIF FROM VORKA_PCP.ORDEM_PRODUCAO LMP, VORKA_PCP.TABELA_PCP OP "
                                 "WHERE LMP.ID_TABELA_PCP = OP.ID_TABELA_PCP AND LMP.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO "
                                 "AND OP.ID_TABELA_PCP = :ID_TABELA_PCP"));
    q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
    q.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(Contexto.ordem.ID_TABELA_PCP);
    q.Open();
    const QString sifOrdem = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CODIGO_SIF")).AsString().trimmed();
    // Active() is tested first so that the field is not read from a query that has not been
    // opened.
    const QString sifCaixa = Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty()
                                 ? Q_LoteEntrada.FieldByName(QStringLiteral("CODIGO_SIF")).AsString().trimmed()
                                 : QString();
    if (!sifOrdem.isEmpty() && !sifCaixa.isEmpty() && sifOrdem != sifCaixa) {
        MostraMensagem(QStringLiteral("Não é permitido gravar o SIF ") + sifCaixa + QStringLiteral("!") + QLatin1Char('\n') +
                           QStringLiteral("O lote de Matéria-Prima ") + oradb::numberText(OrdemAtual()) +
                           QStringLiteral(", da Ordem de Produção ") + oradb::numberText(Contexto.ordem.ID_TABELA_PCP) +
                           QStringLiteral(" pertence ao SIF ") + sifOrdem + QStringLiteral("!"),
                       25);
        // Set without looking at CheckBox2, the reader type or the mode, which recusa does test.
        // The label field and CodBarra are not cleared here.
        erroUSB = true;
        TocarSom(1);
        v_erro = true;
        return true;
    }
    return false;
}
