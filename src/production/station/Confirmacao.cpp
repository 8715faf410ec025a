// Box confirmation: the weight on screen is checked, split into pieces and booked in one
// transaction (with its automatic quarter and the consumption of the raw-material box), and the
// station re-arms for the next weighing.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/app/Journal.h"
#include "platform/app/Timer.h"
#include "platform/format/Format.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/station/Gravacao.h"
#include "production/station/LeituraEtiqueta.h"
#include "production/station/MensagensPesagemDesossa.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Confirmacao.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace station;

namespace {

// How a confirmation ends: a stop (step 30), a jump (step 31) or a re-arm (step 32).
enum class Fim { Parar, Pular, Rearmar };

// A refusal inside the piece loop: the pieces already written stay (the closing commits them).
struct Saida {};

// The first half finds boxes by slaughter record, piece type and side; the second finds them by
// box number when the quartering has no piece type. LOTE_ENTRADA is joined to itself on
// NUMERO_CAIXA, so the id returned belongs to the row of that box that is neither shipped nor
// cancelled, which need not be the row the quartering points to. NVL makes a null flag count as 0.
const char* const kSqlRegistroQuarteio = R"(SELECT /*PRG #5107*/ S.NUMERO_CAIXA CODBARRA, S.ID_LOTE_ENTRADA
  FROM VORKA_PCP.LOTE_ENTRADA S, VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.QUARTEIO Q
 WHERE L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA AND Q.DATA_ESTORNO IS NULL
   AND S.NUMERO_CAIXA = L.NUMERO_CAIXA AND NVL(S.EXPEDIDO, 0) = 0 AND NVL(S.CANCELADO, 0) = 0
   AND Q.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND Q.TIPO_PECA = :TIPO_PECA AND Q.BANDA = :BANDA
UNION ALL
SELECT S.NUMERO_CAIXA CODBARRA, S.ID_LOTE_ENTRADA
  FROM VORKA_PCP.LOTE_ENTRADA S, VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.QUARTEIO Q
 WHERE L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA AND Q.DATA_ESTORNO IS NULL
   AND S.NUMERO_CAIXA = L.NUMERO_CAIXA AND NVL(S.EXPEDIDO, 0) = 0 AND NVL(S.CANCELADO, 0) = 0
   AND L.NUMERO_CAIXA = :NUMERO_CAIXA AND Q.TIPO_PECA IS NULL)";

// CONFIG_VORKA has no join condition to the product and works as a switch: without a row where
// GERAR_ESTOQUE_ABATE is 'X' the query comes back empty, and the piece loop reads an empty result
// as "no automatic quartering".
const char* const kSqlVerificaQuarteioAutomatico =
    R"(SELECT /*PRG #5107*/ VORKA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO.PRODUTO_QUARTEIO_AUTOMATICO(P.SEQUENCIAL_PRODUTO) QUARTEIO_AUTOMATICO,
       P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO
  FROM VORKA_VEN.PRODUTO P, VORKA.CONFIG_VORKA C
 WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO AND C.GERAR_ESTOQUE_ABATE = 'X')";

// The outer join keeps a product that has no packaging record, with PESO_EMBALAGEM 0. TARA_TOTAL
// depends on the piece and box quantities passed as parameters, so both must be bound before
// opening.
const char* const kSqlTara = R"(SELECT /*PRG#7794*/ P.TIPO_CLASSIFICACAO, P.UTILIZA_GANCHEIRA, P.TARA_GANCHEIRA, P.TARA_CARRETILHA,
       NVL(P.EMBALAGEM_INDIVIDUAL, 0) EMBALAGEM_INDIVIDUAL, NVL(P.EMBALAGEM_COLETIVA, 0) EMBALAGEM_COLETIVA,
       VORKA_VEN.PESO_BRUTO_PRODUTO(P.SEQUENCIAL_PRODUTO, 0, :P_QTD_PC, :P_QTD_CX) TARA_TOTAL,
       NVL(E.PESO, 0) PESO_EMBALAGEM
  FROM VORKA_VEN.PRODUTO P, VORKA_VEN.EMBALAGEM E
 WHERE P.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND P.ID_EMBALAGEM = E.ID_EMBALAGEM(+))";

void texto(oradb::Query& q, const QString& sql) {
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(sql);
}

// In this code 0 stands for "no id". It is turned into a null here so that it is not stored as if
// it were a real key: 0 gives null, 15 gives 15.
oradb::Variant idOuNulo(double v) { return v != 0 ? oradb::Variant(v) : oradb::Variant(); }

}  // namespace

// Turns the message form into a single text panel with one button left visible. ShowModal blocks
// until the operator answers, and the Ocupado guard lives until after that, so an F5 pressed
// meanwhile meets the busy test at the top of B_ConfirmaClick. The form is freed on return.
void TF_PesagemDesossaDetalhe::MostraPainel(const QString& texto, int tamanho) {
    Ocupado ocupado(*this);
    auto f = std::make_unique<TF_Mensagem>(this);
    f->pnlMsgLinhas->hide();
    f->Panel1->show();
    f->Panel1->setCaption(texto);
    f->Panel1->setFontSize(tamanho);
    f->SpeedButton2->hide();
    f->SpeedButton3->hide();
    f->SpeedButton1->show();
    f->ShowModal();
}

// Statements of the confirmation, prepared once per screen.
void preparaConfirmacao(TF_PesagemDesossaDetalhe& f) {
    // The text of Q_PrincipalGrava is the flag for the whole set. A statement added to this
    // function is prepared along with the others, but if other code filled Q_PrincipalGrava first,
    // all the rest would stay without text.
    if (!f.Q_PrincipalGrava.SQL.Text().isEmpty()) return;
    f.Q_PrincipalGrava.setDatabaseName(db::kDataBase);
    f.Q_PrincipalGrava.SQL.assign(TextoGravacao());
    texto(f.Q_PesagemCapote, QStringLiteral("begin vorka_pec.pkg_pesagem_desossa.inserir_registro_capote(:p_id_pesagem_desossa); end;"));
    texto(f.Q_TabelaPcp, QStringLiteral("SELECT /*PRG #5107*/ SITUACAO FROM VORKA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = :ID_TABELA_PCP"));
    texto(f.Q_AtualizaOrdemProducao, QStringLiteral("UPDATE /*PRG #5107*/ VORKA_PCP.ORDEM_PRODUCAO SET SITUACAO = :SITUACAO "
                                                    "WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"));
    texto(f.Q_RegistroQuarteio, QString::fromUtf8(kSqlRegistroQuarteio));
    texto(f.Q_VerificaQuarteioAutomatico, QString::fromUtf8(kSqlVerificaQuarteioAutomatico));
    texto(f.Q_Tara, QString::fromUtf8(kSqlTara));
}

// Works in two queries: the first collects the receptions tied to the production order, the second
// looks for the product among what those receptions brought in. A refusal shows its own message,
// listing the receptions, so the caller has only the false result to handle.
bool TF_PesagemDesossaDetalhe::VerificaProdutoRecepcao(const QString& codigo_produto, double id_ordem_producao,
                                                       double id_tabela_pcp) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("SELECT /*PRG #5107*/ OP.ID_RECEPCAO_PRODUTO, OP.SIF FROM VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_PCP.TABELA_PCP T"));
    q.SQL.Add(QStringLiteral(" WHERE OP.ID_TABELA_PCP = T.ID_TABELA_PCP AND OP.ID_RECEPCAO_PRODUTO IS NOT NULL"));
    q.SQL.Add(QStringLiteral("   AND OP.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND OP.ID_TABELA_PCP = :ID_TABELA_PCP"));
    q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(id_ordem_producao);
    q.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(id_tabela_pcp);
    q.Open();
    // An order with no linked reception restricts nothing, so the product is accepted without the
    // second query.
    if (q.IsEmpty()) return true;
    // The list under key 3 is emptied before it is filled. Ids left there by an earlier check
    // would still join in the second query and could let through a product from another order's
    // reception.
    db::LimpaClausulaIn(3);
    QStringList lista;
    for (q.First(); !q.Eof(); q.Next()) {
        db::InsereClausulaIn(3, db::ValorClausula::fromVariant(q.FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).Value()));
        lista << q.FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).AsString();
    }
    q.Close();
    q.SQL.Clear();
    // The product may have been received as a material or as a product, and a match on either side
    // is enough. Only the presence of a row matters, so duplicates from UNION ALL do no harm.
    q.SQL.Add(QStringLiteral("SELECT /*PRG #5107*/ 1 EXISTE FROM VORKA_VEN.ITEM_RECEPCAO_MATERIAL I, VORKA_VEN.PRODUTO P, VORKA.CLAUSULA_IN C"));
    q.SQL.Add(QStringLiteral(" WHERE I.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND I.ID_RECEPCAO_PRODUTO = C.NUMERO"));
    q.SQL.Add(QStringLiteral("   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO AND C.CHAVE = 3"));
    q.SQL.Add(QStringLiteral("UNION ALL"));
    q.SQL.Add(QStringLiteral("SELECT 1 EXISTE FROM VORKA_VEN.ITEM_RECEPCAO_PRODUTO IRP, VORKA_VEN.PRODUTO P, VORKA.CLAUSULA_IN C"));
    q.SQL.Add(QStringLiteral(" WHERE IRP.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND IRP.ID_RECEPCAO_PRODUTO = C.NUMERO"));
    q.SQL.Add(QStringLiteral("   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO AND C.CHAVE = 3"));
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigo_produto);
    q.Open();
    if (!q.IsEmpty()) return true;
    Ocupado ocupado(*this);
    MostraMensagem(QStringLiteral("Produto não permitido!") + QLatin1Char('\n') + QStringLiteral("O lote de matéria prima ") +
                       oradb::numberText(id_ordem_producao) + QStringLiteral(" da Ordem de Produção ") +
                       oradb::numberText(id_tabela_pcp) + QStringLiteral(" está relacionado à recepção [") +
                       lista.join(QStringLiteral(", ")) + QStringLiteral("] e este produto não foi recepcionado!"),
                   18);
    return false;
}

// Tells whether the product in Edit3 is marked SOBRA = 1 in the current order. A code that is not
// a number, or one with no row in the order, gives false, which in VerificaFamiliaProduto means
// the family check is not waived.
bool TF_PesagemDesossaDetalhe::ProdutoSobra() {
    bool ok = false;
    const double codigo = Edit3->text().trimmed().toDouble(&ok);
    if (!ok) return false;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT /*PRG #5107*/ OP.SOBRA FROM VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_VEN.PRODUTO P "
                                 "WHERE OP.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND OP.ID_TABELA_PCP = :ID_TABELA_PCP "
                                 "AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(Contexto.ordem.ID_TABELA_PCP);
    // Codes are text: compared as text, never converted by the server.
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(oradb::numberText(codigo));
    q.Open();
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("SOBRA")).AsInteger() == 1;
}

// In effect the family is checked when versaoControleEstoque is 1, the order has a family, and
// either utiliza_rendimento is 1 or the product is not a leftover. With family 7 and
// utiliza_rendimento 0, a product with SOBRA = 1 passes without a family query; with
// utiliza_rendimento 1 the same product is checked. ProdutoSobra queries the database, and the
// order of the conditions avoids that call when the first part already decides.
bool TF_PesagemDesossaDetalhe::VerificaFamiliaProduto(const QString& codigo_produto) {
    const OrdemPesagem& o = Contexto.ordem;
    const bool aplica =
        versaoControleEstoque == 1 && ((utiliza_rendimento == 1 && o.ID_FAMILIA != 0) || !ProdutoSobra());
    // An order without a family does not restrict its products.
    if (!aplica || o.ID_FAMILIA == 0) return true;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("Select /*PRG #5107*/ p.sequencial_produto, p.descricao, p.codigo_produto, p.tara_carretilha, "
                             "p.tara_gancheira, p.apuracao_quantidade_expedida from vorka_ven.produto p "));
    q.SQL.Add(QStringLiteral(" Where p.codigo_produto = :codigo_produto "));
    // The link goes through the product's material, not the product itself. A code that does not
    // exist in the product table also returns no row and is refused with the same message.
    q.SQL.Add(QStringLiteral(" and EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F WHERE F.ID_FAMILIA = :ID_FAMILIA "
                             "AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL)"));
    q.ParamByName(QStringLiteral("codigo_produto")).setAsString(codigo_produto);
    q.ParamByName(QStringLiteral("ID_FAMILIA")).setAsFloat(o.ID_FAMILIA);
    q.Open();
    if (!q.IsEmpty()) return true;
    Ocupado ocupado(*this);
    MostraMensagem(QStringLiteral("O Produto ") + codigo_produto + QStringLiteral(" não pertence à Família ") + o.DESC_FAMILIA, 27);
    return false;
}

// True when no quartering with a slaughter record points to this box number. A number that matches
// no box at all therefore gives true as well, so the result does not prove that the box exists.
bool TF_PesagemDesossaDetalhe::EtiquetaSemQuarteio(const QString& numero_caixa) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT 1 EXISTE FROM VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA L "
                                 "WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND Q.ID_REGISTRO_ABATE IS NOT NULL "
                                 "AND L.NUMERO_CAIXA = :NUMERO_CAIXA"));
    q.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numero_caixa);
    q.Open();
    return q.IsEmpty();
}

// Refreshes the grids first, because the balance is then read from Q_Total. With 100 pieces
// planned and 40 registered in the "O" row, 60 remain and the order is put in progress; with none
// remaining the method stops after the refresh.
void TF_PesagemDesossaDetalhe::TestaNumeracaoPecas() {
    AtualizaGrids();
    // Stays 0 when the totals have no "O" row, which ends the method in the same way as an order
    // with nothing left.
    double restantes = 0;
    if (Q_Total.Locate(QStringLiteral("TIPO"), {oradb::Variant(QStringLiteral("O"))}))
        restantes = Q_Total.FieldByName(QStringLiteral("QTDE_PREVISTA")).AsFloat() -
                    Q_Total.FieldByName(QStringLiteral("QTDE_REGISTRADA")).AsFloat();
    if (restantes == 0) return;
    // AtualizouOrdem keeps the update from being repeated after each box. preparaConfirmacao is
    // called here because this method can be reached before a confirmation has given
    // Q_AtualizaOrdemProducao its text; when the set is already prepared the call returns at once.
    if (!AtualizouOrdem) {
        preparaConfirmacao(*this);
        Q_AtualizaOrdemProducao.ParamByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("P"));
        Q_AtualizaOrdemProducao.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
        Q_AtualizaOrdemProducao.ExecSQL();
        AtualizouOrdem = true;
    }
    for (QComboBox* c : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3}) c->setEnabled(true);
}

// Looks for a shipped, not cancelled box of this company whose quartering matches the carcass,
// side and piece type held by the station. Quarterings that were reversed do not count. The
// station fields must be loaded before the call, since modo is the only argument.
bool TF_PesagemDesossaDetalhe::EtiquetaExpedida(int modo) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("select 1 from vorka_pcp.quarteio q, vorka_pcp.lote_entrada le, vorka_mat.almoxarifado a  "));
    q.SQL.Add(QStringLiteral(" where q.id_lote_entrada = le.id_lote_entrada and le.codigo_almoxarifado = a.codigo_almoxarifado "));
    q.SQL.Add(QStringLiteral("   and q.id_registro_abate = :id_registro_abate and q.banda = :banda and q.tipo_peca = :tipo_peca "));
    q.SQL.Add(QStringLiteral("   and a.codigo_empresa = :codigo_empresa and le.expedido = 1 and le.cancelado = 0 "));
    q.SQL.Add(QStringLiteral("   and q.data_estorno is null and q.usuario_estorno is null "));
    // A value of 0 makes the column compare with itself, so the filter drops out and any shipped
    // box of the piece matches. With 500, only box 500 is considered.
    q.SQL.Add(QStringLiteral("   and le.id_lote_entrada = decode(:id_lote_entrada, 0, le.id_lote_entrada, :id_lote_entrada) "));
    q.ParamByName(QStringLiteral("id_registro_abate")).setAsFloat(id_registro_abate);
    q.ParamByName(QStringLiteral("banda")).setAsFloat(banda);
    q.ParamByName(QStringLiteral("tipo_peca")).setAsFloat(tipo_peca);
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Contexto.CODIGO_EMPRESA);
    // The search is narrowed to one box only in a reader mode with a box actually read. Active is
    // tested before IsEmpty so that a closed query is not examined further.
    const bool caixa = UsaLeitor(modo) && Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty();
    q.ParamByName(QStringLiteral("id_lote_entrada"))
        .setAsFloat(caixa ? Q_LoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat() : 0);
    q.Open();
    return !q.IsEmpty();
}

// Refuses by throwing Saida instead of returning a result, so it must be called inside the try of
// the piece loop. Saida is a plain struct, not a std::exception, and the general error handlers
// would not catch it elsewhere.
void TF_PesagemDesossaDetalhe::VerificaRendimentoFamilia(int modo, double id, double pesoPorPeca, bool caixaLida) {
    const OrdemPesagem& o = Contexto.ordem;
    const QString produto = Edit3->text().trimmed();
    // Does not return: after the message it throws, so no code following a call to it runs.
    // Mensagem and idPesagemAviso are filled before ShowModal so that they are in place while the
    // message is open.
    auto recusa = [&](const QString& texto, int tamanho) {
        auto f = std::make_unique<TF_MensagensPesagemDesossa>(this);
        QFont fonte = f->Label1->font();
        fonte.setPointSize(tamanho);
        f->Label1->setFont(fonte);
        f->Label1->setText(texto);
        f->B_Continuar->hide();
        Mensagem = TextoMensagem(false, id, numero_carcaca, pesoPorPeca);
        idPesagemAviso = id;
        TocarSom(1);
        f->ShowModal();
        MarcaFalha(true);
        throw Saida{};
    };
    // With reader and scale and a known piece type, the yield parameter for that product and piece
    // decides alone. A match returns at once and the family check further down is not made; no
    // match ends in the refusal.
    if (modo == mLeitorBalanca && tipo_peca != 0) {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(QStringLiteral("SELECT R.ID_PARAMETRO_RENDIMENTO FROM VORKA_PCP.PARAMETRO_RENDIMENTO R, VORKA_VEN.PRODUTO P "
                                     "WHERE R.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND R.TIPO_PECA = :TIPO_PECA "
                                     "AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        q.ParamByName(QStringLiteral("TIPO_PECA")).setAsFloat(tipo_peca);
        q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
        q.Open();
        if (!q.IsEmpty()) return;
        const char* familia = tipo_peca == 1 ? " não pertence a família do Traseiro!. Verifique nos Parâmetros de Rendimento!!"
                              : tipo_peca == 2 ? " não pertence a família da PA!. Verifique nos Parâmetros de Rendimento!!"
                                               : " não pertence a família do Dianteiro!. Verifique nos Parâmetros de Rendimento!!";
        recusa(QStringLiteral("O produto ") + produto + QStringLiteral(" - ") + Label13->text() + QString::fromUtf8(familia), 14);
    }
    // True when no box was read or when the box is not tied to an order item; a box that has an
    // item skips the family check. caixaLida is tested first so that the field is not read from a
    // closed or empty query.
    const bool semItem = !caixaLida || Q_LoteEntrada.FieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).IsNull();
    if (o.ID_FAMILIA == 0 || o.OPERACAO == QLatin1String("R") || vFormaMovimentacao == QLatin1String("S") || !semItem) return;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT 1 EXISTE FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F, VORKA_VEN.PRODUTO P "
                                 "WHERE F.ID_FAMILIA = :ID_FAMILIA AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
                                 "AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.ParamByName(QStringLiteral("ID_FAMILIA")).setAsFloat(o.ID_FAMILIA);
    // compared as text: a code that is not a number is refused like any product outside the family
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
    q.Open();
    if (!q.IsEmpty()) return;
    SpeedButton10Click();
    Edit4->setFocus();
    recusa(QStringLiteral("Produto não permitido porque não pertence à Família ") + o.DESC_FAMILIA + QStringLiteral("!"), 12);
}

// Runs the checks and the booking inside the lambda confirma, which returns how it ended. Rearmar
// runs rearma and then fechamento; Parar and Pular run fechamento alone. The checks come first and
// return early, then one transaction covers all the pieces, then the screen is cleared. sender
// matters with a request/response scale: it separates the operator's press, which asks for a
// weight, from the scale's packet, which brings it.
void TF_PesagemDesossaDetalhe::B_ConfirmaClick(QObject* sender) {
    // F5 pressed again while a confirmation runs (or a modal message waits) books nothing.
    if (ocupado() && !confirmacaoDoLote()) return;
    // Must come after the test above, which would otherwise find the station busy because of this
    // very call.
    Ocupado ocupado(*this);
    // Puts back the earlier value instead of false, because a confirmation can start inside
    // another one when confirmacaoDoLote() allows it. The inner one finds true and restores true;
    // the outer one then restores false. Being a destructor, it also runs when an exception leaves
    // the method.
    struct Confirmando {
        bool& f;
        const bool antes;
        explicit Confirmando(bool& flag) : f(flag), antes(flag) { f = true; }
        ~Confirmando() { f = antes; }
    } confirmando(confirmando_);
    // Counted before any check, so refused confirmations are included. The weight noted is
    // Peso_Gravar as it stood on entry; a weight typed in Edit2 is read further down.
    ++confirmacoes;
    pesosConfirmados.push_back(Peso_Gravar);
    preparaConfirmacao(*this);

    const int modo = cxRadioGroup1->ItemIndex();
    const bool leitorTeclado = parametroPeriferico.TipoLeitor == QLatin1String("L");
    const OrdemPesagem& o = Contexto.ordem;
    // Leaves the marks of a failed confirmation. v_erro is set in all cases, erroUSB only for an
    // "L" reader in a reader mode with CheckBox2 ticked, and erroEtqGancheira only while a rack is
    // being read. When a rack or pallet routine owns the transaction, these marks are how the
    // failure is signalled, since nothing is rolled back here.
    auto falha = [&] {
        v_erro = true;
        if (CheckBox2->isChecked() && UsaLeitor(modo) && leitorTeclado) erroUSB = true;
        if (lendo_gancheira) erroEtqGancheira = true;
    };
    // Returns Parar so that a check can refuse and leave in a single return statement.
    auto recusa = [&](const QString& t, int tamanho) {
        TocarSom(1);
        MostraMensagem(t, tamanho);
        falha();
        return Fim::Parar;
    };
    // Builds the message but does not show it: the callers still have to set Mensagem,
    // idPesagemAviso and the error marks, and play the sound, before the modal call blocks.
    auto aviso = [&](const QString& t, int tamanho) {
        auto f = std::make_unique<TF_MensagensPesagemDesossa>(this);
        QFont fonte = f->Label1->font();
        fonte.setPointSize(tamanho);
        f->Label1->setFont(fonte);
        f->Label1->setText(t);
        f->B_Continuar->hide();
        return f;
    };
    // Step 30 (and 31): the end of every confirmation.
    auto fechamento = [&] {
        // This test comes before the block below, which sets erroUSB to true. In the other order,
        // a successful confirmation with an "L" reader would also start the timer. The timer
        // lambda captures nothing but this, because the locals of the method are gone when it
        // fires.
        if (requisicao() && (v_erro || erroUSB)) {
            platform::timers::after(this, 3000, [this] {
                B_Confirma->setEnabled(true);
                Pesando = true;
                lblAguardandoPesagem->show();
            });
        }
        // Happens on all three endings, success included: the focus goes back to the label field
        // to wait for the next reading.
        if (UsaLeitor(modo) && leitorTeclado) {
            erroUSB = true;
            Edit6->setEnabled(true);
            Edit6->setFocus();
        }
    };
    // Step 32: the re-arm after a recording.
    auto rearma = [&] {
        // Peso_Gravar is cleared so that the weight just handled is not taken again. The two modes
        // with a typed weight are ready at once; with reader and scale the weighing is ended
        // through SpeedButton10 and that button is then disabled. Scale-only mode takes neither
        // branch.
        TocarSom(0);
        Peso_Gravar = 0;
        if (modo == mManual || modo == mLeitor) {
            Edit2->setFocus();
            B_Confirma->setEnabled(true);
            Nova_Pesagem = true;
        } else if (modo == mLeitorBalanca) {
            SpeedButton10->setText(QStringLiteral("F1-E&ncerrar"));
            SpeedButton10Click();
            SpeedButton10->setEnabled(false);
        }
        if (CheckBox2->isChecked() && UsaLeitor(modo) && leitorTeclado) leitor_usb = true;
        LeuEtiquetaRastreabilidade = false;
        vUltimoCodigoBarraConfirmado = CodBarra;
    };

    const auto confirma = [&]() -> Fim {
        // 2. request/response scale: a press only asks for a weight
        if (requisicao() && sender != ComDataPacketBalanca) {
            // The caption of SpeedButton10 serves as the state: "F1-&Abrir" means that no weighing
            // is open. When one is open, the read command is sent and this call ends without
            // booking; the booking happens when the scale's answer calls the method again with
            // ComDataPacketBalanca as sender. If the port is missing or not connected, no command
            // goes out.
            if (SpeedButton10->text() != QLatin1String("F1-&Abrir")) {
                Nova_Pesagem = true;
                Pesando = false;
                if (ComPortBalanca && ComPortBalanca->Connected())
                    ComPortBalanca->WriteStr(QString(QChar(parametroPeriferico.ComandoLeituraPrix)));
                return Fim::Pular;
            }
            return recusa(QStringLiteral("É Necessário abrir a pesagem! "), 27);
        }
        if (requisicao()) lblAguardandoPesagem->hide();
        const QString produto = Edit3->text().trimmed();
        // 3
        if (!VerificaProdutoRecepcao(produto, o.ID_ORDEM_PRODUCAO, o.ID_TABELA_PCP)) {
            // The check has already shown its message, and this exit leaves no error marks, unlike
            // the family refusal that follows.
            vUltimoCodigoBarraConfirmado = CodBarra;
            return Fim::Pular;
        }
        // 4, 5
        PermiteGravar = true;
        if (!VerificaFamiliaProduto(produto)) {
            falha();
            return Fim::Parar;
        }
        // 6
        if (o.ID_TABELA_PCP != 0) {
            // The situation is read again at each confirmation, so an order concluded at another
            // station since it was opened here is refused. An order without a row in the table is
            // not refused.
            Q_TabelaPcp.Close();
            Q_TabelaPcp.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(o.ID_TABELA_PCP);
            Q_TabelaPcp.Open();
            if (!Q_TabelaPcp.IsEmpty() && Q_TabelaPcp.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("C"))
                return recusa(QStringLiteral("Operação não Permitida! Ordem de Produção já conclúida! "), 27);
        }
        // 7
        if ((Edit6->isEnabled() && Edit6->isVisible()) || !leitor_usb) {
            // An empty label is refused only while the label panel is on screen. The check is not
            // reached when leitor_usb is on and Edit6 is disabled or hidden.
            if (Edit6->text().trimmed().isEmpty() && Panel_Etiqueta->isVisible())
                return recusa(QStringLiteral("Operação não Permitida! Realize a leitura da etiqueta antes de realizar a pesagem! "), 27);
        }
        // 8. hanging-rail pallet: its own confirmation books it
        if (vLendoPalletTendal) {
            // Control must not go on after this call, or the same weight would be booked a second
            // time as an ordinary box.
            ConfirmaPalletTendal(Edit6->text(), Peso_Gravar);
            return Fim::Parar;
        }
        // 9, 10, 11
        const bool quebraFrio = !Q_Parametros.IsEmpty() && Q_Parametros.FieldByName(QStringLiteral("UTILIZA_QUEBRA_FRIO_DESOSSA")).AsInteger() == 1;
        // Reader with scale needs a traceability label, with three exceptions: a composed product
        // label, a pallet grouped by lot, and the UTILIZA_QUEBRA_FRIO_DESOSSA parameter set to 1.
        if (modo == mLeitorBalanca && !LeuEtiquetaRastreabilidade && !LeuProdutoCompostoBalanca && !vLendoPalletAgrupadoPorLote && !quebraFrio)
            return recusa(QStringLiteral("É necessário informar o codigo de barras de rastreabilidade para a forma entrada Leitor/Balança!"), 27);
        if (LeuProdutoCompostoBalanca && modo != mLeitorBalanca)
            return recusa(QStringLiteral("É necessário informar a forma entrada Leitor/Balança para ler uma etiqueta de terceiro com produto composto!"), 27);
        if (produto.isEmpty()) return recusa(QStringLiteral("É necessário informar o produto!"), 27);
        // 12, 13
        if (!B_Confirma->isEnabled()) {
            // The button is disabled while an earlier confirmation has not yet re-armed the
            // station. This call is then ignored without a message and without error marks.
            vUltimoCodigoBarraConfirmado = CodBarra;
            return Fim::Pular;
        }
        // The four entry modes are 0 to 3. A group with nothing selected falls outside that range
        // and is refused here, before modo decides where the weight comes from.
        if (modo < 0 || modo > 3) {
            MostraPainel(QStringLiteral("Informe a \"Forma de Entrada\" para continuar !"), 20);
            falha();
            return Fim::Parar;
        }
        // 14. the carcass read must meet the destination's requirements
        if (UsaLeitor(modo)) {
            if (!ValidaExigenciasDestino(oradb::numberText(banda))) return Fim::Parar;
            if (!VerificaDataAbateEtiqueta()) return Fim::Parar;
        }
        // 15, 16
        Mensagem.clear();
        // In the modes without a scale, or with ChkPesagemManual ticked, the typed weight replaces
        // the one from the scale. Text that is not a number gives 0, and a weight per piece of 0
        // is stopped before the transaction opens.
        if (modo == mManual || modo == mLeitor || ChkPesagemManual->isChecked()) Peso_Gravar = Edit2->text().trimmed().toDouble();
        const int pecas = QuantidadePecas(cbGancheira->isChecked(), SpinGancheira->value(),
                                          modo == mManual && pnlQtdManual->isVisible(), nEdtQtdManual->value());
        // 17. pieces exhausted
        const bool exige = versaoControleEstoque == 2 ||
                           (!Q_Parametros.IsEmpty() && Q_Parametros.FieldByName(QStringLiteral("EXIGE_PRODUTO_MATERIA_PRIMA_OP")).AsInteger() == 1);
        if (exige) {
            // Gives planned minus registered for one type of total. If the totals are closed or
            // have no such row the answer is 0, which the test below treats as exhausted. Locate
            // also moves the current row of Q_Total.
            auto restante = [&](const char* tipo) {
                if (!Q_Total.Active() || !Q_Total.Locate(QStringLiteral("TIPO"), {oradb::Variant(QString::fromLatin1(tipo))})) return 0.0;
                return Q_Total.FieldByName(QStringLiteral("QTDE_PREVISTA")).AsFloat() - Q_Total.FieldByName(QStringLiteral("QTDE_REGISTRADA")).AsFloat();
            };
            // An order of origin "I" needs only something left in its "O" row, while the others
            // need enough in the "P" row for all the pieces of this weighing. With 10 planned, 8
            // registered and 3 pieces on the scale, 2 is less than 3 and the weighing is refused;
            // for origin "I" the same balance of 2 passes.
            const bool interna = o.ORIGEM == QLatin1String("I");
            if ((!interna && restante("P") < pecas) || (interna && restante("O") <= 0)) {
                // Sets its own marks instead of using recusa: erroUSB goes up whatever the reader
                // type or CheckBox2, and the label is re-armed when a rack is being read.
                MostraMensagem(QStringLiteral("Operação não Permitida! Quantidade de peças esgotada! "), 27);
                if (lendo_gancheira) rearmaEtiqueta();
                Pesando = false;
                erroUSB = true;
                v_erro = true;
                return Fim::Parar;
            }
        }
        // 18. grouped-by-lot pallet: its own confirmation books it
        if (vLendoPalletAgrupadoPorLote) {
            if (ChkPesagemManual->isChecked()) Peso_Gravar = Edit2->text().trimmed().toDouble();
            ConfirmaPalletAgrupadoPorLote(Edit6->text(), Peso_Gravar);
            // Cleared after the call, because the pallet confirmation takes the label from this
            // field.
            Edit6->clear();
            if (CheckBox2->isChecked() && modo == mLeitorBalanca && leitorTeclado) leitor_usb = true;
            if (Panel_Etiqueta->isVisible()) Edit6->setFocus();
            return Fim::Parar;
        }
        // 19, 20
        const std::vector<long long> gramas = DividePecas(Peso_Gravar, pecas);
        // The weight is split in whole grams so that the pieces can add up exactly to the total.
        // PesoPorPeca is the share of the first piece; it stands for all of them in the limit
        // check and in the messages. An empty split gives 0, which books nothing.
        const double PesoPorPeca = gramas.empty() ? 0 : Quilos(gramas.front());
        bool pesoUtil = true;
        if (arquivo_balanca.isEmpty()) memoriaFixa.nPeso1 = memoriaFixa.nPeso2 = memoriaFixa.nPeso3 = 0;
        // 21. lot checks
        if (utiliza_rendimento == 1 && o.ORIGEM != QLatin1String("T")) {
            // The weighing id in these messages is 0 because the sequence number is drawn further
            // down. The error marks are set before the modal opens, so they already hold while it
            // waits.
            auto semLote = [&](const QString& t, int tamanho) {
                SpeedButton10Click();
                Edit4->setFocus();
                auto f = aviso(t, tamanho);
                Mensagem = TextoMensagem(false, 0, numero_carcaca, PesoPorPeca);
                idPesagemAviso = 0;
                TocarSom(1);
                falha();
                f->ShowModal();
                return Fim::Parar;
            };
            if (Edit4->text().trimmed().isEmpty()) return semLote(QStringLiteral("É necessário informar o Lote!!!"), 20);
            // Closed first so that the new parameters take effect on opening. The values bound
            // here stay in the query: the check of each rack label in the piece loop changes the
            // species alone and relies on the company, lot, user and family set here.
            Q_Lote.Close();
            Q_Lote.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
            Q_Lote.ParamByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(DBLookupComboBox1->currentData().toDouble());
            Q_Lote.ParamByName(QStringLiteral("ID_PARAMETRO_LOTE")).setAsFloat(id_parametro_lote);
            Q_Lote.ParamByName(QStringLiteral("USUARIO")).setAsString(db::UsuarioBanco());
            Q_Lote.ParamByName(QStringLiteral("FAMILIA")).setAsFloat(o.ID_FAMILIA);
            Q_Lote.Open();
            if (Q_Lote.IsEmpty())
                return semLote(QStringLiteral("Lote Inexistente ou não permitido para o usuário ou Espécie de Gado. Checar Cadastro de Lote!!!"), 12);
            if (modo != mLeitor) ReabreLoteEntrada();
        }
        // 22. limits
        Q_PesoBruto.Close();
        Q_PesoBruto.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
        Q_PesoBruto.Open();
        // A product without an average weight, or a station without parameters, passes 0 on to
        // Limites.
        PesoMedioProduto = Q_PesoBruto.IsEmpty() ? 0 : Q_PesoBruto.Fields(0).AsFloat();
        const double pctMin = Q_Parametros.IsEmpty() ? 0 : Q_Parametros.FieldByName(QStringLiteral("LIMITE_PESO_MINIMO")).AsFloat();
        const double pctMax = Q_Parametros.IsEmpty() ? 0 : Q_Parametros.FieldByName(QStringLiteral("LIMITE_PESO_MAXIMO")).AsFloat();
        const LimitesPeso limites = Limites(PesoMedioProduto, pctMin, pctMax);
        PesoMinimo = limites.minimo;
        PesoMinimoBalanca = limites.minimo;
        // 23
        double id = db::ProximoSequencial(QStringLiteral("VORKA_PEC.SQ_PESAGEM_DESOSSA"));
        // 24. weight check
        if (modo == mManual || modo == mLeitor || (cbGancheira->isChecked() && SpinGancheira->value() != 1)) {
            // Weights typed by the operator and racks with a piece count other than 1 are not held
            // to the limits. A typed weight in a scale mode, through ChkPesagemManual, is still
            // checked.
            PermiteGravar = true;
        } else if (VerificaLimite(PesoPorPeca, limites) != Limite::Dentro) {
            // The sequence number was drawn before this check, so the warning can carry the id the
            // weighing would have.
            SpeedButton10Click();
            auto f = aviso(TextoPesoInvalido(PesoPorPeca, limites), 16);
            Mensagem = TextoMensagem(true, id, numero_carcaca, PesoPorPeca);
            idPesagemAviso = id;
            TocarSom(1);
            falha();
            f->ShowModal();
            // Read after the modal closes, since Cancelou holds the answer. The marks left by
            // falha remain even when the weight is accepted.
            PermiteGravar = !Cancelou;
        } else {
            PermiteGravar = true;
        }
        // 25
        if ((!Nova_Pesagem && !ChkPesagemManual->isChecked()) || !PermiteGravar || !pesoUtil || PesoPorPeca <= 0) {
            // Nothing is booked here: the weighing was already used, the weight was not accepted,
            // or it is not above zero. Nova_Pesagem being false is what stops the same weight from
            // being booked twice, unless ChkPesagemManual is ticked. The id already drawn is
            // dropped, so ID_PESAGEM_DESOSSA can have gaps.
            AtualizaNumeroCarcaca();
            return PermiteGravar ? Fim::Rearmar : Fim::Pular;
        }
        // 26
        oradb::Database* base = oradb::Database::find(db::kDataBase);
        // While a rack or a pallet is being read, the routine that reads it owns the transaction.
        // This method then neither starts, commits nor rolls back, and leaves its error marks for
        // that routine.
        const bool donoDaTransacao = !lendo_gancheira && !lendo_pallet;
        if (donoDaTransacao && !base->InTransaction()) base->StartTransaction();
        // From here on the weighing counts as used. etiquetasEnviadas restarts at 0 because two
        // later decisions depend on it: whether a lock time-out may offer the box again, and
        // whether the operator must be told to discard a label.
        Nova_Pesagem = false;
        etiquetasEnviadas = 0;
        QStringList numerosGravados;
        std::vector<double> idsGravados;
        std::vector<double> caixasDestaGravacao;
        // The two flags lead to opposite results. saiu is a refusal that keeps the pieces already
        // written and lets them be committed; excecao means that the booking was undone or must
        // not be kept.
        bool saiu = false;
        bool excecao = false;
        // 27
        try {
            B_Confirma->setEnabled(ChkPesagemManual->isChecked() || requisicao());
            const oradb::Variant seqProduto =
                db::BuscaValor(QStringLiteral("VORKA_VEN.PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                               QStringLiteral("CODIGO_PRODUTO"), QString(), oradb::Variant(produto));
            const double sequencial = seqProduto.isNull() ? 0 : seqProduto.toDouble();
            // The box to consume: not consumed nor cancelled by another station meanwhile.
            auto caixaLivre = [&](double caixa) {
                // An id of 0 means there is no box to consume. Otherwise a count above zero shows
                // that the box is cancelled or already used by a weighing, and the exception
                // undoes the whole booking, earlier pieces included.
                if (caixa == 0) return;
                const oradb::Variant n = base->session()->scalar(
                    QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = :ID "
                                   "AND (NVL(L.CANCELADO, 0) = 1 OR EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D "
                                   "WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA))"),
                    {{QStringLiteral("ID"), oradb::Variant(caixa)}});
                if (n.toInt() > 0) throw std::runtime_error("Etiqueta já lida na Desossa!");
            };
            // Scale-only mode reads no label, so a box left on the station by an earlier reading
            // must not be consumed.
            if (modo == mBalanca) id_lote_entrada = 0;
            // A rack of several quarter labels: each piece takes its raw material from its row.
            oradb::Query* etq = LendoEtiquetasGancheira() ? &F_PesagemDesossaLeituraEtiqueta->qEtq : nullptr;
            // Dereferences etq without a test, so it may be called only when daLinha is true,
            // which guarantees an open rack and a current row.
            auto linha = [&](const char* c) { return etq->FieldByName(QString::fromLatin1(c)); };
            // Kept aside because the loop overwrites id_lote_entrada with the box of each rack
            // label, and a label without a quarter box has to fall back to the station's own.
            const double caixaEstacao = id_lote_entrada;
            long long somaGramas = 0;
            for (int i = 1; i <= pecas; ++i) {
                // Rack rows are numbered from 1, like i. A piece without a row, such as the fourth
                // piece of a rack with three labels, is booked with the station's own data.
                const bool daLinha = etq && etq->Locate(QStringLiteral("ID_ETIQUETA"), {oradb::Variant(i)});
                // 27.3.1 the quarter box already made for this raw material
                Q_RegistroQuarteio.Close();
                Q_RegistroQuarteio.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(daLinha ? linha("ID_REGISTRO_ABATE").AsFloat() : id_registro_abate);
                Q_RegistroQuarteio.ParamByName(QStringLiteral("TIPO_PECA")).setAsFloat(daLinha ? linha("TIPO_PECA").AsFloat() : tipo_peca);
                Q_RegistroQuarteio.ParamByName(QStringLiteral("BANDA")).setAsFloat(daLinha ? linha("BANDA").AsFloat() : banda);
                Q_RegistroQuarteio.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(daLinha ? linha("CODBAR_ETIQUETA").AsString() : CodBarra);
                Q_RegistroQuarteio.Open();
                // each rack label consumes its own quarter box, never the previous piece's
                if (daLinha)
                    id_lote_entrada = Q_RegistroQuarteio.IsEmpty() ? caixaEstacao
                                                                    : Q_RegistroQuarteio.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
                // Opened only when closed. The product is bound at that moment, so the same result
                // serves the next pieces until the query is closed.
                if (!Q_VerificaQuarteioAutomatico.Active()) {
                    Q_VerificaQuarteioAutomatico.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
                    Q_VerificaQuarteioAutomatico.Open();
                }
                // The box is chosen in this order: the one already on the station, then the
                // existing quarter box, and, after the boxes of an earlier booking have been
                // dropped, the one in Q_LoteEntrada.
                if (id_lote_entrada == 0 && !Q_RegistroQuarteio.IsEmpty())
                    id_lote_entrada = Q_RegistroQuarteio.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
                // the box an earlier booking consumed is still on the station: it is not this booking's
                if (!daLinha) {
                    // Without this, box 500 from the previous weighing would still be in
                    // id_lote_entrada, and caixaLivre would refuse the next weighing as already
                    // read. Both places that can hold it are cleared, and caixaLida is worked out
                    // afterwards so that it reflects the closed query. Rack rows skip this step
                    // because they have just taken their own box.
                    auto gravada = [&](double caixa) {
                        return caixa != 0 && std::count(caixasGravadas_.begin(), caixasGravadas_.end(), caixa) > 0;
                    };
                    if (Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty() &&
                        gravada(Q_LoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat()))
                        Q_LoteEntrada.Close();
                    if (gravada(id_lote_entrada)) id_lote_entrada = 0;
                }
                const bool caixaLida = Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty();
                if (id_lote_entrada == 0 && caixaLida)
                    id_lote_entrada = Q_LoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
                // 27.3.2 automatic quartering
                const bool regra = !Q_VerificaQuarteioAutomatico.IsEmpty() &&
                                   Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("QUARTEIO_AUTOMATICO")).AsInteger() == 1;
                // A quarter is created only if none exists for this raw material, the rule applies
                // to the product and the movement form is not "S". An existing quarter box is used
                // instead of making a second one.
                const bool quarteia = Q_RegistroQuarteio.IsEmpty() && regra && vFormaMovimentacao != QLatin1String("S");
                // A new set of values for each piece, so nothing set for one piece carries over to
                // the next. A field that no branch sets stays null.
                ValoresGravacao v;
                double caixaNova = 0;
                if (quarteia) {
                    Q_Tara.Close();
                    Q_Tara.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(sequencial);
                    Q_Tara.ParamByName(QStringLiteral("P_QTD_PC")).setAsFloat(1);
                    Q_Tara.ParamByName(QStringLiteral("P_QTD_CX")).setAsFloat(1);
                    Q_Tara.Open();
                    const double taraTotal = Q_Tara.IsEmpty() ? 0 : Q_Tara.FieldByName(QStringLiteral("TARA_TOTAL")).AsFloat();
                    // A negative tare means that the packaging data is wrong. The refusal goes
                    // through Saida, so this piece is not written but the earlier ones stay.
                    if (taraTotal < 0) {
                        MostraPainel(QStringLiteral("Valor da tara do produto não pode ser menor que zero! Verifique no cadastro do "
                                                    "produto as embalagens cadastradas, embalagem individual e coletiva!"),
                                     20);
                        TocarSom(1);
                        falha();
                        throw Saida{};
                    }
                    Q_ParametroNumeroEtiqueta.Close();
                    Q_ParametroNumeroEtiqueta.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
                    Q_ParametroNumeroEtiqueta.Open();
                    const auto campo = [&](const char* c) { return Q_ParametroNumeroEtiqueta.FieldByName(QString::fromLatin1(c)); };
                    const long long seqCaixa = (long long)db::ProximoSequencial(QStringLiteral("VORKA_PCP.SQ_NUMERO_CAIXA"));
                    v.set("NUMERO_CAIXA", NumeroCaixaNovo(seqCaixa, campo("FORMATO_NUMERO_CAIXA").AsString(),
                                                          int(campo("IMPRIME_EMPRESA").AsInteger()), Contexto.ID_LINHA_PRODUCAO));
                    v.set("CODIGO_SIF", campo("SIF").Value());
                    v.set("ID_QUARTEIO", db::ProximoSequencial(QStringLiteral("Vorka_Pcp.SQ_quarteio")));
                    // The id of the new box is drawn before the box exists, so that the same
                    // recording can create it and refer to it.
                    caixaNova = db::ProximoSequencial(QStringLiteral("vorka_pcp.sq_lote_entrada"));
                    const oradb::Variant dias = db::BuscaValor(QStringLiteral("VORKA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                                                               QStringLiteral("SEQUENCIAL_PRODUTO"), QString(), oradb::Variant(sequencial));
                    // Dates are numbers counted in days, so adding DIAS_VALIDADE moves the boning
                    // date forward: with 10 the box expires ten days after dataDesossa.
                    v.set("DATA_VALIDADE", oradb::Variant::date(Contexto.dataDesossa + dias.toDouble()));
                    const double individual = Q_Tara.IsEmpty() ? 0 : Q_Tara.FieldByName(QStringLiteral("EMBALAGEM_INDIVIDUAL")).AsFloat();
                    const double coletiva = Q_Tara.IsEmpty() ? 0 : Q_Tara.FieldByName(QStringLiteral("EMBALAGEM_COLETIVA")).AsFloat();
                    // Added up in grams to avoid rounding errors between decimals. With 0.020
                    // individual, 0.350 collective and 3 pieces, 60 + 350 gives 410 g, stored as
                    // 0.410.
                    v.set("TARA_EMBALAGEM", Quilos(Gramas(individual) * pecas + Gramas(coletiva)));
                    v.set("TARA_TOTAL", taraTotal);
                    v.set("TARA_CAIXA", Q_Tara.IsEmpty() ? 0.0 : Q_Tara.FieldByName(QStringLiteral("PESO_EMBALAGEM")).AsFloat());
                    v.set("QUANTIDADE", 1.0);
                    v.set("TIPO_EMBALAGEM", 1.0);
                    if (!Q_Parametros.IsEmpty()) {
                        v.set("TIPO_MOVIMENTO", Q_Parametros.FieldByName(QStringLiteral("TIPO_MOV_QUARTEIO_ENTRADA")).Value());
                        v.set("ESPECIE_MOVIMENTO", Q_Parametros.FieldByName(QStringLiteral("ESPECIE_RELACIONADA")).Value());
                    }
                    v.set("CODIGO_ALMOXARIFADO", idOuNulo(Contexto.CODIGO_ALMOXARIFADO_PRODUCAO));
                    v.setId("ID_CARCACA_PESAGEM", daLinha ? linha("ID_CARCACA_PESAGEM").AsFloat() : id_carcaca_pesagem);
                    // the tare total of the weighing, not the text of the tare label
                    v.set("TARA", TaraTotal());
                    v.set("ID_LINHA_PRODUCAO", Contexto.ID_LINHA_PRODUCAO);
                    v.set("FORMA_PESAGEM", QStringLiteral("Q"));
                    v.set("TIPO_PECA", double(tipo_peca));
                    if (LeuProdutoCompostoBalanca && caixaLida) {
                        // the other company's composed box is consumed with its own data
                        v.set("PRODUTO_COMPOSTO", 1.0);
                        // Reads the current row of Q_LoteEntrada, which is why the branch also
                        // requires caixaLida. These values go to their own composition fields,
                        // beside the number and id of the new box.
                        const auto caixa = [&](const char* c) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(c)).Value(); };
                        v.set("ID_LOTE_ENTRADA_COMPOSTO", caixa("ID_LOTE_ENTRADA"));
                        v.set("ESPECIE_MOVIMENTO_COMPOSICAO", caixa("ESPECIE_MOVIMENTO"));
                        v.set("NUMERO_CAIXA_COMPOSICAO", caixa("NUMERO_CAIXA"));
                        v.set("TIPO_MOVIMENTO_COMPOSICAO", caixa("TIPO_MOVIMENTO"));
                        v.set("PESO_COMPOSICAO", caixa("PESO"));
                        v.set("ID_PARAMETRO_LOTE_COMPOSICAO", caixa("ID_PARAMETRO_LOTE"));
                        v.set("QUANTIDADE_COMPOSICAO", caixa("QUANTIDADE"));
                        v.set("ID_LINHA_PRODUCAO_COMPOSICAO", caixa("ID_LINHA_PRODUCAO"));
                        v.set("CODIGO_ALMOXARIFADO_COMPOSICAO", caixa("CODIGO_ALMOXARIFADO"));
                    }
                }
                v.set("INSERE_QUARTEIO", quarteia ? 1.0 : 0.0);
                // Set to 0 only when the composed branch above did not set it, so the recording
                // receives 0 or 1 and not a null.
                if (v.get("PRODUTO_COMPOSTO").isNull()) v.set("PRODUTO_COMPOSTO", 0.0);
                // 27.3.3
                AtualizaNumeroCarcaca();
                v.set("SEQUENCIAL_PRODUTO", daLinha ? linha("SEQUENCIAL_PRODUTO").AsFloat() : sequencial);
                // numero_carcaca is refreshed just before this for each piece, so a piece does not
                // reuse the number read for the one before it.
                v.set("NUMERO", numero_carcaca);
                v.set("ID_PESAGEM_DESOSSA", id);
                v.set("ID_ORDEM_PRODUCAO", daLinha ? linha("ID_ORDEM_PRODUCAO").AsFloat() : o.ID_ORDEM_PRODUCAO);
                v.set("USUARIO", Usuario_conectado);
                v.set("FORMA_ENTRADA", QString(CodigoModo(modo)));
                // 27.3.4 tares
                if (edtTaraGancheira->value() < 0) {
                    // The hook and trolley tares are checked inside the loop so that they refuse
                    // through Saida like the other rules. The focus goes to the wrong field so
                    // that the operator can correct it.
                    MostraPainel(QStringLiteral("Valor da tara gancheira não pode ser menor que zero!"), 20);
                    TocarSom(1);
                    if (edtTaraGancheira->isEnabled()) edtTaraGancheira->setFocus();
                    falha();
                    throw Saida{};
                }
                if (NumEdit1->value() < 0) {
                    MostraPainel(QStringLiteral("Valor da tara carretilha não pode ser menor que zero!"), 20);
                    TocarSom(1);
                    if (NumEdit1->isEnabled()) NumEdit1->setFocus();
                    falha();
                    throw Saida{};
                }
                // 27.3.5 tares, slaughter record, weight: the last piece takes the remainder
                v.set("TARA_CARRETILHA", NumEdit1->value());
                v.set("TARA_BALANCIM", edtTaraBalancim->value());
                // A single piece carries the whole hook tare, while a rack label gets an equal
                // share worked out in grams: 4.500 over 3 labels is 1500 g, or 1.500 each. Several
                // pieces without rack rows leave the field unset.
                if (pecas == 1) v.set("TARA_GANCHEIRA", edtTaraGancheira->value());
                else if (daLinha) v.set("TARA_GANCHEIRA", Quilos(Gramas(edtTaraGancheira->value()) / pecas));
                v.set("ATUALIZA_TARA_GANCHEIRA", daLinha ? 1.0 : 0.0);
                v.set("TARA_CARRETILHA_PRODUTO", tara_carretilha_produto);
                v.set("TARA_GANCHEIRA_PRODUTO", tara_gancheira_produto);
                if (daLinha) v.setId("ID_REGISTRO_ABATE", linha("ID_REGISTRO_ABATE").AsFloat());
                else if (UsaLeitor(modo) && id_registro_abate != 0) v.set("ID_REGISTRO_ABATE", id_registro_abate);
                // The last piece is the total minus what was already handed out, so no gram is
                // lost or invented. If 10.000 is split into 3 pieces of 3333 g, the first two take
                // 3333 and the last takes 10000 - 6666 = 3334.
                const long long g = i < pecas ? gramas[size_t(i - 1)] : Gramas(Peso_Gravar) - somaGramas;
                somaGramas += g;
                v.set("PESO", Quilos(g));
                if (daLinha) v.set("BANDA", linha("BANDA").Value());
                else if (banda == 1 || banda == 2) v.set("BANDA", banda);
                if (pnlDadosEspecie->isVisible() && daLinha) {
                    v.set("ID_QUALIDADE_CARCACA", linha("ID_QUALIDADE").Value());
                    v.set("ID_TIPIFICACAO_GADO", linha("ID_TIPIFICACAO").Value());
                    v.set("ID_ESPECIE_GADO", linha("ID_ESPECIE").Value());
                } else if (pnlDadosEspecie->isVisible()) {
                    // A list with nothing selected gives 0 here, and idOuNulo turns it into a null
                    // instead of a key that does not exist.
                    v.set("ID_QUALIDADE_CARCACA", idOuNulo(DBLookupComboBox3->currentData().toDouble()));
                    v.set("ID_TIPIFICACAO_GADO", idOuNulo(DBLookupComboBox2->currentData().toDouble()));
                    v.set("ID_ESPECIE_GADO", idOuNulo(DBLookupComboBox1->currentData().toDouble()));
                }
                // 27.3.6 raw material, storage address, consumed box, production place
                if (daLinha) v.set("ETIQUETA_RASTREABILIDADE", linha("CODBAR_ETIQUETA").AsString());
                else if (UsaLeitor(modo)) v.set("ETIQUETA_RASTREABILIDADE", Edit6->text());
                const double endereco = DBLookupComboBox4->currentIndex() >= 0 ? DBLookupComboBox4->currentData().toDouble() : 0;
                // The first match wins: a product under the quartering rule goes to the fixed
                // address of the context, a mode without reader uses the address chosen on screen,
                // and a reader mode uses the address that came with the label. If the preferred
                // one is 0, the address on screen is used.
                if (regra) v.setId("ID_ENDERECO_ALMOXARIFADO", Contexto.ID_ENDERECO_ALMOXARIFADO);
                else if (!UsaLeitor(modo) && endereco != 0) v.set("ID_ENDERECO_ALMOXARIFADO", endereco);
                else if (UsaLeitor(modo) && id_endereco_almoxarifado != 0) v.set("ID_ENDERECO_ALMOXARIFADO", id_endereco_almoxarifado);
                else v.setId("ID_ENDERECO_ALMOXARIFADO", endereco);
                double consumida = 0;
                // In a reader mode the box on the station comes first, even when a quarter is
                // being created. Otherwise the new box is used if there is one, and failing that
                // whatever id the station holds, which may be 0.
                if (UsaLeitor(modo) && id_lote_entrada != 0) consumida = id_lote_entrada;
                else if (quarteia) consumida = caixaNova;
                else consumida = id_lote_entrada;
                v.setId("ID_LOTE_ENTRADA", consumida);
                // the box read for this booking: not consumed by another station since it was read
                if (consumida != caixaNova && !std::count(caixasDestaGravacao.begin(), caixasDestaGravacao.end(), consumida)) {
                    // Checked once per box in each booking. After the first piece is written, its
                    // row already refers to the box, so checking again for the second piece would
                    // refuse the box because of this same booking. When there is neither a box nor
                    // a quarter, both ids are 0 and the check is skipped.
                    caixaLivre(consumida);
                    caixasDestaGravacao.push_back(consumida);
                }
                if (Contexto.localProducao != 0) v.set("ID_LOCAL_PRODUCAO", Contexto.localProducao);
                // the lot must admit the species of each rack label
                if (daLinha && utiliza_rendimento == 1) {
                    // Only the species changes; the other parameters keep the values bound by the
                    // lot check before the loop, which ran under the same utiliza_rendimento
                    // setting.
                    Q_Lote.Close();
                    Q_Lote.ParamByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(linha("ID_ESPECIE").Value());
                    Q_Lote.Open();
                    if (Q_Lote.IsEmpty()) {
                        TocarSom(1);
                        MostraMensagem(QStringLiteral("Lote Informado não permitido para o usuário ou Espécie de Gado código ") +
                                           linha("ID_ESPECIE").AsString() +
                                           QStringLiteral(". Checar Cadastro de permissões do Lote e Espécies de Gado!!!"),
                                       20);
                        // Stronger than Saida: the handler for this exception rolls back the
                        // pieces already written instead of keeping them. No second message
                        // appears, since this one has been shown.
                        platform::abort();
                    }
                }
                // 27.3.7 yield and family: a refusal keeps the pieces already written
                if (utiliza_rendimento == 1) VerificaRendimentoFamilia(modo, id, PesoPorPeca, caixaLida);
                // 27.3.8 movement date, lot parameter, terminal
                double agora = db::DataHoraServidor();
                if (utiliza_rendimento == 1) {
                    const QString inicio = Q_Parametros.IsEmpty() ? QString() : Q_Parametros.FieldByName(QStringLiteral("HORA_INICIO_DIA")).AsString();
                    // Subtracting 1 moves the movement one day back and keeps the time: 02:30 on
                    // the 11th becomes 02:30 on the 10th. This is how work done before the
                    // configured start of the day is booked on the previous one.
                    if (MovimentoDiaAnterior(platform::FormatDateTime(QStringLiteral("hh:nn"), agora), inicio)) agora -= 1;
                    v.setId("ID_PARAMETRO_LOTE", id_parametro_lote);
                }
                v.set("DATA_MOVIMENTO", oradb::Variant::date(agora));
                v.set("NOME_TERMINAL", nomeTerminal);
                // 27.3.9 a carcass piece already shipped
                if (id_registro_abate != 0 && EtiquetaExpedida(modo)) {
                    // Refused through Saida, so the pieces written before this one stay. The check
                    // needs a slaughter record and is skipped when id_registro_abate is 0.
                    MostraPainel(QStringLiteral("Esta etiqueta ja foi expedida no sistema!!"), 20);
                    TocarSom(1);
                    if (CheckBox2->isChecked()) rearmaEtiqueta();
                    falha();
                    throw Saida{};
                }
                // 27.3.10 the grid's current row shows the product being booked
                if (Q_Principal.Active()) {
                    // No Post follows in this method; the change is there for the row on screen.
                    Q_Principal.Edit();
                    Q_Principal.FieldByName(QStringLiteral("DESCRICAO_PRODUTO")).setAsString(Label13->text());
                }
                // 27.3.11 the RFID tag read is released: it can be read again for another carcass
                if (utiliza_rfid && UltimaTag != QLatin1String("0") && !UltimaTag.isEmpty()) {
                    // Both an empty text and "0" count as no tag. The zeros clear what the tag was
                    // tied to, and the company is still passed.
                    AtualizaTagRFID(UltimaTag, 0, 0, 0, 0, Contexto.CODIGO_EMPRESA);
                    pesouRFID = true;
                }
                // 27.3.12 recipient, rods, hanging-rail table; execute
                if (pnlRecipienteIndustrial->isVisible() && Q_RecipienteIndustrial.Active() && !Q_RecipienteIndustrial.IsEmpty() &&
                    cmbRecipienteIndustrial->currentIndex() >= 0) {
                    // Taken from the current row of the dataset, not from the selected entry of
                    // the list. The two must be kept on the same record, or the weight of another
                    // recipient would be booked.
                    v.set("ID_RECIPIENTE_INDUSTRIAL", Q_RecipienteIndustrial.FieldByName(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL")).Value());
                    v.set("PESO_RECIPIENTE", Q_RecipienteIndustrial.FieldByName(QStringLiteral("PESO")).Value());
                }
                v.set("QTDE_VARA", double(edtVaras->value()));
                v.set("TARA_TOTAL_VARA", vTaraTotalVara);
                v.setId("ID_TABELA_PCP_TENDAL", id_tabela_pcp_tendal);
                // Replaces the box set earlier when a quarter is created. In a reader mode with
                // box 500 read and box 900 new, 500 is checked and remembered as consumed, but 900
                // is the ID_LOTE_ENTRADA sent to the recording.
                if (quarteia) v.set("ID_LOTE_ENTRADA", caixaNova);
                numerosGravados << oradb::numberText(numero_carcaca);
                // Copies the values into the statement, so anything set on v after this call would
                // not reach the row.
                VinculaGravacao(Q_PrincipalGrava, v);
                Q_PrincipalGrava.ExecSQL();
                // Added only after the statement has run, so the list holds just the rows really
                // written. The closing relies on it to decide whether there is anything to journal
                // and whether boxes were consumed.
                idsGravados.push_back(id);
                // The procedure receives nothing but the id, so it has to run after the weighing
                // row has been written.
                Q_PesagemCapote.ParamByName(QStringLiteral("p_id_pesagem_desossa")).setAsFloat(id);
                Q_PesagemCapote.ExecSQL();
                // 27.3.13
                AtualizaNumeroCarcaca();
                // An id is drawn only when another piece follows. With 3 pieces, the first id
                // comes from before the loop and the other two from here, after pieces 1 and 2.
                if (i < pecas) id = db::ProximoSequencial(QStringLiteral("VORKA_PEC.SQ_PESAGEM_DESOSSA"));
            }
            // 27.4 the labels go out inside the booking: a printer that fails rolls it back
            Label28->show();
            if (pnlMensagem->isVisible()) pnlMensagem->hide();
            AbreVerificaDestino();
            if (Q_VerificaDestino.FieldByName(QStringLiteral("IMPRIME_ETIQUETA")).AsInteger() == 1) ImprimeEtiquetaDestino();
            if (Contexto.LOCALIZA_OP_SAID_PROD_CODBARRA == 1) ImprimeEtiquetaLinha();
            Timer1->setEnabled(true);
        } catch (const Saida&) {
            // No rollback here: the transaction stays open and the closing below commits the
            // pieces written before the refusal.
            saiu = true;
        } catch (const platform::Abort&) {
            // refused with its own message: undone like an error, without the error box
            excecao = true;
            if (donoDaTransacao && base->InTransaction()) base->Rollback();
            falha();
        } catch (const std::exception& e) {
            // a lock that never came: rolled back, and the box is offered again (below)
            if (db::BancoOcupado::eh(e) && etiquetasEnviadas == 0) {
                // A time-out goes to the outer handler, which offers the box again, but only while
                // no label has been sent. Once one has been printed, a new attempt would print
                // another for the same box, so that case follows the ordinary error path.
                if (donoDaTransacao && base->InTransaction()) base->Rollback();
                throw;
            }
            // 27.5: the whole confirmation is rolled back; the station still re-arms, but the
            // failure is marked so that a reading routine never commits a partial batch.
            excecao = true;
            if (donoDaTransacao && base->InTransaction()) base->Rollback();
            TocarSom(1);
            falha();
            platform::MessageBox(platform::exceptionMessage(e) + QLatin1Char('\n') +
                                     QStringLiteral("Problemas ao confirmar processo. Processo cancelado!"),
                                 QStringLiteral(".:: Erro ::."), platform::MsgIcon::Error);
        }
        // 29. closing of the recording
        if (donoDaTransacao && base->InTransaction()) {
            // Also reached after a Saida, to commit the earlier pieces. After a rollback there is
            // no open transaction and the block is skipped; it is skipped too when a rack or
            // pallet routine owns the transaction.
            try {
                base->Commit();
                // the refresh just below may add these rows instead of reading the order again
                if (!saiu && !excecao) gravadasSemLer_ = idsGravados;
                // Empty when the very first piece was refused: the commit then merely ends the
                // transaction and nothing is journalled. The entry is made after the commit so
                // that it does not list rows that were never kept.
                if (!idsGravados.empty()) {
                    QStringList ids;
                    for (double i : idsGravados) ids << oradb::numberText(i);
                    platform::journal::booking(QStringLiteral("box"),
                                               {{"DESOSSA_ORDER", oradb::numberText(OrdemAtual())},
                                                {"DESOSSA_IDS", ids.join(QLatin1Char(','))},
                                                {"DESOSSA_TERMINAL", Contexto.terminal}},
                                               numerosGravados.join(QLatin1Char(',')), Peso_Gravar,
                                               etiquetasEnviadas > 0 ? QStringLiteral("sent %1").arg(etiquetasEnviadas)
                                                                     : QStringLiteral("none sent"));
                }
            } catch (const std::exception& e) {
                if (base->InTransaction()) base->Rollback();
                // Nothing was booked, so these boxes must not be remembered as consumed; otherwise
                // the next attempt would drop them from the station.
                caixasDestaGravacao.clear();
                TocarSom(1);
                falha();
                excecao = true;
                QString texto = platform::exceptionMessage(e) + QLatin1Char('\n') +
                                QStringLiteral("Problemas ao confirmar processo. Processo cancelado!");
                // the printer already has the label of a box that was not booked
                if (etiquetasEnviadas > 0) {
                    const QString aviso = QStringLiteral("A etiqueta da caixa ") + numerosGravados.join(QStringLiteral(", ")) +
                                          QStringLiteral(" foi impressa, mas a caixa não foi gravada. Descarte essa etiqueta!");
                    texto += QLatin1Char('\n') + aviso;
                    RegistraEtiquetaDescartada(aviso + QStringLiteral(" ") + platform::exceptionMessage(e));
                }
                platform::MessageBox(texto, QStringLiteral(".:: Erro ::."), platform::MsgIcon::Error);
            }
        }
        // a booked box is the station at work, keyed or weighed automatically: no idle stop
        if (!saiu && !excecao && !idsGravados.empty()) platform::Application::ReportActivity(this);
        // the boxes consumed by rows that stay: a later booking never consumes them again
        if (!excecao && !idsGravados.empty() && !caixasDestaGravacao.empty()) caixasGravadas_ = caixasDestaGravacao;
        if (ChkPesagemManual->isChecked() && leitor_usb) {
            Edit6->setEnabled(true);
            Edit6->setFocus();
        }
        // Runs after success, refusal and error alike, so the next box needs a new reading. A lock
        // time-out that is thrown again never gets here, which is why the label read is still on
        // the station when the box is offered once more.
        LiberaLeituraEtiqueta();
        Edit6->clear();
        CodBarra.clear();
        LimpaDados(false);  // the grid is read once, by the totals' refresh just below
        TestaNumeracaoPecas();
        if (requisicao()) {
            // The button comes back after three seconds instead of at once. The lambda captures
            // nothing but this, since it runs after the method has returned.
            platform::timers::after(this, 3000, [this] {
                B_Confirma->setEnabled(true);
                lblAguardandoPesagem->show();
            });
        }
        if (saiu) return Fim::Parar;
        if (excecao) {
            // re-arm as after a recording, keeping the error marks (no success sound)
            Peso_Gravar = 0;
            if (modo == mManual || modo == mLeitor) {
                B_Confirma->setEnabled(true);
                Nova_Pesagem = true;
            }
            return Fim::Pular;
        }
        return Fim::Rearmar;
    };
    // This value remains when the lock handler below runs: the station is then not re-armed as
    // after a success, but the common closing still takes place.
    Fim fim = Fim::Pular;
    try {
        fim = confirma();
    } catch (const std::exception& e) {
        // Any other exception goes on to the caller. The common closing is skipped in that case,
        // but the guards at the top still restore their flags.
        if (!db::BancoOcupado::eh(e)) throw;
        // Another station held the write lock past the time-out: nothing of this box was written.
        // The box stays as it is (label read, weight on the scale) and is offered again.
        oradb::Database* base = oradb::Database::find(db::kDataBase);
        // The inner handler may already have rolled back, so the open transaction is tested first.
        // As elsewhere, a transaction owned by a rack or pallet routine is left alone.
        if (!lendo_gancheira && !lendo_pallet && base && base->InTransaction()) base->Rollback();
        // Undoes the false set at the start of the booking. Without it the next confirmation would
        // treat the weight as already used and book nothing.
        Nova_Pesagem = true;
        reoferecer_ = true;
        B_Confirma->setEnabled(true);
        TocarSom(1);
        falha();
        platform::MessageBox(db::kTextoBancoOcupado, QStringLiteral(".:: Advertência ::."), platform::MsgIcon::Warning);
    }
    // The re-arm comes first so that the closing has the last word on the focus: with an "L"
    // reader it must end on the label field, not on Edit2.
    if (fim == Fim::Rearmar) rearma();
    fechamento();
}
