// Set-up and modes: creation, showing, the entry modes, keys, totals and sounds.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "labels/PortaImpressao.h"
#include "labels/QuarteioImpressora.h"
#include "platform/app/Application.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLocale>
#include <QStandardItemModel>
#include <functional>
#include <memory>

// Points at the station screen in use. The constructor sets it and the destructor clears it, so
// code that reads it must cope with null before the first screen and after the last one.
TF_PesagemDesossaDetalhe* F_PesagemDesossaDetalhe = nullptr;

using namespace station;

namespace {

// Scratch-list keys of the label layouts in use: the station's own, and the graphics dialog's.
constexpr int kLayoutsEmUso = 33;
constexpr int kLayoutsGrf = 99;

void erro(const QString& texto) { platform::MessageBox(texto, QStringLiteral("Erro"), platform::MsgIcon::Error); }

// The totals' weights: "##,###,##0.00" with the station's separators.
QString milhar(double v) { return Formata(QStringLiteral("##,###,##0.00"), v); }

// Runs a control's exit handler when the focus moves to another control of the screen; the
// control's own list and a switch to another window are not leaving it.
class AoSair : public QObject {
public:
    // The filter is a child of the control it watches, so Qt deletes it with that control. A
    // caller can write a bare new and keep no pointer.
    AoSair(QWidget* controle, std::function<void()> handler) : QObject(controle), handler_(std::move(handler)) {
        controle->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // a control whose signals are blocked belongs to a screen being destroyed
        if (e->type() == QEvent::FocusOut && !rodando_ && !o->signalsBlocked()) {
            const Qt::FocusReason razao = static_cast<QFocusEvent*>(e)->reason();
            if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
                // The handler may itself move the focus or open a dialog, which sends another
                // FocusOut to the same control. The flag stops the handler from being entered
                // again while it is still running.
                rodando_ = true;
                platform::guard(o, handler_);
                rodando_ = false;
            }
        }
        // Returning false lets the control handle the event as usual; this filter observes events
        // and does not swallow them.
        return false;
    }

private:
    std::function<void()> handler_;
    bool rodando_ = false;
};

// Rounds to the nearest whole number and pads with zeros to four places: 7.6 becomes "0008".
// Longer numbers are not cut, so 12345 stays "12345".
QString quatroDigitos(double v) { return QStringLiteral("%1").arg(qlonglong(std::llround(v)), 4, 10, QLatin1Char('0')); }

// Fills a lookup box from a query: text column, key column.
void preenche(QComboBox* box, oradb::Query& q, const QString& chave, const QString& texto) {
    // The box is emptied before the check on the query, so a closed query leaves it blank instead
    // of showing the rows of an earlier fill.
    box->clear();
    if (!q.Active()) return;
    const int k = q.FieldByName(chave).Index;
    const int t = q.FieldByName(texto).Index;
    // The key goes into the item data as a double. A later findData must therefore be given a
    // double too, as FormShow does with the address and order ids.
    for (int r = 0; r < q.rowCount(); ++r) box->addItem(q.cell(r, t).toString(), q.cell(r, k).toDouble());
    if (box->count() > 0) box->setCurrentIndex(0);
}

}  // namespace

// Builds the device objects and timers as children of the screen, so Qt frees them with it. No
// port is opened and no station query is run by the statements here; FormShow does that once the
// context of the order is there to read.
TF_PesagemDesossaDetalhe::TF_PesagemDesossaDetalhe(QWidget* owner) : TCF_PesagemDesossaDetalhe(owner) {
    setObjectName(QStringLiteral("F_PesagemDesossaDetalhe"));
    resize(1024, 700);
    KeyPreview = true;
    F_PesagemDesossaDetalhe = this;
    // FormCreate
    vUltimoCodigoBarraConfirmado.clear();
    PastaTemp = platform::files::tempFolder();
    F_PesagemQuarteioImpressora = new TF_PesagemQuarteioImpressora(this);
    ComDataPacketBalanca = new platform::TComDataPacket(this);
    ComDataPacketBalanca->setObjectName(QStringLiteral("ComDataPacketBalanca"));
    ComDataPacketBalanca->setIncludeStrings(true);
    ssClientBalanca = new platform::TClientSocket(this);
    ssClientBalanca->setObjectName(QStringLiteral("ssClientBalanca"));
    ssClientBalanca->setReconnectInterval(3000);
    ssClientBalanca->setConnectTimeout(3000);
    ComPortLeitor = new platform::TComPort(this);
    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    ComDataPacketLeitor = new platform::TComDataPacket(this);
    ComDataPacketLeitor->setObjectName(QStringLiteral("DataPacketLeitor"));
    TimerLeitura = new platform::TTimer(this);
    // Fires once per start. Its handler, set in ligaEventos, takes the one frame waiting in
    // quadroPendente_.
    TimerLeitura->setSingleShot(true);
    TimerSinalBalanca = new platform::TTimer(this);
    TimerSinalBalanca->setInterval(kPeriodoSinalBalanca);
    Q_ParametroNumeroEtiqueta.setObjectName(QStringLiteral("Q_ParametroNumeroEtiqueta"));
    Q_ParametroNumeroEtiqueta.setDatabaseName(db::kDataBase);
    // The outer join on N keeps the company's row even when it has no label-number parameters. SIF
    // can then still be read, with the N columns null.
    Q_ParametroNumeroEtiqueta.SQL.setText(QStringLiteral(
        "SELECT /*PRG#7794*/ N.*, E.SIF\n  FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA N, VORKA_FIS.EMPRESA E\n"
        " WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA AND N.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA"));
    // The order id is bound at each opening and not once here, so the layout search follows the
    // order that is current at that moment.
    Q_BuscaLayout.BeforeOpen = [this](oradb::Query&) { Q_BuscaLayoutBeforeOpen(); };
    Label8->setText(QStringLiteral("0"));
    // Must come after the objects above are created, because it connects to their signals and
    // starts TimerSinalBalanca.
    ligaEventos();
}

TF_PesagemDesossaDetalhe::~TF_PesagemDesossaDetalhe() {
    // Hiding moves the focus: no exit handler may run on a half-destroyed screen.
    for (QWidget* w : findChildren<QWidget*>()) w->blockSignals(true);
    // The scales are closed while the child objects still exist; Qt deletes those only after this
    // body has ended.
    fechaBalancas();
    // Cleared only if it still points here. A second screen created in the meantime has put its
    // own address there, and that must survive.
    if (F_PesagemDesossaDetalhe == this) F_PesagemDesossaDetalhe = nullptr;
}

// Wires controls and devices to their handlers. The signals clicked and activated come from the
// operator, not from setChecked or setCurrentIndex, so code that changes such a control must call
// the handler itself where its effect is wanted.
void TF_PesagemDesossaDetalhe::ligaEventos() {
    using platform::connect;
    connect(SpeedButton10, &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
    // Makes a button that sends the focus to a field. With desliga true it first switches b_Liga
    // off and puts the F1 caption back to its opening text; b_LigaOff is called by hand because
    // setChecked does not raise clicked.
    auto foco = [this](QToolButton* b, QWidget* alvo, bool desliga) {
        platform::connect(b, &QToolButton::clicked, this, [this, alvo, desliga] {
            if (desliga) {
                b_Liga->setChecked(false);
                b_LigaOff();
                legendaF1(false);
            }
            if (alvo->isEnabled()) alvo->setFocus();
        });
    };
    foco(SpeedButton3, DBLookupComboBox1, true);
    foco(SpeedButton5, DBLookupComboBox2, true);
    foco(SpeedButton6, DBLookupComboBox3, true);
    foco(SpeedButton7, Edit2, false);
    connect(B_Confirma, &QToolButton::clicked, this, [this] { B_ConfirmaClick(B_Confirma); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(true); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(true); });
    connect(SpeedButton13, &QToolButton::clicked, this, [this] { SpeedButton13Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton12, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
    connect(b_parar, &QToolButton::clicked, this, [this] { b_pararClick(); });
    connect(b_Impressora, &QToolButton::clicked, this, [this] { b_ImpressoraClick(); });
    connect(SpeedButton11, &QToolButton::clicked, this, [this] { SpeedButton11Click(); });
    connect(btnEstornarEtiquetas, &QToolButton::clicked, this, [this] { btnEstornarEtiquetasClick(); });
    connect(btnRetornarMateriaPrima, &QToolButton::clicked, this, [this] { btnRetornarMateriaPrimaClick(); });
    connect(B_CarregarGRF, &QToolButton::clicked, this, [this] { B_CarregarGRFClick(); });
    connect(cxRadioGroup1, &TRadioGroup::Editing, this, [this] { cxRadioGroup1Editing(); });
    connect(cxRadioGroup1, &TRadioGroup::Click, this, [this] { cxRadioGroup1Click(); });
    connect(cmbOrdemProducao, &QComboBox::activated, this, [this] { cmbOrdemProducaoClick(); });
    connect(cmbBalanca, &QComboBox::activated, this, [this] { cmbBalancaClick(); });
    connect(b_Liga, &QCheckBox::clicked, this, [this](bool on) { on ? b_LigaOn() : b_LigaOff(); });
    connect(ChkPesagemManual, &QCheckBox::clicked, this, [this] { ChkPesagemManualClick(); });
    connect(cbGancheira, &QCheckBox::clicked, this, [this](bool marcada) {
        // checked by hand: the same hook-rack tare as F8 gives
        if (marcada && !alterandoGancheira && !leituraRastreabilidadeAberta) taraGancheiraMarcada(true);
        cbGancheiraClick();
    });
    // Unlike clicked and activated, valueChanged also fires when code changes the value, for
    // instance when a lower maximum clips it. The handler must expect calls that no operator
    // caused.
    connect(SpinGancheira, &QSpinBox::valueChanged, this, [this] { SpinGancheiraChange(); });
    connect(chkBalancim, &QCheckBox::clicked, this, [this] { chkBalancimClick(); });
    connect(NumEdit1, &QDoubleSpinBox::editingFinished, this, [this] { NumEdit1Exit(); });
    connect(edtTaraGancheira, &QDoubleSpinBox::editingFinished, this, [this] { edtTaraGancheiraExit(); });
    connect(edtVaras, &QSpinBox::editingFinished, this, [this] { edtVarasExit(); });
    connect(cmbRecipienteIndustrial, &QComboBox::activated, this, [this] { cmbRecipienteIndustrialCloseUp(); });
    connect(Edit3, &QLineEdit::editingFinished, this, [this] { Edit3Exit(); });
    connect(Edit4, &QLineEdit::editingFinished, this, [this] { Edit4Exit(); });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] { Edit2Exit(); });
    connect(nEdtQtdManual, &QDoubleSpinBox::editingFinished, this, [this] { nEdtQtdManualExit(); });
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this] { DBLookupComboBox1CloseUp(); });
    // A combo box has no editingFinished signal, so leaving it is detected through the focus
    // filter.
    new AoSair(DBLookupComboBox1, [this] { DBLookupComboBox1Exit(); });
    // One packet object serves both kinds of scale link. Whether a client socket is attached at
    // that moment decides which handler gets the text.
    connect(ComDataPacketBalanca, &platform::TComDataPacket::Packet, this, [this](const QString& p) {
        if (ComDataPacketBalanca->ClientSocket()) ssClientBalancaRead(p);
        else ComDataPacketBalancaPacket(p);
    });
    connect(ssClientBalanca, &platform::TClientSocket::Error, this,
            [this](const QString& m, int c) { ssClientBalancaError(m, c); });
    connect(ssClientBalanca, &platform::TClientSocket::ConnectionLost, this, [this] { desconectada(true); });
    connect(ssClientBalanca, &platform::TClientSocket::Connect, this, [this] { desconectada(false); });
    ligaLeitura();
    Timer1->OnTimer = [this] { Timer1Timer(); };
    TimerSinalBalanca->OnTimer = [this] { verificaSinalBalanca(); };
    TimerSinalBalanca->setEnabled(true);
    TimerLeitura->OnTimer = [this] {
        // The pending frame is taken and cleared before anything else, so it cannot be processed
        // twice. If the station is busy, for example with a dialog open, the frame is dropped and
        // counted in descartados_, not kept for later.
        const QString f = quadroPendente_;
        quadroPendente_.clear();
        if (ocupado()) {
            ++descartados_;
            return;
        }
        if (!f.isEmpty()) processaQuadro(f);
    };
}

// Reads one right from the employee row of the connected user. A closed query, a user without a
// row or any value other than 1 gives false, so Q_Funcionario must be opened before the first call
// that matters.
bool TF_PesagemDesossaDetalhe::permissao(const char* coluna) {
    if (!Q_Funcionario.Active() || Q_Funcionario.IsEmpty()) return false;
    return Q_Funcionario.FieldByName(QString::fromLatin1(coluna)).AsInteger() == 1;
}

// Loads everything the station needs for the order in Contexto. The order of the steps matters:
// the scale list supplies the id for the peripheral parameters, these decide on the reader port,
// the employee row supplies the rights, and the mode is applied only after tares, lookups and
// product rules are in place.
void TF_PesagemDesossaDetalhe::FormShow() {
    const ContextoPesagem& c = Contexto;
    const OrdemPesagem& o = c.ordem;
    // 1
    TF_DetailGrid5::FormShow();
    vTaraCarretilha = 0;
    utiliza_rfid = false;
    ValidandoPallet = false;
    vLendoPallet = false;
    btnOp->hide();
    // 2
    Q_OrdemProducao.Close();
    Q_OrdemProducao.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(c.ID_LINHA_PRODUCAO);
    Q_OrdemProducao.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(c.dataDesossa);
    // Process 0 is passed when the line does not work in production stages, whatever process the
    // context holds.
    Q_OrdemProducao.ParamByName(QStringLiteral("ID_PROCESSO")).setAsFloat(c.POSSUI_ETAPAS_PRODUCAO == 1 ? c.processo : 0);
    Q_OrdemProducao.ParamByName(QStringLiteral("TERMINAL")).setAsString(c.terminal);
    Q_OrdemProducao.ParamByName(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).setAsInteger(c.CONTROLA_PRODUCAO_TERMINAL);
    Q_OrdemProducao.Open();
    cmbOrdemProducao->clear();
    for (int r = 0; r < Q_OrdemProducao.rowCount(); ++r)
        cmbOrdemProducao->addItem(Q_OrdemProducao.cell(r, Q_OrdemProducao.FieldByName(QStringLiteral("DESCRICAO_OP")).Index).toString(),
                                  Q_OrdemProducao.cell(r, Q_OrdemProducao.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).Index).toDouble());
    // 3
    const bool terminal = c.CONTROLA_PRODUCAO_TERMINAL != 0;
    lblTerminal->setVisible(terminal);
    txtTerminal->setVisible(terminal);
    if (terminal) txtTerminal->setText(c.aliasTerminal);
    // 4
    Label28->hide();
    Timer1->setEnabled(false);
    Panel_Etiqueta->hide();
    codigoProdutoOld = 0;
    // 5
    versaoControleEstoque = db::ConfigGeral(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")).toInt();
    vTaraBalancim = 0;
    v_apuracao_quantidade_expedida = 0;
    v_tipo_classificacao = QStringLiteral("CSO");
    utiliza_rendimento = db::ConfigGeral(QStringLiteral("nvl(utiliza_rendimento,0)")).toInt();
    const oradb::Variant empresa(c.CODIGO_EMPRESA);
    exigeMateriaPrimaOP = db::BuscaValor(QStringLiteral("VORKA_PCP.PARAMETROS"), QStringLiteral("EXIGE_PRODUTO_MATERIA_PRIMA_OP"),
                                         QStringLiteral("CODIGO_EMPRESA"), QString(), empresa).toInt();
    {
        const oradb::Variant v = db::BuscaValor(QStringLiteral("VORKA_PCP.PARAMETROS"), QStringLiteral("UTILIZA_CONTROLE_PRODUCAO"),
                                                QStringLiteral("CODIGO_EMPRESA"), QString(), empresa);
        // Null and text that is not a whole number both end as 0, because ok stays false or is set
        // false. "2" gives 2, while "x" gives 0.
        bool ok = false;
        const int n = v.isNull() ? 0 : v.toString().toInt(&ok);
        utiliza_controle_producao = oradb::Variant(ok ? n : 0);
    }
    // 6, 7
    qryBalanca.Close();
    qryBalanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.CODIGO_EMPRESA);
    qryBalanca.ParamByName(QStringLiteral("NOME_ESTACAO")).setAsString(c.terminal);
    qryBalanca.Open();
    cmbBalanca->clear();
    for (int r = 0; r < qryBalanca.rowCount(); ++r) {
        const QString texto = qryBalanca.cell(r, qryBalanca.FieldByName(QStringLiteral("DESCRICAO")).Index).toString() +
                              QStringLiteral(" - ") +
                              qryBalanca.cell(r, qryBalanca.FieldByName(QStringLiteral("PORTA")).Index).toString();
        cmbBalanca->addItem(texto, qryBalanca.cell(r, qryBalanca.FieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).Index).toDouble());
    }
    // A scale must be selected before the peripheral parameters are loaded, since they are read
    // for the selected scale; with an empty list the id passed is 0.
    if (cmbBalanca->count() > 0) cmbBalanca->setCurrentIndex(0);
    AjustaSeletorBalanca();
    parametroPeriferico = devices::CarregaParametrosPeriferico(int(c.CODIGO_EMPRESA), c.terminal,
                                                               cmbBalanca->count() > 0 ? int(cmbBalanca->currentData().toDouble()) : 0);
    // A zero character code becomes an empty string. Without the test the packet would get a
    // one-character string holding a null character as its delimiter.
    ComDataPacketBalanca->setStartString(parametroPeriferico.CaracterInicio ? QString(QChar(parametroPeriferico.CaracterInicio)) : QString());
    ComDataPacketBalanca->setStopString(parametroPeriferico.CaracterFim ? QString(QChar(parametroPeriferico.CaracterFim)) : QString());
    // 8
    if (parametroPeriferico.TerminalSemPortaSerial == 0) AbreLeitorSerial();
    CriaListaBalancas();
    // 9
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.CODIGO_EMPRESA);
    Q_Parametros.Open();
    for (oradb::Query* q : {&Q_ParametrosVendas, &Q_ParametroNumeroEtiqueta}) {
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.CODIGO_EMPRESA);
        q->Open();
    }
    Q_ParametroConfigVorka.Open();
    {
        const oradb::Field& f = Q_ParametroConfigVorka.FieldByName(QStringLiteral("IMPRIMIR_ETQ_QUARTEIO"));
        // Label processing is on by default: no row, a null or any non-zero value leaves it on,
        // and only an explicit 0 turns it off.
        ProcessoEtiqueta = Q_ParametroConfigVorka.IsEmpty() || f.IsNull() || f.AsInteger() != 0;
    }
    Q_ParametroConfigVorka.Close();
    Q_Enderecamento.Close();
    Q_Enderecamento.ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(c.CODIGO_ALMOXARIFADO_PRODUCAO);
    Q_Enderecamento.Open();
    preenche(DBLookupComboBox4, Q_Enderecamento, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), QStringLiteral("DESCRICAO"));
    // The database user is needed by the employee query just below and again by the species query
    // further down.
    Usuario_conectado = db::UsuarioBanco();
    Q_Funcionario.Close();
    Q_Funcionario.ParamByName(QStringLiteral("USUARIO")).setAsString(Usuario_conectado);
    Q_Funcionario.Open();
    // 10, 11
    indexFormaEntradaAntigo = -1;
    // Manual weighing needs both rights here. The result limits the initial mode and also enables
    // or disables the manual item of the mode group.
    const bool permiteManual = permissao("PERMITE_PESAGEM_DESOSSA_MANUAL") && permissao("PESAGEM_DESOSSA_MANUAL");
    cxRadioGroup1->setItemIndex(ModoInicial(c.FORMA_ENTRADA_PADRAO, !o.DATA_ABATE.isNull(), permiteManual));
    // The first port of the list unless the dialog keeps the operator's choice.
    F_PesagemQuarteioImpressora->FormCreate();
    cxRadioGroup1->Item(mManual)->setEnabled(permiteManual);
    // 12
    const bool automatica = permissao("PERMITIR_PESAGEM_DESOSSA_AUT") && !requisicao();
    // The visibility of this box is used later as the sign that the station may weigh
    // automatically: produtoEditavel and cmbOrdemProducaoClick touch its tick only while it is
    // visible.
    CheckBox1->setVisible(automatica);
    CheckBox1->setChecked(automatica);
    // 13
    SpinGancheira->setMaximum(std::max(1, Q_Parametros.IsEmpty() ? 1 : int(Q_Parametros.FieldByName(QStringLiteral("PECAS_MAXIMA_GANCHEIRA")).AsInteger())));
    {
        // findData gives -1 when the context's address is not among those loaded. The first row
        // chosen by preenche then stays selected.
        const int i = DBLookupComboBox4->findData(c.ID_ENDERECO_ALMOXARIFADO);
        if (i >= 0) DBLookupComboBox4->setCurrentIndex(i);
    }
    AtualizouOrdem = false;
    SpeedButton10->setEnabled(false);
    // 14
    if (!pnlRecipienteIndustrial->isVisibleTo(this)) NumEdit1->setValue(3.3);
    CarregaTaraFixa();
    edtTaraGancheira->setValue(0);
    ultimaNumEdit1_ = NumEdit1->value();
    ultimaTaraGancheira_ = 0;
    Label8->setText(QStringLiteral("0.0"));
    Label19->setText(QStringLiteral("-") + Kg3(TaraTotal()));
    Label22->setText(QStringLiteral("-") + Kg3(TaraTotal()));
    // 15
    B_Confirma->setEnabled(false);
    arquivo_balanca = db::ConfigGeral(QStringLiteral("arquivo_balanca_desossa")).toString();
    AtualizaNumeroCarcaca();
    SpeedButton4Click(false);
    // 16
    Q_Especie.Close();
    Q_Especie.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(c.CODIGO_EMPRESA);
    Q_Especie.ParamByName(QStringLiteral("USUARIO")).setAsString(Usuario_conectado);
    Q_Especie.ParamByName(QStringLiteral("FAMILIA")).setAsFloat(o.ID_FAMILIA);
    Q_Especie.ParamByName(QStringLiteral("ORIGEM")).setAsString(o.ORIGEM);
    Q_Especie.Open();
    preenche(DBLookupComboBox1, Q_Especie, QStringLiteral("ID_ESPECIE_GADO"), QStringLiteral("DESCRICAO"));
    Q_SiglaTipificacao.Close();
    Q_SiglaTipificacao.Open();
    preenche(DBLookupComboBox2, Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"), QStringLiteral("SIGLA"));
    Q_QualidadeCarcaca.Close();
    Q_QualidadeCarcaca.Open();
    preenche(DBLookupComboBox3, Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"), QStringLiteral("DESCRICAO"));
    // 17: the sound routine falls back to the beep by itself
    // 18
    Q_Principal.Close();
    Q_Principal.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(o.ID_ORDEM_PRODUCAO);
    Q_Principal.ParamByName(QStringLiteral("ID_LOCAL_PRODUCAO")).setAsFloat(c.localProducao);
    Q_Principal.Open();
    SpeedButton11->setEnabled(!Q_Principal.IsEmpty());
    // These lookups are enabled before the mode is applied, so anything the mode switches off
    // later is not undone here.
    for (QComboBox* b : {DBLookupComboBox1, DBLookupComboBox2, DBLookupComboBox3}) b->setEnabled(true);
    // 19
    const bool rendimento = utiliza_rendimento == 1;
    // The lot field and its buttons are usable only when yield control equals 1. The same flag
    // picks the field that gets the focus, so the focus does not go to a disabled lot field.
    Edit4->setEnabled(rendimento);
    SpeedButton12->setEnabled(rendimento);
    SpeedButton13->setEnabled(rendimento);
    (rendimento ? Edit4 : Edit3)->setFocus();
    // A lot number of null or 0 counts as no lot; the lot field, its description and
    // id_parametro_lote are then left untouched.
    if (!o.NUMERO_LOTE.isNull() && o.NUMERO_LOTE.toDouble() != 0) {
        Edit4->setText(oradb::numberText(o.NUMERO_LOTE.toDouble()));
        Label16->setText(o.DESCRICAO_LOTE);
        id_parametro_lote = o.ID_PARAMETRO_LOTE;
    }
    // 20
    F_PesagemQuarteioImpressora->ComboBox1->setCurrentText(
        LePortaImpressora(objectName(), F_PesagemQuarteioImpressora->ComboBox1->currentText()));
    // 21
    habilitadoUE = verifica_habilitado_ue();
    // The product rules get their inputs before cxRadioGroup1Click runs. Applying a mode may put
    // the order's product in Edit3 and validate it straight away.
    produtos_.versao = versaoControleEstoque;
    produtos_.utiliza_rendimento = utiliza_rendimento;
    produtos_.exigeMateriaPrimaOP = exigeMateriaPrimaOP;
    produtos_.reclassifica = c.RECLAS_PRODUTOS_ENTR_DESOSSA;
    produtos_.substituicao = c.permitir_subst_mp_ent_prod;
    produtos_.tabela = o.ID_TABELA_PCP;
    produtos_.familia = o.ID_FAMILIA;
    AtualizaGrids();
    SpeedButton4Click(false);
    // Called directly to apply the mode chosen earlier, now that the data it depends on is loaded.
    cxRadioGroup1Click();
    // 22
    const bool reclassifica = c.RECLAS_PRODUTOS_ENTR_DESOSSA == 1;
    // Opens or locks the product field together with its search button; the grey background shows
    // the locked state. Opening it also clears the automatic tick where that box is visible, while
    // locking leaves the tick alone.
    auto produtoEditavel = [this](bool sim) {
        Edit3->setReadOnly(!sim);
        Edit3->setStyleSheet(sim ? QString() : QStringLiteral("background-color: palette(button)"));
        SpeedButton1->setEnabled(sim);
        if (sim && CheckBox1->isVisibleTo(this)) {
            CheckBox1->setEnabled(true);
            CheckBox1->setChecked(false);
        }
    };
    // Under version 2 the mode group is hidden and the lot cannot be edited. The product can be
    // typed only for operation "R", movement "S" or a reclassifying line. Other versions unlock
    // the product here for a reclassifying line and otherwise leave the field as it is.
    if (versaoControleEstoque == 2) {
        cxRadioGroup1->hide();
        lblFormaEntrada->hide();
        Edit4->setReadOnly(true);
        Edit4->setStyleSheet(QStringLiteral("background-color: palette(button)"));
        SpeedButton12->setEnabled(false);
        produtoEditavel(o.OPERACAO == QLatin1String("R") || o.FORMA_MOVIMENTACAO == QLatin1String("S") || reclassifica);
    } else if (reclassifica) {
        produtoEditavel(true);
    }
    // 23
    pnlMensagem->hide();
    DBGrid1->setColumnCaption(QStringLiteral("ETIQUETA_RASTREABILIDADE"),
                              o.OPERACAO == QLatin1String("R") ? QStringLiteral("Etiqueta Reprocesso")
                                                               : QStringLiteral("Etiqueta Rastreabilidade"));
    // 24
    if (Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(o.ID_ORDEM_PRODUCAO)})) {
        // Locate has left the query on the order's row, so these fields belong to that order.
        txtOrdemProducao->setText(oradb::numberText(Q_OrdemProducao.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat()));
        cmbOrdemProducao->setCurrentIndex(cmbOrdemProducao->findData(o.ID_ORDEM_PRODUCAO));
        produtos_.sequencialProdutoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
    }
    nomeTerminal = db::NomeTerminal();
    // Asked for a second time because applying the mode may have filled Edit3, and the product is
    // part of the key that decides whether the totals are read again.
    AtualizaGrids();
    // 25
    const bool retorno = c.UTILIZA_RETORNO_MATERIA_PRIMA == 1;
    btnRetornarMateriaPrima->setVisible(retorno);
    btnRetornarMateriaPrima->setEnabled(retorno);
    pnlParar->setVisible(c.UTILIZA_CONTROLE_PARADAS == 1);
    pnlDadosEspecie->setVisible(o.ORIGEM != QLatin1String("I"));
    // 26
    habilitaPaineisTara(Edit3->text().trimmed());
    // 27
    AbreVerificaDestino();
    // Has to be set before layoutsEmUso, which puts this layout on the list first. Q_Grf is opened
    // after that because it selects by the list key just rebuilt.
    FpLayout = Q_VerificaDestino.FieldByName(QStringLiteral("LAYOUT")).AsFloat();
    layoutsEmUso(kLayoutsEmUso);
    Q_Grf.Close();
    Q_Grf.ParamByName(QStringLiteral("CHAVE")).setAsInteger(kLayoutsEmUso);
    Q_Grf.Open();
    // 28
    cbGancheiraClick();
}

// Rebuilds a scratch-list key with the label layouts the order uses: its destination's, those
// of the materials it produced and the line's entry label.
void TF_PesagemDesossaDetalhe::layoutsEmUso(int chave) {
    // Emptied first, so layouts of the order shown before do not stay on the list.
    db::LimpaClausulaIn(chave);
    auto insere = [chave](double layout) {
        // A layout id of 0 stands for no layout and is not put on the list.
        if (layout != 0) db::InsereClausulaIn(chave, layout);
    };
    insere(FpLayout);
    Q_EtiquetasMaterial.Close();
    Q_EtiquetasMaterial.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(Contexto.ordem.ID_ORDEM_PRODUCAO);
    Q_EtiquetasMaterial.Open();
    for (Q_EtiquetasMaterial.First(); !Q_EtiquetasMaterial.Eof(); Q_EtiquetasMaterial.Next())
        insere(Q_EtiquetasMaterial.FieldByName(QStringLiteral("ID_LAYOUT_EXP")).AsFloat());
    insere(Contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA);
}

void TF_PesagemDesossaDetalhe::B_CarregarGRFClick() {
    // The dialog's list is rebuilt on each click, so it includes materials produced since the
    // screen was opened.
    layoutsEmUso(kLayoutsGrf);
    // Marks the station busy while the dialog is up, so frames that TimerLeitura delivers
    // meanwhile are dropped. It is declared before the dialog and so ends after the dialog has
    // been destroyed.
    Ocupado ocupado(*this);
    auto f = std::make_unique<TF_ImpressaoEtiquetaInternaGRF>(this);
    f->ShowModal();
}

void TF_PesagemDesossaDetalhe::Q_BuscaLayoutBeforeOpen() {
    Q_BuscaLayout.ParamByName(QStringLiteral("ID_PROD")).setAsFloat(OrdemAtual());
}

// Leaves the query open on the parameters found for this column and key. The caller reads the
// result from Q_ParametoCodigoBarras itself, and the next call replaces it.
void TF_PesagemDesossaDetalhe::LocalizaParametros(const QString& coluna_relacionada, double campo_chave) {
    Q_ParametoCodigoBarras.Close();
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("CAMPO_CHAVE")).setAsFloat(campo_chave);
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("COLUNA_RELACIONADA")).setAsString(coluna_relacionada);
    Q_ParametoCodigoBarras.Open();
}

void TF_PesagemDesossaDetalhe::AtualizaNumeroCarcaca() {
    Q_NumeroPesagem.Close();
    Q_NumeroPesagem.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
    Q_NumeroPesagem.Open();
    // The next number is one more than the value the query returns: with 41 the field shows 42. It
    // is counted per order, so it has to be refreshed whenever the order changes.
    numero_carcaca = Q_NumeroPesagem.Fields(0).AsFloat() + 1;
    Edit1->setText(oradb::numberText(numero_carcaca));
}

bool TF_PesagemDesossaDetalhe::verifica_habilitado_ue() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("select habilitado_ue from vorka_pec.parametros t  where codigo_empresa = :codigo_empresa"));
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Contexto.CODIGO_EMPRESA);
    q.Open();
    // A company without a parameter row counts as not enabled, as does any value other than 1.
    return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
}

// The caption is more than decoration: b_pararClick compares it with "F1-E&ncerrar" to find out
// whether a weighing is open. A change to that text must be made in both places.
void TF_PesagemDesossaDetalhe::legendaF1(bool aberta) {
    SpeedButton10->setText(aberta ? QStringLiteral("F1-E&ncerrar") : QStringLiteral("F1-&Abrir"));
    SpeedButton10->setStyleSheet(aberta ? QStringLiteral("color: red") : QStringLiteral("color: green"));
}

// Collects the rights, device type and screen state that the mode rules need, so the rules work on
// plain values. It is built afresh for each call because ticks and tare settings can change
// between two calls.
station::EntradaModo TF_PesagemDesossaDetalhe::entradaModo(int modo) {
    EntradaModo e;
    e.modo = modo;
    e.permiteManual = permissao("PERMITE_PESAGEM_DESOSSA_MANUAL");
    e.pesagemLeitor = permissao("PESAGEM_DESOSSA_LEITOR");
    e.requisicao = requisicao();
    e.leitorTeclado = parametroPeriferico.TipoLeitor == QLatin1String("L");
    e.taraFixa = tara_fixa;
    e.versao = versaoControleEstoque;
    e.pesagemManualMarcada = ChkPesagemManual->isChecked();
    return e;
}

// Keeps the mode selected when the group announces an edit, so that code handling the change can
// still tell which mode was there before.
void TF_PesagemDesossaDetalhe::cxRadioGroup1Editing() { indexFormaEntradaAntigo = cxRadioGroup1->ItemIndex(); }

// Applies the selected mode in stages: scale selection, the manual-weighing box, a check of the
// device configuration, then aplicaModo and the tare panels. FormShow also calls it, so it must
// not assume that an operator clicked.
void TF_PesagemDesossaDetalhe::cxRadioGroup1Click() {
    const int modo = cxRadioGroup1->ItemIndex();
    // 1
    AjustaSeletorBalanca();
    if (cmbBalanca->isVisibleTo(this)) cmbBalancaClick();
    // 2
    const HabilitacaoModo h = Habilitacao(entradaModo(modo));
    // The rule has three outcomes: -1 hides and clears the box, 1 shows it, and anything else
    // leaves it as it is. aplicaModo builds its rules again afterwards and so sees a tick cleared
    // here.
    if (h.pesagemManual == -1) {
        ChkPesagemManual->hide();
        ChkPesagemManual->setChecked(false);
    } else if (h.pesagemManual == 1) {
        ChkPesagemManual->show();
    }
    // 3
    const QString term = QStringLiteral("Terminal: ") + Contexto.terminal;
    const bool semSerial = parametroPeriferico.TerminalSemPortaSerial != 0;
    // The first missing setting gives the message. A serial scale ("S") needs a port unless the
    // terminal has no serial ports, a network scale ("I") needs an address, and a reader needs a
    // port unless its type is "L".
    QString falha;
    if (parametroPeriferico.balancaComunicacao == QLatin1String("S") && parametroPeriferico.PortaComunicacao.isEmpty() &&
        UsaBalanca(modo) && !semSerial)
        falha = term + QStringLiteral(". É necessário configurar a porta da Balança em Parâmetros de Produção!!");
    else if (parametroPeriferico.balancaComunicacao == QLatin1String("I") && parametroPeriferico.balancaIP.isEmpty() &&
             UsaBalanca(modo))
        falha = term + QStringLiteral(". É necessário configurar o IP da Balança em Parâmetros de Produção!!");
    else if (parametroPeriferico.PortaComunicacaoLeitor.isEmpty() && UsaLeitor(modo) &&
             parametroPeriferico.TipoLeitor != QLatin1String("L"))
        falha = term + QStringLiteral(". É necessário configurar a porta do Leitor em Parâmetros de Produção!!");
    if (!falha.isEmpty()) {
        // With a setting missing, aplicaModo is skipped and the controls it manages are not
        // switched to the new mode. The tare steps below run in either case.
        erro(falha);
    } else {
        aplicaModo(modo);
    }
    // 5
    habilitaPaineisTara(Edit3->text().trimmed());
    CarregaUltimoRecipiente();
    setTaraRecipiente();
}

// Puts the rules of a mode on the screen and on the reader port. It first clears what an earlier
// mode may have left, then treats the reader-only mode apart from all others, and at the end sets
// the parts that do not depend on that split.
void TF_PesagemDesossaDetalhe::aplicaModo(int modo) {
    const HabilitacaoModo h = Habilitacao(entradaModo(modo));
    Panel_Etiqueta->hide();
    CheckBox2->setChecked(false);
    verifica_forma_entrada = h.verificaFormaEntrada;
    pnlQtdManual->setVisible(h.qtdManual);
    Panel3->setVisible(h.painelTara);
    cbGancheira->setEnabled(h.gancheira);
    // Disabling the box does not clear it, so a hook-rack tick from the previous mode would remain
    // set in a mode that does not allow it.
    if (!h.gancheira) cbGancheira->setChecked(false);
    pnlEnderecamento->setVisible(h.enderecamento);
    const bool leitorSerial = parametroPeriferico.TipoLeitor == QLatin1String("S");
    if (modo != mLeitor) {
        // The reader port is closed only for modes that do not read labels. The mode combining
        // reader and scale keeps it open.
        if (modo != mLeitorBalanca && leitorSerial) {
            ComPortLeitor->setDiscardNull(true);
            if (ComPortLeitor->Connected()) devices::FechaPorta(ComPortLeitor);
        }
        if (arquivo_balanca.isEmpty()) {
            b_Liga->hide();
            // Without a scale file, a mode that weighs goes back to the first scale of the list.
            // setCurrentIndex does not raise activated, so the click handler is called by hand to
            // make the switch take effect.
            if (UsaBalanca(modo) && cmbBalanca->count() > 0 && cmbBalanca->currentIndex() != 0) {
                cmbBalanca->setCurrentIndex(0);
                cmbBalancaClick();
            }
        } else {
            b_Liga->show();
        }
        Pesando = false;
        Panel_Etiqueta->setVisible(h.painelEtiqueta);
        // Hidden here for modes other than reader with scale, but shown again just below if the
        // order's product moves by lot.
        if (modo != mLeitorBalanca) btnOp->hide();
        // an order whose product moves by lot starts with that product in the field, validated
        if (Q_OrdemProducao.Active() &&
            Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(OrdemAtual())}) &&
            Q_OrdemProducao.FieldByName(QStringLiteral("FORMA_MOVIMENTACAO")).AsString() == QLatin1String("L")) {
            produtos_.sequencialProdutoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
            Edit3->setText(Q_OrdemProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
            // Setting the text from code does not raise editingFinished, so the exit handler is
            // called to validate the product as if it had been typed.
            Edit3Exit();
            btnOp->show();
        }
        SpeedButton10->setEnabled(h.botaoPesagem);
        pnlPeso->setVisible(h.painelPeso);
        SpeedButton10->setText(h.legendaF1);
        // The handler is called directly and so runs even if the button was just disabled; click()
        // on a disabled button would do nothing.
        SpeedButton10Click();
        if (modo == mManual) {
            cbGancheira->setChecked(false);
        } else {
            Edit2->setReadOnly(true);
        }
        // The tare inputs are locked and unlocked as one group, so a mode cannot leave just one of
        // them editable.
        for (QWidget* w : std::initializer_list<QWidget*>{NumEdit1, lblTaraCarretilha, edtTaraGancheira})
            w->setEnabled(h.taraEditavel);
    } else {
        Panel_Etiqueta->show();
        CheckBox1->setEnabled(false);
        SpeedButton10->setEnabled(false);
        Pesando = false;
        Edit2->setReadOnly(true);
        pnlPeso->hide();
        b_Liga->setEnabled(false);
        b_Liga->setChecked(false);
        // Does nothing if the port is already open or the reader is not serial, so coming from
        // another reader mode keeps the connection.
        AbreLeitorSerial();
        // Throws away bytes that arrived before this mode began, so an old or partial reading is
        // not joined to the first new label.
        if (ComPortLeitor->Connected()) ComPortLeitor->ClearBuffer(true, true);
        // Null bytes are let through in the reader-only mode. The other branch turns discarding on
        // again when a station with a serial reader goes to a mode that does not read labels.
        ComPortLeitor->setDiscardNull(false);
    }
    if (h.manualF12) {
        // Comes after both branches because they set the visibility of Panel_Etiqueta themselves,
        // and this case has to win.
        CheckBox2->setChecked(true);
        CheckBox2->hide();
        Panel_Etiqueta->show();
    }
    B_Confirma->setEnabled(h.confirma);
    Nova_Pesagem = true;
}

void TF_PesagemDesossaDetalhe::cmbOrdemProducaoClick() {
    const double id = cmbOrdemProducao->currentData().toDouble();
    if (Contexto.localizaOrdem) {
        // The context is replaced only if the lookup finds the order. Otherwise the previous order
        // stays in Contexto and the grids are not refreshed.
        if (auto o = Contexto.localizaOrdem(id)) {
            Contexto.ordem = *o;
            AtualizaGrids();
        }
    }
    if (Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(id)}))
        produtos_.sequencialProdutoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat();
    AtualizaNumeroCarcaca();
    const OrdemPesagem& o = Contexto.ordem;
    // Repeats the choice made in FormShow, since the new order may have another operation or
    // movement. If the product is locked, the typed code is cleared as well so that it is not
    // carried over to the new order.
    if (versaoControleEstoque == 2) {
        if (o.OPERACAO != QLatin1String("R") && o.FORMA_MOVIMENTACAO != QLatin1String("S") &&
            Contexto.RECLAS_PRODUTOS_ENTR_DESOSSA != 1) {
            Edit3->setReadOnly(true);
            Edit3->clear();
            Edit3->setStyleSheet(QStringLiteral("background-color: palette(button)"));
            SpeedButton1->setEnabled(false);
            Panel_Etiqueta->show();
        } else {
            Edit3->setReadOnly(false);
            Edit3->setStyleSheet(QString());
            SpeedButton1->setEnabled(true);
            if (CheckBox1->isVisibleTo(this)) CheckBox1->setChecked(false);
        }
    } else {
        Edit3->clear();
    }
    // An order without a movement type leaves the last known one in force.
    if (!o.FORMA_MOVIMENTACAO.isEmpty()) vFormaMovimentacao = o.FORMA_MOVIMENTACAO;
}

// Refreshes totals, panels and the list of weighings for the current order. It either adds the
// rows just booked to what was read before or reads both queries again, and then fills the panels
// in the same way for both cases.
void TF_PesagemDesossaDetalhe::AtualizaGrids() {
    const OrdemPesagem& o = Contexto.ordem;
    QString produto = Edit3->text().trimmed();
    QString produtoOrdem;
    if (Q_OrdemProducao.Active() &&
        Q_OrdemProducao.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(o.ID_ORDEM_PRODUCAO)}))
        produtoOrdem = Q_OrdemProducao.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString();
    // An empty field falls back to the order's product before the key is built. With order product
    // "100", an empty field and a typed "100" give the same key, so that typing alone does not
    // force a new read.
    if (produto.isEmpty()) produto = produtoOrdem;
    // After a booking, its rows are added to what was read, when nothing else was written since;
    // otherwise both are read again.
    const std::vector<oradb::Variant> chave{o.ID_TABELA_PCP, produto, produtoOrdem, o.ORIGEM, Contexto.dataDesossa,
                                            o.ID_ORDEM_PRODUCAO, Contexto.localProducao};
    // The append is tried only if the key is unchanged, because && stops at the first false. The
    // list of pending rows is emptied either way: they have been added, or the full read picks
    // them up.
    const bool acrescentou = chave == chaveGrade_ && acrescentaGravadas();
    gravadasSemLer_.clear();
    std::optional<oradb::Session::DataMark> marca;
    if (!acrescentou) {
        // The old mark is dropped before reading and a new one is stored only after both queries
        // have opened. A read that fails halfway thus leaves no mark saying that the data is
        // current.
        marcaGrade_.reset();
        membrosLidos_ = false;
        // taken before reading: whatever is written from here on shows at the next refresh
        if (oradb::Database* base = oradb::Database::find(db::kDataBase); base && base->session())
            marca = base->session()->dataMark();
        ++leiturasGrade;
        Q_Total.Close();
        Q_Total.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(o.ID_TABELA_PCP);
        Q_Total.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(produto);
        // An order without a product of its own passes "0" as the main product instead of an empty
        // text.
        Q_Total.ParamByName(QStringLiteral("CODIGO_PRODUTO_PRINCIPAL")).setAsString(produtoOrdem.isEmpty() ? QStringLiteral("0") : produtoOrdem);
        Q_Total.ParamByName(QStringLiteral("TIPO_LINHA")).setAsString(o.ORIGEM);
        Q_Total.ParamByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(Contexto.dataDesossa);
        Q_Total.Open();
    }
    if (Contexto.tabelaParada) Contexto.tabelaParada(o.ID_TABELA_PCP);
    struct Painel {
        const char* tipo;
        QLabel *qr, *pr, *qf, *pf;
    } paineis[] = {
        {"O", lblQtdeRegistradaOrdem, lblPesoRegistradoOrdem, lblQtdeRestanteOrdem, lblPesoRestanteOrdem},
        {"D", lblQtdeRegistradaDia, lblPesoRegistradoDia, lblQtdeRestanteDia, lblPesoRestanteDia},
        {"P", lblQtdeRegistradaProduto, lblPesoRegistradoProduto, lblQtdeRestanteProduto, lblPesoRestanteProduto},
    };
    for (const Painel& p : paineis) {
        // Starts from zero for each panel, so a type missing from the totals shows zeros and not
        // the figures of the previous panel.
        double qr = 0, pr = 0, pp = 0, qp = 0;
        if (Q_Total.Locate(QStringLiteral("TIPO"), {oradb::Variant(QString::fromLatin1(p.tipo))})) {
            qr = Q_Total.FieldByName(QStringLiteral("QTDE_REGISTRADA")).AsFloat();
            pr = Q_Total.FieldByName(QStringLiteral("PESO_REGISTRADO")).AsFloat();
            pp = Q_Total.FieldByName(QStringLiteral("PESO_PREVISTO")).AsFloat();
            qp = Q_Total.FieldByName(QStringLiteral("QTDE_PREVISTA")).AsFloat();
            if (QLatin1String(p.tipo) == QLatin1String("P"))
                lblUnidadeProduto->setText(Q_Total.FieldByName(QStringLiteral("UNIDADE")).AsString());
        }
        p.qr->setText(quatroDigitos(qr));
        p.pr->setText(milhar(pr));
        // What remains is planned minus booked, so it drops below zero once more has been booked
        // than planned.
        p.qf->setText(quatroDigitos(qp - qr));
        // The subtraction is done in grams so that decimal fractions of a kilo leave no rounding
        // residue. Planned 1000.5 kg less 250.25 kg is 1000500 - 250250 = 750250 g, shown as
        // 750.25 with the station's separators.
        p.pf->setText(milhar(Quilos(Gramas(pp) - Gramas(pr))));
    }
    // The panels are all shown first and then hidden by origin, so a change of order cannot leave
    // one hidden. Origin "P" keeps all of them, "I" keeps only the product panel, and other
    // origins lose the day panel.
    pnlTotalOrdem->show();
    pnlTotalDia->show();
    pnlTotalProduto->show();
    // Kilos are the default unit; only origin "I" takes the unit from the product row of the
    // totals.
    lblUnidadeProduto->setText(QStringLiteral("KG"));
    if (o.ORIGEM == QLatin1String("I")) {
        pnlTotalOrdem->hide();
        pnlTotalDia->hide();
        lblQtdeRegistradaProduto->hide();
        lblQtdeRestanteProduto->hide();
        if (Q_Total.Locate(QStringLiteral("TIPO"), {oradb::Variant(QStringLiteral("P"))}))
            lblUnidadeProduto->setText(Q_Total.FieldByName(QStringLiteral("UNIDADE")).AsString());
    } else if (o.ORIGEM != QLatin1String("P")) {
        pnlTotalDia->hide();
    }
    if (!acrescentou) {
        Q_Principal.Close();
        Q_Principal.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(o.ID_ORDEM_PRODUCAO);
        Q_Principal.ParamByName(QStringLiteral("ID_LOCAL_PRODUCAO")).setAsFloat(Contexto.localProducao);
        Q_Principal.Open();
        // Mark and key are stored together after the second read. The next refresh compares with
        // this key before it considers adding rows.
        marcaGrade_ = marca;
        chaveGrade_ = chave;
    }
    SpeedButton11->setEnabled(!Q_Principal.IsEmpty());
    txtOrdemProducao->setText(oradb::numberText(o.ID_TABELA_PCP));
}

// Prepares the screen for the next piece. It shows the current carcass number but does not count
// again, so numero_carcaca must already be up to date.
void TF_PesagemDesossaDetalhe::LimpaDados(bool reabrePrincipal) {
    Label8->setText(QStringLiteral("0.0"));
    Label22->setText(QStringLiteral("0.0"));
    const OrdemPesagem& o = Contexto.ordem;
    // In the reader modes an ordinary piece must be identified by a new reading before it can be
    // weighed or saved, so the flags are dropped. Operation "R" and movement "S" keep them.
    if (UsaLeitor(cxRadioGroup1->ItemIndex()) && o.OPERACAO != QLatin1String("R") && vFormaMovimentacao != QLatin1String("S")) {
        Nova_Pesagem = false;
        PermiteGravar = false;
        Pesando = false;
    }
    if (reabrePrincipal) {
        // Closing and opening without binding anything repeats the read with the parameters
        // already set, that is, for the same order and place.
        Q_Principal.Close();
        Q_Principal.Open();
    }
    Edit1->setText(oradb::numberText(numero_carcaca));
    // Version 1 keeps the values of Edit2 and the manual quantity from one piece to the next; the
    // others go back to 0 and 1.
    if (versaoControleEstoque != 1) {
        Edit2->setText(QStringLiteral("0"));
        nEdtQtdManual->setValue(1);
    }
}

void TF_PesagemDesossaDetalhe::TocarSom(int tipo) {
    if (tipo == 0) platform::sound::playOk();
    else platform::sound::playError();
}

bool TF_PesagemDesossaDetalhe::TestaReal(const QString& texto) {
    bool ok = false;
    texto.trimmed().toDouble(&ok);
    return ok;
}

void TF_PesagemDesossaDetalhe::Recusa(const QString& texto, int tamanho) {
    // Held until the function ends, so scanner frames handled by TimerLeitura while the message is
    // on screen are dropped and not taken as the next piece.
    Ocupado ocupado(*this);
    TocarSom(1);
    MostraMensagem(texto, tamanho);
    v_erro = true;
}

void TF_PesagemDesossaDetalhe::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // In situation "A" the keys are left alone altogether: neither the shortcuts below nor the
    // base class see them.
    if (Contexto.ordem.SITUACAO == QLatin1String("A")) return;
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool alt = Shift & Qt::AltModifier;
    const bool shift = Shift & Qt::ShiftModifier;
    // Presses a button on behalf of a key. The key is marked as used even when the button is
    // disabled, so a shortcut that is not available now does not do something else instead.
    auto aperta = [&](QToolButton* b) {
        if (b->isEnabled()) b->click();
        Key = 0;
    };
    switch (Key) {
    case Qt::Key_F1: aperta(SpeedButton10); return;
    case Qt::Key_F2:
        if (ctrl) { Edit4->setFocus(); Key = 0; return; }
        aperta(SpeedButton9);
        return;
    case Qt::Key_F3:
        if (ctrl) { Edit3->setFocus(); Key = 0; return; }
        // F3 depends on the focus: in the product field it opens the product search, in the lot
        // field the lot search, and Edit6 gets to handle it first. Otherwise it acts as
        // SpeedButton3.
        if (Edit3->hasFocus() && SpeedButton1->isEnabled()) { SpeedButton1Click(); Key = 0; return; }
        if (Edit4->hasFocus() && SpeedButton12->isEnabled()) { SpeedButton12Click(); Key = 0; return; }
        if (Edit6->hasFocus()) { Edit6KeyDown(Key, Shift); if (Key == 0) return; }
        aperta(SpeedButton3);
        return;
    case Qt::Key_F4: aperta(SpeedButton5); return;
    case Qt::Key_F5:
        // A second F5 while the first confirmation or a dialog is still busy is swallowed, so it
        // cannot confirm the same piece again.
        if (ocupado()) { Key = 0; return; }
        aperta(B_Confirma);
        return;
    case Qt::Key_F6: aperta(SpeedButton6); return;
    case Qt::Key_F7: aperta(SpeedButton7); return;
    case Qt::Key_F8: aperta(SpeedButton4); return;
    case Qt::Key_F9: aperta(SpeedButton2); return;
    case Qt::Key_F10: aperta(alt ? btnEstornarEtiquetas : SpeedButton11); return;
    case Qt::Key_F11: aperta(SpeedButton13); return;
    case Qt::Key_F12:
        // Alt+F12 is used up even if the stop button is hidden; otherwise it would go on to toggle
        // the box as plain F12 does.
        if (alt) { if (b_parar->isVisibleTo(this)) aperta(b_parar); Key = 0; return; }
        CheckBox2->setChecked(!CheckBox2->isChecked());
        Key = 0;
        return;
    case Qt::Key_E:
        // Lets the operator type a bar code in the modes that use the reader. The text takes the
        // same path as a scanned one, so it passes the same checks.
        if (ctrl && shift && UsaLeitor(cxRadioGroup1->ItemIndex())) {
            Key = 0;
            QString codigo;
            {
                // The inner block ends the busy mark before the code is handed on, so the station
                // is not seen as busy because of this input box.
                Ocupado ocupado(*this);
                QInputDialog d(this);
                d.setObjectName(QStringLiteral("InputBox"));
                d.setWindowTitle(QStringLiteral("Entrada da Desossa - Código de Barras"));
                d.setLabelText(QStringLiteral("Código de Barras:"));
                if (platform::showModal(&d) == platform::mrOk) codigo = d.textValue().trimmed();
            }
            if (!codigo.isEmpty()) DataPacketLeitorPacket(nullptr, codigo);
            return;
        }
        break;
    default: break;
    }
    TF_DetailGrid5::FormKeyDown(Key, Shift);
}

void TF_PesagemDesossaDetalhe::b_pararClick() {
    if (!b_parar->isVisibleTo(this) || !pnlParar->isVisibleTo(this)) return;
    // An open weighing is ended before the stop is registered. This happens before the busy mark
    // below is set, so the F1 handler runs as it would on a normal press.
    if (SpeedButton10->text() == QLatin1String("F1-E&ncerrar")) SpeedButton10Click();
    Ocupado ocupado(*this);
    if (Contexto.ativaParada) Contexto.ativaParada(Contexto.ordem.ID_TABELA_PCP);
}

void TF_PesagemDesossaDetalhe::b_ImpressoraClick() {
    Ocupado ocupado(*this);
    F_PesagemQuarteioImpressora->ShowModal();
}

void TF_PesagemDesossaDetalhe::B_SairClick() { Close(); }

void TF_PesagemDesossaDetalhe::FormCloseQuery(bool& CanClose) {
    // Closing is refused while a dialog or a hook-rack or pallet reading is in progress, because
    // those routines still use this screen. When closing is allowed, Pesando is cleared as well.
    if (ocupado() || lendo_gancheira || lendo_pallet) {
        CanClose = false;
        return;
    }
    Pesando = false;
}

void TF_PesagemDesossaDetalhe::FormClose() {
    // Only the reader port is released here; the scales are closed by the destructor.
    if (parametroPeriferico.TipoLeitor == QLatin1String("S")) devices::FechaPorta(ComPortLeitor);
}

void TF_PesagemDesossaDetalhe::AbreLeitorSerial() {
    // Can be called repeatedly: it returns at once for a reader that is not serial or a port
    // already open. FormShow and the reader-only mode both rely on this.
    if (parametroPeriferico.TipoLeitor != QLatin1String("S") || ComPortLeitor->Connected()) return;
    devices::AbrePortaLeitor(ComPortLeitor, ComDataPacketLeitor, parametroPeriferico);
}

// Puts the close check in front of the dialog's own ending. If it refuses, the base class is not
// called and the screen stays open; otherwise the reader port is released before the dialog ends.
void TF_PesagemDesossaDetalhe::done(int r) {
    bool pode = true;
    FormCloseQuery(pode);
    if (!pode) return;
    FormClose();
    TF_DetailGrid5::done(r);
}
