// Pallet feeding: a hanging-rail pallet is consumed in one weighing, the weight shared among its
// boxes in proportion to their own weights; a grouped-by-lot label takes boxes of a production
// table ("OP") or a receiving ("RP") until the weighed amount is reached, regroups them into one
// box of that amount (consumed) and one with the rest. Each booking is one transaction that the
// pallet routine owns alone.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "platform/app/Exception.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"
#include "production/station/Gravacao.h"
#include "production/station/MensagensPesagemDesossa.h"
#include "production/station/Consulta.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Confirmacao.h"
#include "production/station/rules/Modos.h"
#include "production/station/rules/Pallet.h"
#include "ui/base/Mensagem.h"

#include <QCoreApplication>
#include <malloc.h>
#include <memory>
#include <stdexcept>

using station::prepara;

using namespace station;

// Prepares the recording statement and the confirmation's queries (Confirmacao.cpp).
void preparaConfirmacao(TF_PesagemDesossaDetalhe& f);

namespace {

// The pallet's boxes that no production row consumed yet, by product; blocked when any box of
// the pallet is; the family check only when the yield control is on.
const char* const kSqlPallet = R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA, L.ID_PALLET, L.ID_LOTE_ENTRADA,
       (SELECT MAX(NVL(B.BLOQUEADO, 0)) FROM VORKA_PCP.LOTE_ENTRADA B WHERE B.ID_PALLET = L.ID_PALLET) BLOQUEADO,
       P.CODIGO_PRODUTO,
       DECODE(NVL(C.UTILIZA_RENDIMENTO, 0), 0, 1,
              1, (SELECT MAX(1) FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F
                   WHERE F.ID_FAMILIA = :ID_FAMILIA AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL),
              NULL) EXISTE_PRODUTO_RENDIMENTO,
       SUM(L.PESO) OVER () PESO_TOTAL, L.PESO
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA.CONFIG_VORKA C
 WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
   AND L.ID_PALLET = :ID_PALLET
   AND NOT EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)
 ORDER BY P.CODIGO_PRODUTO, L.ID_LOTE_ENTRADA)";

// Boxes of the same pallet (not consumed) whose product belongs to a hanging-rail product line.
const char* const kSqlValidaPalletTendal = R"(SELECT /*PRG #5107*/ COUNT(*) QTDE
  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_VEN.LINHA LI
 WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.CODIGO_LINHA = LI.CODIGO_LINHA AND LI.ORIGEM = 'T'
   AND L.ID_PALLET = :ID_PALLET
   AND NOT EXISTS (SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA))";

// Boxes of a production table ("OP") or of a receiving ("RP", the receiving standing for the
// pallet) of one product, in stock, of the order's traceability when it has one.
const char* const kSqlPalletAgrupadoPorLote = R"(SELECT /*PRG #5107*/ X.*, SUM(X.PESO) OVER (PARTITION BY X.ID_PALLET) PESO_TOTAL_PALLET,
       SUM(X.PESO) OVER () PESO_TOTAL
  FROM (SELECT 'OP' TIPO, L.NUMERO_CAIXA, L.DATA_PRODUCAO, NVL(L.ID_PALLET, 0) ID_PALLET, L.ID_LOTE_ENTRADA,
               P.CODIGO_PRODUTO, L.PESO
          FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P
         WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND :TIPO = 'OP'
           AND L.ID_TABELA_PCP = :ID_CHAVE AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO
           AND NVL(L.EXPEDIDO, 0) = 0 AND NVL(L.CANCELADO, 0) = 0
           AND (:ID_RASTREIO_ORIGEM = 0 OR NVL(L.ID_RASTREIO_ORIGEM, 0) = :ID_RASTREIO_ORIGEM)
        UNION ALL
        SELECT 'RP' TIPO, L.NUMERO_CAIXA, L.DATA_PRODUCAO, I.ID_RECEPCAO_PRODUTO ID_PALLET, L.ID_LOTE_ENTRADA,
               P.CODIGO_PRODUTO, L.PESO
          FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.ITEM_RECEPCAO_PRODUTO I, VORKA_VEN.PRODUTO P
         WHERE L.ID_ITEM_RECEPCAO_PRODUTO = I.ID_ITEM_RECEPCAO_PRODUTO AND L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
           AND :TIPO = 'RP' AND I.ID_RECEPCAO_PRODUTO = :ID_CHAVE AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO
           AND NVL(L.EXPEDIDO, 0) = 0 AND NVL(L.CANCELADO, 0) = 0
           AND (:ID_RASTREIO_ORIGEM = 0 OR NVL(L.ID_RASTREIO_ORIGEM, 0) = :ID_RASTREIO_ORIGEM)) X
 ORDER BY X.DATA_PRODUCAO, X.ID_PALLET, X.NUMERO_CAIXA)";

// The new box of a regrouping: the box itself ("OP") or the one made for the receiving item ("RP").
const char* const kSqlNovaLoteEntrada = R"(SELECT /*PRG #5107*/ L.NUMERO_CAIXA, L.ID_LOTE_ENTRADA
  FROM VORKA_PCP.LOTE_ENTRADA L
 WHERE (:TIPO = 'OP' AND L.ID_LOTE_ENTRADA = :ID_NOVO) OR (:TIPO = 'RP' AND L.ID_ITEM_RECEPCAO_PRODUTO = :ID_NOVO))";

// Order finder: the started order of the raw material on the list's date (hanging rail: of the
// slaughter record's lot; grouped: of the production table), on this terminal when the company
// assigns orders to terminals.
const char* const kSqlOrdemPallet = R"(SELECT /*PRG #5107*/ OP.ID_ORDEM_PRODUCAO
  FROM VORKA_PCP.ORDEM_PRODUCAO OP
 WHERE OP.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND OP.DATA = :DATA_DESOSSA
   AND %1
   AND ((:CONTROLA_PRODUCAO_TERMINAL = 0)
     OR EXISTS (SELECT 1 FROM VORKA_PCP.ORDEM_PRODUCAO_TERMINAL OPT, VORKA_PCP.PARAMETRO_BALANCA PB
                 WHERE OPT.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND OPT.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA
                   AND PB.ESTACAO = :TERMINAL))
 ORDER BY OP.ID_ORDEM_PRODUCAO)";
const char* const kFiltroTendal = "EXISTS (SELECT 1 FROM VORKA_PEC.REGISTRO_ABATE RA "
                                  "WHERE RA.ID_LOTE_ABATE = OP.ID_LOTE_ABATE AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)";
const char* const kFiltroAgrupado = "OP.ID_TABELA_PCP = :ID_TABELA_PCP";

// Columns a regrouped box copies from the newest box it replaces.
const char* const kColunasCopiadas =
    "SEQUENCIAL_PRODUTO, TARA_TOTAL, TARA_EMBALAGEM, TARA_CAIXA, DATA_PRODUCAO, DATA_VALIDADE, DATA_ABATE, DATA_IMPRESSA, "
    "DATA_CONGELAMENTO, NUMERO_LOTE, ID_PARAMETRO_LOTE, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_ORDEM_PRODUCAO, "
    "ID_LINHA_PRODUCAO, ID_LOCAL_PRODUCAO, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, TIPO_MOVIMENTO, "
    "ESPECIE_MOVIMENTO, ID_EMBALAGEM, TIPO_EMBALAGEM, EXCLUI_ESTOQUE, REPROCESSAMENTO, REIMPRESSAO, PRODUCAO, "
    "ID_LOTE_ANTERIOR, SEGUNDA_VIA, LIBERADO, BLOQUEADO, CANCELADO, DATA_CANCELAMENTO, USUARIO_CANCELAMENTO, EXPEDIDO, "
    "ID_ITEM_PEDIDO_LOTE, ID_ITEM_RECEPCAO_PRODUTO, ID_RASTREIO_ORIGEM, ID_RECEPCAO_ORIGEM, CODIGO_SIF, SEXO, ORIGEM, "
    "ID_PALLET, ID_GANCHEIRA, ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, BANDA, CRACHA, ID_IDIOMA, CODIGO_CLIENTE, "
    "NOME_TERMINAL, DATA_CRIACAO, PROCEDENCIA, ID_RECEPCAO_ITEM_RASTREADO, QUARTEIO, DESOSSA, DATA_ETIQUETA";

// Regrouping of production boxes ("OP"): the boxes listed become one box of :NOVO_PESO
// (:ID_NOVO) and, when something is left, one with the rest; each new box copies the newest box,
// takes over a production row that made the old boxes, and a copy of its current-account movement.
// Doubled colons are assignments (a single colon names a parameter).
QStringList TextoRegrupamentoOP() {
    const QString colunas = QString::fromLatin1(kColunasCopiadas);
    QString copia = colunas;
    copia.replace(QStringLiteral(", "), QStringLiteral(", L."));
    return {
        QStringLiteral("DECLARE"),
        QStringLiteral("  v_total NUMBER ::= 0;"),
        QStringLiteral("  v_quantidade NUMBER ::= 0;"),
        QStringLiteral("  v_ultimo NUMBER;"),
        QStringLiteral("  v_linha NUMBER;"),
        QStringLiteral("  v_restante NUMBER;"),
        QStringLiteral("  v_id NUMBER;"),
        QStringLiteral("  v_peso NUMBER;"),
        QStringLiteral("  v_numero VARCHAR2(40);"),
        QStringLiteral("  v_novas NUMBER ::= 0;"),
        QStringLiteral("  v_vinculo NUMBER;"),
        QStringLiteral("  v_pesagem NUMBER;"),
        QStringLiteral("  v_conta NUMBER;"),
        QStringLiteral("BEGIN"),
        QStringLiteral("  FOR r IN (SELECT /*PRG #5107*/ L.ID_LOTE_ENTRADA, L.PESO, L.QUANTIDADE,"),
        QStringLiteral("                   NVL(T.ID_LINHA_PRODUCAO, L.ID_LINHA_PRODUCAO) ID_LINHA_PRODUCAO"),
        QStringLiteral("              FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PCP.TABELA_PCP T"),
        QStringLiteral("             WHERE L.ID_TABELA_PCP = T.ID_TABELA_PCP(+) AND L.ID_LOTE_ENTRADA IN (/* ClausulaIN */)"),
        QStringLiteral("             ORDER BY L.ID_LOTE_ENTRADA DESC) LOOP"),
        QStringLiteral("    IF v_ultimo IS NULL THEN"),
        QStringLiteral("      v_ultimo ::= r.ID_LOTE_ENTRADA;"),
        QStringLiteral("      v_linha ::= r.ID_LINHA_PRODUCAO;"),
        QStringLiteral("    END IF;"),
        QStringLiteral("    v_total ::= v_total + r.PESO;"),
        QStringLiteral("    v_quantidade ::= v_quantidade + NVL(r.QUANTIDADE, 1);"),
        QStringLiteral("  END LOOP;"),
        QStringLiteral("  IF v_ultimo IS NOT NULL THEN"),
        QStringLiteral("    FOR c IN (SELECT SQ_CONTA_CORRENTE FROM VORKA_VEN.CONTA_CORRENTE_PRODUTO WHERE ID_LOTE_ENTRADA = v_ultimo"),
        QStringLiteral("               ORDER BY SQ_CONTA_CORRENTE DESC) LOOP"),
        QStringLiteral("      IF v_conta IS NULL THEN v_conta ::= c.SQ_CONTA_CORRENTE; END IF;"),
        QStringLiteral("    END LOOP;"),
        QStringLiteral("    v_restante ::= v_total;"),
        QStringLiteral("    v_id ::= :ID_NOVO;"),
        QStringLiteral("    WHILE v_restante > 0 LOOP"),
        QStringLiteral("      v_numero ::= VORKA_PCP.PKG_LOTE_ENTRADA.GERA_NUMERO_CAIXA(v_linha);"),
        QStringLiteral("      IF v_novas = 0 THEN"),
        QStringLiteral("        v_peso ::= :NOVO_PESO;"),
        QStringLiteral("      ELSE"),
        QStringLiteral("        SELECT VORKA_PCP.SQ_LOTE_ENTRADA.NEXTVAL INTO v_id FROM DUAL;"),
        QStringLiteral("        v_peso ::= v_total - :NOVO_PESO;"),
        QStringLiteral("      END IF;"),
        QStringLiteral("      v_novas ::= v_novas + 1;"),
        QStringLiteral("      v_restante ::= v_restante - v_peso;"),
        QStringLiteral("      INSERT /*PRG #5107*/ INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, QUANTIDADE,"),
        QStringLiteral("        USUARIO_CRIACAO, ") + colunas + QStringLiteral(")"),
        QStringLiteral("      SELECT v_id, v_numero, v_peso, 1, USER, L.") + copia,
        QStringLiteral("        FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = v_ultimo;"),
        QStringLiteral("      v_vinculo ::= 0;"),
        QStringLiteral("      v_pesagem ::= NULL;"),
        QStringLiteral("      FOR p IN (SELECT DISTINCT S.ID_PESAGEM_DESOSSA FROM VORKA_PEC.PESAGEM_DESOSSA_SAIDA_AUTO S"),
        QStringLiteral("                 WHERE S.ID_LOTE_ENTRADA IN (/* ClausulaIN */) ORDER BY S.ID_PESAGEM_DESOSSA) LOOP"),
        QStringLiteral("        v_vinculo ::= v_vinculo + 1;"),
        QStringLiteral("        IF v_vinculo = v_novas THEN v_pesagem ::= p.ID_PESAGEM_DESOSSA; END IF;"),
        QStringLiteral("      END LOOP;"),
        QStringLiteral("      IF v_pesagem IS NOT NULL THEN"),
        QStringLiteral("        INSERT INTO VORKA_PEC.PESAGEM_DESOSSA_SAIDA_AUTO (ID_PESAGEM_DESOSSA_SAIDA_AUTO, ID_PESAGEM_DESOSSA,"),
        QStringLiteral("          ID_LOTE_ENTRADA) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA_SAIDA_AUTO.NEXTVAL, v_pesagem, v_id);"),
        QStringLiteral("      END IF;"),
        QStringLiteral("      IF v_conta IS NOT NULL THEN"),
        QStringLiteral("        INSERT INTO VORKA_VEN.CONTA_CORRENTE_PRODUTO (SQ_CONTA_CORRENTE, SEQUENCIAL_CONTA_CORRENTE,"),
        QStringLiteral("          ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, DATA_MOVIMENTO, OPERACAO, PESO, CODIGO_EMPRESA,"),
        QStringLiteral("          QUANTIDADE, USUARIO, QUANTIDADE2, HISTORICO)"),
        QStringLiteral("        SELECT (SELECT NVL(MAX(X.SQ_CONTA_CORRENTE), 0) + 1 FROM VORKA_VEN.CONTA_CORRENTE_PRODUTO X),"),
        QStringLiteral("               VORKA_VEN.SQ_CONTA_CORRENTE_PRODUTO.NEXTVAL, C.ID_PESAGEM_DESOSSA, v_id, C.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               C.DATA_MOVIMENTO, C.OPERACAO, C.PESO, C.CODIGO_EMPRESA, v_peso, USER, 1, v_numero"),
        QStringLiteral("          FROM VORKA_VEN.CONTA_CORRENTE_PRODUTO C WHERE C.SQ_CONTA_CORRENTE = v_conta;"),
        QStringLiteral("      END IF;"),
        QStringLiteral("    END LOOP;"),
        QStringLiteral("    DELETE /*PRG #5107*/ FROM VORKA_PEC.PESAGEM_DESOSSA_SAIDA_AUTO WHERE ID_LOTE_ENTRADA IN (/* ClausulaIN */);"),
        QStringLiteral("    DELETE /*PRG #5107*/ FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA IN (/* ClausulaIN */);"),
        QStringLiteral("  END IF;"),
        QStringLiteral("END;"),
    };
}

void preparaPallet(TF_PesagemDesossaDetalhe& f) {
    prepara(f.Q_Pallet, &f, "Q_Pallet", QString::fromUtf8(kSqlPallet));
    prepara(f.Q_ValidaPalletTendal, &f, "Q_ValidaPalletTendal", QString::fromUtf8(kSqlValidaPalletTendal));
    prepara(f.Q_PalletAgrupadoPorLote, &f, "Q_PalletAgrupadoPorLote", QString::fromUtf8(kSqlPalletAgrupadoPorLote));
    prepara(f.Q_NovaLoteEntrada, &f, "Q_NovaLoteEntrada", QString::fromUtf8(kSqlNovaLoteEntrada));
    if (f.Q_InsereLoteEntradaBackup.SQL.Text().isEmpty()) {
        f.Q_InsereLoteEntradaBackup.setDatabaseName(db::kDataBase);
        f.Q_InsereLoteEntradaBackup.SQL.assign(TextoRegrupamentoOP());
        f.Q_InsereLoteEntrada.setDatabaseName(db::kDataBase);
    }
}

// A number cut out of a label code; 0 when the characters do not convert.
double numeroDoCodigo(const QString& texto, bool* ok = nullptr) {
    bool convertido = false;
    const double v = texto.trimmed().toDouble(&convertido);
    if (ok) *ok = convertido;
    return convertido ? v : 0;
}

}  // namespace

void TF_PesagemDesossaDetalhe::PreparaPallet() { preparaPallet(*this); }

void TF_PesagemDesossaDetalhe::AbrePallet(double id_pallet) {
    preparaPallet(*this);
    Q_Pallet.Close();
    Q_Pallet.ParamByName(QStringLiteral("ID_PALLET")).setAsFloat(id_pallet);
    Q_Pallet.ParamByName(QStringLiteral("ID_FAMILIA")).setAsFloat(Contexto.ordem.ID_FAMILIA);
    Q_Pallet.Open();
}

void TF_PesagemDesossaDetalhe::LiberaMemoria() {
    // Gives the freed heap back to the system, then lets pending repaints through; nothing waits.
    malloc_trim(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

namespace {

// The order a pallet's raw material belongs to; 0 when none.
double ordemDoPallet(TF_PesagemDesossaDetalhe& f, bool tendal, double chave, double sequencialProduto) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QString::fromUtf8(kSqlOrdemPallet).arg(QString::fromLatin1(tendal ? kFiltroTendal : kFiltroAgrupado)));
    q.ParamByName(tendal ? QStringLiteral("ID_REGISTRO_ABATE") : QStringLiteral("ID_TABELA_PCP")).setAsFloat(chave);
    q.ParamByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(sequencialProduto);
    q.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(f.Contexto.dataDesossa);
    q.ParamByName(QStringLiteral("TERMINAL")).setAsString(f.Contexto.terminal);
    q.ParamByName(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).setAsInteger(f.Contexto.CONTROLA_PRODUCAO_TERMINAL);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
}

// Moves the station to an order of its selector: the selector, the table shown and the order
// the bookings go to.
void selecionaOrdem(TF_PesagemDesossaDetalhe& f, double id) {
    if (id == f.OrdemAtual() || !f.Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(id)})) return;
    {
        const QSignalBlocker bloqueio(f.cmbOrdemProducao);
        f.cmbOrdemProducao->setCurrentIndex(f.cmbOrdemProducao->findData(id));
    }
    f.txtOrdemProducao->setText(oradb::numberText(f.Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat()));
    if (f.Contexto.localizaOrdem)
        if (auto o = f.Contexto.localizaOrdem(id)) f.Contexto.ordem = *o;
    f.AtualizaNumeroCarcaca();
}

// Looks the order of the first box up and moves to it, unless a pallet is being validated.
void ordemDaPrimeiraCaixa(TF_PesagemDesossaDetalhe& f, const QString& numero, bool tendal, double tabela) {
    f.AbreLoteEntrada(numero);
    if (f.Q_LoteEntrada.IsEmpty()) return;
    const double produto = f.Q_LoteEntrada.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
    const double chave = tendal ? numeroDoCodigo(numero.mid(1, 13)) : tabela;
    const double ordem = ordemDoPallet(f, tendal, chave, produto);
    if (ordem != 0 && !f.ValidandoPallet) selecionaOrdem(f, ordem);
}

// The refusal of a pallet label: message, failure marks by the station's rule, error sound.
void recusaPallet(TF_PesagemDesossaDetalhe& f, const QString& texto) {
    {
        TF_PesagemDesossaDetalhe::Ocupado ocupado(f);
        MostraMensagem(texto, 20);
    }
    f.MarcaFalha(false);
    f.TocarSom(1);
}

// A refusal of a weighing on the message panel: sound, failure, weighing stopped, confirm off.
void recusaPesagem(TF_PesagemDesossaDetalhe& f, const QString& texto, int tamanho) {
    f.MostraPainel(texto, tamanho);
    f.TocarSom(1);
    f.v_erro = true;
    f.Pesando = false;
    f.B_Confirma->setEnabled(false);
    if (f.Edit3->isEnabled()) f.Edit3->setFocus();
}

// Limits of the product and the production-row identifier of one weighing; false (after the
// warning form) when `peso` falls outside the limits and `verifica` asks for the check.
bool limitesDaPesagem(TF_PesagemDesossaDetalhe& f, double peso, bool verifica, double& id) {
    const QString produto = f.Edit3->text().trimmed();
    f.Q_PesoBruto.Close();
    f.Q_PesoBruto.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
    f.Q_PesoBruto.Open();
    f.PesoMedioProduto = f.Q_PesoBruto.IsEmpty() ? 0 : f.Q_PesoBruto.Fields(0).AsFloat();
    auto parametro = [&](const char* c) {
        return f.Q_Parametros.IsEmpty() ? 0.0 : f.Q_Parametros.FieldByName(QString::fromLatin1(c)).AsFloat();
    };
    const LimitesPeso limites = Limites(f.PesoMedioProduto, parametro("LIMITE_PESO_MINIMO"), parametro("LIMITE_PESO_MAXIMO"));
    f.PesoMinimo = limites.minimo;
    f.PesoMinimoBalanca = limites.minimo;
    id = db::ProximoSequencial(QStringLiteral("VORKA_PEC.SQ_PESAGEM_DESOSSA"));
    if (!verifica || VerificaLimite(peso, limites) == Limite::Dentro) return true;
    TF_PesagemDesossaDetalhe::Ocupado ocupado(f);
    f.SpeedButton10Click();
    auto aviso = std::make_unique<TF_MensagensPesagemDesossa>(&f);
    QFont fonte = aviso->Label1->font();
    fonte.setPointSize(16);
    aviso->Label1->setFont(fonte);
    aviso->Label1->setText(TextoPesoInvalido(peso, limites));
    aviso->B_Continuar->hide();
    f.Mensagem = TextoMensagem(true, id, f.numero_carcaca, peso);
    f.idPesagemAviso = id;
    f.TocarSom(1);
    f.MarcaFalha(false);
    aviso->ShowModal();
    f.Pesando = false;
    return false;
}

// Books one weighed box of a pallet with the recording statement (no quartering): false, with
// the failure marked, when a check refuses it.
bool gravaCaixaPallet(TF_PesagemDesossaDetalhe& f, double peso, double id) {
    const int modo = f.cxRadioGroup1->ItemIndex();
    preparaConfirmacao(f);
    f.B_Confirma->setEnabled(f.ChkPesagemManual->isChecked() || f.parametroPeriferico.protocoloBalancaPrix == 1);
    const QString produto = f.Edit3->text().trimmed();
    const oradb::Variant seqProduto = db::BuscaValor(QStringLiteral("VORKA_VEN.PRODUTO"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                                                     QStringLiteral("CODIGO_PRODUTO"), QString(), oradb::Variant(produto));
    const double sequencial = seqProduto.isNull() ? 0 : seqProduto.toDouble();
    for (const auto& [campo, texto] :
         {std::pair{f.edtTaraGancheira, "Valor da tara gancheira não pode ser menor que zero!"},
          std::pair{f.NumEdit1, "Valor da tara carretilha não pode ser menor que zero!"}}) {
        if (campo->value() >= 0) continue;
        recusaPesagem(f, QString::fromUtf8(texto), 20);
        if (campo->isEnabled()) campo->setFocus();
        return false;
    }
    f.AtualizaNumeroCarcaca();
    ValoresGravacao v;
    v.set("PRODUTO_COMPOSTO", 0.0);
    v.set("INSERE_QUARTEIO", 0.0);
    v.set("ATUALIZA_TARA_GANCHEIRA", 0.0);
    v.set("SEQUENCIAL_PRODUTO", sequencial);
    v.set("NUMERO", f.numero_carcaca);
    v.set("ID_PESAGEM_DESOSSA", id);
    v.set("ID_ORDEM_PRODUCAO", f.OrdemAtual());
    v.set("USUARIO", f.Usuario_conectado);
    v.set("FORMA_ENTRADA", QString(CodigoModo(modo)));
    v.set("TARA_CARRETILHA", f.NumEdit1->value());
    v.set("TARA_BALANCIM", f.edtTaraBalancim->value());
    v.set("TARA_GANCHEIRA", f.edtTaraGancheira->value());
    v.set("TARA_CARRETILHA_PRODUTO", f.tara_carretilha_produto);
    v.set("TARA_GANCHEIRA_PRODUTO", f.tara_gancheira_produto);
    if (UsaLeitor(modo) && f.id_registro_abate != 0) v.set("ID_REGISTRO_ABATE", f.id_registro_abate);
    v.set("PESO", peso);
    if (f.banda == 1 || f.banda == 2) v.set("BANDA", f.banda);
    if (f.pnlDadosEspecie->isVisible()) {
        v.setId("ID_QUALIDADE_CARCACA", f.DBLookupComboBox3->currentData().toDouble());
        v.setId("ID_TIPIFICACAO_GADO", f.DBLookupComboBox2->currentData().toDouble());
        v.setId("ID_ESPECIE_GADO", f.DBLookupComboBox1->currentData().toDouble());
    }
    if (UsaLeitor(modo)) v.set("ETIQUETA_RASTREABILIDADE", f.Edit6->text());
    const double endereco = f.DBLookupComboBox4->currentIndex() >= 0 ? f.DBLookupComboBox4->currentData().toDouble() : 0;
    v.setId("ID_ENDERECO_ALMOXARIFADO", UsaLeitor(modo) && f.id_endereco_almoxarifado != 0 ? f.id_endereco_almoxarifado : endereco);
    v.setId("ID_LOTE_ENTRADA", f.id_lote_entrada);
    if (f.Contexto.localProducao != 0) v.set("ID_LOCAL_PRODUCAO", f.Contexto.localProducao);
    const bool caixaLida = f.Q_LoteEntrada.Active() && !f.Q_LoteEntrada.IsEmpty();
    if (f.utiliza_rendimento == 1) {
        // a refusal there shows its form, marks the failure and leaves
        try {
            f.VerificaRendimentoFamilia(modo, id, peso, caixaLida);
        } catch (const std::exception&) {
            throw;
        } catch (...) {
            return false;
        }
    }
    double agora = db::DataHoraServidor();
    if (f.utiliza_rendimento == 1) {
        const QString inicio = f.Q_Parametros.IsEmpty() ? QString() : f.Q_Parametros.FieldByName(QStringLiteral("HORA_INICIO_DIA")).AsString();
        if (MovimentoDiaAnterior(platform::FormatDateTime(QStringLiteral("hh:nn"), agora), inicio)) agora -= 1;
        v.setId("ID_PARAMETRO_LOTE", f.id_parametro_lote);
    }
    v.set("DATA_MOVIMENTO", oradb::Variant::date(agora));
    v.set("NOME_TERMINAL", f.nomeTerminal);
    if (f.pnlRecipienteIndustrial->isVisible() && f.Q_RecipienteIndustrial.Active() && !f.Q_RecipienteIndustrial.IsEmpty() &&
        f.cmbRecipienteIndustrial->currentIndex() >= 0) {
        v.set("ID_RECIPIENTE_INDUSTRIAL", f.Q_RecipienteIndustrial.FieldByName(QStringLiteral("ID_RECIPIENTE_INDUSTRIAL")).Value());
        v.set("PESO_RECIPIENTE", f.Q_RecipienteIndustrial.FieldByName(QStringLiteral("PESO")).Value());
    }
    v.set("QTDE_VARA", double(f.edtVaras->value()));
    v.set("TARA_TOTAL_VARA", f.vTaraTotalVara);
    v.setId("ID_TABELA_PCP_TENDAL", f.id_tabela_pcp_tendal);
    VinculaGravacao(f.Q_PrincipalGrava, v);
    f.Q_PrincipalGrava.ExecSQL();
    f.AtualizaNumeroCarcaca();
    f.Label28->show();
    f.pnlMensagem->hide();
    f.Timer1->setEnabled(true);
    return true;
}

// The end of a pallet booking: rolled back on failure, committed otherwise (a failed commit is
// reported and rolled back).
void fechaTransacao(TF_PesagemDesossaDetalhe& f, oradb::Database* base, bool dono) {
    if (!dono || !base->InTransaction()) return;
    if (f.v_erro) {
        base->Rollback();
        return;
    }
    try {
        base->Commit();
    } catch (const std::exception& e) {
        if (base->InTransaction()) base->Rollback();
        f.v_erro = true;
        f.TocarSom(1);
        platform::MessageBox(platform::exceptionMessage(e) + QLatin1Char('\n') +
                                 QStringLiteral("Problemas ao confirmar processo. Processo cancelado!"),
                             QStringLiteral(".:: Erro ::."), platform::MsgIcon::Error);
    }
}

// The closing of a pallet booking: its transaction ended, the pallet reading and its list
// cleared, the label field emptied for the next label.
void encerraPallet(TF_PesagemDesossaDetalhe& f, oradb::Database* base, bool dono, bool& lendo,
                   std::vector<TF_PesagemDesossaDetalhe::CaixaPallet>& lista) {
    fechaTransacao(f, base, dono);
    if (f.v_erro) {
        f.AtualizaGrids();
        f.LimpaDados();
    }
    lendo = false;
    lista.clear();
    if (f.ChkPesagemManual->isChecked() && f.leitor_usb) {
        f.Edit6->setEnabled(true);
        f.Edit6->setFocus();
    }
    f.Edit6->clear();
    f.CodBarra.clear();
}

// An exception inside a pallet booking: everything of it is rolled back and reported.
void falhaPallet(TF_PesagemDesossaDetalhe& f, oradb::Database* base, bool dono, const std::exception& e) {
    if (dono && base->InTransaction()) base->Rollback();
    f.v_erro = true;
    f.TocarSom(1);
    TF_PesagemDesossaDetalhe::Ocupado ocupado(f);
    platform::MessageBox(platform::exceptionMessage(e) + QLatin1Char('\n') +
                             QStringLiteral("Problemas ao confirmar processo. Processo cancelado!"),
                         QStringLiteral(".:: Erro ::."), platform::MsgIcon::Error);
}

// Starts the pallet's own transaction; one left open by someone else is never adopted.
bool iniciaTransacao(oradb::Database* base) {
    if (base->InTransaction())
        throw std::runtime_error("Já existe uma transação aberta nesta sessão; a pesagem do pallet não foi gravada.");
    base->StartTransaction();
    return true;
}

}  // namespace

bool TF_PesagemDesossaDetalhe::alimentarPalletTendal() {
    // the flag follows the result, whoever reads the label
    vLendoPalletTendal = false;
    vLendoPalletTendal = carregaPalletTendal();
    return vLendoPalletTendal;
}

bool TF_PesagemDesossaDetalhe::carregaPalletTendal() {
    preparaPallet(*this);
    const int modo = cxRadioGroup1->ItemIndex();
    const QString codigo = CodBarra.trimmed();
    // 1
    AbrePallet(numeroDoCodigo(codigo.mid(1)));
    if (!Q_Pallet.IsEmpty()) Edit3->setText(Q_Pallet.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
    // 2
    if (!Q_Pallet.IsEmpty()) ordemDaPrimeiraCaixa(*this, Q_Pallet.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString(), true, 0);
    // 3
    Edit3Exit();
    // 4
    if (!codigo.startsWith(QLatin1Char('P')) || modo != mLeitorBalanca) return false;
    cdsPalletTendal.clear();
    if (Q_Pallet.IsEmpty()) {
        recusaPallet(*this, QStringLiteral("Pallet não Encontrado!"));
        return false;
    }
    Q_ValidaPalletTendal.Close();
    Q_ValidaPalletTendal.ParamByName(QStringLiteral("ID_PALLET")).setAsFloat(Q_Pallet.FieldByName(QStringLiteral("ID_PALLET")).AsFloat());
    Q_ValidaPalletTendal.Open();
    if (Q_Pallet.RecordCount() != Q_ValidaPalletTendal.Fields(0).AsInteger()) return false;
    // a pallet that weighs nothing cannot share a weight
    if (Q_Pallet.FieldByName(QStringLiteral("PESO_TOTAL")).AsFloat() <= 0) {
        recusaPallet(*this, kSemEtiquetasNaOP);
        return false;
    }
    auto campo = [&](const char* c) { return Q_Pallet.FieldByName(QString::fromLatin1(c)); };
    std::vector<CaixaPallet> lista;
    for (int r = 0; r < Q_Pallet.RecordCount(); ++r) {
        Q_Pallet.setRecNo(r + 1);
        const QString numero = campo("NUMERO_CAIXA").AsString();
        CodBarra = numero;
        if (numero.startsWith(QLatin1Char('R'))) {
            // a quarter box: its side must meet the destination's requirements
            AbreLoteEntrada(numero);
            const QChar lado = numero.size() >= 15 ? numero.at(14) : QChar();
            const QString banda = lado == QLatin1Char('A') ? QStringLiteral("1") : lado == QLatin1Char('B') ? QStringLiteral("2") : QString(lado);
            id_registro_abate = 0;
            id_carcaca_pesagem = 0;
            if (!ValidaExigenciasDestino(banda)) {
                MarcaFalha(false);
                erroUSB = true;
                Pesando = false;
                B_Confirma->setEnabled(false);
                break;
            }
        }
        CaixaPallet c;
        c.CODIGO_PRODUTO = campo("CODIGO_PRODUTO").AsString();
        c.CODBAR_ETIQUETA = numero;
        c.PESO_LOTE_ENTRADA = campo("PESO").AsFloat();
        c.PESO_TOTAL = campo("PESO_TOTAL").AsFloat();
        c.ID_ETIQUETA = campo("ID_LOTE_ENTRADA").AsFloat();
        c.ID_PALLET = campo("ID_PALLET").AsFloat();
        lista.push_back(c);
        LiberaMemoria();
    }
    if (v_erro) return false;
    cdsPalletTendal = std::move(lista);
    Pesando = true;
    if (modo == mLeitorBalanca) pnlMensagem->show();
    return true;
}

void TF_PesagemDesossaDetalhe::ConfirmaPalletTendal(const QString&, double peso) {
    Ocupado ocupado(*this);
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    bool dono = false;
    // 1. A refusal of an earlier weighing was reported then; it never cancels this one.
    Pesando = false;
    v_erro = false;
    int gravadas = 0;
    try {
        dono = iniciaTransacao(base);
        // 2
        std::vector<double> pesos;
        for (const CaixaPallet& c : cdsPalletTendal) pesos.push_back(c.PESO_LOTE_ENTRADA);
        const ParcelasPallet parcelas = ParcelasPalletTendal(pesos, peso);
        if (!parcelas.erro.isEmpty()) recusaPallet(*this, parcelas.erro);
        for (size_t i = 0; parcelas.erro.isEmpty() && i < cdsPalletTendal.size(); ++i) {
            const CaixaPallet& c = cdsPalletTendal[i];
            const double parcela = Quilos(parcelas.gramas[i]);
            CodBarra = c.CODBAR_ETIQUETA;
            Edit6->setText(c.CODBAR_ETIQUETA);
            id_lote_entrada = c.ID_ETIQUETA;
            validarEtiqueta();
            if (v_erro) break;
            double id = 0;
            if (!limitesDaPesagem(*this, parcela, true, id)) break;
            // without a new weight the box is passed over
            if (!Nova_Pesagem && !ChkPesagemManual->isChecked()) continue;
            if (parcela > 0) {
                if (!gravaCaixaPallet(*this, parcela, id)) break;
                ++gravadas;
            }
            LiberaMemoria();
        }
        // 3. emptied only when its boxes were booked, inside the booking
        if (!v_erro && gravadas > 0) DesmontarPallet(cdsPalletTendal.back().ID_PALLET);
        // nothing booked: nothing of this weighing stays
        if (!v_erro && gravadas == 0 && dono && base->InTransaction()) base->Rollback();
    } catch (const std::exception& e) {
        vLendoPalletTendal = false;
        falhaPallet(*this, base, dono, e);
    }
    // 4
    Nova_Pesagem = false;
    encerraPallet(*this, base, dono, vLendoPalletTendal, cdsPalletTendal);
    LimpaDados();
    TestaNumeracaoPecas();
    Pesando = true;
}

bool TF_PesagemDesossaDetalhe::alimentarPalletAgrupadoPorLote() {
    vLendoPalletAgrupadoPorLote = false;
    vLendoPalletAgrupadoPorLote = carregaPalletAgrupadoPorLote();
    return vLendoPalletAgrupadoPorLote;
}

bool TF_PesagemDesossaDetalhe::carregaPalletAgrupadoPorLote() {
    preparaPallet(*this);
    const int modo = cxRadioGroup1->ItemIndex();
    const QString codigo = CodBarra.trimmed();
    const QString tipo = codigo.left(2);
    bool chaveOk = false, produtoOk = false;
    const double chave = numeroDoCodigo(codigo.mid(2, 9), &chaveOk);
    const double produto = numeroDoCodigo(codigo.mid(11, 8), &produtoOk);
    // 1
    double rastreio = 0;
    if (Q_OrdemProducao.Active() &&
        Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(OrdemAtual())}))
        rastreio = Q_OrdemProducao.FieldByName(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).AsFloat();
    Q_PalletAgrupadoPorLote.Close();
    Q_PalletAgrupadoPorLote.ParamByName(QStringLiteral("TIPO")).setAsString(tipo);
    Q_PalletAgrupadoPorLote.ParamByName(QStringLiteral("ID_CHAVE")).setAsFloat(chave);
    // product codes are text: the label's eight digits read as a number, compared as text
    Q_PalletAgrupadoPorLote.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(oradb::numberText(produto));
    Q_PalletAgrupadoPorLote.ParamByName(QStringLiteral("ID_RASTREIO_ORIGEM")).setAsFloat(rastreio);
    Q_PalletAgrupadoPorLote.Open();
    auto campo = [&](const char* c) { return Q_PalletAgrupadoPorLote.FieldByName(QString::fromLatin1(c)); };
    const bool vazio = Q_PalletAgrupadoPorLote.IsEmpty() || !chaveOk || !produtoOk;
    if (!vazio) {
        Edit3->setText(campo("CODIGO_PRODUTO").AsString());
        // 2
        ordemDaPrimeiraCaixa(*this, campo("NUMERO_CAIXA").AsString(), false, chave);
    }
    // 3
    Edit3Exit();
    NumEdit1->setValue(0);
    edtTaraGancheira->setValue(0);
    if (NumEdit1->isVisible() || edtTaraGancheira->isVisible()) {
        const double tara = Quilos(Gramas(NumEdit1->value()) + Gramas(edtTaraGancheira->value()) + Gramas(vTaraTotalRecipiente) +
                                   Gramas(edtTaraBalancim->value()));
        Label19->setText(QStringLiteral("-") + Formata(QStringLiteral("0.000"), tara));
        Label22->setText(Formata(QStringLiteral("0.000"), Label8->text().toDouble() - tara));
    }
    // 4
    if ((tipo != QLatin1String("OP") && tipo != QLatin1String("RP")) || modo != mLeitorBalanca) return false;
    // 5
    vTipoEtqAgrupadaPorLote = tipo;
    cdsPalletAgrupadoPorLote.clear();
    // 6
    if (vazio) {
        recusaPallet(*this, QStringLiteral("Pallet não Encontrado!"));
        return false;
    }
    if (campo("PESO_TOTAL").AsFloat() <= 0) {
        recusaPallet(*this, kSemEtiquetasNaOP);
        return false;
    }
    // 7
    for (Q_PalletAgrupadoPorLote.First(); !Q_PalletAgrupadoPorLote.Eof(); Q_PalletAgrupadoPorLote.Next()) {
        CaixaPallet c;
        c.CODIGO_PRODUTO = campo("CODIGO_PRODUTO").AsString();
        c.CODBAR_ETIQUETA = campo("NUMERO_CAIXA").AsString();
        c.PESO_LOTE_ENTRADA = campo("PESO").AsFloat();
        c.PESO_TOTAL = campo("PESO_TOTAL").AsFloat();
        c.PESO_TOTAL_PALLET = campo("PESO_TOTAL_PALLET").AsFloat();
        c.ID_ETIQUETA = campo("ID_LOTE_ENTRADA").AsFloat();
        c.ID_PALLET = campo("ID_PALLET").AsFloat();
        cdsPalletAgrupadoPorLote.push_back(c);
    }
    Pesando = true;
    return true;
}

void TF_PesagemDesossaDetalhe::ConfirmaPalletAgrupadoPorLote(const QString&, double peso) {
    Ocupado ocupado(*this);
    std::vector<CaixaAgrupada> caixas;
    for (const CaixaPallet& c : cdsPalletAgrupadoPorLote)
        caixas.push_back({c.ID_ETIQUETA, c.PESO_LOTE_ENTRADA, c.ID_PALLET, c.PESO_TOTAL_PALLET});
    const SelecaoAgrupada selecao = SelecionaAgrupado(caixas, peso);
    // 1, 2. the list stays loaded for another weighing
    if (!selecao.erro.isEmpty()) {
        recusaPesagem(*this, selecao.erro, selecao.erro == kPesoMaiorQueZero ? 20 : 16);
        Nova_Pesagem = false;
        return;
    }
    // 3. A refusal of an earlier weighing was reported then; it never cancels this one.
    v_erro = false;
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    bool dono = false;
    bool gravou = false;
    try {
        dono = iniciaTransacao(base);
        const QString tipo = vTipoEtqAgrupadaPorLote.isEmpty() ? QStringLiteral("OP") : vTipoEtqAgrupadaPorLote;
        preparaPallet(*this);
        if (selecao.caixaExata >= 0) {
            const CaixaPallet& c = cdsPalletAgrupadoPorLote[size_t(selecao.caixaExata)];
            CodBarra = c.CODBAR_ETIQUETA;
            Edit6->setText(c.CODBAR_ETIQUETA);
            id_lote_entrada = c.ID_ETIQUETA;
        } else {
            if (tipo == QLatin1String("RP")) throw std::runtime_error("Reagrupamento de recepção não disponível.");
            Q_InsereLoteEntrada.SQL.assign(Q_InsereLoteEntradaBackup.SQL.lines());
            QStringList ids;
            for (double id : selecao.etiquetas) ids << oradb::numberText(id);
            db::SubstituiTextoLinhas(Q_InsereLoteEntrada, QStringLiteral("/* ClausulaIN */"), ids.join(QLatin1Char(',')));
            id_lote_entrada = db::ProximoSequencial(QStringLiteral("VORKA_PCP.SQ_LOTE_ENTRADA"));
            Q_InsereLoteEntrada.ParamByName(QStringLiteral("ID_NOVO")).setAsFloat(id_lote_entrada);
            Q_InsereLoteEntrada.ParamByName(QStringLiteral("NOVO_PESO")).setAsFloat(Quilos(selecao.novoPesoGramas));
            Q_InsereLoteEntrada.ExecSQL();
            Q_NovaLoteEntrada.Close();
            Q_NovaLoteEntrada.ParamByName(QStringLiteral("ID_NOVO")).setAsFloat(id_lote_entrada);
            Q_NovaLoteEntrada.ParamByName(QStringLiteral("TIPO")).setAsString(tipo);
            Q_NovaLoteEntrada.Open();
            if (Q_NovaLoteEntrada.IsEmpty()) {
                recusaPesagem(*this, QStringLiteral("Falha na geração da nova pesagem!"), 20);
            } else {
                id_lote_entrada = Q_NovaLoteEntrada.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
                CodBarra = Q_NovaLoteEntrada.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString();
                Edit6->setText(CodBarra);
            }
        }
        double id = 0;
        if (!v_erro && id_lote_entrada > 0) {
            validarEtiqueta();
            limitesDaPesagem(*this, peso, false, id);
            PermiteGravar = true;
        }
        if (!v_erro && (Nova_Pesagem || ChkPesagemManual->isChecked()) && peso > 0) {
            gravou = gravaCaixaPallet(*this, peso, id);
            // the pallets whose boxes were all taken are emptied with the booking
            if (gravou && tipo == QLatin1String("OP"))
                for (double pallet : selecao.palletsVazios) DesmontarPallet(pallet);
        }
        // nothing booked: the boxes stay as they were
        if (!v_erro && !gravou && dono && base->InTransaction()) base->Rollback();
    } catch (const std::exception& e) {
        vLendoPalletAgrupadoPorLote = false;
        falhaPallet(*this, base, dono, e);
    }
    // 4
    encerraPallet(*this, base, dono, vLendoPalletAgrupadoPorLote, cdsPalletAgrupadoPorLote);
    AtualizaGrids();
    LimpaDados();
    B_Confirma->setEnabled(false);
    Nova_Pesagem = false;
}
