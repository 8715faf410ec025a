// Raw-material return screen.
#include "production/PesagemDesossaRetorno.h"

#include "db/Rotinas.h"
#include "labels/Impressao2Via.h"
#include "labels/PortaImpressao.h"
#include "labels/QuarteioImpressora.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"
#include "platform/serial/ClientSocket.h"
#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"
#include "platform/serial/ComPort.h"
#include "production/PesagemDesossaRetornoEstorno.h"
#include "production/RetornoRegras.h"
#include "ui/base/Mensagem.h"
#include "ui/base/PesquisaGlobal.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QFormLayout>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using oradb::Variant;

QString kg(const char* mask, double v) { return retorno::Formata(QString::fromLatin1(mask), v); }

// Transaction of one return: joins one already open, rolls back unless committed.
class TransacaoRetorno {
public:
    // Starts a transaction only when a database was found and none is open, and dono_ records
    // that. With a null pointer or a transaction joined from outside, dono_ stays false, and
    // commit and rollback then leave the database alone.
    explicit TransacaoRetorno(oradb::Database* d) : db_(d) {
        if (db_ && !db_->InTransaction()) {
            db_->StartTransaction();
            dono_ = true;
        }
    }
    // An exception leaving a destructor during unwinding would end the program, so a failing
    // Rollback is swallowed here.
    ~TransacaoRetorno() {
        if (dono_ && !fim_) try { db_->Rollback(); } catch (...) {}
    }
    // fim_ is set only after Commit returns. If Commit throws, the destructor still sees an
    // unfinished transaction and rolls it back.
    void commit() {
        if (dono_) db_->Commit();
        fim_ = true;
    }
    // For a joined transaction this only marks the object finished; the data is left for whoever
    // opened the transaction to settle.
    void rollback() {
        if (dono_) db_->Rollback();
        fim_ = true;
    }

private:
    oradb::Database* db_;
    bool dono_ = false;
    bool fim_ = false;
};

}  // namespace

// Builds the widgets, the SQL texts and the device objects, but opens no query and no port. That
// waits for FormShow, when Contexto and parametroPeriferico must already be filled in.
TF_PesagemDesossaRetorno::TF_PesagemDesossaRetorno(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_PesagemDesossaRetorno"));
    setWindowTitle(QStringLiteral("Pesagem Retorno de Matéria-Prima"));
    // Takes the member pointer by reference, so the button is stored in the form as it is added to
    // the toolbar.
    auto bot = [this](QToolButton*& b, const char* nome, const char* texto) {
        b = addToolButton(QString::fromLatin1(nome), QString::fromUtf8(texto));
    };
    bot(btnAbrirPesagem, "btnAbrirPesagem", "F1-&Abrir Pesagem");
    bot(btnConfirma, "btnConfirma", "F5-&Confirma");
    bot(btnSegundaViaGarrao, "btnSegundaViaGarrao", "F10-2ª Via");
    bot(btnEstorno, "btnEstorno", "Ctrl+F2-&Estorno");
    connect(btnAbrirPesagem, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnAbrirPesagemClick(); }); });
    // The button passes itself as sender because btnConfirmaClick treats a press and a scale frame
    // differently when the scale works on request.
    connect(btnConfirma, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnConfirmaClick(btnConfirma); }); });
    connect(btnSegundaViaGarrao, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnSegundaViaGarraoClick(); }); });
    connect(btnEstorno, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnEstornoClick(); }); });

    // Deduces the widget class from the member's own declaration: a member declared T* gets a new
    // T with ClientArea as parent, and Qt deletes it with that parent. A new control needs only
    // its declaration, an mk call and a place in the layout.
    auto mk = [this](auto*& w, const char* nome) {
        w = new std::remove_pointer_t<std::remove_reference_t<decltype(w)>>(ClientArea);
        w->setObjectName(QString::fromLatin1(nome));
    };
    mk(edtProduto, "edtProduto");
    mk(btnProduto, "btnProduto");
    btnProduto->setText(QStringLiteral("..."));
    mk(btnEtiqueta, "btnEtiqueta");
    btnEtiqueta->setText(QStringLiteral("..."));
    mk(lblDescricaoProduto, "lblDescricaoProduto");
    mk(edtManualID, "edtManualID");
    mk(chkManual, "chkManual");
    chkManual->setText(QStringLiteral("F6-Manual"));
    mk(chkPesagemAuto, "chkPesagemAuto");
    chkPesagemAuto->setText(QStringLiteral("Pesagem Automática"));
    mk(lblPecas, "lblPecas");
    lblPecas->setText(QStringLiteral("Peças"));
    mk(edtPecas, "edtPecas");
    // The minimum of 1 keeps a return from being recorded with zero pieces, since gravaRetorno
    // writes this value as it stands.
    edtPecas->setRange(1, 9999);
    edtPecas->setValue(1);
    mk(edtTara, "edtTara");
    // Negative tares can be entered here and are refused with a message in btnConfirmaClick.
    edtTara->setRange(-99999, 99999);
    // Three decimals match the whole-gram arithmetic of LeituraGenerica.
    edtTara->setDecimals(3);
    mk(lblPesagemDesativada, "lblPesagemDesativada");
    mk(lblPesoBruto, "lblPesoBruto");
    mk(lblTara, "lblTara");
    mk(lblPesoLiquido, "lblPesoLiquido");
    mk(txtPesoBruto, "txtPesoBruto");
    mk(txtTara, "txtTara");
    mk(txtPesoLiquido, "txtPesoLiquido");
    mk(ledConfirma, "ledConfirma");
    mk(lblAguardandoPesagem, "lblAguardandoPesagem");
    lblAguardandoPesagem->setText(QStringLiteral("Aguardando Pesagem..."));
    mk(lblMensagem, "lblMensagem");
    mk(lblDataProducao, "lblDataProducao");
    mk(lblDataValidade, "lblDataValidade");
    mk(lblPesoEtiqueta, "lblPesoEtiqueta");
    grdPesagemRetorno = new platform::grid::DBGrid(ClientArea, QStringLiteral("grdPesagemRetorno"));

    auto* form = new QFormLayout;
    // The stretch factor gives the spare width to the field, while the search button keeps its own
    // size.
    auto linhaCom = [](QWidget* campo, QWidget* botao) {
        auto* l = new QHBoxLayout;
        l->addWidget(campo, 1);
        l->addWidget(botao);
        return l;
    };
    form->addRow(QStringLiteral("Produto:"), linhaCom(edtProduto, btnProduto));
    form->addRow(QString(), lblDescricaoProduto);
    form->addRow(QStringLiteral("Etiqueta:"), linhaCom(edtManualID, btnEtiqueta));
    form->addRow(chkManual, chkPesagemAuto);
    form->addRow(lblPecas, edtPecas);
    form->addRow(QStringLiteral("Tara:"), edtTara);
    form->addRow(QStringLiteral("Data Produção:"), lblDataProducao);
    form->addRow(QStringLiteral("Data Validade:"), lblDataValidade);
    form->addRow(QStringLiteral("Peso Etiqueta:"), lblPesoEtiqueta);
    form->addRow(lblPesoBruto, txtPesoBruto);
    form->addRow(lblTara, txtTara);
    form->addRow(lblPesoLiquido, txtPesoLiquido);
    form->addRow(ledConfirma, lblAguardandoPesagem);
    form->addRow(lblPesagemDesativada);
    form->addRow(lblMensagem);
    ClientLayout->addLayout(form);
    ClientLayout->addWidget(grdPesagemRetorno);

    connect(chkManual, &QCheckBox::clicked, this, [this] { platform::guard(this, [this] { chkManualClick(); }); });
    // editingFinished comes with Enter and with loss of focus, but not with setText. Code that
    // fills the field itself therefore calls edtManualIDExit directly.
    connect(edtManualID, &QLineEdit::editingFinished, this, [this] { platform::guard(this, [this] { edtManualIDExit(); }); });
    connect(edtProduto, &QLineEdit::editingFinished, this, [this] { platform::guard(this, [this] { edtProdutoExit(); }); });
    connect(btnProduto, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnProdutoClick(); }); });
    connect(btnEtiqueta, &QToolButton::clicked, this, [this] { platform::guard(this, [this] { btnEtiquetaClick(); }); });

    // A query needs its database name before it is opened, so a query added to the form has to
    // join this list.
    for (oradb::Query* q : {&Q_PesagemRetorno, &Q_DadosEtiqueta, &Q_ValidaPesoRestante, &Q_GravaDados, &Q_InsereRetorno,
                            &Q_ParametoCodigoBarras, &Q_Linha})
        q->setDatabaseName(db::kDataBase);
    Q_PesagemRetorno.setObjectName(QStringLiteral("Q_PesagemRetorno"));
    // Lists the returns of one order, newest first. The lot joined is the new one created for the
    // returned box, not the label that was read. ID_IDIOMA_PCP is the fallback language for a
    // second copy when the lot has none, and the outer join keeps products without a material.
    Q_PesagemRetorno.SQL.setText(QStringLiteral(
        "SELECT E.ID_ENTRADA_DESOSSA_RETORNO, E.ID_ORDEM_PRODUCAO, E.ID_LOTE_ENTRADA_LIDO, E.PESO_RETORNO,\n"
        "       E.QTDE_PECAS_RETORNO, E.ID_LOTE_ENTRADA_RETORNO, E.ID_ITEM_RECEPCAO_PRODUTO, PR.DESCRICAO,\n"
        "       PR.CODIGO_PRODUTO, LE.NUMERO_CAIXA, LE.PESO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE, LE.QUANTIDADE,\n"
        "       LE.SEGUNDA_VIA, LE.ID_IDIOMA, M.ID_LAYOUT_EXP, LE.ID_LOTE_ENTRADA,\n"
        "       (SELECT MIN(I.ID_IDIOMA) FROM VORKA_PCP.ITEM_TABELA_PCP I WHERE I.ID_TABELA_PCP = LE.ID_TABELA_PCP) ID_IDIOMA_PCP\n"
        "  FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E, VORKA_PCP.LOTE_ENTRADA LE, VORKA_VEN.PRODUTO PR, VORKA_MAT.MATERIAL M\n"
        " WHERE LE.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO\n"
        "   AND PR.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO\n"
        "   AND M.CODIGO_MATERIAL(+) = PR.CODIGO_MATERIAL\n"
        "   AND E.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
        " ORDER BY E.ID_ENTRADA_DESOSSA_RETORNO DESC"));
    Q_DadosEtiqueta.setObjectName(QStringLiteral("Q_DadosEtiqueta"));
    // A label is found only if its lot was weighed into the given order, because PESAGEM_DESOSSA
    // is an inner join. PESO_DESOSSA from that join is the entry weight that returns are checked
    // against. When the lot has no reception item, the item is taken from the return that created
    // the lot, if there is one. Should a box number repeat, the newest lot comes first, and that
    // is the row the code reads.
    Q_DadosEtiqueta.SQL.setText(QStringLiteral(
        "SELECT L.ID_LOTE_ENTRADA, L.SEQUENCIAL_PRODUTO, L.DATA_VALIDADE, L.DATA_PRODUCAO, L.TIPO_EMBALAGEM, L.ORIGEM,\n"
        "       NVL(L.ID_ITEM_RECEPCAO_PRODUTO, E.ID_ITEM_RECEPCAO_PRODUTO) ID_ITEM_RECEPCAO_PRODUTO, L.ID_IDIOMA,\n"
        "       PR.DESCRICAO, PR.CODIGO_PRODUTO, L.SEXO, M.ID_LAYOUT_EXP, LP.DESCRICAO DESCRICAO_LINHA,\n"
        "       T.DATA_PROGRAMACAO, PD.PESO PESO_DESOSSA, OP.ID_TABELA_PCP ID_TABELA_PCP_PRODUCAO,\n"
        "       (SELECT MIN(I.ID_IDIOMA) FROM VORKA_PCP.ITEM_TABELA_PCP I WHERE I.ID_TABELA_PCP = OP.ID_TABELA_PCP) ID_IDIOMA_PCP,\n"
        "       L.PESO PESO_ENTRADA_DESOSSA, L.CODIGO_SIF, L.DATA_IMPRESSA\n"
        "  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_VEN.PRODUTO PR, VORKA_MAT.MATERIAL M,\n"
        "       VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_PCP.TABELA_PCP T, VORKA_PCP.LINHA_PRODUCAO LP,\n"
        "       VORKA_PEC.ENTRADA_DESOSSA_RETORNO E\n"
        " WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA\n"
        "   AND PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA\n"
        "   AND PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
        "   AND PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
        "   AND M.CODIGO_MATERIAL(+) = PR.CODIGO_MATERIAL\n"
        "   AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO\n"
        "   AND T.ID_TABELA_PCP = OP.ID_TABELA_PCP\n"
        "   AND LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO\n"
        "   AND E.ID_LOTE_ENTRADA_RETORNO(+) = L.ID_LOTE_ENTRADA\n"
        " ORDER BY L.ID_LOTE_ENTRADA DESC"));
    // Adds up what was already returned against the label read. SUM over no rows still yields one
    // row holding NULL, so a first return meets a null field and not an empty result.
    Q_ValidaPesoRestante.SQL.setText(QStringLiteral(
        "SELECT SUM(E.PESO_RETORNO) PESO_RETORNO\n"
        "  FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E\n"
        " WHERE E.ID_LOTE_ENTRADA_LIDO = :ID_LOTE_ENTRADA"));
    // Creates the stock lot of the returned box. The whole tare goes into tara_total, with the
    // packaging and box tares fixed at 0. The expiry date loses its time of day, and data_etiqueta
    // comes from the database clock, not the terminal's.
    Q_GravaDados.SQL.setText(QStringLiteral(
        "begin\n"
        "  insert /*PRG#5107*/ into vorka_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao,\n"
        "    sequencial_produto, peso, tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem,\n"
        "    tara_total, reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, data_impressa, codigo_sif,\n"
        "    codigo_almoxarifado, id_endereco_almoxarifado, quarteio, desossa, origem, data_etiqueta, nome_terminal,\n"
        "    id_tabela_pcp, id_item_recepcao_produto)\n"
        "  values (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso, :tipo_movimento,\n"
        "    :especie_movimento, trunc(:data_validade), :quantidade, :tipo_embalagem, :tara_total, 0, 1, 0, 0, 0,\n"
        "    :data_impressa, :codigo_sif, :codigo_almoxarifado, :id_endereco_almoxarifado, 1, 1, :origem, sysdate,\n"
        "    :nome_terminal, :id_tabela_pcp, :id_item_recepcao_produto);\n"
        "end;"));
    // Links the label read (ID_LOTE_ENTRADA_LIDO) to the new lot (ID_LOTE_ENTRADA_RETORNO). The
    // weight limit is summed over the first and the grid joins on the second, so swapping them
    // would break both.
    Q_InsereRetorno.SQL.setText(QStringLiteral(
        "INSERT INTO VORKA_PEC.ENTRADA_DESOSSA_RETORNO (ID_ENTRADA_DESOSSA_RETORNO, ID_ORDEM_PRODUCAO,\n"
        "  ID_LOTE_ENTRADA_LIDO, PESO_RETORNO, QTDE_PECAS_RETORNO, ID_LOTE_ENTRADA_RETORNO, ID_ITEM_RECEPCAO_PRODUTO)\n"
        "VALUES (VORKA_PEC.SQ_ENTRADA_DESOSSA_RETORNO.NEXTVAL, :ID_ORDEM_PRODUCAO, :ID_LOTE_ENTRADA_LIDO,\n"
        "  :PESO_RETORNO, :QTDE_PECAS_RETORNO, :ID_LOTE_ENTRADA_RETORNO, :ID_ITEM_RECEPCAO_PRODUTO)"));
    // LocalizaParametros supplies both keys; edtManualIDExit uses the length of the typed number
    // as CAMPO_CHAVE.
    Q_ParametoCodigoBarras.SQL.setText(QStringLiteral(
        "SELECT /*PRG #7843*/ I.*\n"
        "  FROM VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS I, VORKA_PCP.PARAMETRO_CODIGO_BARRAS P\n"
        " WHERE P.ID_PARAMETRO_CODIGO_BARRAS = I.ID_PARAMETRO_CODIGO_BARRAS\n"
        "   AND P.CAMPO_CHAVE = :CAMPO_CHAVE AND I.COLUNA_RELACIONADA = :COLUNA_RELACIONADA"));
    // The outer join keeps a line that has no return movement type; ESPECIE_RELACIONADA is then
    // null and is written to the lot as null.
    Q_Linha.SQL.setText(QStringLiteral(
        "SELECT L.CODIGO_FABRICA, L.CODIGO_EMPRESA, L.TP_MOV_ENTRADA_RETORNO_DES, T.ESPECIE_RELACIONADA,\n"
        "       L.CODIGO_ALMOXARIFADO_PRODUCAO, L.ID_ENDERECO_ALMOXARIFADO\n"
        "  FROM VORKA_PCP.LINHA_PRODUCAO L, VORKA_MAT.TIPO_MOVIMENTACAO T\n"
        " WHERE T.TIPO_MOVIMENTO(+) = L.TP_MOV_ENTRADA_RETORNO_DES AND L.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"));

    grdPesagemRetorno->addBand({QStringLiteral("Pesagem Retorno Produção")});
    grdPesagemRetorno->addColumn({QStringLiteral("colNumeroCaixa"), QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Número Caixa")});
    grdPesagemRetorno->addColumn({QStringLiteral("colProduto"), QStringLiteral("DESCRICAO"), QStringLiteral("Produto")});
    grdPesagemRetorno->addColumn({QStringLiteral("colProducao"), QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Produção")});
    grdPesagemRetorno->addColumn({QStringLiteral("colValidade"), QStringLiteral("DATA_VALIDADE"), QStringLiteral("Validade")});
    // The column takes the separators used in the rest of the screen, so grid weights and label
    // weights read alike.
    grdPesagemRetorno->addColumn({QStringLiteral("colPeso"), QStringLiteral("PESO"), QStringLiteral("Peso Retornado"), 0, true,
                                  QStringLiteral("##,###,##0.000")})
        .numberFormat = retorno::Separadores();
    grdPesagemRetorno->addColumn({QStringLiteral("colPecas"), QStringLiteral("QUANTIDADE"), QStringLiteral("Peças"), 0, true,
                                  QStringLiteral("##,###,##0")})
        .numberFormat = retorno::Separadores();
    // The grid stays bound to this query object; Atualiza_Grids refreshes it by closing and
    // reopening the query.
    grdPesagemRetorno->setQuery(&Q_PesagemRetorno);

    ComPortBalanca = new platform::TComPort(this);
    ComPortBalanca->setObjectName(QStringLiteral("ComPortBalanca"));
    ComDataPacketBalanca = new platform::TComDataPacket(this);
    ComDataPacketBalanca->setObjectName(QStringLiteral("ComDataPacketBalanca"));
    // Start and stop strings stay in the packet, so objBalanca receives the frame with its
    // delimiters.
    ComDataPacketBalanca->setIncludeStrings(true);
    // One splitter serves both the serial port and the TCP socket, and the communication parameter
    // picks the handler. The two handlers meet again in quadro, with a flag telling whether the
    // frame came from the port.
    connect(ComDataPacketBalanca, &platform::TComDataPacket::Packet, this, [this](const QString& p) {
        platform::guard(this, [this, p] {
            if (parametroPeriferico.balancaComunicacao == QLatin1String("I")) ssClientBalancaRead(p);
            else ComDataPacketBalancaPacket(p);
        });
    });
    ssClientBalanca = new platform::TClientSocket(this);
    ssClientBalanca->setObjectName(QStringLiteral("ssClientBalanca"));
    ComPortLeitor = new platform::TComPort(this);
    ComPortLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    ComDataPacketLeitor = new platform::TComDataPacket(this);
    ComDataPacketLeitor->setObjectName(QStringLiteral("ComDataPacketLeitor"));
    connect(ComDataPacketLeitor, &platform::TComDataPacket::Packet, this,
            [this](const QString& p) { platform::guard(this, [this, p] { ComDataPacketLeitorPacket(p); }); });
    connect(ComPortLeitor, &platform::TComPort::AfterOpen, this,
            [this] { platform::guard(this, [this] { ComPortLeitorAfterOpen(); }); });
    // Passes true for esperou, so quadro reads the pending frame at once and does not start
    // another wait.
    TimerLeitura = new platform::TTimer(this);
    TimerLeitura->setSingleShot(true);
    TimerLeitura->OnTimer = [this] { quadro(quadroPendente_, quadroDaPorta_, true); };
    // ReiniciarTela starts this timer in request mode. The waiting label thus appears three
    // seconds after a reset, not immediately.
    TimerAguardando = new platform::TTimer(this);
    TimerAguardando->setSingleShot(true);
    TimerAguardando->setInterval(3000);
    TimerAguardando->OnTimer = [this] { lblAguardandoPesagem->setVisible(requisicao()); };
    // Kept hidden as a child of this screen; its combo box holds the printer port, which FormShow
    // restores and FormClose saves.
    F_QuarteioImpressora = new TF_QuarteioImpressora(this);
    F_QuarteioImpressora->hide();
}

TF_PesagemDesossaRetorno::~TF_PesagemDesossaRetorno() {
    // Hiding moves the focus: no exit handler may run on a half-destroyed screen.
    for (QWidget* w : findChildren<QWidget*>()) w->blockSignals(true);
    // The splitters are detached from their sources first, so that neither keeps a pointer to a
    // port or socket deleted before it.
    ComDataPacketBalanca->setComPort(nullptr);
    ComDataPacketBalanca->setClientSocket(nullptr);
    ComDataPacketLeitor->setComPort(nullptr);
}

// Reads a numeric column of the production line. It depends on FormShow having opened Q_Linha.
double TF_PesagemDesossaRetorno::linha(const char* campo) {
    return Q_Linha.FieldByName(QString::fromLatin1(campo)).AsFloat();
}

// The button caption is the only record of whether weighing is open. Its text, including the
// position of the ampersand, must stay identical here, in FormShow and in btnAbrirPesagemClick.
bool TF_PesagemDesossaRetorno::pesagemAberta() const {
    return btnAbrirPesagem->text() == QStringLiteral("F1-E&ncerrar Pesagem");
}

// Loads the line and the order's returns, connects the devices, restores the printer port and
// leaves the weighing closed. Q_Linha is opened early because saving and label printing read from
// it later.
void TF_PesagemDesossaRetorno::FormShow() {
    edtTara->setValue(taraCarretilha);
    Q_Linha.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Contexto.ID_LINHA_PRODUCAO);
    Q_Linha.Open();
    Atualiza_Grids();
    ConfiguraRotinaBalanca();
    lblMensagem->clear();
    ledConfirma->setEnabled(false);
    Estorno = false;
    // With a minimum of 0, LeituraGenerica accepts the next load only after a stable reading of
    // zero or less.
    PesoMinimoNovaPesagem = 0;
    btnConfirma->setEnabled(false);
    chkPesagemAuto->setEnabled(false);
    edtTara->setEnabled(false);
    Pesando = false;
    if (parametroPeriferico.TerminalSemPortaSerial == 0) ConectaBalanca();
    // setChecked does not emit clicked, so chkManualClick has to be called by hand to apply the
    // mode.
    chkManual->setChecked(parametroPeriferico.TipoLeitor == QLatin1String("L"));
    chkManualClick();
    AbreLeitorSerial();
    // The port is stored under this form's object name, so renaming the object would lose the
    // saved choice. The combo's current text serves as the default.
    F_QuarteioImpressora->cmbPortaImpressora->setCurrentText(
        LePortaImpressora(objectName(), F_QuarteioImpressora->cmbPortaImpressora->currentText()));
    // Checked once per opening; SomOK falls back to a beep when the file is absent.
    PlayerOK = QFileInfo::exists(platform::files::inWorkFolder(QStringLiteral("ok.wav")));
    ReiniciarTela();
    nomeTerminal = db::NomeTerminal();
    // closed weighing
    btnAbrirPesagem->setText(QStringLiteral("F1-E&ncerrar Pesagem"));
    btnAbrirPesagemClick();
    // Automatic weighing is turned off in request mode. LeituraGenerica would otherwise confirm
    // with the button as sender, and btnConfirmaClick would take that as a new request to the
    // scale.
    chkPesagemAuto->setEnabled(!requisicao());
    if (requisicao()) chkPesagemAuto->setChecked(false);
}

// Stops weighing and both timers before touching the ports, so a delayed frame cannot be processed
// during closing. The printer port is saved last, after the devices are released.
void TF_PesagemDesossaRetorno::FormClose() {
    Pesando = false;
    TimerLeitura->setEnabled(false);
    TimerAguardando->setEnabled(false);
    ComDataPacketBalanca->setComPort(nullptr);
    if (parametroPeriferico.TerminalSemPortaSerial == 0) devices::FechaPorta(ComPortBalanca);
    if (parametroPeriferico.balancaComunicacao == QLatin1String("I")) devices::FechaPorta(ssClientBalanca);
    if (parametroPeriferico.TipoLeitor == QLatin1String("S")) devices::FechaPorta(ComPortLeitor);
    GravaPortaImpressora(objectName(), F_QuarteioImpressora->cmbPortaImpressora->currentText());
}

// Qt brings accept and reject through done, which makes this the common place to release the
// devices when the dialog ends.
void TF_PesagemDesossaRetorno::done(int r) {
    try {
        FormClose();
    } catch (const std::exception& e) {
        // the screen closes all the same; the operator learns the port was not kept
        platform::MessageBox(platform::exceptionMessage(e), QStringLiteral("Erro"), platform::MsgIcon::Error);
    }
    TF_Single_Form5::done(r);
}

void TF_PesagemDesossaRetorno::ConfiguraRotinaBalanca() {
    const auto& p = parametroPeriferico;
    devices::ConfiguraBalanca(objBalanca, p);
    // A character code of 0 means no delimiter and gives an empty string. Any other code gives a
    // string of one character, so 2 becomes the single control character with code 2.
    ComDataPacketBalanca->setStartString(p.CaracterInicio ? QString(QChar(p.CaracterInicio)) : QString());
    ComDataPacketBalanca->setStopString(p.CaracterFim ? QString(QChar(p.CaracterFim)) : QString());
}

// "S" selects the serial port and "I" the TCP socket; any other value connects nothing. In both
// cases the splitter is attached before opening, so the first bytes already have a receiver.
void TF_PesagemDesossaRetorno::ConectaBalanca() {
    if (parametroPeriferico.balancaComunicacao == QLatin1String("S")) {
        ComDataPacketBalanca->setComPort(ComPortBalanca);
        devices::AbrePortaBalanca(ComPortBalanca, parametroPeriferico);
    } else if (parametroPeriferico.balancaComunicacao == QLatin1String("I")) {
        // A TCP read is not a frame: the splitter cuts the stream at the start and stop characters.
        ComDataPacketBalanca->setClientSocket(ssClientBalanca);
        ssClientBalanca->setHost(parametroPeriferico.balancaIP);
        ssClientBalanca->setPort(quint16(parametroPeriferico.balancaIpPorta));
        // A scale that cannot be reached does not keep the screen from opening; the return list,
        // second copies and reversals do not depend on it.
        try {
            ssClientBalanca->Open();
        } catch (const std::exception&) {
        }
    }
}

void TF_PesagemDesossaRetorno::AbreLeitorSerial() {
    if (parametroPeriferico.TipoLeitor != QLatin1String("S")) return;
    devices::AbrePortaLeitor(ComPortLeitor, ComDataPacketLeitor, parametroPeriferico);
}

// Drops whatever was in the port buffers before opening, so an old scan is not taken as the first
// label.
void TF_PesagemDesossaRetorno::ComPortLeitorAfterOpen() { ComPortLeitor->ClearBuffer(true, true); }

// Handles a scan as though the operator had typed it: the code goes into edtManualID and passes
// through the same validation. Blank packets are ignored before the port or the screen is touched.
void TF_PesagemDesossaRetorno::ComDataPacketLeitorPacket(const QString& Str) {
    CodBarra = Str.trimmed();
    if (CodBarra.isEmpty()) return;
    PrepararLeitura();
    ProcessarCodigoLido();
    focusNextChild();
    FinalizarLeitura();
    lblMensagem->clear();
}

void TF_PesagemDesossaRetorno::ProcessarCodigoLido() {
    edtManualID->setText(CodBarra);
    // Filling the field by code raises no editingFinished, so validation is started explicitly.
    edtManualIDExit();
}

// Null bytes are discarded while a scan is processed, and FinalizarLeitura restores the setting.
// If the port refuses the change, the reading still goes on.
void TF_PesagemDesossaRetorno::PrepararLeitura() {
    if (parametroPeriferico.TipoLeitor != QLatin1String("S")) return;
    try {
        ComPortLeitor->setDiscardNull(true);
    } catch (...) {
    }
}

void TF_PesagemDesossaRetorno::FinalizarLeitura() {
    if (parametroPeriferico.TipoLeitor != QLatin1String("S")) return;
    try {
        // A second scan that arrived during validation is thrown away here and does not run
        // against a screen already in another state.
        if (ComPortLeitor->Connected()) ComPortLeitor->ClearBuffer(true, true);
        ComPortLeitor->setDiscardNull(false);
    } catch (...) {
    }
}

// Runs after the database work in btnConfirmaClick, so a sound failure is swallowed and cannot
// interrupt the reset that follows.
void TF_PesagemDesossaRetorno::SomOK() {
    try {
        if (PlayerOK) platform::sound::playOk();
        else platform::sound::beep();
    } catch (...) {
    }
}

// Keys handled here end with Key set to 0, which marks them as consumed; the rest go to the base
// form. A shortcut bypasses the button, so each case that stands for a button tests its enabled or
// visible state itself.
void TF_PesagemDesossaRetorno::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    switch (Key) {
    case Qt::Key_F1: if (btnAbrirPesagem->isEnabled()) btnAbrirPesagemClick(); break;
    case Qt::Key_F2:
        // Focus moves before the Ctrl test, so plain F2 only moves the focus while Ctrl+F2 goes on
        // to the reversal. Leaving an edit field also runs its exit handler first.
        chkManual->setFocus();
        if (Shift & Qt::ControlModifier) { if (btnEstorno->isEnabled()) btnEstornoClick(); }
        break;
    case Qt::Key_F5: if (btnConfirma->isEnabled()) btnConfirmaClick(btnConfirma); break;
    // As setChecked raises no click, the handler is called to apply the new mode.
    case Qt::Key_F6: chkManual->setChecked(!chkManual->isChecked()); chkManualClick(); break;
    case Qt::Key_F8: edtTara->setFocus(); break;
    case Qt::Key_F10: if (btnSegundaViaGarrao->isVisible()) btnSegundaViaGarraoClick(); break;
    // F3 opens the search of whichever field has the focus. With neither focused, or with that
    // field's button disabled, the key goes to the base form unconsumed.
    case Qt::Key_F3:
        if (edtProduto->hasFocus() && btnProduto->isEnabled()) btnProdutoClick();
        else if (edtManualID->hasFocus() && btnEtiqueta->isEnabled()) btnEtiquetaClick();
        else return TF_Single_Form5::FormKeyDown(Key, Shift);
        break;
    default: TF_Single_Form5::FormKeyDown(Key, Shift); return;
    }
    Key = 0;
}

// Toggles between open and closed weighing, judging the current state by the caption. Label and
// product are cleared in both directions, so nothing typed before the change carries over.
void TF_PesagemDesossaRetorno::btnAbrirPesagemClick() {
    chkPesagemAuto->setEnabled(!requisicao());
    edtTara->setEnabled(true);
    edtManualID->clear();
    edtProduto->clear();
    if (pesagemAberta()) {
        btnAbrirPesagem->setText(QStringLiteral("F1-&Abrir Pesagem"));
        // With Pesando off, LeituraGenerica ignores the frames that keep arriving from the scale.
        Nova_Pesagem = Pesando = false;
        lblPecas->hide();
        edtPecas->hide();
        lblPesagemDesativada->setText(QStringLiteral("Pesagem Desativada"));
        lblPesagemDesativada->show();
        for (QLabel* l : {lblPesoBruto, lblTara, lblPesoLiquido, txtPesoBruto, txtTara, txtPesoLiquido}) l->clear();
        lblDescricaoProduto->clear();
        edtProduto->setReadOnly(true);
        btnProduto->setEnabled(false);
        btnEtiqueta->setEnabled(false);
    } else {
        btnAbrirPesagem->setText(QStringLiteral("F1-E&ncerrar Pesagem"));
        // Nova_Pesagem says a new load may be accepted, while Pesando stays off until a label has
        // been validated or, in request mode, a weight has been asked for.
        Nova_Pesagem = true;
        Pesando = false;
        lblPesagemDesativada->hide();
        lblPecas->show();
        edtPecas->show();
        lblPesoBruto->setText(QStringLiteral("Peso Bruto"));
        lblTara->setText(QStringLiteral("Tara"));
        lblPesoLiquido->setText(QStringLiteral("Líquido"));
        for (QLabel* l : {txtPesoBruto, txtTara, txtPesoLiquido}) l->setText(QStringLiteral("0.000"));
        // Suggests the product of the current order. If the order has none, the field stays empty
        // and edtProdutoExit merely clears the description.
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(QStringLiteral("SELECT PR.CODIGO_PRODUTO FROM VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_VEN.PRODUTO PR "
                                     "WHERE PR.SEQUENCIAL_PRODUTO = OP.SEQUENCIAL_PRODUTO AND OP.ID_ORDEM_PRODUCAO = :ID"));
        q.ParamByName(QStringLiteral("ID")).setAsFloat(Contexto.ordem.ID_ORDEM_PRODUCAO);
        q.Open();
        edtProduto->setText(q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString());
        edtProdutoExit();
        edtProduto->setReadOnly(false);
        btnProduto->setEnabled(true);
        btnEtiqueta->setEnabled(true);
    }
    // Must come after the caption has changed, because chkManualClick asks pesagemAberta whether
    // the label field may be typed in.
    chkManualClick();
}

void TF_PesagemDesossaRetorno::edtProdutoExit() {
    // The message box below takes the focus from the field, which can raise editingFinished again.
    // The flag stops that nested call, and the rollback object clears it on each way out.
    if (produtoEmCurso_) return;
    QScopedValueRollback<bool> emCurso(produtoEmCurso_, true);
    if (edtProduto->text().trimmed().isEmpty()) {
        lblDescricaoProduto->clear();
        return;
    }
    // a PCP table can hold several orders: the product picks the order that consumed it
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    // Accepts only products weighed into some order of the current PCP table. Ascending order
    // makes the lowest order number the default when the current one is not among the rows.
    q.SQL.setText(QStringLiteral("select distinct pr.codigo_produto, pr.descricao, pd.id_ordem_producao\n"
                                 "  from VORKA_PEC.PESAGEM_DESOSSA pd, VORKA_VEN.PRODUTO pr, VORKA_PCP.ORDEM_PRODUCAO op\n"
                                 " where pr.sequencial_produto = pd.sequencial_produto\n"
                                 "   and op.id_ordem_producao = pd.id_ordem_producao\n"
                                 "   and op.id_tabela_pcp = :id_tabela_pcp\n"
                                 "   and pr.codigo_produto = :codigo_produto\n"
                                 " order by pd.id_ordem_producao"));
    q.ParamByName(QStringLiteral("id_tabela_pcp")).setAsFloat(Contexto.ordem.ID_TABELA_PCP);
    q.ParamByName(QStringLiteral("codigo_produto")).setAsString(edtProduto->text().trimmed());
    q.Open();
    if (q.IsEmpty()) {
        platform::MessageBox(QStringLiteral("Produto não Localizado!"), QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        lblDescricaoProduto->clear();
        return;
    }
    lblDescricaoProduto->setText(q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    double ordem = q.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat();
    // The current order wins when it appears in the result. With current order 120 and rows 118
    // and 120, the screen stays on 120; with rows 115 and 118, it moves to 115.
    if (q.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {Variant(Contexto.ordem.ID_ORDEM_PRODUCAO)}))
        ordem = Contexto.ordem.ID_ORDEM_PRODUCAO;  // the current order consumed it too
    if (ordem != Contexto.ordem.ID_ORDEM_PRODUCAO) {
        // When the callback finds the order, the whole record is replaced; when it finds nothing,
        // the context keeps the old order. Without a callback only the order number changes and
        // the other fields of the record stay.
        if (Contexto.localizaOrdem) {
            if (auto nova = Contexto.localizaOrdem(ordem)) Contexto.ordem = *nova;
        } else {
            Contexto.ordem.ID_ORDEM_PRODUCAO = ordem;
        }
    }
    // The order may just have changed, and the grid has to show the returns of the one now in the
    // context.
    Atualiza_Grids();
}

// Offers the same set of products that edtProdutoExit accepts, so a choice from the list passes
// its check. A null result leaves the field as it was.
void TF_PesagemDesossaRetorno::btnProdutoClick() {
    if (!btnProduto->isEnabled()) return;
    TF_PesquisaGlobal5 pesquisa(this);
    const Variant v = pesquisa.Open(QStringLiteral("SELECT DISTINCT PR.CODIGO_PRODUTO \"Código\", PR.DESCRICAO \"Descrição\"\n"
                                                   "  FROM VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_VEN.PRODUTO PR, VORKA_PCP.ORDEM_PRODUCAO OP\n"
                                                   " WHERE PR.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO\n"
                                                   "   AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO\n"
                                                   "   AND OP.ID_TABELA_PCP = :ID_TABELA_PCP"),
                                    1, 2, 3, pgWordSearch, QString(),
                                    {{QStringLiteral("ID_TABELA_PCP"), Variant(Contexto.ordem.ID_TABELA_PCP)}});
    if (v.isNull()) return;
    edtProduto->setText(v.toString());
    edtProdutoExit();
}

void TF_PesagemDesossaRetorno::btnEtiquetaClick() {
    if (!btnEtiqueta->isEnabled()) return;
    // The label list is filtered by product code, so without a product the search could not match
    // anything.
    if (edtProduto->text().trimmed().isEmpty()) {
        platform::MessageBox(QStringLiteral("É Necessário Informar o Produto!"), QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        return;
    }
    TF_PesquisaGlobal5 pesquisa(this);
    // Shows the entry weight beside the weight already returned, with 0 when there is none, so the
    // operator can see what is left on each label. Only labels of the current order appear, as
    // ValidarEtiquetaRetorno requires.
    const Variant v = pesquisa.Open(
        QStringLiteral("SELECT L.NUMERO_CAIXA \"Serial\", L.DATA_PRODUCAO \"Data Produção\", L.DATA_VALIDADE \"Data Validade\",\n"
                       "       PD.PESO \"Peso\",\n"
                       "       NVL((SELECT SUM(E.PESO_RETORNO) FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E\n"
                       "             WHERE E.ID_LOTE_ENTRADA_LIDO = L.ID_LOTE_ENTRADA), 0) \"Peso Retornado\"\n"
                       "  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_VEN.PRODUTO PR\n"
                       " WHERE PD.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA\n"
                       "   AND PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
                       "   AND PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO\n"
                       "   AND PR.CODIGO_PRODUTO = :CODIGO_PRODUTO"),
        1, 1, 3, pgWordSearch, QString(),
        {{QStringLiteral("ID_ORDEM_PRODUCAO"), Variant(Contexto.ordem.ID_ORDEM_PRODUCAO)},
         {QStringLiteral("CODIGO_PRODUTO"), Variant(edtProduto->text().trimmed())}});
    if (v.isNull()) return;
    edtManualID->setText(v.toString());
    edtManualIDExit();
}

// Switches between typing and scanning. Typing is allowed only while weighing is open, and the
// serial reader is closed meanwhile so that a scan cannot overwrite the typed number.
void TF_PesagemDesossaRetorno::chkManualClick() {
    if (chkManual->isChecked()) {
        edtManualID->setReadOnly(!pesagemAberta());
        edtManualID->clear();
        if (parametroPeriferico.TipoLeitor == QLatin1String("S")) devices::FechaPorta(ComPortLeitor);
    } else {
        edtManualID->setReadOnly(true);
        // The visibility test keeps the port from being reopened by a call made while the screen
        // is not showing.
        if (parametroPeriferico.TipoLeitor == QLatin1String("S") && isVisible()) AbreLeitorSerial();
    }
    edtManualID->setFocus();
    lblMensagem->clear();
}

// Closes the query before setting the parameters so that Open runs it again with the new values.
// The caller must check for an empty result.
void TF_PesagemDesossaRetorno::LocalizaParametros(double campo_chave, const QString& coluna_relacionada) {
    Q_ParametoCodigoBarras.Close();
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("CAMPO_CHAVE")).setAsFloat(campo_chave);
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("COLUNA_RELACIONADA")).setAsString(coluna_relacionada);
    Q_ParametoCodigoBarras.Open();
}

void TF_PesagemDesossaRetorno::edtManualIDExit() {
    if (edtManualID->text().trimmed().isEmpty()) return;
    CodBarra = edtManualID->text().trimmed();
    // Only short numbers typed by hand are completed; scanned codes, "PA" and codes of 16 or more
    // characters go through unchanged. For the typed text 123456, the parameter row with key 6
    // supplies the number of digits, and 0 is used if there is no such row.
    if (CodBarra != QLatin1String("PA") && chkManual->isChecked() && CodBarra.size() < 16) {
        LocalizaParametros(double(CodBarra.size()), QStringLiteral("NUMERO_CAIXA"));
        const int digitos = Q_ParametoCodigoBarras.IsEmpty() ? 0 : int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("QTD_DIGITOS")).AsInteger());
        edtManualID->setText(retorno::CompletaEtiqueta(CodBarra, digitos));
    }
    // True means the label was refused: the screen is reset and the focus returns to the label. On
    // success the query stays open, because confirming reads its data from there.
    if (ValidarEtiquetaRetorno(edtManualID->text())) {
        ReiniciarTela();
        edtManualID->setFocus();
    }
}

// Checks that the label belongs to the current order and that its production is still running.
// Note the direction of the result: true for failure, false for an accepted label.
bool TF_PesagemDesossaRetorno::ValidarEtiquetaRetorno(const QString& texto) {
    bool falhou = false;
    // Weighing is off during the check, so scale frames handled while a message is showing are
    // ignored.
    Pesando = false;
    Q_DadosEtiqueta.Close();
    Q_DadosEtiqueta.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(texto);
    Q_DadosEtiqueta.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(Contexto.ordem.ID_ORDEM_PRODUCAO);
    Q_DadosEtiqueta.Open();
    if (Q_DadosEtiqueta.IsEmpty()) {
        MostraMensagem(QStringLiteral("\rEtiqueta inválida, ou não Efetuada a Entrada na Desossa!"), 20);
        falhou = true;
    }
    // Fields are read only when a row exists; no row gives 0, which takes the branch without an
    // order.
    const double tabela = Q_DadosEtiqueta.IsEmpty() ? 0 : Q_DadosEtiqueta.FieldByName(QStringLiteral("ID_TABELA_PCP_PRODUCAO")).AsFloat();
    if (tabela != 0) {
        oradb::Query h;
        h.setDatabaseName(db::kDataBase);
        // The PCP table must have an unfinished history row in situation A or E. Returns against a
        // production already ended are refused.
        h.SQL.setText(QStringLiteral("select distinct h.id_tabela_pcp from vorka_pcp.historico_horas_tabela_pcp h, vorka_pcp.tabela_pcp t "
                                     "where t.id_tabela_pcp = h.id_tabela_pcp and h.situacao in ('A', 'E') and h.data_fim is null "
                                     "and h.id_tabela_pcp = :id_tabela_pcp"));
        h.ParamByName(QStringLiteral("id_tabela_pcp")).setAsFloat(tabela);
        h.Open();
        if (h.IsEmpty()) {
            MostraMensagemPadrao(QStringLiteral("Atenção! \rA Ordem de Produção ") + platform::FloatToStr(tabela, retorno::Separadores()) +
                                     QStringLiteral(" Linha: ") + Q_DadosEtiqueta.FieldByName(QStringLiteral("DESCRICAO_LINHA")).AsString() +
                                     QStringLiteral(" Data: ") +
                                     platform::DateToStr(Q_DadosEtiqueta.FieldByName(QStringLiteral("DATA_PROGRAMACAO")).AsDateTime()) +
                                     QStringLiteral("\r , não esta ativa no Controle de Produção!"),
                                 24, true);
            falhou = true;
        }
    } else {
        MostraMensagem(QStringLiteral("\rNão foi encontrada a Ordem de Produção para a Etiqueta Lida!"), 20);
        falhou = true;
    }
    if (!falhou) {
        lblDataProducao->setText(platform::DateToStr(Q_DadosEtiqueta.FieldByName(QStringLiteral("DATA_PRODUCAO")).AsDateTime()));
        lblDataValidade->setText(platform::DateToStr(Q_DadosEtiqueta.FieldByName(QStringLiteral("DATA_VALIDADE")).AsDateTime()));
        // This is the weight recorded on entry to the order, the same value the return limit is
        // checked against, and not the lot's own PESO.
        lblPesoEtiqueta->setText(kg("##,###,##0.000", Q_DadosEtiqueta.FieldByName(QStringLiteral("PESO_DESOSSA")).AsFloat()));
    }
    // From here on scale frames count. After a refusal, the reset in edtManualIDExit turns
    // weighing off again.
    if (!erro) Pesando = true;
    return falhou;
}

// In request mode the confirm button must stay enabled when idle, because pressing it is what asks
// the scale for a weight. In the other mode it is disabled until a stable load arrives.
void TF_PesagemDesossaRetorno::estadoConfirmaOcioso() {
    btnConfirma->setEnabled(requisicao());
    ledConfirma->setEnabled(requisicao());
}

void TF_PesagemDesossaRetorno::ComDataPacketBalancaPacket(const QString& frame) {
    if (parametroPeriferico.TerminalSemPortaSerial) return;
    quadro(frame, true);
}

// Network frames pass false for porta, so they update the weight but do not confirm on their own
// in request mode.
void TF_PesagemDesossaRetorno::ssClientBalancaRead(const QString& text) { quadro(text, false); }

// A frame is read after TempoEspera; frames arriving meanwhile replace it.
void TF_PesagemDesossaRetorno::quadro(const QString& frame, bool porta, bool esperou) {
    // The timer is started by the first frame and not restarted by later ones, so a scale that
    // sends without pause cannot postpone the reading for good. With a wait of 500 ms and frames
    // at 0, 200 and 400, one reading is made at 500 with the frame from 400.
    if (!esperou && parametroPeriferico.TempoEspera > 0) {
        quadroPendente_ = frame;
        quadroDaPorta_ = porta;
        if (!TimerLeitura->Enabled()) {
            TimerLeitura->setInterval(parametroPeriferico.TempoEspera);
            TimerLeitura->setEnabled(true);
        }
        return;
    }
    LeituraGenerica(frame);
    // In request mode a frame is the answer to the command sent, so it confirms at once. The
    // splitter as sender keeps btnConfirmaClick from sending another command.
    if (porta && requisicao()) btnConfirmaClick(ComDataPacketBalanca);
}

// Turns a frame into gross, tare and net weight, then decides whether the load may be confirmed.
// Nova_Pesagem makes sure one load is not taken twice: after a confirmation it is off, and the
// scale must first read zero or less.
void TF_PesagemDesossaRetorno::LeituraGenerica(const QString& vString) {
    if (!Pesando) return;
    try {
        objBalanca.processarString(QVariant(vString));
        const double g = double(objBalanca.Peso());
        // The subtraction is done in whole grams to keep binary fractions out of the limit and
        // zero checks. A gross of 25.300 and a tare of 1.200 give 25300 - 1200 = 24100, that is
        // 24.1.
        pesoLiquido = double(retorno::Gramas(g) - retorno::Gramas(edtTara->value())) / 1000.0;
        txtPesoBruto->setText(kg("###0.000", g));
        txtTara->setText(QStringLiteral("-") + kg("0.000", edtTara->value()));
        txtPesoLiquido->setText(kg("###0.000", pesoLiquido));
        if (objBalanca.PesoEstavel()) {
            // Example with the minimum at 0: after a return, a stable 12.5 leaves Nova_Pesagem off
            // and confirmation idle, a stable 0 turns it on, and the next stable 8.0 enables the
            // button.
            if (!Nova_Pesagem && g <= double(PesoMinimoNovaPesagem)) {
                Nova_Pesagem = true;
                estadoConfirmaOcioso();
            } else if (g <= 0) {
            } else if (!Nova_Pesagem) {
                estadoConfirmaOcioso();
            } else {
                ledConfirma->setEnabled(true);
                btnConfirma->setEnabled(true);
                // Automatic mode confirms on the first stable frame of a new load, without waiting
                // for the operator.
                if (chkPesagemAuto->isChecked()) btnConfirmaClick(btnConfirma);
            }
        } else {
            // A negative reading while unstable also shows that the load was lifted, so it counts
            // as the return to zero even if no stable zero is seen.
            if (!Nova_Pesagem && g < 0) Nova_Pesagem = true;
            estadoConfirmaOcioso();
        }
    } catch (const std::exception& e) {
        platform::MessageBox(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + platform::exceptionMessage(e), QString(), platform::MsgIcon::Error, QMessageBox::Ok);
    }
}

// A product that is not found, or whose flag is other than 1, gives false.
bool TF_PesagemDesossaRetorno::ImprimirEtiqueta(const QString& codigo_produto) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT IMPRIMIR_ETIQUETA_PRODUCAO FROM VORKA_VEN.PRODUTO\nWHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.ParamByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigo_produto);
    q.Open();
    return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
}

// Builds the box number from the sequence and the company's format. An error yields an empty
// string, which gravaRetorno treats as a reason to give up the return.
QString TF_PesagemDesossaRetorno::GerarNumeroCaixaRetorno() {
    try {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(QStringLiteral("select /*PRG #8214*/ p.*, e.sif, p.imprime_empresa\n"
                                     "  from vorka_pcp.parametro_numero_etiqueta p, vorka_fis.empresa e\n"
                                     " where p.codigo_empresa = e.codigo_empresa\n"
                                     "   and e.codigo_empresa = :codigo_empresa"));
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(linha("CODIGO_EMPRESA"));
        q.Open();
        // A sequence value is not given back by a rollback, so an abandoned return leaves a gap in
        // the box numbers.
        const qint64 n = qint64(db::ProximoSequencial(QStringLiteral("VORKA_PCP.SQ_NUMERO_CAIXA")));
        const QString formato = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("FORMATO_NUMERO_CAIXA")).AsString();
        QString texto = FormataNumeroCaixa(n, formato);
        // The factory code is appended with at least three digits: number text 5012 and factory 7
        // give 5012007.
        if (!q.IsEmpty() && q.FieldByName(QStringLiteral("IMPRIME_EMPRESA")).AsInteger() == 1)
            texto += platform::FormatFloat(QStringLiteral("000"), linha("CODIGO_FABRICA"));
        return texto;
    } catch (...) {
        return {};
    }
}

// Writes the new lot and its link to the label read in one transaction, then prints the label.
// False means a refusal already shown to the operator. An exception goes up to btnConfirmaClick
// while the transaction object rolls back on the way.
bool TF_PesagemDesossaRetorno::gravaRetorno() {
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    TransacaoRetorno t(base);
    const double idLido = Q_DadosEtiqueta.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat();
    // another station may have returned against this label since the check: look again under the lock
    Q_ValidaPesoRestante.Close();
    Q_ValidaPesoRestante.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(idLido);
    Q_ValidaPesoRestante.Open();
    // Receives the entry weight, the total already returned and the current net weight. An empty
    // text means the return is accepted.
    const QString excesso = retorno::ExcessoRetorno(Q_DadosEtiqueta.FieldByName(QStringLiteral("PESO_DESOSSA")).AsFloat(),
                                                    Q_ValidaPesoRestante.Fields(0).AsFloat(), pesoLiquido);
    if (!excesso.isEmpty()) {
        // The transaction ends before the message is shown, so it is not held open while the
        // operator reads it.
        t.rollback();
        MostraMensagemPadrao(excesso, 24, true);
        erro = true;
        return false;
    }
    // Taken before the inserts because the same number goes into the lot, the return record and
    // the label.
    const double idLote = db::ProximoSequencial(QStringLiteral("VORKA_PCP.SQ_LOTE_ENTRADA"));
    const QString caixa = GerarNumeroCaixaRetorno();
    if (caixa.isEmpty()) {
        t.rollback();
        MostraMensagemPadrao(QStringLiteral("Não foi possível gerar o número da caixa de retorno!"), 12, true);
        return false;
    }
    auto p = [this](const char* n) -> oradb::Param& { return Q_GravaDados.ParamByName(QString::fromLatin1(n)); };
    // Reads from the label query, which must therefore stay open until the label record is filled;
    // ReiniciarTela closes it only afterwards.
    auto d = [this](const char* n) { return Q_DadosEtiqueta.FieldByName(QString::fromLatin1(n)).Value(); };
    p("id_lote_entrada").setAsFloat(idLote);
    p("numero_caixa").setAsString(caixa);
    // Product, dates, packaging, SIF, origin and reception item are copied from the label read, so
    // the returned box can still be traced to its source. Weight, pieces and tare come from this
    // weighing, movement and storage from the production line.
    p("data_producao").setValue(d("DATA_PRODUCAO"));
    p("sequencial_produto").setValue(d("SEQUENCIAL_PRODUTO"));
    p("peso").setAsFloat(pesoLiquido);
    p("tipo_movimento").setValue(Q_Linha.FieldByName(QStringLiteral("TP_MOV_ENTRADA_RETORNO_DES")).Value());
    p("especie_movimento").setValue(Q_Linha.FieldByName(QStringLiteral("ESPECIE_RELACIONADA")).Value());
    p("data_validade").setValue(d("DATA_VALIDADE"));
    p("quantidade").setAsFloat(edtPecas->value());
    p("tipo_embalagem").setValue(d("TIPO_EMBALAGEM"));
    p("tara_total").setAsFloat(edtTara->value());
    p("data_impressa").setValue(d("DATA_IMPRESSA"));
    p("codigo_sif").setValue(d("CODIGO_SIF"));
    p("codigo_almoxarifado").setValue(Q_Linha.FieldByName(QStringLiteral("CODIGO_ALMOXARIFADO_PRODUCAO")).Value());
    p("id_endereco_almoxarifado").setValue(Q_Linha.FieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).Value());
    p("origem").setValue(d("ORIGEM"));
    p("nome_terminal").setAsString(nomeTerminal);
    p("id_tabela_pcp").setValue(d("ID_TABELA_PCP_PRODUCAO"));
    p("id_item_recepcao_produto").setValue(d("ID_ITEM_RECEPCAO_PRODUTO"));
    Q_GravaDados.ExecSQL();
    auto r = [this](const char* n) -> oradb::Param& { return Q_InsereRetorno.ParamByName(QString::fromLatin1(n)); };
    r("ID_ORDEM_PRODUCAO").setAsFloat(Contexto.ordem.ID_ORDEM_PRODUCAO);
    r("ID_LOTE_ENTRADA_LIDO").setAsFloat(idLido);
    // The same net weight as in the lot. Later checks add it to what was already returned against
    // this label.
    r("PESO_RETORNO").setAsFloat(pesoLiquido);
    r("QTDE_PECAS_RETORNO").setAsFloat(edtPecas->value());
    r("ID_LOTE_ENTRADA_RETORNO").setAsFloat(idLote);
    r("ID_ITEM_RECEPCAO_PRODUTO").setValue(d("ID_ITEM_RECEPCAO_PRODUTO"));
    Q_InsereRetorno.ExecSQL();

    // a fresh label record for every return
    etq = TEtiqueta{};
    etq.imprimeTesteira = ImprimirEtiqueta(d("CODIGO_PRODUTO").toString());
    etq.nomeTerminal = nomeTerminal;
    etq.qtdEtiquetas = 1;
    etq.numeroCaixa = caixa;
    etq.portaImpressora = portaImpressoraQuarteio.trimmed();
    etq.idLayoutImpressao = d("ID_LAYOUT_EXP").toDouble();
    // The lot's own language comes first; the lowest language number registered for the PCP table
    // is used when the lot has none.
    etq.idIdioma = d("ID_IDIOMA").isNull() ? d("ID_IDIOMA_PCP") : d("ID_IDIOMA");
    etq.idLoteEntrada = Variant(idLote);
    etq.codigoEmpresa = Variant(linha("CODIGO_EMPRESA"));
    etq.dataBaseName = db::kDataBase;
    // A label cannot be taken back once printed, so the commit comes first. If printing then
    // fails, the return stays recorded and its label can be issued through the second copy.
    t.commit();
    ultimaCaixa = caixa;
    // the label only for a committed return
    TGeraEtiquetaTesteira::CriarEtq(etq, false);
    lblMensagem->setText(QStringLiteral("Etiqueta : ") + edtManualID->text() + QStringLiteral(". Peso Liquido: ") +
                         kg("0.00", pesoLiquido) + QStringLiteral(", Gravada com Sucesso"));
    return true;
}

// In request mode this has two stages: a press only asks the scale for a weight, and the frame
// that answers calls back with the splitter as sender to do the saving. In the other mode a press
// or the automatic confirmation goes straight to the checks.
void TF_PesagemDesossaRetorno::btnConfirmaClick(QObject* Sender) {
    if (requisicao() && Sender != ComDataPacketBalanca) {
        if (pesagemAberta()) {
            // Both flags are switched on so that LeituraGenerica takes the answer as a new load,
            // without waiting for the scale to return to zero.
            Nova_Pesagem = Pesando = true;
            if (ComPortBalanca->Connected()) ComPortBalanca->WriteStr(QString(QChar(parametroPeriferico.ComandoLeituraPrix)));
        } else {
            MostraMensagemPadrao(QStringLiteral("É Necessário abrir a pesagem! "), 27, true);
            erro = erro_codigo_barras = true;
        }
        return;
    }
    erro = erro_codigo_barras = false;
    if (requisicao()) lblAguardandoPesagem->hide();
    auto recusa = [this](const QString& texto) {
        MostraMensagemPadrao(texto, 24, true);
        erro = true;
    };
    // Checks run in order and only the first refusal is shown. A refusal sets erro, which blocks
    // the save further down.
    if (edtTara->value() < 0) {
        recusa(QStringLiteral("Valor Tara (") + kg("###,###,##0.00", edtTara->value()) + QStringLiteral(") não pode ser menor que zero!"));
        erro_codigo_barras = true;
    } else if (edtManualID->text().trimmed().isEmpty()) {
        recusa(QStringLiteral("É necessário informar o Código de Barras!"));
    } else if (edtProduto->text().trimmed().isEmpty()) {
        recusa(QStringLiteral("É necessário informar o Código do Produto!"));
    } else if (retorno::Gramas(pesoLiquido) <= 0) {
        // The comparison is in whole grams, so a net weight of 0.0004 counts as zero. A tare equal
        // to or above the gross weight also ends here.
        recusa(QStringLiteral("Peso Zerado(0)!\rPeso Inválido!!"));
    } else if (!Q_DadosEtiqueta.Active() || Q_DadosEtiqueta.IsEmpty()) {
        // The field has text but no label data is loaded, for instance because a reset closed the
        // query after the last validation.
        recusa(QStringLiteral("É necessário informar o Código de Barras!"));
    } else {
        // This early check spares the operator a save that would be refused; gravaRetorno repeats
        // it with fresh data inside the transaction.
        Q_ValidaPesoRestante.Close();
        Q_ValidaPesoRestante.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(
            Q_DadosEtiqueta.FieldByName(QStringLiteral("ID_LOTE_ENTRADA")).AsFloat());
        Q_ValidaPesoRestante.Open();
        const QString excesso = retorno::ExcessoRetorno(Q_DadosEtiqueta.FieldByName(QStringLiteral("PESO_DESOSSA")).AsFloat(),
                                                        Q_ValidaPesoRestante.Fields(0).AsFloat(), pesoLiquido);
        if (!excesso.isEmpty()) recusa(excesso);
    }
    // Captured now because estadoConfirmaOcioso changes the button below. Outside request mode, an
    // enabled button means a stable new load was on the scale.
    const bool habilitado = btnConfirma->isEnabled();
    if (habilitado && !Estorno && !erro) {
        try {
            gravaRetorno();
        } catch (const std::exception& e) {
            MostraMensagemPadrao(platform::exceptionMessage(e), 12, true);
        }
    }
    if (habilitado && !Estorno) {
        estadoConfirmaOcioso();
        // The load still on the scale has been dealt with; it must be taken off before another one
        // is accepted.
        Nova_Pesagem = false;
        SomOK();
        edtManualID->clear();
        if (erro_codigo_barras || (parametroPeriferico.TipoLeitor == QLatin1String("L") && !edtManualID->isReadOnly()))
            edtManualID->setFocus();
    }
    // Clears the weight and closes the label query, so the next return needs its label read again.
    ReiniciarTela();
    Pesando = false;
}

// Returns the screen to waiting for a label, with no weight and no label data. It also runs after
// a refused label and after the second copy and reversal dialogs, and it does not change whether
// weighing is open.
void TF_PesagemDesossaRetorno::ReiniciarTela() {
    Atualiza_Grids();
    // With the query closed, btnConfirmaClick refuses to save until another label has been
    // validated.
    Q_DadosEtiqueta.Close();
    edtProduto->setFocus();
    // Clears Nova_Pesagem too, so code that reopens the weighing must do so after this call.
    erro = Pesando = Nova_Pesagem = false;
    lblPesagemDesativada->clear();
    lblPesagemDesativada->hide();
    lblPesoBruto->setText(QStringLiteral("Peso Bruto"));
    lblTara->setText(QStringLiteral("Tara"));
    lblPesoLiquido->setText(QStringLiteral("Líquido"));
    for (QLabel* l : {txtPesoBruto, txtTara, txtPesoLiquido}) l->setText(QStringLiteral("0.000"));
    pesoLiquido = 0;
    estadoConfirmaOcioso();
    lblAguardandoPesagem->hide();
    if (requisicao()) TimerAguardando->setEnabled(true);
    lblMensagem->clear();
}

// The order number is taken from Contexto at each call, so this must follow a change of order for
// the grid to show it.
void TF_PesagemDesossaRetorno::Atualiza_Grids() {
    Q_PesagemRetorno.Close();
    Q_PesagemRetorno.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(Contexto.ordem.ID_ORDEM_PRODUCAO);
    Q_PesagemRetorno.Open();
}

// Second copy and reversal work on an existing return. Without one the operator is told, and the
// caller stops before opening its dialog.
bool TF_PesagemDesossaRetorno::temRetornos() {
    if (Q_PesagemRetorno.Active() && !Q_PesagemRetorno.IsEmpty()) return true;
    MostraMensagemPadrao(QStringLiteral("ATENÇÃO! Não existe(m) pesagem(s) para esta operação."), 24, true);
    return false;
}

// An unknown user, or one whose flag is not 1, gets no permission.
bool TF_PesagemDesossaRetorno::PermiteSegundaVia(const QString& usuario) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.assign({QStringLiteral("SELECT /*PRG #6312*/ PERMITE_IMPRESSAO_2_VIA"), QStringLiteral("  FROM VORKA_RH.FUNCIONARIO"),
                  QStringLiteral(" WHERE USERNAME = :USUARIO")});
    q.ParamByName(QStringLiteral("USUARIO")).setAsString(usuario);
    q.Open();
    return !q.IsEmpty() && q.Fields(0).AsInteger() == 1;
}

void TF_PesagemDesossaRetorno::btnSegundaViaGarraoClick() {
    if (!temRetornos()) return;
    const bool aberta = pesagemAberta();
    // Weighing is suspended while the dialogs are up. Closing it does not reopen the grid query,
    // so the row the operator chose stays current for the code below.
    if (aberta) btnAbrirPesagemClick();
    {
        // The inner block destroys both dialogs before the screen is reset and weighing reopened.
        TF_VerificaSenha login(this);
        TF_Impressao2Via via(this);
        try {
            login.ShowModal();
            if (login.Conectou) {
                // The permission belongs to the user who has just logged in here, not to whoever
                // opened the screen.
                if (PermiteSegundaVia(login.Usuario->text().trimmed())) {
                    auto f = [this](const char* n) { return Q_PesagemRetorno.FieldByName(QString::fromLatin1(n)).Value(); };
                    // Taken from the current grid row, so the copy is for the return selected
                    // there and not for the last one weighed.
                    via.idLoteEntrada = f("ID_LOTE_ENTRADA");
                    if (via.ShowModal() == platform::mrOk) {
                        // Starting from an empty record keeps values of the previously printed
                        // label out of this one.
                        etq = TEtiqueta{};
                        etq.idLoteEntrada = via.idLoteEntrada;
                        etq.imprimeTesteira = ImprimirEtiqueta(f("CODIGO_PRODUTO").toString());
                        etq.nomeTerminal = nomeTerminal;
                        // Marks the label as a second copy; the reason typed in the dialog goes
                        // with it as a number.
                        etq.seta2ViaImpressa = true;
                        etq.idMotivoSegundaVia = Variant(via.edtMotivo->text().trimmed().toDouble());
                        etq.qtdEtiquetas = 1;
                        etq.idLinhaProducao = 0;
                        etq.codigoEmpresa = Variant(linha("CODIGO_EMPRESA"));
                        etq.numeroCaixa = f("NUMERO_CAIXA").toString().trimmed();
                        etq.portaImpressora = portaImpressoraQuarteio.trimmed();
                        etq.idLayoutImpressao = f("ID_LAYOUT_EXP").toDouble();
                        etq.idIdioma = f("ID_IDIOMA").isNull() ? f("ID_IDIOMA_PCP") : f("ID_IDIOMA");
                        etq.dataBaseName = db::kDataBase;
                        TGeraEtiquetaTesteira::CriarEtq(etq, false);
                    }
                } else {
                    MostraMensagemPadrao(QStringLiteral("Usuário sem permissão para emitir segunda via de etiqueta! Verifique as "
                                                        "permissões no cadastro de funcionário!"),
                                         27, true);
                }
            }
        } catch (...) {
            // Puts the screen back as it was before passing the error on; otherwise a failed print
            // would leave the weighing closed.
            ReiniciarTela();
            if (aberta) btnAbrirPesagemClick();
            throw;
        }
    }
    ReiniciarTela();
    Atualiza_Grids();
    // Reopening comes after the reset on purpose: ReiniciarTela clears Nova_Pesagem and opening
    // sets it again, which lets the first load be accepted without a prior zero reading.
    if (aberta) btnAbrirPesagemClick();
}

// Follows the same sequence as the second copy: suspend the weighing, run the dialog, reset, then
// reopen only if it was open before.
void TF_PesagemDesossaRetorno::btnEstornoClick() {
    if (!temRetornos()) return;
    const bool aberta = pesagemAberta();
    if (aberta) btnAbrirPesagemClick();
    try {
        // The screen is passed twice, as the dialog's owner and as the return screen it works
        // with.
        TF_PesagemDesossaRetornoEstorno estorno(this, this);
        estorno.ShowModal();
    } catch (...) {
        ReiniciarTela();
        if (aberta) btnAbrirPesagemClick();
        throw;
    }
    // The reset reopens the grid query, so returns changed in the dialog are shown correctly
    // before weighing starts again.
    ReiniciarTela();
    if (aberta) btnAbrirPesagemClick();
}
