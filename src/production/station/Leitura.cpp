// Raw-material label reading: the reader and the label field, the dispatch of a code by its
// prefix, one box, one quarter label, the order a label belongs to and its allowed origins.
#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "oradb/database.h"
#include "platform/format/Format.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/station/LeituraEtiqueta.h"
#include "production/station/Consulta.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Classificacao.h"
#include "production/station/rules/Confirmacao.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"
#include "ui/base/PesquisaGlobal.h"

#include <cmath>
#include <utility>

using station::prepara;

using namespace station;

// Has to run before the parameters of Q_VerificaQuarteioAutomatico and Q_RegistroQuarteio are set;
// both places that use them in this unit call it first.
void preparaConfirmacao(TF_PesagemDesossaDetalhe& f);

namespace {

// The newest block comes first, and bloqueada() reads the first row. Both wordings come from the
// same row, so choosing between the single box and the pallet text needs no second query.
const char* const kSqlHistoricoBloqueio = R"(SELECT /*PRG #5107*/
       'Operação não permitida! Esse produto foi bloqueado pelo Setor: ' || H.CODIGO_SETOR || '-' || H.DESCRICAO_SETOR ||
       '! Pelo motivo: ' || H.CODIGO_MOTIVO || '-' || H.DESCRICAO_MOTIVO || '! Verifique!' MENSAGEM_ERRO,
       'Operação não permitida! Existem etiquetas bloqueadas pelo Setor: ' || H.CODIGO_SETOR || '-' || H.DESCRICAO_SETOR ||
       '! Pelo motivo: ' || H.CODIGO_MOTIVO || '-' || H.DESCRICAO_MOTIVO || ' dentro deste Pallet! Verifique!' MENSAGEM_ERRO_PALLET
  FROM VORKA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA H
 WHERE H.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA
 ORDER BY H.ID_HIST_BLOQUEIO_LOTE_ENTRADA DESC)";

// The box of a quarter: the box of its live quartering row, else the box with that number that
// was never quartered.
const char* const kSqlBuscaProdutoQuarteio = R"(SELECT /*PRG #5107*/ P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA
  FROM VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.ALMOXARIFADO A
 WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND Q.DATA_ESTORNO IS NULL
   AND Q.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND Q.BANDA = :BANDA AND Q.TIPO_PECA = :TIPO_PECA
   AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(L.CANCELADO, 0) = 0 AND NVL(L.EXPEDIDO, 0) = 0
UNION ALL
SELECT P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.ALMOXARIFADO A
 WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(L.CANCELADO, 0) = 0 AND NVL(L.EXPEDIDO, 0) = 0
   AND NOT EXISTS (SELECT 1 FROM VORKA_PCP.QUARTEIO X WHERE X.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA))";

// The flag of one piece of a carcass side (A1 to B3) is set once its label was read. The column
// name comes from a fixed list, never from the code read.
QString sqlVerificaRegistroAbate(const QString& campo) {
    // A column name cannot be a bind, so it is put into the text. With "A2" the condition becomes
    // NVL(A2, 0) = 1: a null flag counts as not read, and a row coming back means the piece was
    // read.
    return QStringLiteral("SELECT 1 FROM VORKA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND NVL(%1, 0) = 1")
        .arg(campo);
}

// Goes from the product through its components and their raw-material families to the other piece
// references it is made of. The reference just read is left out because LeEtiquetaQuarteio tests
// that one by itself beforehand.
const char* const kSqlVerificaComposicao = R"(SELECT /*PRG #5107*/ F.REFERENCIA_RASTREABILIDADE
  FROM VORKA_VEN.PRODUTO P, VORKA_VEN.COMPOSICAO_RASTREABILIDADE C, VORKA_VEN.PRODUTO PC,
       VORKA_PCP.FAMILIA_MATERIA_PRIMA FM, VORKA_PCP.FAMILIA F
 WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO AND C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
   AND PC.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE AND FM.CODIGO_MATERIAL = PC.CODIGO_MATERIAL
   AND F.ID_FAMILIA = FM.ID_FAMILIA AND F.REFERENCIA_RASTREABILIDADE IS NOT NULL
   AND F.REFERENCIA_RASTREABILIDADE <> :REFERENCIA)";

// The outer join keeps a slaughter record that has no age row, with 0 for both ages. An empty
// result therefore means that the record itself does not exist.
const char* const kSqlRegistroQuarto = R"(SELECT /*PRG#7794*/ R.ID_CARCACA_PESAGEM, R.ID_ENDERECO_ALMOXARIFADO, R.DATA_ABATE,
       R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE, NVL(R.RESULTADO_CLASSIFICACAO, 'AA') RESULTADO_CLASSIFICACAO,
       NVL(I.MES_MINIMO, 0) IDADE_MINIMA, NVL(I.MES_MAXIMO, 0) IDADE_MAXIMA
  FROM VORKA_PEC.REGISTRO_ABATE R, VORKA_PEC.IDADE I
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND R.ID_IDADE = I.ID_IDADE(+))";

// The joins are all inner ones, so a box that did not come from a tracked reception gives no row.
// LeEtiquetaQuarteio turns that into "X".
const char* const kSqlTipoRecepcao = R"(SELECT RE.TIPO_RECEPCAO FROM VORKA_PCP.RECEPCAO_ITEM_RASTREADO R,
       VORKA_VEN.ITEM_RECEPCAO_PRODUTO I, VORKA_VEN.RECEPCAO_PRODUTO RE, VORKA_PCP.LOTE_ENTRADA E
 WHERE E.ID_RECEPCAO_ITEM_RASTREADO = R.ID_RECEPCAO_ITEM_RASTREADO
   AND R.ID_ITEM_RECEPCAO_PRODUTO = I.ID_ITEM_RECEPCAO_PRODUTO
   AND I.ID_RECEPCAO_PRODUTO = RE.ID_RECEPCAO_PRODUTO AND E.ID_LOTE_ENTRADA = :P)";

// Orders of the slaughter lot of a carcass, for the product and the production date, on this
// terminal when the company ties orders to terminals.
const char* const kSqlOrdemLoteAbate = R"(SELECT /*PRG #5107*/ ORDP.ID_ORDEM_PRODUCAO
  FROM VORKA_PCP.ORDEM_PRODUCAO_LOTE OPL, VORKA_PCP.ORDEM_PRODUCAO ORDP, VORKA_PEC.REGISTRO_ABATE RA
 WHERE OPL.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO AND OPL.ID_LOTE_ABATE = RA.ID_LOTE_ABATE
   AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND ORDP.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO
   AND ORDP.DATA = :DATA
   AND ((:CONTROLA_PRODUCAO_TERMINAL = 1
         AND EXISTS (SELECT 1 FROM VORKA_PCP.ORDEM_PRODUCAO_TERMINAL OPT, VORKA_PCP.PARAMETRO_BALANCA PB
                      WHERE OPT.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO
                        AND OPT.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA AND PB.ESTACAO = :ESTACAO))
     OR :CONTROLA_PRODUCAO_TERMINAL = 0)
 ORDER BY ORDP.ID_ORDEM_PRODUCAO)";

// Started orders of the line and date that consume a raw material.
const char* const kSqlOrdensMateriaPrima = R"(SELECT /*PRG #5107*/ X.* FROM (
SELECT O.ID_ORDEM_PRODUCAO, O.ID_TABELA_PCP,
       'O.P: ' || T.ID_TABELA_PCP || ' - ' || T.DESCRICAO || ', Matéria-Prima: ' || P.DESCRICAO DESCRICAO,
       DECODE(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(T.ID_TABELA_PCP), 'A', 'Iniciada', 'E', 'Iniciada',
              'Programada') SITUACAO
  FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_PCP.LINHA_PRODUCAO L, VORKA_VEN.PRODUTO P
 WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP AND T.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
   AND O.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
   AND O.DATA = :DATA AND O.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO
   AND (NVL(L.TIPO_PROCESSO, 'D') <> 'T' OR T.OPERACAO = 'R')) X
 WHERE X.SITUACAO = 'Iniciada'
 ORDER BY X.ID_ORDEM_PRODUCAO)";

// Takes tables whose hour history is open: status 'A' and no end date. The highest table id comes
// first, and that is the one BuscaTabelaTendal uses.
const char* const kSqlTabelaTendal = R"(SELECT /*PRG #5107*/ DISTINCT H.ID_TABELA_PCP
  FROM VORKA_PCP.HISTORICO_HORAS_TABELA_PCP H, VORKA_PCP.TABELA_PCP T, VORKA_PCP.LINHA_PRODUCAO L
 WHERE H.ID_TABELA_PCP = T.ID_TABELA_PCP AND T.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
   AND T.ORIGEM = 'T' AND H.SITUACAO = 'A' AND H.DATA_FIM IS NULL AND L.CODIGO_EMPRESA = :CODIGO_EMPRESA
 ORDER BY H.ID_TABELA_PCP DESC)";

// Grouped-by-lot labels of a product: production-table lots ("OP") and receiving lots ("RP")
// not yet consumed.
const char* const kSqlLotesAgrupados = R"(SELECT /*PRG #5107*/ L.ID_TABELA_PCP "OP/RP", L.DATA_PRODUCAO "Data Produção",
       TO_CHAR(SUM(L.PESO), 'FM999G999D000') "Peso",
       'OP' || LPAD(L.ID_TABELA_PCP, 9, '0') || LPAD(P.CODIGO_PRODUTO, 8, '0') "Etiqueta"
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P
 WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.FORMA_MOVIMENTACAO = 'L' AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO
   AND L.ID_ITEM_PEDIDO_LOTE IS NULL AND NVL(L.CANCELADO, 0) = 0 AND NVL(L.EXPEDIDO, 0) = 0 AND L.ID_TABELA_PCP IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
 GROUP BY L.ID_TABELA_PCP, L.DATA_PRODUCAO, P.CODIGO_PRODUTO
UNION ALL
SELECT I.ID_RECEPCAO_PRODUTO, L.DATA_PRODUCAO, TO_CHAR(SUM(L.PESO), 'FM999G999D000'),
       'RP' || LPAD(I.ID_RECEPCAO_PRODUTO, 9, '0') || LPAD(P.CODIGO_PRODUTO, 8, '0')
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_VEN.ITEM_RECEPCAO_PRODUTO I
 WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.FORMA_MOVIMENTACAO = 'L' AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO
   AND L.ID_ITEM_RECEPCAO_PRODUTO = I.ID_ITEM_RECEPCAO_PRODUTO
   AND L.ID_ITEM_PEDIDO_LOTE IS NULL AND NVL(L.CANCELADO, 0) = 0 AND NVL(L.EXPEDIDO, 0) = 0
   AND NOT EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
 GROUP BY I.ID_RECEPCAO_PRODUTO, L.DATA_PRODUCAO, P.CODIGO_PRODUTO)";

oradb::Session* sessao() { return oradb::Database::find(db::kDataBase)->session(); }

// Plain digits only: what the reading converts to a number.
bool Digitos(const QString& parte, double& valor) {
    // Fifteen digits is the limit because a double holds each such integer exactly:
    // 999,999,999,999,999 is below 2 to the 53rd, about 9,007,199,254,740,992. A longer id could
    // be rounded to a neighbour and find another record.
    if (parte.isEmpty() || parte.size() > 15) return false;
    // Compared with '0' and '9' directly, so signs, spaces, decimal points and digits of other
    // scripts are refused, though some of them could pass a looser test.
    for (QChar c : parte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // Written after all the checks, so a refused text leaves the caller's value untouched.
    valor = parte.toDouble();
    return true;
}

// A quarter code has 16 characters: R, 13 digits of slaughter record, the side and the piece.
// "R000000001234521" is record 12345, side 2, piece 1. "RP" also starts with R but marks a grouped
// receiving lot, so it is excluded.
bool Quarto(const QString& codigo) { return codigo.startsWith(QLatin1Char('R')) && !codigo.startsWith(QLatin1String("RP")); }

// Side digit of a quarter code: "A" is side 1, "B" side 2, digits as they are.
QString LadoDigito(QChar c) {
    // Characters other than A and B pass unchanged, so a wrong side such as "C" still reaches the
    // side check in LeEtiquetaQuarteio and is shown to the operator there.
    if (c == QLatin1Char('A')) return QStringLiteral("1");
    if (c == QLatin1Char('B')) return QStringLiteral("2");
    return QString(c);
}

QString Data(const oradb::Variant& v) { return platform::FormatDateTime(QStringLiteral("dd/mm/yyyy"), v.toDateTime()); }

}  // namespace

// ---- ways a reading ends

void TF_PesagemDesossaDetalhe::descartaLeitura(const QString& texto, int tamanho) {
    // The fullest way to end a reading: besides the code, the data of the form goes too. The
    // product is emptied just when its field is read-only; a product in an editable field stays.
    // The failure flag is set last, so it stands whatever LimpaDados does to it.
    MostraMensagem(texto, tamanho);
    Edit6->clear();
    Edit6->setEnabled(true);
    CodBarra.clear();
    LimpaDados();
    if (Edit3->isReadOnly()) Edit3->clear();
    v_erro = true;
}

// Every refusal marks the failure: a reading that ended never lets the weighing go on as if
// the raw material had been accepted.
void TF_PesagemDesossaDetalhe::rejeitaLeitura(const QString& texto, int tamanho) {
    // Ends a reading but keeps the form's data and the product, unlike descartaLeitura. The field
    // is enabled before it gets the focus, since a disabled widget does not take it.
    TocarSom(1);
    MostraMensagem(texto, tamanho);
    Edit6->setEnabled(true);
    Edit6->clear();
    CodBarra.clear();
    if (Edit6->isVisible()) Edit6->setFocus();
    v_erro = true;
}

// The refusal used by the box and quarter steps. `painel` chooses between the two ways of showing
// the text. The label field is made ready again just when CheckBox2 is checked; otherwise it stays
// as it is.
void TF_PesagemDesossaDetalhe::recusaLeitura(const QString& texto, int tamanho, bool painel) {
    TocarSom(1);
    if (painel) MostraPainel(texto, tamanho);
    else MostraMensagem(texto, tamanho);
    MarcaFalha(true);
    if (CheckBox2->isChecked()) rearmaEtiqueta();
}

// The label field ready for the next reading: enabled, empty, focused, the code read forgotten.
void TF_PesagemDesossaDetalhe::rearmaEtiqueta() {
    // Enabling has to come before the focus, because Qt gives no keyboard focus to a disabled
    // widget.
    Edit6->setEnabled(true);
    Edit6->clear();
    CodBarra.clear();
    Edit6->setFocus();
}

// Hands the accepted raw material to the weighing or the confirmation: the busy guard of the
// reading is lifted for the button, whose handler takes its own. A box that takes its pallet
// apart does it inside the booking's transaction, so a refused booking leaves the pallet whole.
void TF_PesagemDesossaDetalhe::entregaLeitura(QToolButton* botao) {
    // Takes a pending pallet apart, then presses the button as the operator would. The click runs
    // the button's handler before it returns, so the code after it already sees the outcome of the
    // booking.
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    bool transacao = false;
    if (palletPendente_ != 0) {
        // The pending pallet is zeroed before the work starts. If taking it apart fails, or the
        // click leads back here, it is not tried a second time.
        const double pallet = std::exchange(palletPendente_, 0);
        // A transaction is opened here just for the confirmation and when none is running. If one
        // was already open, it belongs to someone else, so this method neither rolls it back nor
        // ends it.
        transacao = botao == B_Confirma && !base->InTransaction();
        if (transacao) base->StartTransaction();
        try {
            DesmontarPallet(pallet);
        } catch (...) {
            // A failure while taking the pallet apart closes the transaction opened above before
            // the exception goes on; otherwise the session would keep it open for the next
            // reading.
            if (transacao && base->InTransaction()) base->Rollback();
            throw;
        }
    }
    // The handler must find the station free, so the count is set aside and added back after the
    // click. With a count of 3 the handler sees 0, and 3 is added afterwards. Adding instead of
    // assigning keeps what the handler itself may have left in the count.
    const int ocupado = std::exchange(ocupado_, 0);
    botao->click();
    ocupado_ += ocupado;
    // the confirmation commits what it booked; anything still open was refused before booking
    if (transacao && base->InTransaction()) base->Rollback();
}

// ---- the entry of every code

void TF_PesagemDesossaDetalhe::DataPacketLeitorPacket(QObject*, const QString& Str) {
    // A code arriving while a message waits, a confirmation or a batch runs is not read: the
    // operator reads it again once the station is free.
    if (ocupado()) {
        // Counts the codes dropped while the station was busy. Nothing else of the code is kept,
        // and v_erro still tells about the reading in progress.
        ++leiturasDescartadas_;
        return;
    }
    // Taken after the test above, or this call would refuse itself. It lasts until the method ends
    // by whichever return, so a focus change caused by a message does not start a second reading
    // through Edit6Exit.
    Ocupado ocupado(*this);
    v_erro = false;  // a refusal of the last reading never weighs on this one
    // A pallet left pending by a reading that was refused halfway must not be taken apart by the
    // next box.
    palletPendente_ = 0;
    // Asked again at each use, because the handlers run during a reading may change the selected
    // entry mode.
    auto modo = [this] { return cxRadioGroup1->ItemIndex(); };
    const bool serial = parametroPeriferico.TipoLeitor == QLatin1String("S");
    // 1, 2
    CodBarra = Str.trimmed();
    if (Edit6->text().trimmed() != CodBarra) Edit6->setText(CodBarra);
    // A hidden weight panel means that no weighing is open, so this label starts a new one.
    // ProcessaEtiqueta can still withdraw that for a repeated label.
    Nova_Pesagem = !pnlPeso->isVisible();
    // 3 - 7
    if (!CodBarra.isEmpty()) {
        // Set for the serial reader while its port is open. A port that refuses the setting does
        // not stop the reading, so the exception ends here.
        if (serial && ComPortLeitor->Connected()) {
            try {
                ComPortLeitor->setDiscardNull(true);
            } catch (...) {
            }
        }
        const bool quarto = Quarto(CodBarra);
        // Everything that is neither a quarter nor a grouped lot counts as a box at this point,
        // hook and pallet labels included; ProcessaEtiqueta sorts those out. "OP" and "RP" codes
        // skip both pre-readings.
        const bool caixa = !quarto && !CodBarra.startsWith(QLatin1String("OP")) && !CodBarra.startsWith(QLatin1String("RP"));
        // The pre-reading can change the order and the product, so it has to come before
        // ProcessaEtiqueta. When it refuses, it has already told the operator, and the steps below
        // are left out, the change of Pesando among them.
        if (quarto && !preLeituraQuarteio()) return;
        // The box pre-reading writes into the product field and gives it the focus, so it runs
        // just when that field is visible and enabled.
        if (caixa && Edit3->isEnabled() && Edit3->isVisible() && !preLeituraCaixa()) return;
        ProcessaEtiqueta();
        // While CheckBox2 is checked the focus stays with the label field for the next code.
        // Otherwise it moves on: to the next control in reader mode, to Edit2 in the other modes
        // when that can be used.
        if (!CheckBox2->isChecked()) {
            if (modo() == mLeitor) focusNextChild();
            else if (Edit2->isEnabled() && Edit2->isVisible()) Edit2->setFocus();
        }
        if (serial) {
            // What arrived on the line while this code was handled is thrown away, so that it is
            // not taken for the beginning of the next label.
            if (ComPortLeitor->Connected()) ComPortLeitor->ClearBuffer(true, true);
            ComPortLeitor->setDiscardNull(false);
        }
        if (!CheckBox2->isChecked() && modo() == mLeitor) {
            Edit6->setEnabled(true);
            Edit6->clear();
        }
        // Forgotten once handled, so that no later step takes the code for one just read.
        CodBarra.clear();
    }
    // 8, 9
    if (modo() == mLeitor && CheckBox2->isVisible() && CheckBox2->isChecked()) CheckBox2->setChecked(false);
    // In the modes with a scale the weighing follows the outcome: an accepted label sets Pesando,
    // a refused one clears it. An empty code also gets here, with v_erro still false.
    if (modo() == mBalanca || modo() == mLeitorBalanca) {
        Pesando = !v_erro;
        v_validar_nova_pesagem = true;
    }
}

// Gives a stored code the same path as one from the reader, with the same busy test: a code handed
// over while the station is busy is dropped and counted.
void TF_PesagemDesossaDetalhe::LerCodigoBarraAcumulado(const QString& StringLida) { DataPacketLeitorPacket(nullptr, StringLida); }

// The box's traceability must be the order's: a Drop when it is not.
static bool rastreioDivergente(TF_PesagemDesossaDetalhe& f, const std::function<void(const QString&, int)>& descarta) {
    // With an unknown box, or an order that cannot be located, there is nothing to compare and the
    // reading goes on. Locate also places Q_OrdemProducao on the current order, which the field
    // read below depends on.
    if (f.Q_LoteEntrada.IsEmpty() || !f.Q_OrdemProducao.Active() ||
        !f.Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(f.OrdemAtual())}))
        return false;
    const double ordem = f.Q_OrdemProducao.FieldByName(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).AsFloat();
    // An order without a tracked reception item accepts boxes of every origin.
    if (ordem == 0) return false;
    const double caixa = f.Q_LoteEntrada.FieldByName(QStringLiteral("ID_RASTREIO_ORIGEM")).AsFloat();
    // For an order tied to item 50, a box of item 50 goes on, while a box of item 51 is refused
    // with 51 in the message.
    if (caixa != ordem) {
        descarta(QStringLiteral("Operação não permitida! Rastreio da Ordem de Produção esta divergente do rastreio da etiqueta Lida ( ") +
                     oradb::numberText(caixa) + QStringLiteral(" ) !"),
                 20);
        return true;
    }
    if (caixa == 0) {
        descarta(QStringLiteral("Operação não permitida! Etiqueta lida não possui o Rastreio informado !"), 20);
        return true;
    }
    return false;
}

// Movement by hand: the product's boxes are not read here.
static bool movimentacaoManual(TF_PesagemDesossaDetalhe& f) {
    // A box that was not found is not taken as moved by hand; the callers have their own answer
    // for unknown boxes.
    if (f.Q_LoteEntrada.IsEmpty()) return false;
    return f.Q_LoteEntrada.FieldByName(QStringLiteral("FORMA_MOVIMENTACAO")).AsString() == QLatin1String("S") &&
           f.Q_LoteEntrada.FieldByName(QStringLiteral("MOVIMENTACAO_PRODUCAO")).AsString() == QLatin1String("M");
}

static const QString kProdutoSemEtiqueta = QStringLiteral(
    "Operação não permitida! Produto não configurado para utilizar movimentação da produção com Etiqueta!");

bool TF_PesagemDesossaDetalhe::preLeituraQuarteio() {
    // Runs the checks of a quarter code that can end the reading early and settles the order and
    // the product before ProcessaEtiqueta. Q_LoteEntrada is opened here with the whole code as box
    // number; ProcessaEtiqueta closes it and finds the box anew, so what lasts is the chosen
    // order, the product field and the hanging-rail table.
    const int modo = cxRadioGroup1->ItemIndex();
    auto descarta = [this](const QString& t, int n) { descartaLeitura(t, n); };
    // 1 - 3
    AbreLoteEntrada(CodBarra);
    const bool existe = !Q_LoteEntrada.IsEmpty();
    auto caixa = [this](const char* c) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(c)); };
    if (movimentacaoManual(*this)) {
        Edit3->setText(caixa("CODIGO_PRODUTO").AsString());
        Edit3Exit();
        descartaLeitura(kProdutoSemEtiqueta, 20);
        return false;
    }
    // A returned box may not be consumed until its return is finished, which shows as LIBERADO
    // being other than 0.
    if (existe && caixa("ESPECIE_MOVIMENTO").AsString() == QLatin1String("DEV") && caixa("LIBERADO").AsInteger() == 0) {
        descartaLeitura(QStringLiteral("Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em "
                                       "aberto! É necessário concluir a Devolução para efetuar a saida desta etiqueta!"),
                        20);
        return false;
    }
    // 4
    if (rastreioDivergente(*this, descarta)) return false;
    // 5
    bool automatico = false;
    // Has effects of its own: for an order quartered automatically it fills the product field and
    // id_tabela_pcp_tendal. On false it has already set the failure.
    if (!verificaQuarteioAutomatico(automatico)) return false;
    double sequencial = existe ? caixa("SEQUENCIAL_PRODUTO").AsFloat() : 0;
    // A quarter not yet in stock has no box to give its product, so the product of the automatic
    // quartering stands in for the search by slaughter lot below.
    if (!existe && automatico) sequencial = Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
    // 6
    if (!existe && !(UsaLeitor(modo) && automatico)) {
        // A code without a box goes on in one case: an entry mode that uses the reader together
        // with automatic quartering.
        descartaLeitura(QStringLiteral("Etiqueta não localizada no estoque!"), 20);
        return false;
    }
    // 7: the slaughter record of the code; characters that are no number end the reading
    double registro = 0;
    // Characters 1 to 13 after the R hold the record: "R000000001234521" gives 0000000012345, so
    // 12345. A shorter code gives fewer digits here; its length is checked later.
    if (!Digitos(CodBarra.mid(1, 13), registro)) {
        rejeitaLeitura(kEtiquetaInvalida, 27);
        return false;
    }
    // May switch the current order to the one of the label's slaughter lot. The origin check comes
    // after it, so it is made against that order and not the one shown before.
    if (!LocalizaOrdemPorLoteAbate(sequencial, registro)) return false;
    // 8
    if (!Edit6->text().trimmed().isEmpty() && ProcedenciaRecusada()) {
        // ProcedenciaRecusada has shown the message and enabled the field, but it does not mark
        // the failure, so that is done here.
        Edit6->clear();
        v_erro = true;
        return false;
    }
    // 9
    return LocalizaOrdemPorMateriaPrima();
}

// The counterpart of preLeituraQuarteio for boxes. True lets ProcessaEtiqueta go on; false means
// the operator was already told why the reading ended.
bool TF_PesagemDesossaDetalhe::preLeituraCaixa() {
    AbreLoteEntrada(CodBarra);
    if (movimentacaoManual(*this)) {
        Edit3->setText(Q_LoteEntrada.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
        Edit3Exit();
        descartaLeitura(kProdutoSemEtiqueta, 20);
        return false;
    }
    // Not found is no refusal yet: here the whole code was taken as the box number, while
    // ProcessaEtiqueta cuts the number out by the layout for the code's length and may still find
    // the box.
    if (Q_LoteEntrada.IsEmpty()) return true;
    // The order is settled first, because the allowed origins tested next are those of the current
    // order.
    if (!LocalizaOrdemPorMateriaPrima()) return false;
    if (!Edit6->text().trimmed().isEmpty() && ProcedenciaRecusada()) {
        Edit6->clear();
        v_erro = true;
        return false;
    }
    Edit3->setText(Q_LoteEntrada.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
    Edit3->setFocus();
    // Setting the text by code does not run the field's exit handling, so it is called by hand to
    // load what belongs to the product.
    Edit3Exit();
    return true;
}

// ---- the dispatch

// The order's product quartered automatically: its product goes to the product field and the
// hanging-rail table must be active. False when there is none (the reading ends).
bool TF_PesagemDesossaDetalhe::verificaQuarteioAutomatico(bool& automatico) {
    // Looks up whether the current order's product is quartered automatically. The result has two
    // parts: the return value says whether the reading may go on, `automatico` whether the rule
    // applies.
    QString produtoOrdem;
    if (Q_OrdemProducao.Active() && Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(OrdemAtual())}))
        produtoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
    preparaConfirmacao(*this);
    Q_VerificaQuarteioAutomatico.Close();
    Q_VerificaQuarteioAutomatico.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produtoOrdem);
    Q_VerificaQuarteioAutomatico.Open();
    automatico = !Q_VerificaQuarteioAutomatico.IsEmpty() &&
                 Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("QUARTEIO_AUTOMATICO")).AsInteger() == 1;
    // An ordinary product is no failure: the reading goes on, and the product field and
    // hanging-rail table are left alone.
    if (!automatico) return true;
    Edit3->setText(Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
    Edit3Exit();
    if (BuscaTabelaTendal()) return true;
    // BuscaTabelaTendal shows its own message but does not touch the failure flag, so the flag is
    // set here.
    v_erro = true;
    return false;
}

// True when the box in Q_LoteEntrada is blocked, and then the refusal has already been shown.
// Callers must not add a message of their own. An empty Q_LoteEntrada counts as not blocked.
bool TF_PesagemDesossaDetalhe::bloqueada(bool pallet) {
    if (Q_LoteEntrada.IsEmpty() || Q_LoteEntrada.FieldByName(QStringLiteral("BLOQUEADO")).AsInteger() != 1) return false;
    prepara(Q_HistoricoBloqueioLoteEntrada, this, "Q_HistoricoBloqueioLoteEntrada", QString::fromUtf8(kSqlHistoricoBloqueio));
    Q_HistoricoBloqueioLoteEntrada.Close();
    Q_HistoricoBloqueioLoteEntrada.ParamByName(QStringLiteral("ID_LOTE_ENTRADA"))
        .setAsFloat(Q_LoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat());
    Q_HistoricoBloqueioLoteEntrada.Open();
    // A box can carry the block flag without a row in the history. It is refused all the same,
    // with a fixed text in place of sector and reason.
    if (Q_HistoricoBloqueioLoteEntrada.IsEmpty()) {
        rejeitaLeitura(QStringLiteral("Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro "
                                      "deste Pallet! Verifique!"), 20);
    } else {
        rejeitaLeitura(Q_HistoricoBloqueioLoteEntrada.FieldByName(pallet ? QStringLiteral("MENSAGEM_ERRO_PALLET")
                                                                         : QStringLiteral("MENSAGEM_ERRO"))
                           .AsString(),
                       20);
    }
    return true;
}

// Checks the order, sorts the code by kind, finds its box and hands over to the reading for that
// kind. The outcome is left in v_erro. With versaoControleEstoque other than 1, reader mode and
// orders of operation "R" read the code as a box; reader and scale does so for codes that are no
// quarter and for quarters with side 0; the rest goes to LeEtiquetaQuarteio.
void TF_PesagemDesossaDetalhe::ProcessaEtiqueta() {
    if (CodBarra.isEmpty()) return;
    Ocupado ocupado(*this);
    auto modo = [this] { return cxRadioGroup1->ItemIndex(); };
    const OrdemPesagem& o = Contexto.ordem;
    // Each exit below goes through this step, early refusals too, though it changes nothing once
    // v_erro is set. A new way out of the method has to call it as well.
    auto fim = [this] {
        // 9. the same label cannot be confirmed twice on one stable weight
        if (!v_erro && objBalanca.PesoEstavel() && CodBarra == vUltimoCodigoBarraConfirmado) Nova_Pesagem = false;
    };
    // 2
    if (Q_OrdemProducao.Active() && Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(OrdemAtual())}) &&
        Q_OrdemProducao.FieldByName(QStringLiteral("IGNORA_LEITURA_ETIQUETA")).AsInteger() == 1) {
        // The order takes its raw material without labels, so the code is turned down before a box
        // is looked up, and the focus goes to the hook tare if that can be filled in.
        TocarSom(1);
        MostraPainel(QStringLiteral("Leitura de Etiqueta desativada na Ordem de Produção (") + oradb::numberText(o.ID_TABELA_PCP) +
                         QStringLiteral(") para esta Matéria-Prima!"),
                     14);
        if (edtTaraGancheira->isEnabled() && edtTaraGancheira->isVisible()) edtTaraGancheira->setFocus();
        v_erro = true;
        return fim();
    }
    // 3, 4
    v_erro = false;
    lendo_pallet = false;
    // Stops the whole form and not just this label, as the order itself cannot be weighed. The
    // exit button is enabled after the general lock, or the operator could not leave the form.
    auto trava = [this](const QString& texto) {
        platform::MessageBox(texto, QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        db::HabilitaControles(this, false);
        B_Sair->setEnabled(true);
        v_erro = true;
    };
    // With utiliza_rendimento at 1 the table and its hour history have to agree: "Iniciada" with
    // history "E" or "A" goes on, "Iniciada" with another history status locks the form. Otherwise
    // the test is on the order's own status, where "A" means already closed.
    if (utiliza_rendimento == 1) {
        if (o.SITUACAO_TABELA_PCP == QLatin1String("Iniciada") && o.ID_TABELA_PCP != 0 && o.SITUACAO_HISTORICO != QLatin1String("E") &&
            o.SITUACAO_HISTORICO != QLatin1String("A")) {
            trava(QStringLiteral("A Ordem de Produção ") + oradb::numberText(o.ID_TABELA_PCP) +
                  QStringLiteral(" não foi iniciada pelo Controle de Produção! "));
            return fim();
        }
    } else if (o.SITUACAO == QLatin1String("A")) {
        trava(QStringLiteral("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! "));
        return fim();
    }
    // 5
    id_carcaca_pesagem = id_registro_abate = banda = id_lote_entrada = id_endereco_almoxarifado = 0;
    minimoMesesCronologia = maximoMesesCronologia = 0;
    vLendoPallet = false;
    // Closed so that the hook, pallet and grouped-lot readings below do not start from the box of
    // the previous label.
    Q_LoteEntrada.Close();
    const QString codigo = CodBarra.trimmed();
    // 6
    const Classificacao c = ClassificaEtiqueta(codigo);
    // Stays set while the pallet's boxes are read. It changes the wording of refusals and keeps
    // LeEtiquetaCaixa from confirming each box by itself.
    if (c.tipo == TipoEtiqueta::Pallet) vLendoPallet = true;
    switch (c.tipo) {
    case TipoEtiqueta::Gancheira:
        // The mode is checked before the code, so the operator first learns that the entry mode is
        // wrong. Hook labels need the reader alone, grouped "OP" lots the reader with the scale,
        // while pallets are taken in any mode.
        if (modo() != mLeitor)
            rejeitaLeitura(QStringLiteral("É Necessário informar a Forma de Entrada Leitor para a leitura de Etiqueta de Gancheira! "), 20);
        else if (!c.valida()) rejeitaLeitura(kEtiquetaInvalida, 27);
        else LeEtiquetaGancheira();
        return fim();
    case TipoEtiqueta::Pallet:
        if (!c.valida()) rejeitaLeitura(kEtiquetaInvalida, 27);
        else LeEtiquetaPallet();
        return fim();
    case TipoEtiqueta::AgrupadoOP:
        if (modo() != mLeitorBalanca)
            rejeitaLeitura(QStringLiteral("É Necessário informar a Forma de Entrada Leitor e Balança para a leitura de Produtos "
                                          "Agrupados por Lote! "), 20);
        else if (!c.valida()) rejeitaLeitura(kEtiquetaInvalida, 27);
        else vLendoPalletAgrupadoPorLote = alimentarPalletAgrupadoPorLote();
        return fim();
    case TipoEtiqueta::AgrupadoRP: return fim();
    default: break;
    }
    // 7.1 the box number where the layout for the code's length puts it
    QString numero;
    // The layout depends on the length of the code and says where the box number starts and how
    // many digits it has. With no layout for that length the number stays empty.
    LocalizaParametros(QStringLiteral("NUMERO_CAIXA"), codigo.size());
    if (!Q_ParametoCodigoBarras.IsEmpty())
        numero = NumeroCaixaDoCodigo(codigo, int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("POSICAO")).AsInteger()),
                                     int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("QTD_DIGITOS")).AsInteger()));
    AbreLoteEntrada(numero);
    const bool existe = !Q_LoteEntrada.IsEmpty();
    auto caixa = [this](const char* k) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(k)); };
    // 7.2
    bool automatico = false;
    if (!verificaQuarteioAutomatico(automatico)) return fim();
    // 7.3
    if (!existe && UsaLeitor(modo()) && !automatico) {
        // Stricter in the modes that use the reader, where a box has to exist unless the product
        // is quartered automatically. In the other modes the reading goes on without a box.
        rejeitaLeitura(QStringLiteral("Etiqueta não localizada no estoque!"), 27);
        return fim();
    }
    // 7.4
    auto vencida = [&] {
        // A box without a validity date does not expire, and the rule works just when the company
        // blocks expired material.
        if (!existe || caixa("DATA_VALIDADE").IsNull() || Contexto.BLOQUEIA_MATERIA_PRIMA_VENCIDA != 1) return false;
        // Compares whole days, so the last day still counts: validity 45000 and server time
        // 45000.9 give 45000 > 45000, false; at 45001.1 the box is expired.
        return std::floor(db::DataHoraServidor()) > std::floor(caixa("DATA_VALIDADE").AsDateTime());
    };
    if (vencida()) {
        rejeitaLeitura(QStringLiteral("Operação não permitida! Produto com data validade vencida (") + Data(caixa("DATA_VALIDADE").Value()) +
                           (vLendoPallet ? QStringLiteral(") dentro deste Pallet! Verifique!") : QStringLiteral(")! Verifique!")),
                       20);
        return fim();
    }
    // 7.5
    if (bloqueada(vLendoPallet)) return fim();
    // 7.6
    if (existe && !Q_ParametrosVendas.IsEmpty()) {
        // The warehouse must be set: without the test against 0, a missing parameter would match a
        // box whose warehouse also reads as 0 and refuse it.
        const double devolucao = Q_ParametrosVendas.FieldByName(QStringLiteral("ALMOXARIFADO_DEVOLUCAO")).AsFloat();
        const double almoxarifado = caixa("CODIGO_ALMOXARIFADO").AsFloat();
        if (almoxarifado == devolucao && devolucao != 0 && Q_ParametrosVendas.FieldByName(QStringLiteral("DEVOLUCAO")).AsInteger() == 1) {
            rejeitaLeitura(QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: \"") +
                               Q_ParametrosVendas.FieldByName(QStringLiteral("DESCRICAO")).AsString() + QStringLiteral("\".\n") +
                               QStringLiteral(" É Necessário Finalizar o Controle de Qualidade para Transferir esta Etiqueta para o "
                                              "Almoxarifado de Produção!"), 18);
            return fim();
        }
    }
    // 7.7 the pallet is taken apart once the box is accepted
    if (existe && caixa("DESMONTAR_AUTOMATICO").AsInteger() == 1 && caixa("ID_PALLET").AsFloat() != 0)
        palletPendente_ = caixa("ID_PALLET").AsFloat();
    // When products may be reclassified on entry, the product the operator chose is kept and a
    // label of another product is accepted.
    const bool reclassifica = Contexto.RECLAS_PRODUTOS_ENTR_DESOSSA != 0;
    auto outroProduto = [&] {
        rejeitaLeitura(QStringLiteral("Etiqueta não pertence ao produto selecionado! Etiqueta do produto ") +
                           caixa("CODIGO_PRODUTO").AsString() + QStringLiteral(" - ") + caixa("DESC_PRODUTO").AsString(), 18);
        Pesando = false;
    };
    // The side is the fifteenth character, index 14. A shorter code gives a null character, which
    // the tests below take as no side.
    const QChar lado = codigo.size() >= 15 ? codigo.at(14) : QChar();
    const bool quarto = Quarto(codigo);
    // 7.8
    if (versaoControleEstoque == 1) {
        // Here the product has to match before anything is read. In the path for the other stock
        // version it is compared after the reading, because there the label itself may fill the
        // product field.
        if (caixa("CODIGO_PRODUTO").AsString() != Edit3->text().trimmed() && !reclassifica) {
            outroProduto();
            return fim();
        }
        // Side 1 or 2 is a quarter with a label of its own. Another digit, or no side at all, is
        // read as a box; a letter in that place makes the code invalid.
        if (quarto && (lado == QLatin1Char('1') || lado == QLatin1Char('2'))) LeEtiquetaQuarteio();
        else if (quarto && !lado.isNull() && !lado.isDigit()) rejeitaLeitura(kEtiquetaInvalida, 27);
        else LeEtiquetaCaixa();
        return fim();
    }
    // 7.9.1
    auto produtoDe = [&](const QString& produto) {
        // A product already chosen is kept under reclassification and overwritten otherwise. The
        // exit handling runs in both cases, so the data on screen belongs to whatever the field
        // holds.
        if (!(reclassifica && !Edit3->text().trimmed().isEmpty())) Edit3->setText(produto);
        Edit3Exit();
    };
    if (existe) {
        produtoDe(caixa("CODIGO_PRODUTO").AsString());
        id_lote_entrada = caixa("ID_LOTE_ENTRADA").AsFloat();
        // The exit handling of the product may itself refuse, and then the label must not be read
        // any further.
        if (v_erro) return fim();
    }
    // 7.9.2
    if (quarto) {
        double registro = 0;
        // The length is tested first because record, side and piece are all taken from fixed
        // places in the 16 characters.
        if (codigo.size() != 16) {
            rejeitaLeitura(QStringLiteral("Etiqueta Inválida!"), 16);
            return fim();
        }
        if (!c.valida() || !Digitos(codigo.mid(1, 13), registro)) {
            rejeitaLeitura(kEtiquetaInvalida, 27);
            return fim();
        }
        // Finds the box by the quarter's record, side and piece, or by the printed code when the
        // box was not quartered. It can find a box that the search by number above missed.
        prepara(Q_BuscaProdutoQuarteio, this, "Q_BuscaProdutoQuarteio", QString::fromUtf8(kSqlBuscaProdutoQuarteio));
        Q_BuscaProdutoQuarteio.Close();
        Q_BuscaProdutoQuarteio.ParamByName(QStringLiteral("TIPO_PECA")).setAsFloat(c.tipoPeca);
        Q_BuscaProdutoQuarteio.ParamByName(QStringLiteral("BANDA")).setAsFloat(c.banda);
        Q_BuscaProdutoQuarteio.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(registro);
        Q_BuscaProdutoQuarteio.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(codigo);
        Q_BuscaProdutoQuarteio.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
        Q_BuscaProdutoQuarteio.Open();
        if (!Q_BuscaProdutoQuarteio.IsEmpty()) {
            const QString produto = Q_BuscaProdutoQuarteio.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
            if (produto != Edit3->text().trimmed()) {
                produtoDe(produto);
                // Written again after the exit handling of the product, so the field holds the
                // code just read whatever that handling did to it.
                Edit6->setText(codigo);
            }
            // Replaces the id taken from the search by number: for a quarter, the box of its
            // quartering decides.
            id_lote_entrada = Q_BuscaProdutoQuarteio.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
        }
    }
    // 7.9.3
    if (modo() == mLeitor || o.OPERACAO == QLatin1String("R")) LeEtiquetaCaixa();
    else if (modo() == mLeitorBalanca && (!quarto || lado == QLatin1Char('0'))) LeEtiquetaCaixa();
    else LeEtiquetaQuarteio();
    // 7.9.4
    if (!v_erro && existe && caixa("CODIGO_PRODUTO").AsString() != Edit3->text().trimmed() && !reclassifica && !automatico) {
        outroProduto();
        return fim();
    }
    fim();
}

// ---- one box

void TF_PesagemDesossaDetalhe::LeEtiquetaCaixa() {
    // Reads the box in CodBarra. validarEtiqueta does the checking and calls the three steps set
    // up here, each returning true to go on or false once it has refused. If nothing was refused,
    // the box is handed over to the weighing or straight to the confirmation.
    Ocupado ocupado(*this);
    v_erro = false;
    auto modo = [this] { return cxRadioGroup1->ItemIndex(); };
    PassosLeitura passos;
    passos.antesDoNumero = [this](const QString& numero) {
        // A box that belongs to a hook is refused when read alone; while the hook's own label is
        // being read, its boxes have to pass.
        if (lendo_gancheira) return true;
        // The text is set at the first use; later readings just change the number.
        if (Q_VerificaEtqGancheira.SQL.Text().isEmpty())
            prepara(Q_VerificaEtqGancheira, this, "Q_VerificaEtqGancheira",
                    QStringLiteral("SELECT ID_GANCHEIRA FROM VORKA_PCP.LOTE_ENTRADA\n"
                                   " WHERE NUMERO_CAIXA = :NUMERO_CAIXA AND ID_GANCHEIRA IS NOT NULL"));
        Q_VerificaEtqGancheira.Close();
        Q_VerificaEtqGancheira.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(numero);
        Q_VerificaEtqGancheira.Open();
        if (Q_VerificaEtqGancheira.IsEmpty()) return true;
        TocarSom(1);
        auto f = std::make_unique<TF_Mensagem>(this);
        f->Panel1->hide();
        f->pnlMsgLinhas->show();
        f->setLinhasFontSize(24);
        f->lblPnlMsg->setText(QStringLiteral("Operação não permitida.") + QLatin1Char('\n') + QStringLiteral(" A Etiqueta lida pertence à Gancheira ") +
                              Q_VerificaEtqGancheira.FieldByName(QStringLiteral("ID_GANCHEIRA")).AsString() + QStringLiteral(" !"));
        f->ShowModal();
        MarcaFalha(false);
        if (CheckBox2->isChecked()) rearmaEtiqueta();
        return false;
    };
    passos.aposDevolucao = [this] {
        // The same test as in the quarter pre-reading, turned round: true here means that the box
        // may go on.
        return !rastreioDivergente(*this, [this](const QString& t, int n) { descartaLeitura(t, n); });
    };
    passos.aposExpedicao = [this] {
        auto caixa = [this](const char* k) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(k)); };
        // ProcessaEtiqueta checks this as well, but LeEtiquetaQuarteio can put another box's code
        // into CodBarra and come straight here, so a box is tested again at this point.
        if (!caixa("DATA_VALIDADE").IsNull() && Contexto.BLOQUEIA_MATERIA_PRIMA_VENCIDA == 1 &&
            std::floor(db::DataHoraServidor()) > std::floor(caixa("DATA_VALIDADE").AsDateTime())) {
            recusaLeitura(QStringLiteral("Operação não permitida! Produto com data validade vencida (") + Data(caixa("DATA_VALIDADE").Value()) +
                              (vLendoPallet ? QStringLiteral(") dentro deste Pallet! Verifique!") : QStringLiteral(")! Verifique!")),
                          20, false);
            return false;
        }
        if (caixa("BLOQUEADO").AsInteger() == 1) {
            // The flag was tested just before, so the result is not needed; the call is there to
            // show the reason for the block.
            bloqueada(vLendoPallet);
            MarcaFalha(true);
            return false;
        }
        double recepcaoOrdem = 0;
        if (Q_OrdemProducao.Active() && Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(OrdemAtual())}))
            recepcaoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).AsFloat();
        const double recepcaoCaixa = caixa("ID_RECEPCAO_PRODUTO").AsFloat();
        // An order without a reception accepts boxes of every reception. For an order of reception
        // 700, a box of 700 passes, one of 701 is refused with both numbers, and one without a
        // reception gets the other text.
        if (recepcaoOrdem != 0 && recepcaoCaixa != recepcaoOrdem) {
            recusaLeitura(recepcaoCaixa != 0
                              ? QStringLiteral("Esta etiqueta possui entrada de Recepção Física (") + oradb::numberText(recepcaoCaixa) +
                                    QStringLiteral(") e a matéria-prima Informada está com à ( ") + oradb::numberText(recepcaoOrdem) +
                                    QStringLiteral(") ")
                              : QStringLiteral("Esta etiqueta não possui entrada de Recepção Física e a matéria-prima está com a Recepção ( ") +
                                    oradb::numberText(recepcaoOrdem) + QStringLiteral(") "),
                          12, true);
            return false;
        }
        return true;
    };
    // The outcome comes back through v_erro, which was cleared at the start of this method; the
    // hand-over below depends on it.
    validarEtiqueta(&passos);
    if (!v_erro) {
        if (modo() == mLeitorBalanca) {
            Edit3Exit();
            SpeedButton10->setEnabled(true);
            // The button's text serves as state: it is pressed from here just while it offers to
            // open a weighing.
            if (SpeedButton10->text() == QLatin1String("F1-&Abrir Pesagem")) entregaLeitura(SpeedButton10);
        }
        // With a scale the piece still has to be weighed, and in a pallet batch the boxes are not
        // confirmed one by one, so neither case presses B_Confirma. A pallet that entregaLeitura
        // already took apart is no longer pending here and is not handled twice.
        if (modo() == mLeitorBalanca || vLendoPallet) {
            pnlMensagem->show();
            // a box read alone (not in a pallet batch) takes its pallet apart now that it is accepted
            if (palletPendente_ != 0 && !vLendoPallet) DesmontarPallet(std::exchange(palletPendente_, 0));
        } else {
            // Without a scale the box's own data is enough and the booking follows at once. The
            // button is enabled first because a click on a disabled Qt button does nothing.
            B_Confirma->setEnabled(true);
            entregaLeitura(B_Confirma);
        }
    }
    // With the weight coming from the scale, the product is settled and the weighing is started
    // for the operator; with manual weighing this step is left out.
    if (!ChkPesagemManual->isChecked() && modo() == mLeitorBalanca && !v_erro) {
        Edit3Exit();
        SpeedButton10->setEnabled(true);
        SpeedButton10->setText(QStringLiteral("F1-&Abrir"));
        entregaLeitura(SpeedButton10);
    }
}

// ---- one quarter label

void TF_PesagemDesossaDetalhe::LeEtiquetaQuarteio() {
    // Reads a quarter label. If the station does not work with labels of its own, the quarter is
    // exchanged for the box its quartering made and read as a box. Otherwise the label is checked
    // piece by piece, the slaughter record fills the classification, and ConcluiLeituraGancheira
    // or the hook list takes it from there.
    Ocupado ocupado(*this);
    const int modo = cxRadioGroup1->ItemIndex();
    const bool leitorTeclado = parametroPeriferico.TipoLeitor == QLatin1String("L");
    auto painel = [this](const QString& t, int n) { recusaLeitura(t, n, true); };
    auto mensagem = [this](const QString& t, int n) { recusaLeitura(t, n, false); };
    // 1
    if (CodBarra.size() >= 15) CodBarra.replace(14, 1, LadoDigito(CodBarra.at(14)));
    LeuEtiquetaRastreabilidade = true;
    // Taken after the side was turned into a digit, so a code ending in "A2" is handled as "12"
    // from here on.
    const QString codigo = CodBarra.trimmed();
    // 2
    if (UsaLeitor(modo)) {
        if (codigo.size() != 16) {
            TocarSom(1);
            MostraMensagem(kEtiquetaInvalida, 27);
            // With a reader that types like a keyboard, Edit6Exit still has work to do after this
            // return; the flag tells it to empty the field and make it ready again.
            if (CheckBox2->isChecked() && leitorTeclado) erroUSB = true;
            if (CheckBox2->isChecked()) rearmaEtiqueta();
            if (pnlMensagem->isVisible()) pnlMensagem->hide();
            v_erro = true;
            return;
        }
        // The last character is the piece. The length check above guarantees that index 15 exists.
        tipo_peca = codigo.at(15).digitValue();
    }
    // 3. the SIF of the order
    if (SifDivergente()) return;
    // 5. no quarter labels of its own: the box that quartering made for this quarter
    if (!(ProcessoEtiqueta || modo == mBalanca || modo == mManual)) {
        // Reached in the modes with the reader when ProcessoEtiqueta is off. The record is
        // converted first, so a damaged code ends here and not in the query.
        double registro = 0;
        if (!Digitos(codigo.mid(1, 13), registro)) return rejeitaLeitura(kEtiquetaInvalida, 27);
        preparaConfirmacao(*this);
        Q_RegistroQuarteio.Close();
        Q_RegistroQuarteio.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(registro);
        Q_RegistroQuarteio.ParamByName(QStringLiteral("TIPO_PECA")).setAsFloat(tipo_peca);
        Q_RegistroQuarteio.ParamByName(QStringLiteral("BANDA")).setAsFloat(codigo.at(14).digitValue());
        Q_RegistroQuarteio.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(codigo);
        Q_RegistroQuarteio.Open();
        if (Q_RegistroQuarteio.IsEmpty()) {
            MostraMensagem(QStringLiteral("Operação não permitida!") + QLatin1Char('\n') +
                               QStringLiteral("Não foi gerado Quarteio para esta Etiqueta!"),
                           20);
            MarcaFalha(false);
            return;
        }
        // The code read is replaced by that of the box, and what runs afterwards, the
        // repeated-label test in ProcessaEtiqueta among it, sees the box's code.
        CodBarra = Q_RegistroQuarteio.FieldByName(QStringLiteral("CODBARRA")).AsString();
        if (!CodBarra.isEmpty()) LeEtiquetaCaixa();
        return;
    }
    // 4.1, 4.2
    if (modo != mLeitorBalanca) {
        // From here on the piece is weighed against its own label, which needs the reader and the
        // scale together; the other modes are refused.
        TocarSom(1);
        MostraMensagem(QStringLiteral("Operação não permitida!") + QLatin1Char('\n') +
                           QStringLiteral("Para ler etiqueta da Rastreabilidade é necessário informar a forma entrada \"Leitor e Balança\"!"),
                       20);
        MarcaFalha(true);
        return;
    }
    // The fixed places read below, up to index 15, depend on this length.
    if (codigo.size() != 16 || !codigo.startsWith(QLatin1Char('R'))) {
        MostraMensagem(QStringLiteral("Código de Barras Inválido!") + QLatin1Char('\n') + QStringLiteral("CodBar deve ter 16 posições!"), 27);
        v_erro = true;
        return;
    }
    // 4.3
    const QChar peca = codigo.at(15);
    // For "R000000001234521" the side is 2 and the piece 1. Each is tested by itself, so the
    // message can show the character that is wrong.
    const QChar lado = codigo.at(14);
    if (peca < QLatin1Char('1') || peca > QLatin1Char('3'))
        return painel(QStringLiteral("Código de Barras com Origem (") + peca + QStringLiteral(") Inválida!"), 23);
    if (lado != QLatin1Char('1') && lado != QLatin1Char('2'))
        return painel(QStringLiteral("Código de Barras com Banda (") + lado + QStringLiteral(") Inválida!"), 23);
    // 4.5 (the record is needed by 4.4)
    double registro = 0;
    if (!Digitos(codigo.mid(1, 13), registro))
        return painel(QStringLiteral("Registro Abate(") + codigo.mid(1, 13) + QStringLiteral(") Inválido!"), 20);
    // 4.4 a piece whose flag is set was read already
    const QString letra = lado == QLatin1Char('1') ? QStringLiteral("A") : QStringLiteral("B");
    auto lida = [&](int referencia) {
        // Limits the column to A1 to A3 and B1 to B3. A reference outside 1 to 3 has no flag and
        // counts as not read.
        if (referencia < 1 || referencia > 3) return false;
        prepara(Q_VerificaRegistroAbate, this, "Q_VerificaRegistroAbate", sqlVerificaRegistroAbate(letra + QString::number(referencia)));
        Q_VerificaRegistroAbate.Close();
        Q_VerificaRegistroAbate.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(registro);
        Q_VerificaRegistroAbate.Open();
        return !Q_VerificaRegistroAbate.IsEmpty();
    };
    if (lida(peca.digitValue())) return painel(QStringLiteral("A Etiqueta já foi lida!"), 23);
    // A product can be made of several pieces of one side. If any of the others was read, this
    // label is refused too, since its meat may already have been taken in under that piece.
    prepara(Q_VerificaComposicao, this, "Q_VerificaComposicao", QString::fromUtf8(kSqlVerificaComposicao));
    Q_VerificaComposicao.Close();
    Q_VerificaComposicao.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(Edit3->text().trimmed());
    Q_VerificaComposicao.ParamByName(QStringLiteral("REFERENCIA")).setAsFloat(peca.digitValue());
    Q_VerificaComposicao.Open();
    std::vector<int> referencias;
    for (Q_VerificaComposicao.First(); !Q_VerificaComposicao.Eof(); Q_VerificaComposicao.Next())
        referencias.push_back(int(Q_VerificaComposicao.FieldByName(QStringLiteral("REFERENCIA_RASTREABILIDADE")).AsInteger()));
    // For side A, piece 1 and a product that also contains references 2 and 3, the flags A2 and A3
    // are looked up here; A1 was tested above.
    for (int r : referencias)
        if (lida(r)) return painel(QStringLiteral("A Etiqueta já foi lida!"), 23);
    // Set after the flag checks and before the later ones. A refusal further down leaves them
    // filled, but ProcessaEtiqueta clears them at the next label.
    id_registro_abate = registro;
    banda = lado.digitValue();
    // 4.6
    const oradb::Variant lidaAntes = sessao()->scalar(
        QStringLiteral("SELECT ID_PESAGEM_DESOSSA FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ETIQUETA_RASTREABILIDADE = :E "
                       "AND ID_ORDEM_PRODUCAO = :O"),
        {{QStringLiteral("E"), oradb::Variant(Edit6->text())}, {QStringLiteral("O"), oradb::Variant(OrdemAtual())}});
    if (!lidaAntes.isNull()) return painel(QStringLiteral("Etiqueta já Lida!"), 30);
    // The query above finds labels already booked in this order. This one looks at the labels held
    // by the reading window, when there is such a window.
    if (F_PesagemDesossaLeituraEtiqueta && F_PesagemDesossaLeituraEtiqueta->ContemEtiqueta(Edit6->text()))
        return mensagem(QStringLiteral("Etiqueta já Lida!"), 30);
    // 4.7
    oradb::Query r;
    r.setDatabaseName(db::kDataBase);
    r.SQL.setText(QString::fromUtf8(kSqlRegistroQuarto));
    r.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(registro);
    r.Open();
    if (r.IsEmpty())
        return painel(QStringLiteral("Registro Abate (") + oradb::numberText(registro) + QStringLiteral(") não encontrado!"), 20);
    // 4.8
    v_tipo_recepcao = sessao()->scalar(QString::fromUtf8(kSqlTipoRecepcao), {{QStringLiteral("P"), oradb::Variant(id_lote_entrada)}}).toString();
    // Stands for a box without a tracked reception and differs from the three types tested below.
    if (v_tipo_recepcao.isEmpty()) v_tipo_recepcao = QStringLiteral("X");
    const double carcaca = r.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).AsFloat();
    const bool recebido = v_tipo_recepcao == QLatin1String("R") || v_tipo_recepcao == QLatin1String("E") ||
                          v_tipo_recepcao == QLatin1String("C");
    // Received meat may have no carcass weighing here. For types R, E and C a null id becomes 1,
    // just to pass the test against 0 below; for the rest it stays 0 and the label is refused.
    id_carcaca_pesagem = r.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).IsNull() && recebido ? 1 : carcaca;
    id_endereco_almoxarifado = r.FieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).AsFloat();
    minimoMesesCronologia = r.FieldByName(QStringLiteral("IDADE_MINIMA")).AsFloat();
    maximoMesesCronologia = r.FieldByName(QStringLiteral("IDADE_MAXIMA")).AsFloat();
    // 4.9
    if (id_carcaca_pesagem == 0) return mensagem(QStringLiteral("Não foi encontrada a pesagem da carcaça para esta etiqueta lida!"), 20);
    // 4.10
    const oradb::Field& dataRegistro = r.FieldByName(QStringLiteral("DATA_ABATE"));
    // The slaughter dates are compared by whole day, and just when both are known: an order
    // without a date accepts labels of every date, and 45000.3 equals 45000.8.
    const oradb::Variant& dataOrdem = Contexto.ordem.DATA_ABATE;
    if (!dataOrdem.isNull() && !dataRegistro.IsNull() && std::floor(dataOrdem.toDateTime()) != std::floor(dataRegistro.AsDateTime()))
        return mensagem(QStringLiteral("Operação não permitida!") + QLatin1Char('\n') + QStringLiteral("Esta etiqueta pertence ao abate de \"") +
                            Data(dataRegistro.Value()) + QStringLiteral("\", diferente da data de abate informada no lote \"") +
                            Data(dataOrdem) + QStringLiteral("\"!"),
                        20);
    // 4.11
    if (!ValidaExigenciasDestino(oradb::numberText(banda))) return;
    // 4.12
    if (Edit3->text().trimmed().isEmpty()) {
        // Reached when the label named no product and none was typed. Without a product the piece
        // cannot be classified or weighed.
        platform::MessageBox(QStringLiteral("É necessário informar o produto!"), QString(), platform::MsgIcon::Information);
        v_erro = true;
        return;
    }
    // 4.13
    if (cbGancheira->isChecked() && SpinGancheira->value() > 1) {
        // With more than one piece on the hook the label is added to the hook's list and the
        // reading ends here; the weighing is not started by this label. A count of 1 is handled
        // like a loose piece below.
        IncluiEtiquetaGancheira(r.FieldByName(QStringLiteral("ID_ESPECIE")).AsFloat(),
                                r.FieldByName(QStringLiteral("ID_TIPIFICACAO")).AsFloat(),
                                r.FieldByName(QStringLiteral("ID_QUALIDADE")).AsFloat());
        return;
    }
    if (id_registro_abate != 0) {
        // The classification comes from the slaughter record, so the three fields are filled and
        // locked. An id that a combo does not list leaves its selection as it is, and the combo is
        // locked all the same.
        const std::pair<QComboBox*, const char*> lookups[] = {
            {DBLookupComboBox1, "ID_ESPECIE"}, {DBLookupComboBox2, "ID_TIPIFICACAO"}, {DBLookupComboBox3, "ID_QUALIDADE"}};
        for (const auto& [combo, coluna] : lookups) {
            const int i = combo->findData(r.FieldByName(QString::fromLatin1(coluna)).AsFloat());
            if (i >= 0) combo->setCurrentIndex(i);
            combo->setEnabled(false);
        }
        ConcluiLeituraGancheira();
    }
}

void TF_PesagemDesossaDetalhe::ConcluiLeituraGancheira() {
    // Ends a quarter or hook reading in one of three ways: the weighing is opened for the scale,
    // the focus goes to the weight to be typed, or a hook is confirmed at once. In the remaining
    // case, a mode other than reader and scale with no hook being read, nothing is pressed.
    const int modo = cxRadioGroup1->ItemIndex();
    if (versaoControleEstoque == 2) pnlMensagem->show();
    if (modo == mLeitorBalanca && !ChkPesagemManual->isChecked()) {
        // Done before the hand-over, so entregaLeitura finds no pallet pending and does not take
        // it apart again.
        if (palletPendente_ != 0) DesmontarPallet(std::exchange(palletPendente_, 0));
        Edit3Exit();
        SpeedButton10->setEnabled(true);
        SpeedButton10->setText(QStringLiteral("F1-&Abrir"));
        entregaLeitura(SpeedButton10);
    } else if (modo == mLeitorBalanca) {
        // The weight is typed by the operator, so the new weighing is marked here instead of
        // through the button.
        Edit2->setFocus();
        Nova_Pesagem = true;
    } else if (lendo_gancheira) {
        // Enabled first, because a click on a disabled button would be ignored.
        B_Confirma->setEnabled(true);
        entregaLeitura(B_Confirma);
    }
}

void TF_PesagemDesossaDetalhe::DesmontarPallet(double id_pallet) {
    // Opens no transaction of its own. When entregaLeitura calls it for the confirmation, the work
    // belongs to the booking and is undone with it. Errors of the procedure go up to the caller.
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(QStringLiteral("VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(:ID_PALLET , 1);"));
    q.SQL.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("ID_PALLET")).setAsFloat(id_pallet);
    q.ExecSQL();
}

// ---- the order a label belongs to

oradb::Variant TF_PesagemDesossaDetalhe::DataAbateRegistro(double id) {
    return sessao()->scalar(QStringLiteral("SELECT DATA_ABATE FROM VORKA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"),
                            {{QStringLiteral("ID"), oradb::Variant(id)}});
}

// Makes an order the current one in the list, the context and the form, and loads its product.
// Reached when a label shows that its piece belongs to another order than the one selected.
void TF_PesagemDesossaDetalhe::selecionaOrdem(double id) {
    // Compared before anything changes, since Contexto.ordem is overwritten below and would then
    // look the same.
    const bool outra = id != Contexto.ordem.ID_ORDEM_PRODUCAO;
    QString produto;
    double tabela = Contexto.ordem.ID_TABELA_PCP;
    if (Q_OrdemProducao.Active() && Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(id)})) {
        produto = Q_OrdemProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
        tabela = Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
        produtos_.sequencialProdutoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
    }
    const int i = cmbOrdemProducao->findData(id);
    if (i >= 0) cmbOrdemProducao->setCurrentIndex(i);
    // The grids and the carcass number are refreshed just when the order really changes; reading
    // label after label of one order does not load them again.
    if (outra) {
        std::optional<OrdemPesagem> o;
        // The full order is taken when the context can supply it. Otherwise only the two ids are
        // changed, with the table id from the row located above, or the previous one if the order
        // was not in the list.
        if (Contexto.localizaOrdem) o = Contexto.localizaOrdem(id);
        if (o) {
            Contexto.ordem = *o;
        } else {
            Contexto.ordem.ID_ORDEM_PRODUCAO = id;
            Contexto.ordem.ID_TABELA_PCP = tabela;
        }
        AtualizaGrids();
        AtualizaNumeroCarcaca();
    }
    txtOrdemProducao->setText(oradb::numberText(Contexto.ordem.ID_TABELA_PCP));
    // Under reclassification a product already chosen stays; otherwise the order's product
    // replaces it. The exit handling then loads the data for whichever is in the field.
    if (!(Contexto.RECLAS_PRODUTOS_ENTR_DESOSSA != 0 && !Edit3->text().trimmed().isEmpty())) Edit3->setText(produto);
    Edit3Exit();
}

// Checks the label's slaughter date against the order and then looks for the order that holds its
// slaughter lot, product and date. True means the reading goes on, perhaps with another order
// selected; false means it was refused here. When the order or the settings do not ask for this,
// it is true at once.
bool TF_PesagemDesossaDetalhe::LocalizaOrdemPorLoteAbate(double sequencial_produto, double id_registro) {
    if (Contexto.ordem.LOTE_ABATE_ETIQUETA == 0 || !ExigeMesmaDataAbate()) return true;
    // 1
    const oradb::Variant data = DataAbateRegistro(id_registro);
    const oradb::Variant& dataOrdem = Contexto.ordem.DATA_ABATE;
    // Two missing dates count as equal, a single missing one as different. Two known dates are
    // compared by day, so the time of day plays no part.
    const bool mesma = data.isNull() == dataOrdem.isNull() &&
                       (data.isNull() || std::floor(data.toDateTime()) == std::floor(dataOrdem.toDateTime()));
    if (!mesma) {
        recusaLeitura(QStringLiteral("Data de Abate lido(") + (data.isNull() ? QString() : Data(data)) +
                          QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                      15, true);
        return false;
    }
    // 2
    oradb::Query lote;
    // Read just for its number and sequence, which the refusal at the end shows.
    lote.setDatabaseName(db::kDataBase);
    lote.SQL.setText(QStringLiteral("SELECT TO_CHAR(LA.NUMERO_LOTE) NUMERO_LOTE, TO_CHAR(LA.SEQUENCIA) SEQUENCIA "
                                    "FROM VORKA_PEC.REGISTRO_ABATE RA, VORKA_PEC.LOTE_ABATE LA "
                                    "WHERE RA.ID_LOTE_ABATE = LA.ID_LOTE_ABATE AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    lote.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(id_registro);
    lote.Open();
    // 3
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QString::fromUtf8(kSqlOrdemLoteAbate));
    q.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(id_registro);
    q.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(sequencial_produto);
    q.ParamByName(QStringLiteral("DATA")).setAsDateTime(Contexto.dataDesossa);
    // Any setting other than 1 is sent as 0, because the statement has a branch for 1 and one for
    // 0; another value would match neither and find no order.
    q.ParamByName(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).setAsInteger(Contexto.CONTROLA_PRODUCAO_TERMINAL == 1 ? 1 : 0);
    q.ParamByName(QStringLiteral("ESTACAO")).setAsString(Contexto.terminal);
    q.Open();
    // 4
    if (!q.IsEmpty()) {
        // The orders are sorted by id, so the lowest one is taken when several match. While a
        // pallet is being validated it is enough that one exists; the selection on screen is not
        // moved.
        if (!ValidandoPallet) selecionaOrdem(q.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
        return true;
    }
    // 5
    if (versaoControleEstoque == 2 && !erroUSB) {
        // No order holds this lot. It is refused for stock version 2 while erroUSB is not set;
        // otherwise the reading goes on with the order already selected.
        descartaLeitura(QStringLiteral("O Lote (") + (lote.IsEmpty() ? QString() : lote.FieldByName(QStringLiteral("NUMERO_LOTE")).AsString()) +
                            QStringLiteral(") Sequência ( ") +
                            (lote.IsEmpty() ? QString() : lote.FieldByName(QStringLiteral("SEQUENCIA")).AsString()) +
                            QStringLiteral(" ) deste Produto não está cadastrado na Matéria-Prima da OP ") +
                            oradb::numberText(Contexto.ordem.ID_TABELA_PCP) + QStringLiteral("! Verifique!"),
                        20);
        return false;
    }
    return true;
}

bool TF_PesagemDesossaDetalhe::LocalizaOrdemPorMateriaPrima() {
    // Works just when the company turned this search on; otherwise the selected order stands.
    if (Contexto.LOCALIZA_MATERIA_PRIMA_DESOSSA != 1) return true;
    // Without a box the product is sent as 0 in place of the number from a previous label.
    const double sequencial = Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty()
                                  ? Q_LoteEntrada.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat()
                                  : 0;
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QString::fromUtf8(kSqlOrdensMateriaPrima));
    q.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Contexto.ID_LINHA_PRODUCAO);
    q.ParamByName(QStringLiteral("DATA")).setAsDateTime(Contexto.dataDesossa);
    q.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(sequencial);
    q.Open();
    // A single started order leaves no doubt and is selected. With several the operator has to
    // choose, and with none the reading goes on with the current order.
    if (q.rowCount() == 1) {
        selecionaOrdem(q.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
        return true;
    }
    if (q.rowCount() > 1 && !erroUSB) {
        QStringList ordens;
        // Each order's text goes on a line of its own, so the operator sees which ones compete.
        for (q.First(); !q.Eof(); q.Next()) ordens << q.FieldByName(QStringLiteral("DESCRICAO")).AsString();
        descartaLeitura(QStringLiteral("Operação não Permitida! Existem mais de uma OP Ativa para a Matéria-Prima ") +
                            ordens.join(QStringLiteral(",\n")),
                        20);
        return false;
    }
    return true;
}

// ---- origins

bool TF_PesagemDesossaDetalhe::ValidacaoProcedenciaAtiva(double id_linha) {
    return sessao()
               ->scalar(QStringLiteral("SELECT ATIVAR_VALIDACAO_PROCEDENCIA FROM VORKA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = "
                                       ":ID_LINHA_PRODUCAO"),
                        {{QStringLiteral("ID_LINHA_PRODUCAO"), oradb::Variant(id_linha)}})
               .toInt() == 1;
}

QString TF_PesagemDesossaDetalhe::SiglaProcedencia(const oradb::Variant& id) {
    return sessao()
        ->scalar(QStringLiteral("SELECT SIGLA FROM VORKA_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE = :ID"), {{QStringLiteral("ID"), id}})
        .toString()
        .trimmed();
}

QString TF_PesagemDesossaDetalhe::ProcedenciasPermitidas(double id_ordem) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT D.SIGLA FROM VORKA_PCP.ORDEM_PRODUCAO_PROCEDENCIA P, VORKA_PEC.DESTINO_ABATE D "
                                 "WHERE P.ID_DESTINO_ABATE = D.ID_DESTINO_ABATE AND P.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO "
                                 "ORDER BY D.SIGLA"));
    q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(id_ordem);
    q.Open();
    QStringList siglas;
    for (q.First(); !q.Eof(); q.Next()) siglas << q.Fields(0).AsString().trimmed();
    // The text is put between the brackets of the refusal in ValidaProcedencia, so an order
    // without origins shows this sentence where the list would be.
    if (siglas.isEmpty()) return QStringLiteral("Nenhuma Procêdencia permitida para essa Ordem de Produção! Por favor, verifique.");
    return siglas.join(QLatin1Char(','));
}

bool TF_PesagemDesossaDetalhe::ValidaProcedencia(double id_ordem, const oradb::Variant& id_destino) {
    // A null origin equals nothing in SQL, so a label whose origin could not be found is refused
    // like one that is not allowed.
    const oradb::Variant ok = sessao()->scalar(
        QStringLiteral("SELECT 1 FROM VORKA_PCP.ORDEM_PRODUCAO_PROCEDENCIA WHERE ID_DESTINO_ABATE = :ID_DESTINO_ABATE AND "
                       "ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"),
        {{QStringLiteral("ID_DESTINO_ABATE"), id_destino}, {QStringLiteral("ID_ORDEM_PRODUCAO"), oradb::Variant(id_ordem)}});
    if (!ok.isNull()) return true;
    // Held while the message is open: the label field losing its focus, or another code from the
    // reader, would otherwise start a new reading behind it.
    Ocupado ocupado(*this);
    platform::MessageBox(QStringLiteral("Não é possível fazer a Entrada dessa MP, a procedência da mesma é \"") + SiglaProcedencia(id_destino) +
                             QStringLiteral("\" e não está permitida para esta Ordem de Produção! Procedências permitidas: (") +
                             ProcedenciasPermitidas(id_ordem) + QStringLiteral(")!"),
                         QStringLiteral("Erro"), platform::MsgIcon::Error);
    return false;
}

bool TF_PesagemDesossaDetalhe::ProcedenciaRecusada() {
    // True means refused, the opposite sense of ValidaProcedencia. When the line does not validate
    // origins, the answer is false before any other query is made.
    if (!ValidacaoProcedenciaAtiva(Contexto.ID_LINHA_PRODUCAO)) return false;
    // Without a box both the box id and the carcass are null, and the search below runs with
    // nulls.
    const bool caixa = Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty();
    const oradb::Variant idCaixa = caixa ? Q_LoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).Value() : oradb::Variant();
    // 1. the carcass of the box's quartering
    const oradb::Variant carcaca =
        caixa ? sessao()->scalar(QStringLiteral("SELECT Q.ID_CARCACA_PESAGEM FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.QUARTEIO Q "
                                                "WHERE Q.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA AND L.NUMERO_CAIXA = :N"),
                                 {{QStringLiteral("N"), Q_LoteEntrada.FieldByName(QStringLiteral("NUMERO_CAIXA")).Value()}})
              : oradb::Variant();
    // 2
    PreparaConsultasDestino();
    Q_RegistroAbate.Close();
    // The value that counts is the second one: a carcass that was not found is sent as null and
    // not as 0. The box id below is set in the same way.
    Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(0);
    Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(carcaca);
    Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(0);
    Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setValue(idCaixa);
    Q_RegistroAbate.ParamByName(QStringLiteral("BANDA")).setAsString(QString());
    Q_RegistroAbate.Open();
    const oradb::Variant destino =
        Q_RegistroAbate.IsEmpty() ? oradb::Variant() : Q_RegistroAbate.FieldByName(QStringLiteral("ID_DESTINO_PROCEDENCIA")).Value();
    // 3
    if (ValidaProcedencia(OrdemAtual(), destino)) return false;
    // The field is enabled for another label. Emptying it and marking the failure is left to the
    // callers, which both do.
    Edit6->setEnabled(true);
    return true;
}

bool TF_PesagemDesossaDetalhe::BuscaTabelaTendal() {
    // Finds the open hanging-rail table of the company and keeps its id for the quartering insert.
    // On failure it shows the message but leaves v_erro to the caller.
    const oradb::Variant t =
        sessao()->scalar(QString::fromUtf8(kSqlTabelaTendal), {{QStringLiteral("CODIGO_EMPRESA"), oradb::Variant(Contexto.CODIGO_EMPRESA)}});
    if (!t.isNull()) {
        id_tabela_pcp_tendal = t.toDouble();
        return true;
    }
    TocarSom(1);
    MostraMensagem(QStringLiteral("Não é possível iniciar/estornar a pesagem! ") + QLatin1Char('\n') +
                       QStringLiteral("Não existe Ordem de Produção Tendal ativa  para a empresa ") +
                       oradb::numberText(Contexto.CODIGO_EMPRESA),
                   27);
    // Set to 0 so that the table of an earlier reading is not used for this piece.
    id_tabela_pcp_tendal = 0;
    return false;
}

// ---- the label field and its companions

void TF_PesagemDesossaDetalhe::ligaLeitura() {
    using platform::connect;
    // Codes come in two ways, as packets from the reader and as text in the label field; both end
    // in DataPacketLeitorPacket, where the busy test is made.
    connect(ComDataPacketLeitor, &platform::TComDataPacket::Packet, this,
            [this](const QString& p) { DataPacketLeitorPacket(ComDataPacketLeitor, p); });
    // Qt sends this signal on Enter and also when the field loses the focus, so Edit6Exit has to
    // cope with being called while a message is open.
    connect(Edit6, &QLineEdit::editingFinished, this, [this] { Edit6Exit(); });
    // toggled also fires when code changes the box, not just on a click. DataPacketLeitorPacket
    // and Edit6Exit count on that to have the field enabled or disabled along with it.
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(btnOp, &QToolButton::clicked, this, [this] { btnOpClick(); });
}

void TF_PesagemDesossaDetalhe::Edit6Exit() {
    if (ocupado()) return;  // the focus left because a message or a booking is running
    const int modo = cxRadioGroup1->ItemIndex();
    const QString texto = Edit6->text().trimmed();
    // The field is locked while it holds a code, so nothing more is typed into it during the
    // reading, and opened again when it is empty.
    Edit6->setEnabled(texto.isEmpty());
    if (UsaLeitor(modo) && CheckBox2->isChecked() && parametroPeriferico.TipoLeitor == QLatin1String("L")) {
        // Cleared before the reading, so that the tests below see what this code caused and not
        // the previous one.
        leitor_usb = false;
        erroUSB = false;
    }
    if (!texto.isEmpty()) DataPacketLeitorPacket(ComDataPacketLeitor, texto);
    // The reading marked an error, so the field is emptied and opened for the code to be read
    // again.
    if (erroUSB) {
        Edit6->clear();
        Edit6->setEnabled(true);
    }
    if (leitor_usb || erroUSB) {
        // Checking the box fires toggled, which calls CheckBox2Click. If it is already checked
        // there is no change and no signal, so the method is called directly.
        if (!CheckBox2->isChecked()) CheckBox2->setChecked(true);
        else CheckBox2Click();
    }
}

void TF_PesagemDesossaDetalhe::Edit6KeyDown(int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_F3 && btnOp->isVisible()) {
        // The key comes by reference; zero tells the caller that it was used, so it has no further
        // effect.
        Key = 0;
        btnOp->click();
    }
}

void TF_PesagemDesossaDetalhe::CheckBox2Click() {
    if (CheckBox2->isChecked()) {
        // Enabled before the focus is asked for, as a disabled field cannot take it.
        Edit6->setEnabled(true);
        Edit6->setStyleSheet(QString());
        Edit6->setFocus();
    } else if (Edit6->isEnabled()) {
        // Runs just when the field is enabled. A field that Edit6Exit has locked with a code in it
        // keeps its text.
        Edit6->clear();
        Edit6->setEnabled(false);
        Edit6->setStyleSheet(QStringLiteral("background-color: palette(button)"));
    }
}

void TF_PesagemDesossaDetalhe::btnOpClick() {
    const QString produto = Edit3->text().trimmed();
    if (produto.isEmpty()) {
        // Keeps the change of focus to the message from starting a reading through Edit6Exit.
        Ocupado ocupado(*this);
        platform::MessageBox(QStringLiteral("Atenção! É necessário informar o produto. "), QStringLiteral("Atenção"),
                             platform::MsgIcon::Warning);
        return;
    }
    Edit6->setEnabled(true);
    Edit6->setFocus();
    oradb::Variant etiqueta;
    {
        // This guard ends with the inner block, before Edit6Exit is called below; were it still
        // held, Edit6Exit would return at once and the chosen label would not be read.
        Ocupado ocupado(*this);
        TF_PesquisaGlobal5 f(this);
        // the product is bound, never written into the statement
        etiqueta = f.Open(QString::fromUtf8(kSqlLotesAgrupados), 4, 1, 0, pgSingle, QString(),
                          {{QStringLiteral("CODIGO_PRODUTO"), oradb::Variant(produto)}});
    }
    // The operator closed the search without choosing; the label field stays open for a code.
    if (etiqueta.isNull() || etiqueta.toString().isEmpty()) return;
    Edit6->setText(etiqueta.toString());
    // The chosen label is handled like one typed in. Lot 123 of product 456 comes as
    // "OP00000012300000456", with nine digits for the lot and eight for the product.
    Edit6Exit();
}
