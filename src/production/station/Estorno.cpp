// Reversal: a label (box, quarter or hanger rack) or the last weighing taken back out of the
// order, and the raw-material return opened from the station.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "oradb/transaction.h"
#include "platform/app/Application.h"
#include "platform/app/Exception.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/PesagemDesossaRetorno.h"
#include "production/station/Consulta.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/PesagemDesossaDetalheEstorno.h"
#include "labels/QuarteioImpressora.h"

#include <set>

using station::texto;

using namespace station;

// Takes weighing entries and their boxes back out of the current production order, starting either
// from a label confirmed in a dialog or from the order's last weighing, and opens the raw-material
// return screen. Both reversals fill TEtiqueta records and pass them to estornaRegistros, which
// turns each record into a block of SQL and runs all the blocks in one transaction. The queries
// are members of the form, so their SQL has to be set by preparaEstorno before any handler opens
// them. Small scope guards hand the reader and the scale over to the dialogs and take them back
// afterwards.
void preparaConfirmacao(TF_PesagemDesossaDetalhe& f);

namespace {

void preparaEstorno(TF_PesagemDesossaDetalhe& f) {
    // Gives a row only when the box hangs on a rack, so IsEmpty alone decides between reversing
    // the whole rack and a single box.
    texto(f.Q_VerificaEtqGancheira, "SELECT ID_GANCHEIRA FROM VORKA_PCP.LOTE_ENTRADA\n"
                                    " WHERE NUMERO_CAIXA = :NUMERO_CAIXA AND ID_GANCHEIRA IS NOT NULL");
    texto(f.Q_EtiquetasGancheira, "SELECT NUMERO_CAIXA, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA\n"
                                  " WHERE ID_GANCHEIRA = :ID_GANCHEIRA ORDER BY ID_LOTE_ENTRADA");
    // every entry of the lot in this order: all of them lose their movements and are removed
    texto(f.Q_pesagemDesossaLotes, "SELECT ID_PESAGEM_DESOSSA\n"
                                   "  FROM VORKA_PEC.PESAGEM_DESOSSA\n"
                                   " WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA AND ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
                                   " ORDER BY ID_PESAGEM_DESOSSA");
    // The first row is the last weighing, because the highest NUMERO comes first and the key
    // breaks ties. The outer join keeps entries that consumed no box, whose NUMERO_CAIXA is then
    // null. NVL lets an entry without a production place match whichever station asks.
    texto(f.Q_UltimoPeso, "SELECT PD.ID_PESAGEM_DESOSSA, PD.NUMERO, PD.ETIQUETA_RASTREABILIDADE, PD.ID_LOTE_ENTRADA,\n"
                          "       L.NUMERO_CAIXA,\n"
                          "       (SELECT MAX(Q.ID_QUARTEIO) FROM VORKA_PCP.QUARTEIO Q WHERE Q.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA) ID_QUARTEIO\n"
                          "  FROM VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_PCP.LOTE_ENTRADA L\n"
                          " WHERE L.ID_LOTE_ENTRADA(+) = PD.ID_LOTE_ENTRADA\n"
                          "   AND PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
                          "   AND NVL(PD.ID_LOCAL_PRODUCAO, :ID_LOCAL_PRODUCAO) = :ID_LOCAL_PRODUCAO\n"
                          " ORDER BY PD.NUMERO DESC, PD.ID_PESAGEM_DESOSSA DESC");
    // the box the entry consumed, by its key: a consumed box is cancelled
    texto(f.Q_LoteEstorno, "SELECT L.ID_LOTE_ENTRADA, L.ESPECIE_MOVIMENTO, L.NUMERO_CAIXA, L.TIPO_MOVIMENTO, L.PESO,\n"
                           "       L.ID_PARAMETRO_LOTE, L.QUANTIDADE, L.ID_LINHA_PRODUCAO,\n"
                           "       NVL(L.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO, L.SEQUENCIAL_PRODUTO,\n"
                           "       P.CODIGO_PRODUTO, NVL(L.DESOSSA, 0) DESOSSA,\n"
                           "       NVL2(IRP.SEQUENCIAL_PRODUTO_ORIGEM, 1, 0) PRODUTO_COMPOSTO\n"
                           "  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.MATERIAL M,\n"
                           "       VORKA_VEN.ITEM_RECEPCAO_PRODUTO IRP\n"
                           " WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
                           "   AND M.CODIGO_MATERIAL(+) = P.CODIGO_MATERIAL\n"
                           "   AND IRP.ID_ITEM_RECEPCAO_PRODUTO(+) = L.ID_ITEM_RECEPCAO_PRODUTO\n"
                           "   AND L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA\n"
                           "   AND NVL(L.EXPEDIDO, 0) = 0 AND L.ID_ITEM_PEDIDO_LOTE IS NULL");
    preparaConfirmacao(f);
}

// Runs the dialog or the batch with the station's reader closed, reopening it on every path.
class LeitorFechado {
public:
    explicit LeitorFechado(TF_PesagemDesossaDetalhe& f) : f_(f) {
        if (f_.ComPortLeitor->Connected()) f_.ComPortLeitor->Close();
    }
    ~LeitorFechado() {
        // Reopening depends on the configured reader type, not on whether the port was open when
        // the guard was built.
        if (f_.parametroPeriferico.TipoLeitor == QLatin1String("S")) {
            try {
                // An exception leaving a destructor would end the program, so a reader that fails
                // to reopen is ignored here.
                f_.AbreLeitorSerial();
            } catch (...) {
            }
        }
    }

private:
    TF_PesagemDesossaDetalhe& f_;
};

}  // namespace

// Locals are destroyed in reverse order: the dialog goes first, then the reader reopens, then the
// busy guard ends. The reversal itself therefore still runs with the reader closed.
void TF_PesagemDesossaDetalhe::btnEstornarEtiquetasClick() {
    if (!btnEstornarEtiquetas->isEnabled()) return;
    preparaEstorno(*this);
    Ocupado ocupado(*this);
    LeitorFechado leitor(*this);
    UltimaTag = QStringLiteral("0");
    TF_PesagemDesossaDetalheEstorno dialogo(this, this);
    dialogo.ShowModal();
    // The dialog's return value is not used; ConfimadoEstorno inside Etiqueta decides whether
    // anything is reversed.
    estornarEtiquetas(Etiqueta);
}

// The label is cleared even when the reversal was not confirmed. If estornaRegistros throws, the
// clearing is skipped and the label keeps its data.
void TF_PesagemDesossaDetalhe::estornarEtiquetas(station::TEtiqueta& e) {
    if (e.ConfimadoEstorno) estornaRegistros({e});
    LimparEtiqueta(e);
}

// Works in two passes: the first does the lookups and builds every block, the second executes
// them. A bad label found in the first pass thus stops the batch before the transaction opens. An
// empty list does nothing, not even a grid refresh.
void TF_PesagemDesossaDetalhe::estornaRegistros(const std::vector<station::TEtiqueta>& registros) {
    if (registros.empty()) return;
    preparaEstorno(*this);
    // Read once, so that all blocks of the batch carry the same time and user.
    const double agora = db::DataHoraServidor();
    const QString usuario = db::UsuarioBanco();
    std::vector<BlocoEstorno> blocos;
    std::set<QString> quarteios;  // quarterings already undone by an earlier record
    QString produtoQuarteio;
    for (const station::TEtiqueta& e : registros) {
        OpcoesEstorno o;
        o.idOrdemProducao = OrdemAtual();
        // The record's own entry always leads the list, and the other entries of the same lot
        // follow by key. With own entry 50 and lot entries 48, 50 and 52, the list becomes 50, 48,
        // 52.
        o.entradas.push_back(e.idPesagemDesossa);
        // A lot key of zero means no box, so only the record's own entry is reversed.
        if (e.idLoteEntrada != 0) {
            Q_pesagemDesossaLotes.Close();
            Q_pesagemDesossaLotes.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(e.idLoteEntrada);
            Q_pesagemDesossaLotes.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
            Q_pesagemDesossaLotes.Open();
            for (Q_pesagemDesossaLotes.First(); !Q_pesagemDesossaLotes.Eof(); Q_pesagemDesossaLotes.Next()) {
                const double id = Q_pesagemDesossaLotes.FieldByName(QStringLiteral("ID_PESAGEM_DESOSSA")).AsFloat();
                // The lot query also returns the record's own entry; without this test it would be
                // listed twice.
                if (id != e.idPesagemDesossa) o.entradas.push_back(id);
            }
        }
        Q_VerificaQuarteioAutomatico.Close();
        Q_VerificaQuarteioAutomatico.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(e.codigoProduto);
        Q_VerificaQuarteioAutomatico.Open();
        const bool automatico = !Q_VerificaQuarteioAutomatico.IsEmpty() &&
                                Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("QUARTEIO_AUTOMATICO")).AsInteger() == 1;
        const bool rastreio = e.CodigoBarras.trimmed().startsWith(QLatin1Char('R'));
        if (automatico) {
            produtoQuarteio = Q_VerificaQuarteioAutomatico.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
            // Even for an automatically quartered product, the quartering is undone only under
            // stock control version 1, and only for an R label, a composite product or a box
            // flagged DESOSSA. In other cases the options keep their defaults.
            if (versaoControleEstoque == 1 && (rastreio || e.flagProdutoComposto == 1 || e.flagDesossa == 1)) {
                double registro = 0, banda = 0;
                if (rastreio && !RegistroAbateDaEtiqueta(e.CodigoBarras, registro, banda))
                    throw platform::Exception(QStringLiteral("Etiqueta de rastreabilidade inválida: ") + e.CodigoBarras.trimmed());
                // Names the quartering: the first 15 characters of an R label, otherwise Q plus
                // the quartering key. The differing first letters keep the two kinds of key from
                // colliding in the set.
                const QString chave = rastreio ? e.CodigoBarras.trimmed().left(15) : QStringLiteral("Q") + oradb::numberText(e.idQuarteio);
                // insert reports true only for a new key, so of three rack boxes sharing one
                // quartering the first record undoes it and the other two leave it alone.
                o.quarteio = quarteios.insert(chave).second;
                o.registroDaEtiqueta = rastreio;
            }
        }
        blocos.push_back(MontaEstorno(e, o, agora, usuario));
    }
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    {
        // The commit comes after the last block, so a failure in any block leaves the loop before
        // anything is committed.
        oradb::Transaction t(*base);
        for (const BlocoEstorno& b : blocos) {
            oradb::Query q;
            q.setDatabaseName(db::kDataBase);
            q.SQL.assign(b.texto);
            for (const auto& [nome, valor] : b.valores) q.ParamByName(nome).setValue(valor);
            q.ExecSQL();
        }
        t.commit();
    }
    // Set whenever a record's product is automatically quartered, even if its quartering was not
    // undone; with several records the last such product wins.
    if (!produtoQuarteio.isEmpty()) {
        // the station reloads the product the quartering made
        Edit3->setText(produtoQuarteio);
        // Setting the text from code does not move the focus, so the exit handler has to be called
        // by hand.
        Edit3Exit();
    }
    AtualizaGrids();
}

// Reverses the last weighing of the order at this production place, or the whole rack if its box
// hangs on one. The weighing is closed before the question is asked, and answering No does not
// start it again.
void TF_PesagemDesossaDetalhe::SpeedButton11Click() {
    if (!SpeedButton11->isEnabled()) return;
    preparaEstorno(*this);
    // 1: the weighing closes first
    b_Liga->setChecked(false);
    b_LigaOff();
    SpeedButton10->setText(QStringLiteral("F1-E&ncerrar"));
    SpeedButton10Click();
    Ocupado ocupado(*this);
    // 2
    if (platform::MessageBox(QStringLiteral("Deseja estornar a ultima pesagem?"), QStringLiteral("Confirmação"),
                             platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) != platform::mrYes)
        return;
    // 3
    Q_UltimoPeso.Close();
    Q_UltimoPeso.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
    Q_UltimoPeso.ParamByName(QStringLiteral("ID_LOCAL_PRODUCAO")).setAsFloat(Contexto.localProducao);
    Q_UltimoPeso.Open();
    if (Q_UltimoPeso.IsEmpty()) return;
    // Reads the current row of Q_UltimoPeso, which must stay open on its first row until all
    // records are built.
    auto ultimo = [this](const char* c) { return Q_UltimoPeso.FieldByName(QString::fromLatin1(c)); };
    // The record of one consumed box, found by its key whatever its cancelled flag.
    auto registro = [&](double idLote) {
        station::TEtiqueta e;
        e.tipoEstorno.Estono = TTipoEstornoValor::ULTIMA_PESAGEM;
        e.CodigoBarras = ultimo("ETIQUETA_RASTREABILIDADE").AsString();
        e.idQuarteio = ultimo("ID_QUARTEIO").AsFloat();
        e.idPesagemDesossa = ultimo("ID_PESAGEM_DESOSSA").AsFloat();
        // The Yes given to the message box stands in for the dialog's confirmation.
        e.ConfimadoEstorno = true;
        Q_LoteEstorno.Close();
        Q_LoteEstorno.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(idLote);
        Q_LoteEstorno.Open();
        // No row comes back when the entry has no lot, or when the box is marked EXPEDIDO or tied
        // to an order item. The record then carries only the data of the weighing entry, without
        // the lot fields.
        if (Q_LoteEstorno.IsEmpty()) return e;
        auto l = [this](const char* c) { return Q_LoteEstorno.FieldByName(QString::fromLatin1(c)); };
        e.flagProdutoComposto = int(l("PRODUTO_COMPOSTO").AsInteger());
        e.idLoteEntrada = l("ID_LOTE_ENTRADA").AsFloat();
        e.especieMovimento = l("ESPECIE_MOVIMENTO").AsString();
        e.numeroCaixa = l("NUMERO_CAIXA").AsString();
        e.tipoMovimento = l("TIPO_MOVIMENTO").AsString();
        e.peso = l("PESO").AsFloat();
        e.idParametroLote = l("ID_PARAMETRO_LOTE").AsFloat();
        e.quantidade = l("QUANTIDADE").AsFloat();
        e.idLinhaProducao = l("ID_LINHA_PRODUCAO").AsFloat();
        e.codigoAlmoxarifado = l("CODIGO_ALMOXARIFADO").AsFloat();
        e.sequencialProduto = l("SEQUENCIAL_PRODUTO").AsFloat();
        e.codigoProduto = l("CODIGO_PRODUTO").AsString();
        e.flagDesossa = int(l("DESOSSA").AsInteger());
        return e;
    };
    // 4: the box of the last entry (its label text when it consumed no box)
    const QString caixa = ultimo("NUMERO_CAIXA").IsNull() ? ultimo("ETIQUETA_RASTREABILIDADE").AsString()
                                                          : ultimo("NUMERO_CAIXA").AsString();
    Q_VerificaEtqGancheira.Close();
    Q_VerificaEtqGancheira.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(caixa);
    Q_VerificaEtqGancheira.Open();
    std::vector<station::TEtiqueta> registros;
    if (!Q_VerificaEtqGancheira.IsEmpty()) {
        // 5: the whole rack, in one transaction
        const QString gancheira = Q_VerificaEtqGancheira.FieldByName(QStringLiteral("ID_GANCHEIRA")).AsString();
        // Declining here leaves the rack and the last entry untouched, since nothing has been
        // written yet.
        if (platform::MessageBox(QStringLiteral("Esta etiqueta está na gancheira ") + gancheira +
                                     QStringLiteral(". Serão estornadas todas as etiquetas desta gancheira.\rDeseja continuar?"),
                                 QStringLiteral("Confirmação"), platform::MsgIcon::Question,
                                 QMessageBox::Yes | QMessageBox::No) != platform::mrYes)
            return;
        Q_EtiquetasGancheira.Close();
        // Binds the column's own value; the text form above serves only the message.
        Q_EtiquetasGancheira.ParamByName(QStringLiteral("ID_GANCHEIRA")).setValue(
            Q_VerificaEtqGancheira.FieldByName(QStringLiteral("ID_GANCHEIRA")).Value());
        Q_EtiquetasGancheira.Open();
        std::vector<double> lotes;
        for (Q_EtiquetasGancheira.First(); !Q_EtiquetasGancheira.Eof(); Q_EtiquetasGancheira.Next())
            lotes.push_back(Q_EtiquetasGancheira.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat());
        // Each record gets its own lot, but all share the label, quartering and entry key of the
        // last weighing. estornaRegistros relies on the shared quartering key to undo it once.
        for (double lote : lotes) registros.push_back(registro(lote));
    } else {
        // 6
        registros.push_back(registro(ultimo("ID_LOTE_ENTRADA").AsFloat()));
    }
    estornaRegistros(registros);
    LimparEtiqueta(Etiqueta);
    // 7
    AtualizaNumeroCarcaca();
}

// The guards unwind in reverse: the return screen is destroyed first, then the scale reconnects,
// then the reader reopens. Declaring them in another order could have two screens competing for
// the same port.
void TF_PesagemDesossaDetalhe::btnRetornarMateriaPrimaClick() {
    if (!btnRetornarMateriaPrima->isEnabled() || !btnRetornarMateriaPrima->isVisibleTo(this)) return;
    Ocupado ocupado(*this);
    LeitorFechado leitor(*this);
    // the return screen takes the scale over while it is open
    ComDataPacketBalanca->setComPort(nullptr);
    // The packet component is detached from both sources before they are closed, so it is not left
    // attached to a closed connection.
    ComDataPacketBalanca->setClientSocket(nullptr);
    ssClientBalanca->Close();
    // The serial port object may be absent, so it is tested before closing.
    if (ComPortBalanca) devices::FechaPorta(ComPortBalanca);
    struct Reconecta {
        TF_PesagemDesossaDetalhe& f;
        // Runs also when the return screen throws; a failed reconnection is swallowed because a
        // destructor must not let it out.
        ~Reconecta() {
            try {
                f.ConectaBalanca(f.parametroPeriferico);
            } catch (...) {
            }
        }
    } reconecta{*this};
    TF_PesagemDesossaRetorno retorno(this);
    // The screen receives the station's context, device settings, tare and printer port before
    // ShowModal, which blocks until it closes.
    retorno.Contexto = Contexto;
    retorno.parametroPeriferico = parametroPeriferico;
    retorno.taraCarretilha = NumEdit1->value();
    retorno.portaImpressoraQuarteio = F_PesagemQuarteioImpressora->ComboBox1->currentText();
    retorno.ShowModal();
}
