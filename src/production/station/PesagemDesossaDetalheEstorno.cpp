// Label reversal dialog of the weighing station.
#include "production/station/PesagemDesossaDetalheEstorno.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "platform/serial/ComPort.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "ui/base/Controls.h"
#include "ui/base/Mensagem.h"

#include <QFormLayout>
#include <QHBoxLayout>

using TEtiquetaEstacao = station::TEtiqueta;

namespace {

// A null coluna_relacionada makes NVL compare the column with itself, so the lookup then filters
// on campo_chave alone. ComDataPacket1Packet uses that form to ask whether a code length is
// configured, and LocalizarEtiqueta names a column to get its position and digit count.
const char* const kSqlParametoCodigoBarras = R"(SELECT /*PRG# 4903*/ i.*
  FROM vorka_pcp.item_parametro_codigo_barras i, vorka_pcp.parametro_codigo_barras p
 WHERE p.id_parametro_codigo_barras = i.id_parametro_codigo_barras
   AND p.campo_chave = :campo_chave
   AND i.coluna_relacionada = NVL(:coluna_relacionada, i.coluna_relacionada))";

// One statement serves both label kinds: with tipo_etiqueta 'R' the key is compared with the
// traceability label, otherwise with the box number. The box must belong to the given production
// order, must not be shipped and must not be tied to an order item. If several weighings match,
// the descending sort puts the one with the highest id first, and abreEtiqueta reads that row.
const char* const kSqlEtiqueta = R"(SELECT l.numero_caixa, pd.etiqueta_rastreabilidade,
       NVL2(irp.sequencial_produto_origem, 1, 0) produto_composto, l.id_lote_entrada, l.especie_movimento,
       l.tipo_movimento, l.peso, l.id_parametro_lote, l.quantidade, l.Id_Linha_Producao,
       NVL(l.codigo_almoxarifado, m.codigo_almoxarifado) codigo_almoxarifado, l.sequencial_produto,
       NVL(l.desossa, 0) desossa, q.id_quarteio, pd.id_pesagem_desossa, p.codigo_produto,
       p.descricao descricao_produto, pl.numero_lote, l.data_producao, l.data_validade,
       l.peso + NVL(l.tara_total, 0) PESO_BRUTO, NVL(l.tara_total, 0) tara_total, l.id_gancheira
  FROM vorka_pcp.lote_entrada l, vorka_ven.produto p, vorka_mat.material m, vorka_pcp.parametro_lote pl,
       vorka_pec.pesagem_desossa pd, vorka_pcp.quarteio q, vorka_ven.item_recepcao_produto irp
 WHERE p.sequencial_produto = l.sequencial_produto
   AND m.codigo_material(+) = p.codigo_material
   AND pl.id_parametro_lote(+) = l.id_parametro_lote
   AND pd.id_lote_entrada = l.id_lote_entrada
   AND q.id_lote_entrada(+) = l.id_lote_entrada
   AND irp.id_item_recepcao_produto(+) = l.id_item_recepcao_produto
   AND ((:tipo_etiqueta = 'R' AND pd.etiqueta_rastreabilidade = :etiqueta)
     OR (:tipo_etiqueta <> 'R' AND l.numero_caixa = :etiqueta))
   AND pd.id_ordem_producao = :id_ordem_producao
   AND l.expedido = 0
   AND l.id_item_pedido_lote IS NULL
 ORDER BY pd.id_pesagem_desossa DESC)";

// Sums the boxes of one rack that are neither shipped nor tied to an order item. Because of the
// GROUP BY, a rack with no such box returns no row rather than zero totals, and the caller reports
// it as not found. The production order is not tested here; SpeedButton2Click tests it box by box.
const char* const kSqlEtiquetaGancheira = R"(SELECT p.codigo_produto, p.descricao, g.data_criacao, SUM(l.quantidade) quantidade,
       SUM(l.peso + NVL(l.tara_total, 0)) peso_bruto, SUM(NVL(l.tara_total, 0)) tara_total, SUM(l.peso) peso_liquido
  FROM vorka_pcp.gancheira g, vorka_ven.produto p, vorka_pcp.lote_entrada l
 WHERE g.id_gancheira = :etiqueta_gancheira
   AND p.sequencial_produto = g.sequencial_produto
   AND l.id_gancheira = g.id_gancheira
   AND l.expedido = 0
   AND l.id_item_pedido_lote IS NULL
 GROUP BY g.id_gancheira, p.codigo_produto, p.descricao, g.data_criacao, g.usuario_criacao, g.id_idioma)";

// Fixed three decimals, so 12.5 is shown as 12.500.
QString peso(double v) { return QString::number(v, 'f', 3); }

// Keeps the read-only state and the background in step: the button colour when locked, white when
// open for typing. The Button role itself is not changed, so repeated calls give the same result.
void cor(QLineEdit* e, bool somenteLeitura) {
    e->setReadOnly(somenteLeitura);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, somenteLeitura ? e->palette().color(QPalette::Button) : QColor(Qt::white));
    e->setPalette(p);
}

}  // namespace

// Builds the widgets, then ties the three input routes (buttons, actions, serial packets) to the
// same handlers. No query is opened and no port is touched until FormShow.
TF_PesagemDesossaDetalheEstorno::TF_PesagemDesossaDetalheEstorno(TF_PesagemDesossaDetalhe* estacao, QWidget* owner)
    : TFilter5(owner), estacao_(estacao) {
    setObjectName(QStringLiteral("F_PesagemDesossaDetalheEstorno"));
    setWindowTitle(QStringLiteral("Informe o Número da Etiqueta...."));
    SpeedButton2->setText(QStringLiteral("<F5> &OK"));
    SpeedButton1->setText(QStringLiteral("<F4> &Cancel"));
    SpeedButton3 = ::addToolButton(bar_, QStringLiteral("SpeedButton3"), QStringLiteral("<F8> Configurar"), QString());
    platform::connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    auto acao = [this](QAction*& a, const char* nome, const char* texto) {
        a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nome));
    };
    acao(Ok1, "Ok1", "Ok (F5)");
    acao(Cancela1, "Cancela1", "Cancela (F4)");
    acao(Configurar1, "Configurar1", "Configurar (F8)");
    acao(ExecutaPesquisa1, "ExecutaPesquisa1", "Executa Pesquisa (F9)");
    platform::connect(Ok1, &QAction::triggered, this, [this] { Ok1Click(); });
    platform::connect(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(); });
    platform::connect(Configurar1, &QAction::triggered, this, [this] { SpeedButton3Click(); });

    auto* entrada = new QHBoxLayout;
    chkLeitor = new QRadioButton(QStringLiteral("Leitor"), ClientArea);
    chkLeitor->setObjectName(QStringLiteral("chkLeitor"));
    chkManual = new QRadioButton(QStringLiteral("Manual"), ClientArea);
    chkManual->setObjectName(QStringLiteral("chkManual"));
    edtEtiqueta = new QLineEdit(ClientArea);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    ComLed3 = new QLabel(ClientArea);
    ComLed3->setObjectName(QStringLiteral("ComLed3"));
    entrada->addWidget(chkLeitor);
    entrada->addWidget(chkManual);
    entrada->addWidget(edtEtiqueta, 1);
    entrada->addWidget(ComLed3);
    ClientLayout->addLayout(entrada);
    auto* detalhes = new QFormLayout;
    auto lbl = [&](QLabel*& l, const char* nome, const char* caption) {
        l = new QLabel(ClientArea);
        l->setObjectName(QString::fromLatin1(nome));
        detalhes->addRow(QString::fromUtf8(caption), l);
    };
    lbl(Label4, "Label4", "Produto:");
    lbl(Label18, "Label18", "Lote:");
    lbl(Label6, "Label6", "Data Produção:");
    lbl(Label8, "Label8", "Quantidade:");
    lbl(Label10, "Label10", "Número Caixa:");
    lbl(Label14, "Label14", "Peso Bruto:");
    lbl(Label15, "Label15", "Tara:");
    lbl(Label16, "Label16", "Peso Líquido:");
    lbl(Label20, "Label20", "Usuário:");
    lbl(Label22, "Label22", "Etiqueta:");
    ClientLayout->addLayout(detalhes);

    platform::connect(chkLeitor, &QRadioButton::clicked, this, [this] { chkLeitorClick(); });
    platform::connect(chkManual, &QRadioButton::clicked, this, [this] { chkManualClick(); });
    // editingFinished fires on Enter and also when the field loses focus, so edtEtiquetaExit has
    // to tolerate being called with nothing to read.
    platform::connect(edtEtiqueta, &QLineEdit::editingFinished, this, [this] { edtEtiquetaExit(); });

    ComPort3 = new platform::TComPort(this);
    ComPort3->setObjectName(QStringLiteral("ComPort3"));
    ComDataPacket1 = new platform::TComDataPacket(this);
    ComDataPacket1->setObjectName(QStringLiteral("ComDataPacket1"));
    // A scan is complete when the reader sends CR LF; the packet component then delivers the text
    // to ComDataPacket1Packet, the same entry point used for typed labels.
    ComDataPacket1->setStopString(QStringLiteral("\r\n"));
    platform::connect(ComDataPacket1, &platform::TComDataPacket::Packet, this,
                      [this](const QString& s) { ComDataPacket1Packet(s); });

    for (oradb::Query* q : {&Q_ParametoCodigoBarras, &Q_Etiqueta, &Q_EtiquetaGancheira}) q->setDatabaseName(db::kDataBase);
    Q_ParametoCodigoBarras.SQL.setText(QString::fromUtf8(kSqlParametoCodigoBarras));
    Q_Etiqueta.SQL.setText(QString::fromUtf8(kSqlEtiqueta));
    Q_EtiquetaGancheira.SQL.setText(QString::fromUtf8(kSqlEtiquetaGancheira));
}

// Detaches the packet component from the port while both still exist; as children of the dialog
// they are deleted later, by the QObject base destructor.
TF_PesagemDesossaDetalheEstorno::~TF_PesagemDesossaDetalheEstorno() { ComDataPacket1->setComPort(nullptr); }

void TF_PesagemDesossaDetalheEstorno::showEvent(QShowEvent* e) {
    TFilter5::showEvent(e);
    platform::guard(this, [this] { FormShow(); });
}

void TF_PesagemDesossaDetalheEstorno::FormShow() {
    // 1
    parametroPeriferico = devices::CarregaParametrosPerifericoPadrao(int(db::EmpresaAtual()), db::NomeTerminal());
    // 2
    SpeedButton3->setVisible(serial());
    if (serial()) {
        // The port is closed before the stored settings are applied, so showing the dialog again
        // starts from a closed port.
        if (ComPort3->Connected()) ComPort3->Close();
        // A reader that is absent or fails to open must not stop the dialog from showing, as a
        // label can still be typed, so errors end here.
        try {
            devices::AbrePortaLeitor(ComPort3, ComDataPacket1, parametroPeriferico);
            if (devices::PortaExiste(ComPort3->Port())) {
                if (!ComPort3->Connected()) ComPort3->Open();
                // Drops what is already waiting in the port, so that data from before the dialog
                // was shown is not taken as a label.
                ComPort3->ClearBuffer(true, true);
            }
        } catch (...) {
        }
    }
    // 3
    LimparDetalhes();
    // Starts in reader mode with the field locked. Without a serial reader the next step switches
    // to manual mode and unlocks it again.
    chkLeitorClick();
    // 4
    if (!serial()) {
        chkLeitor->setEnabled(false);
        chkManual->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand; without it the field
        // would stay read-only.
        chkManualClick();
        edtEtiqueta->setFocus();
    } else if (chkLeitor->isEnabled()) {
        chkLeitor->setFocus();
        // No handler call is needed here, since chkLeitorClick has already run above.
        chkLeitor->setChecked(true);
    }
    // 5
    SpeedButton2->setEnabled(false);
    ComLed3->setText(ComPort3->Connected() ? QStringLiteral("●") : QString());
}

// Releases the port before its settings are written to PORT.INI. It can be called more than once
// on the way out, by a button and again by done, because the close is skipped when the port is no
// longer connected.
void TF_PesagemDesossaDetalheEstorno::guardaPorta() {
    if (!serial()) return;
    if (ComPort3->Connected()) ComPort3->Close();
    devices::GravaConfiguracaoPorta(ComPort3, devices::PastaTemporaria(), QStringLiteral("PORT.INI"));
}

void TF_PesagemDesossaDetalheEstorno::FormClose() { guardaPorta(); }

// A failure while saving the port settings is swallowed so that the base class still gets to close
// the dialog.
void TF_PesagemDesossaDetalheEstorno::done(int r) {
    try {
        FormClose();
    } catch (...) {
    }
    TFilter5::done(r);
}

// Key is passed by reference and set to 0 to mark it as consumed. F8 and F9 are consumed even when
// they trigger nothing; other keys go to the base class with their value intact.
void TF_PesagemDesossaDetalheEstorno::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    switch (Key) {
    case Qt::Key_F5: Ok1Click(); break;
    case Qt::Key_F4: Cancela1Click(); break;
    case Qt::Key_F8: if (SpeedButton3->isVisible()) SpeedButton3Click(); break;
    case Qt::Key_F9: break;
    default: TFilter5::FormKeyDown(Key, Shift); return;
    }
    Key = 0;
}

void TF_PesagemDesossaDetalheEstorno::Ok1Click() {
    // The shortcut and the action do not pass through the button, so its enabled state is checked
    // here; otherwise F5 could confirm before a label was found.
    if (SpeedButton2->isEnabled()) SpeedButton2Click();
}

void TF_PesagemDesossaDetalheEstorno::Cancela1Click() {
    if (SpeedButton1->isEnabled()) SpeedButton1Click();
}

void TF_PesagemDesossaDetalheEstorno::SpeedButton3Click() {
    // Settings are written just when the setup dialog reports true; guardaPorta also closes the
    // port before saving.
    if (ComPort3->ShowSetupDialog()) guardaPorta();
}

void TF_PesagemDesossaDetalheEstorno::chkLeitorClick() {
    cor(edtEtiqueta, true);
    LimparDetalhes();
}

void TF_PesagemDesossaDetalheEstorno::chkManualClick() {
    cor(edtEtiqueta, false);
    LimparDetalhes();
}

// Clearing the edit field matters beyond the display: after Enter the typed code is gone, so the
// second editingFinished raised by leaving the field finds it empty and the label is not processed
// twice.
void TF_PesagemDesossaDetalheEstorno::LimparDetalhes() {
    for (QLabel* l : {Label4, Label18, Label6, Label8, Label10, Label20, Label22}) l->clear();
    for (QLabel* l : {Label14, Label15, Label16}) l->setText(QStringLiteral("0.0"));
    edtEtiqueta->clear();
}

// Reopens the shared parameter query, replacing the result of the previous call. Callers must read
// the values they need before calling it again.
void TF_PesagemDesossaDetalheEstorno::LocalizaParametros(const QString& coluna, int campo_chave) {
    Q_ParametoCodigoBarras.Close();
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("campo_chave")).setAsFloat(campo_chave);
    Q_ParametoCodigoBarras.ParamByName(QStringLiteral("coluna_relacionada")).setAsString(coluna);
    Q_ParametoCodigoBarras.Open();
}

void TF_PesagemDesossaDetalheEstorno::edtEtiquetaExit() {
    // text() returns a separate string, so the value passed on survives the clearing of the field
    // inside ComDataPacket1Packet.
    if (chkManual->isChecked() && !edtEtiqueta->text().trimmed().isEmpty()) ComDataPacket1Packet(edtEtiqueta->text());
}

// Common path for scanned and typed labels: clear the display, check the length, look the label
// up, then flush the port. DadosEntrada holds the trimmed text for LocalizarEtiqueta during this
// time.
void TF_PesagemDesossaDetalheEstorno::ComDataPacket1Packet(const QString& Str) {
    LimparDetalhes();
    DadosEntrada = Str.trimmed();
    // The key is the length of the trimmed code: a 20-character label looks for parameters with
    // campo_chave 20.
    LocalizaParametros(QString(), int(DadosEntrada.size()));
    // A length with no parameters is ignored without a message. Rack labels, which start with G,
    // are exempt because their number is not cut out by configured positions.
    if (Q_ParametoCodigoBarras.IsEmpty() && !DadosEntrada.startsWith(QLatin1Char('G'))) return;
    PrepararLeitura();
    LocalizarEtiqueta();
    FinalizarLeitura();
    DadosEntrada.clear();
}

// Pairs with FinalizarLeitura: null bytes are discarded while the label is handled, and the
// setting is turned off afterwards. Port errors are ignored in both, so they cannot interrupt the
// lookup.
void TF_PesagemDesossaDetalheEstorno::PrepararLeitura() {
    if (!serial()) return;
    try {
        ComPort3->setDiscardNull(true);
    } catch (...) {
    }
}

void TF_PesagemDesossaDetalheEstorno::FinalizarLeitura() {
    if (!serial()) return;
    try {
        // Throws away port data that arrived while this label was being looked up.
        if (ComPort3->Connected()) ComPort3->ClearBuffer(true, true);
        ComPort3->setDiscardNull(false);
    } catch (...) {
    }
}

void TF_PesagemDesossaDetalheEstorno::recusa(const QString& texto) {
    if (estacao_) estacao_->TocarSom(1);
    MostraMensagem(texto, 27);
}

// Finds a label by kind ('R' traceability, otherwise box number) within the station's current
// order and copies the first row into the station's own record. On false that record is left as it
// was. ConfimadoEstorno is not set here; confirming is up to SpeedButton2Click.
bool TF_PesagemDesossaDetalheEstorno::abreEtiqueta(const QString& tipo, const QString& etiqueta) {
    Q_Etiqueta.Close();
    Q_Etiqueta.ParamByName(QStringLiteral("tipo_etiqueta")).setAsString(tipo);
    Q_Etiqueta.ParamByName(QStringLiteral("etiqueta")).setAsString(etiqueta);
    Q_Etiqueta.ParamByName(QStringLiteral("id_ordem_producao")).setAsFloat(estacao_ ? estacao_->OrdemAtual() : 0);
    Q_Etiqueta.Open();
    // A missing station also counts as not found, so callers may use estacao_ without a test once
    // this method has returned true.
    if (Q_Etiqueta.IsEmpty() || !estacao_) return false;
    auto c = [this](const char* n) { return Q_Etiqueta.FieldByName(QString::fromLatin1(n)); };
    TEtiquetaEstacao& e = estacao_->Etiqueta;
    e.CodigoBarras = c("etiqueta_rastreabilidade").AsString();
    e.flagProdutoComposto = int(c("produto_composto").AsInteger());
    e.idLoteEntrada = c("id_lote_entrada").AsFloat();
    e.especieMovimento = c("especie_movimento").AsString();
    e.numeroCaixa = c("numero_caixa").AsString();
    e.tipoMovimento = c("tipo_movimento").AsString();
    e.peso = c("peso").AsFloat();
    e.idParametroLote = c("id_parametro_lote").AsFloat();
    e.quantidade = c("quantidade").AsFloat();
    e.idLinhaProducao = c("id_linha_producao").AsFloat();
    e.codigoAlmoxarifado = c("codigo_almoxarifado").AsFloat();
    e.sequencialProduto = c("sequencial_produto").AsFloat();
    e.flagDesossa = int(c("desossa").AsInteger());
    e.idQuarteio = c("id_quarteio").AsFloat();
    e.idPesagemDesossa = c("id_pesagem_desossa").AsFloat();
    e.codigoProduto = c("codigo_produto").AsString();
    e.descricaoProduto = c("descricao_produto").AsString();
    e.numeroLote = c("numero_lote").AsString();
    e.dataProducao = c("data_producao").AsDateTime();
    e.pesoBruto = c("peso_bruto").AsFloat();
    e.taraTotal = c("tara_total").AsFloat();
    return true;
}

// The first character selects the route: G is a rack, R a traceability label searched by its full
// text, and anything else a box code from which the box number is cut out. Success fills the
// labels and enables OK.
void TF_PesagemDesossaDetalheEstorno::LocalizarEtiqueta() {
    if (DadosEntrada.isEmpty()) return;
    // This field decides later whether OK reverses a rack or a single box, so a rack from an
    // earlier read must be forgotten first.
    etiqueta_gancheira.clear();
    const QString texto = DadosEntrada.trimmed();
    const QChar tipo = texto.at(0);
    if (tipo == QLatin1Char('G')) {
        // Skips the G and takes up to 15 characters, so G123 gives 123.
        const QString chave = texto.mid(1, 15).trimmed();
        bool numero = false;
        const double id = chave.toDouble(&numero);
        Q_EtiquetaGancheira.Close();
        // The parameter is numeric, so text that does not convert is sent as -1; the test on
        // numero below refuses it whatever the query returns.
        Q_EtiquetaGancheira.ParamByName(QStringLiteral("etiqueta_gancheira")).setAsFloat(numero ? id : -1);
        Q_EtiquetaGancheira.Open();
        if (!numero || Q_EtiquetaGancheira.IsEmpty()) {
            recusa(QStringLiteral("Etiqueta não Encontrada !"));
            DadosEntrada.clear();
            SpeedButton2->setEnabled(false);
            return;
        }
        auto g = [this](const char* n) { return Q_EtiquetaGancheira.FieldByName(QString::fromLatin1(n)); };
        Label4->setText(g("codigo_produto").AsString() + QStringLiteral(" - ") + g("descricao").AsString());
        Label18->clear();
        Label10->clear();
        Label6->setText(platform::FormatDateTime(QStringLiteral("dd/mm/yyyy"), g("data_criacao").AsDateTime()));
        Label8->setText(platform::FormatFloat(QStringLiteral("0000"), g("quantidade").AsFloat()));
        Label14->setText(peso(g("peso_bruto").AsFloat()));
        Label15->setText(peso(g("tara_total").AsFloat()));
        Label16->setText(peso(g("peso_liquido").AsFloat()));
        Label20->setText(db::UsuarioBanco());
        Label22->setText(texto);
        SpeedButton2->setEnabled(true);
        // Set once the rack has been found and shown, which makes SpeedButton2Click take the rack
        // route.
        etiqueta_gancheira = chave;
        return;
    }
    QString chave = texto;
    QString tipoEtiqueta = QStringLiteral("R");
    if (tipo != QLatin1Char('R')) {
        tipoEtiqueta = QStringLiteral("C");
        const int tamanho = int(texto.size());
        LocalizaParametros(QStringLiteral("NUMERO_CAIXA"), tamanho);
        int n = Q_ParametoCodigoBarras.IsEmpty() ? 0 : int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("qtd_digitos")).AsInteger());
        const int p = Q_ParametoCodigoBarras.IsEmpty() ? 1 : int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("posicao")).AsInteger());
        LocalizaParametros(QStringLiteral("CODIGO_FABRICA"), tamanho);
        // The digit count for CODIGO_FABRICA replaces the NUMERO_CAIXA row in the shared query,
        // which is why n and p were copied out beforehand.
        const int fabrica = Q_ParametoCodigoBarras.IsEmpty() ? 0 : int(Q_ParametoCodigoBarras.FieldByName(QStringLiteral("qtd_digitos")).AsInteger());
        oradb::Query empresa;
        empresa.setDatabaseName(db::kDataBase);
        empresa.SQL.setText(QStringLiteral("SELECT /*PRG# 4903*/ imprime_empresa FROM vorka_pcp.parametro_numero_etiqueta ") +
                            QStringLiteral(" WHERE codigo_empresa = :codigo_empresa "));
        empresa.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(db::EmpresaAtual());
        empresa.Open();
        // When the company's imprime_empresa is 1, the key is widened by the CODIGO_FABRICA
        // digits. With 8 box digits and 2 factory digits, n becomes 10.
        if (!empresa.IsEmpty() && empresa.Fields(0).AsInteger() == 1) n += fabrica;
        // posicao counts from 1 and mid from 0. With position 3 and n 10, mid(2, 10) takes the 3rd
        // to the 12th character. A position of 0 is treated as 1.
        chave = texto.mid(std::max(p, 1) - 1, n);
        // mid returns less than n when the text ends early: an 11-character code in the example
        // above yields 9 characters, and the read is dropped.
        if (chave.size() < n) return;
        if (estacao_) {
            // A box that hangs on a rack is refused on its own; the message names the rack, whose
            // label has to be read instead so that its boxes are reversed together.
            oradb::Query& g = estacao_->Q_VerificaEtqGancheira;
            g.Close();
            g.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(chave);
            g.Open();
            if (!g.IsEmpty()) {
                recusa(QStringLiteral("A Etiqueta lida pertence à Gancheira ") + g.FieldByName(QStringLiteral("ID_GANCHEIRA")).AsString() +
                       QStringLiteral(".\rPara estornar informe a etiqueta da Gancheira!"));
                return;
            }
        }
    }
    if (!abreEtiqueta(tipoEtiqueta, chave)) {
        recusa(QStringLiteral("Etiqueta não Encontrada !"));
        DadosEntrada.clear();
        SpeedButton2->setEnabled(false);
        return;
    }
    // Safe to dereference, because abreEtiqueta returns false when there is no station.
    const TEtiquetaEstacao& e = estacao_->Etiqueta;
    Label4->setText(e.codigoProduto + QStringLiteral(" - ") + e.descricaoProduto);
    Label18->setText(e.numeroLote);
    Label6->setText(platform::FormatDateTime(QStringLiteral("dd/mm/yyyy"), e.dataProducao));
    // Pads the quantity to at least four digits, so 12 is shown as 0012.
    Label8->setText(platform::FormatFloat(QStringLiteral("0000"), e.quantidade));
    Label10->setText(e.numeroCaixa);
    Label14->setText(peso(e.pesoBruto));
    Label15->setText(peso(e.taraTotal));
    Label16->setText(peso(e.peso));
    Label20->setText(db::UsuarioBanco());
    Label22->setText(e.CodigoBarras);
    SpeedButton2->setEnabled(true);
}

// For a single box this only marks the station's record as confirmed and passes on to the base
// class. For a rack it collects every box first and hands the whole set to the station in one
// call.
void TF_PesagemDesossaDetalheEstorno::SpeedButton2Click() {
    if (!SpeedButton2->isEnabled() || !estacao_) return;
    // 1
    guardaPorta();
    // 2
    if (etiqueta_gancheira.isEmpty()) {
        estacao_->Etiqueta.ConfimadoEstorno = true;
        TFilter5::SpeedButton2Click();
        return;
    }
    // 3: every box of the rack is found in this order before anything is reversed
    oradb::Query& caixas = estacao_->Q_EtiquetasGancheira;
    caixas.Close();
    caixas.ParamByName(QStringLiteral("ID_GANCHEIRA")).setAsFloat(etiqueta_gancheira.toDouble());
    caixas.Open();
    // The box numbers are copied out first, so the lookups in the next loop do not depend on the
    // position of this cursor.
    QStringList numeros;
    for (caixas.First(); !caixas.Eof(); caixas.Next()) numeros << caixas.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString();
    std::vector<TEtiquetaEstacao> registros;
    for (const QString& numero : numeros) {
        // The search is limited to the current order, so one box from another order refuses the
        // whole rack. If the third of three boxes fails, the two already collected are dropped and
        // estornaRegistros is not reached.
        if (!abreEtiqueta(QStringLiteral("C"), numero)) {
            recusa(QStringLiteral("Etiqueta de Gancheira não encontrada nessa Pesagem !"));
            TF_PesagemDesossaDetalhe::LimparEtiqueta(estacao_->Etiqueta);
            // guardaPorta closed the port at the start of this method; the dialog stays open after
            // a refusal, so the reader is set up again for the next label.
            if (serial()) devices::AbrePortaLeitor(ComPort3, ComDataPacket1, parametroPeriferico);
            return;
        }
        // confirmed on the copy only: the station's record never stays confirmed for one box
        registros.push_back(estacao_->Etiqueta);
        registros.back().ConfimadoEstorno = true;
        // The copy is already in registros, so the station's record can be emptied before the next
        // box is loaded into it.
        TF_PesagemDesossaDetalhe::LimparEtiqueta(estacao_->Etiqueta);
    }
    estacao_->estornaRegistros(registros);
    // The rack has been dealt with above, so the flag that the single-box route raises must be
    // down when the base class takes over.
    estacao_->Etiqueta.ConfimadoEstorno = false;
    TFilter5::SpeedButton2Click();
}

void TF_PesagemDesossaDetalheEstorno::SpeedButton1Click() {
    guardaPorta();
    // Cancelling withdraws the confirmation, so the station does not find its record marked for
    // reversal.
    if (estacao_) estacao_->Etiqueta.ConfimadoEstorno = false;
    TFilter5::SpeedButton1Click();
}
