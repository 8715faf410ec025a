#include "labels/Impressao2Via.h"

#include "platform/app/Application.h"
#include "db/Rotinas.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"
#include "ui/base/PesquisaGlobal.h"
#include "ui/base/PrintForm5.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>

namespace {

const char* const kSqlEtiqueta[] = {
    "SELECT L.NUMERO_CAIXA, L.NUMERO_CAIXA NUMERO_ETIQUETA, L.NUMERO_CAIXA CODIGO_BARRA,",
    "       L.DATA_PRODUCAO, L.PESO, PL.NUMERO_LOTE, L.DATA_VALIDADE, L.QUANTIDADE, L.TARA_TOTAL,",
    "       L.EXCLUI_ESTOQUE,",
    "       TO_CHAR(P.CODIGO_PRODUTO, '00000') || ' - ' || P.DESCRICAO DESCRICAO_PRODUTO,",
    "       P.CODIGO_PRODUTO COD_PRODUTO, P.DESCRICAO, LENGTH(L.NUMERO_CAIXA) QUANTIDADE_DIGITOS,",
    "       L.ID_EMBALAGEM, P.REGISTRO_ROTULO, P.DESCRICAO_MINISTERIO, P.QUANTIDADE_EMBALAGEM,",
    "       L.TARA_EMBALAGEM PESO_EMBALAGEM, L.TARA_CAIXA, L.REPROCESSAMENTO,",
    "       L.PESO + L.TARA_TOTAL PESO_BRUTO, L.PESO PESO_LIQUIDO,",
    "       DECODE(L.SEGUNDA_VIA, 1, '2ª VIA', '') SEGUNDA_VIA, P.SEQUENCIAL_PRODUTO,",
    "       NVL(L.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO,",
    "       L.ID_LOTE_ENTRADA, L.TIPO_MOVIMENTO, L.ESPECIE_MOVIMENTO, I.ID_IDIOMA, L.USUARIO_CRIACAO,",
    "       L.CANCELADO, L.ID_LINHA_PRODUCAO, L.ID_LOTE_ANTERIOR, L.ID_TABELA_PCP,",
    "       NVL(PD.PESAGEM_GERADA_PROCESSO_AUTOM, 0) PESAGEM_GERADA_PROCESSO_AUTOM",
    "  FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.MATERIAL M,",
    "       VORKA_PCP.PARAMETRO_LOTE PL, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_PEC.PESAGEM_DESOSSA PD",
    " WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO",
    "   AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL",
    "   AND L.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+)",
    "   AND L.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP(+)",
    "   AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA(+)",
    "   AND L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA",
    "   AND L.EXPEDIDO = 0",
    "   AND L.ID_ITEM_PEDIDO_LOTE IS NULL",
};

const QString kSqlMotivos = QStringLiteral(
    "SELECT M.ID_MOTIVO_SEGUNDA_VIA \"Código\", M.DESCRICAO \"Descrição\" FROM VORKA_PCP.MOTIVO_SEGUNDA_VIA M ");

QLabel* valor(QWidget* pai, const QString& nome)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

TF_Impressao2Via::TF_Impressao2Via(QWidget* owner) : TFilter5(owner)
{
    setObjectName(QStringLiteral("F_Impressao2Via"));
    setWindowTitle(QStringLiteral("Impressão Segunda Via "));
    PlayerOK1 = QStringLiteral("C:\\Work\\Ok.wav");
    Q_Etiqueta.setObjectName(QStringLiteral("Q_Etiqueta"));
    Q_Etiqueta.setDatabaseName(db::kDataBase);
    for (const char* linha : kSqlEtiqueta)
        Q_Etiqueta.SQL.Add(QString::fromUtf8(linha));
    Q_Etiqueta.AfterOpen = [](oradb::Query& q) {
        for (const char* campo : {"PESO_BRUTO", "PESO_LIQUIDO", "TARA_TOTAL"})
            q.FieldByName(QLatin1String(campo)).DisplayFormat = QStringLiteral("##,###,##0.000");
        q.FieldByName(QStringLiteral("QUANTIDADE")).DisplayFormat = QStringLiteral("##,###,##0");
    };

    pnlMotivo = new QFrame(ClientArea);
    pnlMotivo->setObjectName(QStringLiteral("pnlMotivo"));
    auto* linhaMotivo = new QHBoxLayout(pnlMotivo);
    lblMotivo = new QLabel(QStringLiteral("Motivo"), pnlMotivo);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    edtMotivo = new QLineEdit(pnlMotivo);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    edtMotivo->setMaximumWidth(90);
    btnMotivo = new QToolButton(pnlMotivo);
    btnMotivo->setObjectName(QStringLiteral("btnMotivo"));
    btnMotivo->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnMotivo->setToolTip(QStringLiteral("Pesquisar (F3)"));
    btnMotivo->setFocusPolicy(Qt::NoFocus);
    txtMotivo = new QLabel(QStringLiteral("-"), pnlMotivo);
    txtMotivo->setObjectName(QStringLiteral("txtMotivo"));
    linhaMotivo->addWidget(lblMotivo);
    linhaMotivo->addWidget(edtMotivo);
    linhaMotivo->addWidget(btnMotivo);
    linhaMotivo->addWidget(txtMotivo, 1);
    ClientLayout->addWidget(pnlMotivo);

    gbDetalhes = new QGroupBox(QStringLiteral("Detalhes da Etiqueta"), ClientArea);
    gbDetalhes->setObjectName(QStringLiteral("gbDetalhes"));
    auto* form = new QFormLayout(gbDetalhes);
    const struct {
        const char* rotulo;
        const char* nome;
        QLabel** campo;
    } campos[] = {
        {"Produto", "txtProduto", &txtProduto},
        {"Lote", "txtLote", &txtLote},
        {"Quantidade", "txtQuantidade", &txtQuantidade},
        {"Peso Bruto", "txtPesoBruto", &txtPesoBruto},
        {"Tara", "txtTara", &txtTara},
        {"Peso Líquido", "txtPesoLiquido", &txtPesoLiquido},
        {"Usuário", "txtUsuario", &txtUsuario},
        {"Data de Produção", "txtDataProducao", &txtDataProducao},
        {"Número de Série", "txtNumeroSerie", &txtNumeroSerie},
    };
    for (const auto& c : campos) {
        *c.campo = valor(gbDetalhes, QLatin1String(c.nome));
        form->addRow(QString::fromUtf8(c.rotulo), *c.campo);
    }
    ClientLayout->addWidget(gbDetalhes, 1);
    resize(560, 380);

    F_ImpressaoEtiquetasMensagem = new TF_ImpressaoEtiquetasMensagem(this);

    edtMotivo->installEventFilter(this);
    platform::connect(btnMotivo, &QToolButton::clicked, this, [this] { btnMotivoClick(); });
}

TF_Impressao2Via::~TF_Impressao2Via() = default;

void TF_Impressao2Via::showEvent(QShowEvent* e)
{
    TFilter5::showEvent(e);
    platform::guard(this, [this] { FormShow(); });
}

void TF_Impressao2Via::FormShow()
{
    Q_Etiqueta.Close();
    Q_Etiqueta.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setValue(idLoteEntrada);
    Q_Etiqueta.Open();
    if (Q_Etiqueta.IsEmpty()) {
        Mensagem(QStringLiteral("Número de Etiqueta inexistente ou já expedida!") + QLatin1Char('\n') +
                 QStringLiteral("Caso a etiqueta for expedida, utilize a reimpressão."));
        Close();
        return;
    }
    MostraEtiqueta();
    try {
        platform::sound::playFile(platform::files::mapWindowsPath(PlayerOK1));
    } catch (...) {
        // a sound failure never stops the dialog
    }
    edtMotivo->setFocus();
}

void TF_Impressao2Via::MostraEtiqueta()
{
    auto texto = [this](const char* campo) { return TF_Print_Form5::DisplayText(Q_Etiqueta.FieldByName(QLatin1String(campo))); };
    txtProduto->setText(texto("DESCRICAO_PRODUTO"));
    txtLote->setText(texto("NUMERO_LOTE"));
    txtQuantidade->setText(texto("QUANTIDADE"));
    txtPesoBruto->setText(texto("PESO_BRUTO"));
    txtTara->setText(texto("TARA_TOTAL"));
    txtPesoLiquido->setText(texto("PESO_LIQUIDO"));
    txtUsuario->setText(texto("USUARIO_CRIACAO"));
    txtDataProducao->setText(texto("DATA_PRODUCAO"));
    txtNumeroSerie->setText(texto("NUMERO_CAIXA"));
}

void TF_Impressao2Via::Mensagem(const QString& texto)
{
    F_ImpressaoEtiquetasMensagem->Panel1->setCaption(texto);
    F_ImpressaoEtiquetasMensagem->SpeedButton2->hide();
    F_ImpressaoEtiquetasMensagem->SpeedButton3->hide();
    F_ImpressaoEtiquetasMensagem->SpeedButton1->show();
    F_ImpressaoEtiquetasMensagem->ShowModal();
}

bool TF_Impressao2Via::VerificaMotivo()
{
    const QString codigo = edtMotivo->text().trimmed();
    if (codigo.isEmpty() || codigo == QLatin1String("0")) {
        edtMotivo->clear();
        txtMotivo->clear();
        return false;
    }
    // Codes are numbers: other text is an unknown reason, not a conversion error. The code is
    // bound, never spliced into the statement.
    bool numero = false;
    const qlonglong id = codigo.toLongLong(&numero);
    oradb::Variant descricao;
    if (numero)
        descricao = db::BuscaValor(QStringLiteral("VORKA_PCP.MOTIVO_SEGUNDA_VIA"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"), QString(), oradb::Variant(id));
    if (!descricao.isNull()) {
        txtMotivo->setText(descricao.toString());
        return true;
    }
    txtMotivo->clear();
    {
        // The message box takes the focus: that is no leaving of the field.
        const bool antes = verificando_;
        verificando_ = true;
        Mensagem(QStringLiteral("Motivo Impressão 2ª Via não Localizado!"));
        verificando_ = antes;
    }
    edtMotivo->setFocus();
    return false;
}

void TF_Impressao2Via::edtMotivoExit()
{
    if (verificando_)
        return;
    verificando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{verificando_};
    VerificaMotivo();
}

void TF_Impressao2Via::btnMotivoClick()
{
    const oradb::Variant escolhido = F_PesquisaGlobal5->Open(kSqlMotivos, 1, 2, 3, pgWordSearch);
    if (escolhido.isNull())
        return;
    edtMotivo->setText(escolhido.toString());
    edtMotivoExit();
}

void TF_Impressao2Via::SpeedButton2Click()
{
    verificando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{verificando_};
    if (edtMotivo->text().trimmed().isEmpty() || edtMotivo->text().trimmed() == QLatin1String("0")) {
        VerificaMotivo();
        Mensagem(QStringLiteral("É obrigatório informar o motivo da 2ª Via da Etiqueta!"));
        return;
    }
    // An unknown code has shown its message and keeps the dialog open.
    if (!VerificaMotivo())
        return;
    RemoveFocus();
    setModalResult(platform::mrOk);
}

void TF_Impressao2Via::SpeedButton1Click()
{
    verificando_ = true;  // leaving by Cancel checks nothing
    setModalResult(platform::mrCancel);
    verificando_ = false;
}

void TF_Impressao2Via::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F3 && ActiveControl() == edtMotivo && btnMotivo->isEnabled()) {
        Key = 0;
        btnMotivoClick();
        return;
    }
    TFilter5::FormKeyDown(Key, Shift);
}

void TF_Impressao2Via::FormKeyPress(QChar& Key)
{
    if (Key == QChar(13) && ActiveControl() == edtMotivo) {
        // Enter checks the box; a found reason moves on, anything else stays.
        Key = QChar();
        verificando_ = true;
        struct Fim {
            bool& f;
            ~Fim() { f = false; }
        } fim{verificando_};
        if (VerificaMotivo() || edtMotivo->text().isEmpty())
            SelectNext(true);
        return;
    }
    TFilter5::FormKeyPress(Key);
}

bool TF_Impressao2Via::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtMotivo && e->type() == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent*>(e)->reason();
        // Only a move to another control of this dialog is leaving the field.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            platform::guard(this, [this] { edtMotivoExit(); });
    }
    return TFilter5::eventFilter(o, e);
}
