// Hook-rack and pallet labels: whole racks and pallets read and booked in one transaction, and
// the label list of a rack weighed as one lot of several quarters.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "platform/app/Application.h"
#include "platform/app/Journal.h"
#include "platform/app/Exception.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"
#include "production/station/LeituraEtiqueta.h"
#include "production/station/Consulta.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

#include <QSignalBlocker>

using station::texto;
using namespace station;

namespace {

// No row means the rack is unknown, and a filled DATA_DESMONTAGEM means it was dismantled.
// LeEtiquetaGancheira refuses both cases.
const char* const kSqlVerificaGancheira =
    "SELECT G.DATA_DESMONTAGEM, G.USUARIO_DESMONTAGEM FROM VORKA_PCP.GANCHEIRA G WHERE G.ID_GANCHEIRA =:ID_GANCHEIRA";

// The boxes hung on a rack (also the reversal's list of a rack).
const char* const kSqlEtiquetasGancheira = "SELECT NUMERO_CAIXA, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA\n"
                                           " WHERE ID_GANCHEIRA = :ID_GANCHEIRA ORDER BY ID_LOTE_ENTRADA";

// A single call covers the whole pallet: it receives the pallet's id and the values chosen on
// screen, not the separate boxes.
const char* const kSqlIncluirRegistrosPallet =
    "BEGIN\n"
    "  vorka_pec.pkg_pesagem_desossa.incluir_registros_pallet(:p_id_pallet, :p_id_tabela_pcp, :p_id_tipificacao_gado,\n"
    "    :p_id_especie_gado, :p_id_qualidade_carcaca, :p_id_endereco, :p_nome_terminal, :p_tara);\n"
    "END;";

const QString kProblemas = QStringLiteral("Problemas ao confirmar processo. Processo cancelado!");

// An identifier read from a label: a whole number, or nothing.
bool idDoCodigo(const QString& texto, double& id) {
    // "000123" gives 123, while "12A", "0", "-5" and an empty text are refused. When the
    // conversion fails, id is left at 0, so callers must look at the result and not at id.
    bool ok = false;
    const qlonglong v = texto.toLongLong(&ok);
    id = double(v);
    return ok && v > 0;
}

// A batch label refused before anything is read.
void recusaLote(TF_PesagemDesossaDetalhe& f, const QString& texto, int tamanho) {
    // Does not touch any transaction, so it may be used only before StartTransaction. Once boxes
    // are being booked, a failure has to go through the rollback paths instead.
    f.TocarSom(1);
    MostraMensagem(texto, tamanho);
    f.rearmaEtiqueta();
    f.v_erro = true;
}

void problemas(const std::exception& e) {
    platform::MessageBox(platform::exceptionMessage(e) + QLatin1Char('\n') + kProblemas, QStringLiteral(".:: Erro ::."),
                         platform::MsgIcon::Error);
}

}  // namespace

namespace {
// A rack's booking in the system journal once it committed: its boxes and their booked weight.
void journalRack(oradb::Database& base, double id, const std::vector<QString>& caixas, double ordem) {
    // Must run after the commit, since it reports the weight as finally booked. NVL turns the sum
    // over no rows into 0.
    try {
        const double peso = base.session()
                                ->scalar(QStringLiteral("SELECT NVL(SUM(D.PESO), 0) FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PEC.PESAGEM_DESOSSA D "
                                                        "WHERE L.ID_GANCHEIRA = :ID AND D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA"),
                                         {{QStringLiteral("ID"), oradb::Variant(id)}})
                                .toDouble();
        QStringList numeros;
        for (const QString& c : caixas) numeros << c;
        platform::journal::booking(QStringLiteral("hook rack"),
                                   {{"DESOSSA_RACK", oradb::numberText(id)}, {"DESOSSA_ORDER", oradb::numberText(ordem)}},
                                   numeros.join(QLatin1Char(',')), peso, QStringLiteral("per box"));
    } catch (const std::exception&) {
        // the journal never fails a booking that committed
    }
}
}  // namespace

// True only while a rack or pallet is being read, with no confirmation already running and no
// modal window open. Dropping any of the three would let a box be confirmed on top of another
// confirmation or behind an open message.
bool TF_PesagemDesossaDetalhe::confirmacaoDoLote() const {
    return (lendo_gancheira || lendo_pallet) && !confirmando_ && platform::modal::depth() == 0;
}

// Applies to a rack weighed as one lot, so it needs the label list, the reader-and-scale mode, the
// rack box ticked and more than one piece. With a quantity of 1 it is false.
bool TF_PesagemDesossaDetalhe::LendoEtiquetasGancheira() const {
    return F_PesagemDesossaLeituraEtiqueta && cxRadioGroup1->ItemIndex() == mLeitorBalanca && cbGancheira->isChecked() &&
           SpinGancheira->value() > 1;
}

// ---------------------------------------------------------------- hook rack ("G")

void TF_PesagemDesossaDetalhe::LeEtiquetaGancheira() {
    // A local object, so it lasts until the method returns, whichever of the refusals or endings
    // below is taken.
    Ocupado ocupado(*this);
    texto(Q_VerificaGancheira, kSqlVerificaGancheira);
    texto(Q_EtiquetasGancheira, kSqlEtiquetasGancheira);
    auto recusa = [this](const QString& t, int tamanho) { recusaLote(*this, t, tamanho); };
    // 1. the rack exists
    double id = 0;
    // The first character is the label's type letter and is skipped; up to 15 characters after it
    // form the number. "G000123" gives rack 123.
    const bool numero = idDoCodigo(CodBarra.mid(1, 15).trimmed(), id);
    if (numero) {
        Q_VerificaGancheira.Close();
        Q_VerificaGancheira.ParamByName(QStringLiteral("ID_GANCHEIRA")).setAsFloat(id);
        Q_VerificaGancheira.Open();
    }
    // The number test comes first: when it fails the query was not opened for this label, and its
    // contents must not be consulted.
    if (!numero || Q_VerificaGancheira.IsEmpty())
        return recusa(QStringLiteral("A Etiqueta de Gancheira não Encontrada no Sistema! "), 20);
    // 2. not dismantled
    if (!Q_VerificaGancheira.FieldByName(QStringLiteral("DATA_DESMONTAGEM")).IsNull())
        return recusa(QStringLiteral("Etiqueta da Gancheira já foi desmontada em ") +
                          platform::DateToStr(Q_VerificaGancheira.FieldByName(QStringLiteral("DATA_DESMONTAGEM")).AsDateTime()) +
                          QStringLiteral(" pelo usuário ") + Q_VerificaGancheira.FieldByName(QStringLiteral("USUARIO_DESMONTAGEM")).AsString() +
                          QStringLiteral("! "),
                      18);
    // 3. the boxes, in a transaction of this reading alone
    Q_EtiquetasGancheira.Close();
    Q_EtiquetasGancheira.ParamByName(QStringLiteral("ID_GANCHEIRA")).setAsFloat(id);
    Q_EtiquetasGancheira.Open();
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    // The rollback below undoes the entire transaction. Joining one already open would throw away
    // someone else's work when a single box of this rack is refused.
    if (base->InTransaction())
        return recusa(QStringLiteral("Operação não permitida! Existe outra gravação em andamento nesta sessão. "
                                     "A gancheira não foi lida."),
                      20);
    // The box numbers are copied out first, so the loop does not depend on the query's cursor
    // while other methods run. The same list is used for the journal entry later.
    std::vector<QString> caixas;
    for (Q_EtiquetasGancheira.First(); !Q_EtiquetasGancheira.Eof(); Q_EtiquetasGancheira.Next())
        caixas.push_back(Q_EtiquetasGancheira.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString());
    base->StartTransaction();
    // Read by confirmacaoDoLote, so it has to be cleared on every way out: after the rollback,
    // after the commit and in the catch.
    lendo_gancheira = true;
    erroEtqGancheira = false;
    try {
        // 4. each box read and, in mode Leitor, confirmed at once
        for (const QString& caixa : caixas) {
            // LeEtiquetaCaixa takes no argument; the box reaches it through CodBarra, with Edit6
            // showing the same code.
            CodBarra = caixa;
            Edit6->setText(caixa);
            LeEtiquetaCaixa();
            // One refused box decides for the whole rack, so the remaining ones are not read.
            if (erroEtqGancheira) break;
        }
        // A box that was passed over without a refusal would leave the rack half booked.
        if (!erroEtqGancheira && cxRadioGroup1->ItemIndex() == mLeitor) {
            // Counts the boxes of the rack that still have no booking row, on the session that
            // holds the open transaction, so the rows just written are seen. A rack of 5 with 4
            // booked gives 1, which raises and rolls everything back. Only the reader mode is
            // checked, as it confirms each box at once.
            const oradb::Variant faltam = base->session()->scalar(
                QStringLiteral("SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_GANCHEIRA = :ID AND NOT EXISTS "
                               "(SELECT 1 FROM VORKA_PEC.PESAGEM_DESOSSA D WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA)"),
                {{QStringLiteral("ID"), oradb::Variant(id)}});
            if (faltam.toInt() > 0)
                throw platform::Exception(QStringLiteral("A gancheira %1 tem %2 caixa(s) não gravada(s).")
                                              .arg(QString::number(qlonglong(id)), faltam.toString()));
        }
        // 6. whole or nothing
        if (erroEtqGancheira) {
            v_erro = true;
            // The rollback comes before AtualizaGrids, so that the grids are read again without
            // the boxes just undone.
            base->Rollback();
            lendo_gancheira = false;
            AtualizaGrids();
            LimpaDados();
        } else {
            base->Commit();
            lendo_gancheira = false;
            // Called only after the commit succeeded; journalRack swallows its own failures, so it
            // cannot lead into the catch below and report a committed rack as cancelled.
            journalRack(*base, id, caixas, OrdemAtual());
        }
    } catch (const std::exception& e) {
        // 5
        if (base->InTransaction()) base->Rollback();
        // Cleared before the error box opens, so confirmacaoDoLote no longer holds while the
        // operator is reading it.
        lendo_gancheira = false;
        v_erro = true;
        TocarSom(1);
        problemas(e);
        AtualizaGrids();
        LimpaDados();
    }
}

// ---------------------------------------------------------------- pallet ("P")

void TF_PesagemDesossaDetalhe::LeEtiquetaPallet() {
    const int modo = cxRadioGroup1->ItemIndex();
    // The order selected when the label was read, kept so that step 6 can select it again if the
    // checking pass moved the combo.
    const int ordemLida = cmbOrdemProducao->currentIndex();
    // Raises ValidandoPallet for the checking pass and lowers it on any return or exception. Step
    // 7 lowers it earlier on the normal path, and the second lowering changes nothing.
    struct Validando {
        bool& f;
        explicit Validando(bool& flag) : f(flag) { f = true; }
        ~Validando() { f = false; }
    } validando(ValidandoPallet);
    // 1. a hanging-rail pallet goes on in its own feeding
    alimentarPalletTendal();
    // Either the hanging-rail feeding took the pallet over or it failed; in both cases nothing is
    // left to do here.
    if (vLendoPalletTendal || v_erro) return;
    vLendoPallet = true;

    Ocupado ocupado(*this);
    PreparaPallet();
    auto recusa = [this](const QString& t, int tamanho) { recusaLote(*this, t, tamanho); };
    // 2
    if (modo != mLeitor && versaoControleEstoque == 1)
        return recusa(QStringLiteral("É Necessário informar a Forma de Entrada Leitor para a leitura de Pallet! "), 20);
    // 3
    const QString idTexto = CodBarra.mid(1).trimmed();
    double idPallet = 0;
    // Only the first letter is dropped, so "P4501" gives pallet 4501. idTexto is kept as read
    // because the refusal message quotes it even when it is not a number.
    const bool numero = idDoCodigo(idTexto, idPallet);
    if (numero) {
        Q_Pallet.Close();
        Q_Pallet.ParamByName(QStringLiteral("ID_PALLET")).setAsFloat(idPallet);
        Q_Pallet.ParamByName(QStringLiteral("ID_FAMILIA")).setAsFloat(Contexto.ordem.ID_FAMILIA);
        Q_Pallet.Open();
    }
    if (!numero || Q_Pallet.IsEmpty())
        return recusa(QStringLiteral("Não foi encontrado o Pallet ") + idTexto + QStringLiteral(", verifique se o mesmo foi desmontado!"), 16);
    // 4
    const int total = Q_Pallet.RecordCount();
    pnlProgresso->show();
    // The bar starts at 1 and moves after each box. With 3 boxes it shows 1, 2, 3, and the last
    // step asks for 4, which lies outside the range. The max keeps the upper limit from falling
    // below the lower one.
    ProgressBarProgressoValidacao->setRange(1, std::max(1, total));
    ProgressBarProgressoValidacao->setValue(1);
    auto avanca = [this] {
        ProgressBarProgressoValidacao->setValue(ProgressBarProgressoValidacao->value() + 1);
        // Draws at once, because the loops here do not go back to the event loop between boxes.
        ProgressBarProgressoValidacao->repaint();
    };
    // Reads a column of the row Q_Pallet currently stands on, so it is valid only inside the loops
    // over that query.
    auto caixa = [this](const char* c) { return Q_Pallet.FieldByName(QString::fromLatin1(c)); };
    // 5. checking pass: nothing is written
    QStringList foraDaFamilia;
    QString produtoAnterior;
    for (Q_Pallet.First(); !Q_Pallet.Eof(); Q_Pallet.Next()) {
        const QString produto = caixa("CODIGO_PRODUTO").AsString();
        // The product is entered and checked once per run of equal codes: A, A, B calls Edit3Exit
        // twice, while A, B, A would call it three times.
        if (produto != produtoAnterior) {
            Edit3->setText(produto);
            Edit3Exit();
            produtoAnterior = produto;
        }
        // Tested after Edit3Exit has handled the product. The refusal sets v_erro, and step 7 then
        // leaves before a transaction is started.
        if (modo != mLeitor && versaoControleEstoque == 2) {
            recusa(QStringLiteral("É Necessário Informar Ignorar Pesagem na Matéria-Prima da O.P, para a leitura de Pallet! "), 20);
            break;
        }
        // The loop goes on after a foreign product, so that one message can name them all;
        // contains() keeps a product with several boxes from being listed twice.
        if (caixa("EXISTE_PRODUTO_RENDIMENTO").AsInteger() != 1 && !foraDaFamilia.contains(produto)) foraDaFamilia << produto;
        const QString numeroCaixa = caixa("NUMERO_CAIXA").AsString();
        CodBarra = numeroCaixa;
        Edit6->setText(numeroCaixa);
        id_lote_entrada = caixa("ID_LOTE_ENTRADA").AsFloat();
        if (numeroCaixa.startsWith(QLatin1Char('R'))) {
            AbreLoteEntrada(numeroCaixa);
            // The side letter is the fifteenth character, hence the length test before at(14). "A"
            // is passed on as "1" and "B" as "2"; any other character goes through unchanged.
            const QChar lado = numeroCaixa.size() >= 15 ? numeroCaixa.at(14) : QChar();
            ValidaExigenciasDestino(lado == QLatin1Char('A') ? QStringLiteral("1") : lado == QLatin1Char('B') ? QStringLiteral("2") : QString(lado));
        }
        avanca();
    }
    // 6. products outside the order's family: refused before anything is written
    if (!foraDaFamilia.isEmpty()) {
        pnlProgresso->hide();
        TocarSom(1);
        MostraMensagem(QStringLiteral("O(s) Produto(s) ") + foraDaFamilia.join(QStringLiteral(", ")) +
                           QStringLiteral(" não pertence à Família ") + Contexto.ordem.DESC_FAMILIA,
                       27);
        rearmaEtiqueta();
        v_erro = true;
        // Selected again only when there was a selection and it has moved. The click handler after
        // it runs in either case, so the order's data is loaded again.
        if (ordemLida >= 0 && ordemLida != cmbOrdemProducao->currentIndex()) cmbOrdemProducao->setCurrentIndex(ordemLida);
        cmbOrdemProducaoClick();
        return;
    }
    // 7. the booking: a transaction of this reading alone
    ValidandoPallet = false;
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    if (base->InTransaction()) {
        pnlProgresso->hide();
        return recusa(QStringLiteral("Operação não permitida! Existe outra gravação em andamento nesta sessão. "
                                     "O pallet não foi lido."),
                      20);
    }
    // Catches an error left by the checking pass. No transaction exists yet, so there is nothing
    // to roll back, and the second loop can rely on v_erro being false at its start.
    if (v_erro) {
        pnlProgresso->hide();
        AtualizaGrids();
        LimpaDados();
        return;
    }
    base->StartTransaction();
    // Set only once the transaction is open; together with StartTransaction it marks the stretch
    // in which a box belongs to the pallet and is not booked alone.
    lendo_pallet = true;
    ProgressBarProgressoValidacao->setValue(1);
    try {
        // 8. each box checked as read on its own
        for (Q_Pallet.First(); !Q_Pallet.Eof(); Q_Pallet.Next()) {
            CodBarra = caixa("NUMERO_CAIXA").AsString();
            Edit6->setText(CodBarra);
            id_lote_entrada = caixa("ID_LOTE_ENTRADA").AsFloat();
            LeEtiquetaCaixa();
            // Here v_erro is the stop sign, unlike the rack, which watches erroEtqGancheira. A
            // refusal skips the server call and the dismantling and ends in the rollback of step
            // 12.
            if (v_erro) break;
            CodBarra.clear();
            Edit6->clear();
            avanca();
        }
        // 9. the server books every box of the pallet
        if (!v_erro) {
            oradb::Query q;
            q.setDatabaseName(db::kDataBase);
            q.SQL.setText(QString::fromUtf8(kSqlIncluirRegistrosPallet));
            // The open order's row has priority; the context's copy is used when that query is
            // closed or empty.
            const double tabela = Q_OrdemProducao.Active() && !Q_OrdemProducao.IsEmpty()
                                      ? Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat()
                                      : Contexto.ordem.ID_TABELA_PCP;
            // A combo without a selection gives a null and not 0, so the procedure can tell "not
            // informed" from a key.
            auto chave = [](QComboBox* c) { return c->currentIndex() >= 0 ? oradb::Variant(c->currentData().toDouble()) : oradb::Variant(); };
            q.ParamByName(QStringLiteral("p_id_pallet")).setAsFloat(idPallet);
            q.ParamByName(QStringLiteral("p_id_tabela_pcp")).setAsFloat(tabela);
            q.ParamByName(QStringLiteral("p_id_tipificacao_gado")).setValue(chave(DBLookupComboBox2));
            q.ParamByName(QStringLiteral("p_id_especie_gado")).setValue(chave(DBLookupComboBox1));
            q.ParamByName(QStringLiteral("p_id_qualidade_carcaca")).setValue(chave(DBLookupComboBox3));
            q.ParamByName(QStringLiteral("p_id_endereco")).setValue(chave(DBLookupComboBox4));
            q.ParamByName(QStringLiteral("p_nome_terminal")).setAsString(db::NomeTerminal());
            q.ParamByName(QStringLiteral("p_tara")).setAsFloat(NumEdit1->value());
            // These four can be null, and a null carries no numeric type of its own, so the type
            // is stated after the value is set.
            for (const char* p : {"p_id_tipificacao_gado", "p_id_especie_gado", "p_id_qualidade_carcaca", "p_id_endereco"})
                q.ParamByName(QString::fromLatin1(p)).dataType = oradb::DataType::Float;
            q.ExecSQL();
        }
        // 10. the pallet is taken apart with its booking
        pnlProgresso->hide();
        AtualizaGrids();
        // Runs inside the same transaction as the booking. v_erro is looked at again below, so an
        // error raised during the dismantling also takes the booking back.
        if (!v_erro) DesmontarPallet(idPallet);
        if (parametroPeriferico.TipoLeitor != QLatin1String("S")) Edit6->setEnabled(true);
        // Focus is given only to an enabled field; with reader type "S" the field's state is left
        // as it was.
        if (Edit6->isEnabled()) Edit6->setFocus();
        // 12
        if (v_erro) {
            // Covers a box refused in step 8 as well as an error from the dismantling, and the
            // grids are read again after it because step 10 filled them before the rollback.
            base->Rollback();
            AtualizaGrids();
            LimpaDados();
        } else {
            base->Commit();
        }
        lendo_pallet = false;
    } catch (const std::exception& e) {
        // 11
        if (base->InTransaction()) base->Rollback();
        // An exception skips the normal ending, so the flag, the progress panel and the screen
        // data are all reset here.
        lendo_pallet = false;
        v_erro = true;
        pnlProgresso->hide();
        TocarSom(1);
        problemas(e);
        AtualizaGrids();
        LimpaDados();
    }
}

// ---------------------------------------------------------------- quarter labels of a rack

void TF_PesagemDesossaDetalhe::IncluiEtiquetaGancheira(double id_especie, double id_tipificacao, double id_qualidade) {
    // 1
    if (!F_PesagemDesossaLeituraEtiqueta) F_PesagemDesossaLeituraEtiqueta = new TF_PesagemDesossaLeituraEtiqueta(this);
    TF_PesagemDesossaLeituraEtiqueta* lista = F_PesagemDesossaLeituraEtiqueta;
    leituraRastreabilidadeAberta = true;
    if (!lista->isVisible()) lista->Show();
    // Taken from the spin on each label, so raising the quantity between two labels makes room for
    // more.
    lista->qtd_registros = SpinGancheira->value();
    // 2. the rack is full
    if (lista->Lidas() >= lista->qtd_registros) {
        lista->AtualizaResumoEtiquetas();
        {
            // Held for the message only; the block ends it before the error flags are set.
            Ocupado ocupado(*this);
            MostraMensagem(QStringLiteral("Já foram lidas todas as ") + QString::number(lista->Lidas()) +
                               QStringLiteral(" etiquetas informadas na Gancheira!") + QLatin1Char('\n') +
                               QStringLiteral("Pese o Produto ou aumente a quantidade de Peças da Gancheira."),
                           20);
        }
        if (CheckBox2->isChecked() && UsaLeitor(cxRadioGroup1->ItemIndex()) && parametroPeriferico.TipoLeitor == QLatin1String("L"))
            erroUSB = true;
        v_erro = true;
        return;
    }
    // 3
    const oradb::Variant sequencial = Q_OrdemProducao.Active() && !Q_OrdemProducao.IsEmpty()
                                          ? Q_OrdemProducao.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).Value()
                                          : oradb::Variant(produtos_.sequencialProdutoOrdem);
    // Apart from the three ids passed in, the entry is taken from members describing the label
    // being read, so this must run before they are replaced by the next label.
    lista->IncluiEtiqueta({{QStringLiteral("ID_REGISTRO_ABATE"), oradb::Variant(id_registro_abate)},
                           {QStringLiteral("ID_ESPECIE"), oradb::Variant(id_especie)},
                           {QStringLiteral("ID_TIPIFICACAO"), oradb::Variant(id_tipificacao)},
                           {QStringLiteral("ID_QUALIDADE"), oradb::Variant(id_qualidade)},
                           {QStringLiteral("CODBAR_ETIQUETA"), oradb::Variant(CodBarra)},
                           {QStringLiteral("BANDA"), oradb::Variant(banda)},
                           {QStringLiteral("TIPO_PECA"), oradb::Variant(tipo_peca)},
                           {QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), oradb::Variant(id_endereco_almoxarifado)},
                           {QStringLiteral("ID_CARCACA_PESAGEM"), oradb::Variant(id_carcaca_pesagem)},
                           {QStringLiteral("SEQUENCIAL_PRODUTO"), sequencial},
                           {QStringLiteral("ID_ORDEM_PRODUCAO"), oradb::Variant(OrdemAtual())}});
    // 4. the rack is complete
    if (lista->Lidas() >= SpinGancheira->value()) {
        lista->hide();
        ConcluiLeituraGancheira();
    }
}

void TF_PesagemDesossaDetalhe::SpinGancheiraChange() {
    TF_PesagemDesossaLeituraEtiqueta* lista = F_PesagemDesossaLeituraEtiqueta;
    // Before the first label there is no list, hence no count to protect and nothing to conclude.
    if (!lista) return;
    const int lidas = lista->Lidas();
    // The quantity may not go below the labels already read. With 3 read and a limit of 4,
    // choosing 2 shows the message and puts 4 back, while choosing 3 is accepted and becomes the
    // new limit.
    if (SpinGancheira->value() < lidas) {
        if (CheckBox2->isChecked() && UsaLeitor(cxRadioGroup1->ItemIndex()) && parametroPeriferico.TipoLeitor == QLatin1String("L"))
            erroUSB = true;
        {
            Ocupado ocupado(*this);
            MostraMensagem(QStringLiteral("Existem ") + QString::number(lidas) + QStringLiteral(" Etiquetas da Rastreabilidade lidas!") +
                               QLatin1Char('\n') + QStringLiteral("A quantidade mínima deve ser ") + QString::number(lidas) +
                               QStringLiteral("!"),
                           25);
        }
        // Other events can run while the message is open, so the list may have been replaced or
        // released meanwhile; the member is compared before the local pointer is used again.
        if (F_PesagemDesossaLeituraEtiqueta != lista) return;
        // Without the blocker, putting the old value back would emit the change signal and enter
        // this method again.
        const QSignalBlocker semEco(SpinGancheira);
        SpinGancheira->setValue(lista->qtd_registros);
    } else {
        lista->qtd_registros = SpinGancheira->value();
    }
    lista->AtualizaResumoEtiquetas();
    // Lowering the quantity to exactly the number read also completes the rack: 3 labels read of
    // 4, and the spin set to 3, conclude at once, with no further label to trigger it.
    if (lidas == SpinGancheira->value()) {
        lista->hide();
        ConcluiLeituraGancheira();
    }
}
