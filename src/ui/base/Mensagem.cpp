#include "ui/base/Mensagem.h"

#include "platform/app/Application.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

TF_Mensagem* F_Mensagem = nullptr;

void TocaSomErro(const QString& arquivo) {
    try {
        platform::sound::playFile(platform::files::mapWindowsPath(arquivo));
    } catch (...) {
    }
}

namespace {
QPushButton* bigButton(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap glyph) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setIconSize(QSize(32, 32));
    b->setMinimumSize(150, 60);
    b->setAutoDefault(false);
    QFont f = b->font();
    f.setPointSize(14);
    f.setBold(true);
    b->setFont(f);
    return b;
}
const QColor kDarkRed(191, 0, 0);
}  // namespace

TF_Mensagem::TF_Mensagem(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    resize(640, 300);
    KeyPreview = true;
    PlayerErro = QStringLiteral("C:\\Work\\Erro.wav");

    Panel1 = new TPanel(this, QStringLiteral("Panel1"));
    QFont pf = Panel1->captionLabel()->font();
    pf.setPixelSize(27);
    Panel1->captionLabel()->setFont(pf);
    QPalette pp = Panel1->palette();
    pp.setColor(QPalette::Window, palette().color(QPalette::Button));
    pp.setColor(QPalette::WindowText, kDarkRed);
    Panel1->setPalette(pp);
    Panel1->captionLabel()->setPalette(pp);
    SpeedButton2 = bigButton(Panel1, QStringLiteral("SpeedButton2"), QStringLiteral("&Sim"), QStyle::SP_DialogYesButton);
    SpeedButton1 = bigButton(Panel1, QStringLiteral("SpeedButton1"), QStringLiteral("&Ok <F5>"), QStyle::SP_DialogOkButton);
    SpeedButton3 = bigButton(Panel1, QStringLiteral("SpeedButton3"), QStringLiteral("&Não"), QStyle::SP_DialogNoButton);
    for (auto* b : {SpeedButton2, SpeedButton1, SpeedButton3}) b->hide();  // the caller shows the ones it wants
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(SpeedButton2);
    row->addWidget(SpeedButton1);
    row->addWidget(SpeedButton3);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(Panel1->layout())->addLayout(row);

    // Box summary (not shown by any caller).
    auto mk = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(name);
        l->hide();
        return l;
    };
    Label1 = mk(QStringLiteral("Label1"), QStringLiteral("Produto:"));
    Label2 = mk(QStringLiteral("Label2"), QStringLiteral("Número Caixa:"));
    Label3 = mk(QStringLiteral("Label3"), QStringLiteral("Peso Bruto:"));
    Label4 = mk(QStringLiteral("Label4"), QStringLiteral("Tara:"));
    Label5 = mk(QStringLiteral("Label5"), QStringLiteral("Peso Líquido:"));
    lblProduto = mk(QStringLiteral("lblProduto"), QString());
    lblNumeroCaixa = mk(QStringLiteral("lblNumeroCaixa"), QString());
    lblPesoBruto = mk(QStringLiteral("lblPesoBruto"), QString());
    lblTara = mk(QStringLiteral("lblTara"), QString());
    lblPesoLiquido = mk(QStringLiteral("lblPesoLiquido"), QString());

    pnlMsgLinhas = new QFrame(this);
    pnlMsgLinhas->setObjectName(QStringLiteral("pnlMsgLinhas"));
    pnlMsgLinhas->setAutoFillBackground(true);
    pnlMsgLinhas->setPalette(pp);
    lblPnlMsg = new QLabel(pnlMsgLinhas);
    lblPnlMsg->setObjectName(QStringLiteral("lblPnlMsg"));
    lblPnlMsg->setAlignment(Qt::AlignCenter);
    lblPnlMsg->setWordWrap(true);
    lblPnlMsg->setFont(pf);
    lblPnlMsg->setPalette(pp);
    btnOkMsg = bigButton(pnlMsgLinhas, QStringLiteral("btnOkMsg"), QStringLiteral("&Ok <F5>"), QStyle::SP_DialogOkButton);
    auto* lv = new QVBoxLayout(pnlMsgLinhas);
    lv->addWidget(lblPnlMsg, 1);
    lv->addWidget(btnOkMsg, 0, Qt::AlignHCenter);

    // Both panels fill the client area; the line panel lies on top while visible.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Panel1, 0, 0);
    grid->addWidget(pnlMsgLinhas, 0, 0);
    pnlMsgLinhas->raise();

    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WindowShortcut);
    platform::connect(f5, &QShortcut::activated, this, [this] { SpeedButton1Click(); });
    platform::connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    platform::connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    platform::connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    platform::connect(btnOkMsg, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
}

// F5 anywhere on the form (also when no window-system shortcut is delivered).
void TF_Mensagem::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_F5) {
        Key = 0;
        SpeedButton1Click();
    }
}

void TF_Mensagem::setLinhasFontSize(int points) {
    linhasFontSize_ = points;
    if (points <= 0) return;  // the panel's own size
    QFont f = lblPnlMsg->font();
    f.setPointSize(points);
    lblPnlMsg->setFont(f);
}

void TF_Mensagem::SpeedButton1Click() { setModalResult(platform::mrOk); }

void TF_Mensagem::SpeedButton2Click() {
    RemoveFocus();
    setModalResult(platform::mrOk);
}

void TF_Mensagem::SpeedButton3Click() {
    RemoveFocus();
    setModalResult(platform::mrCancel);
}

void TF_Mensagem::showEvent(QShowEvent* e) {
    platform::Form::showEvent(e);
    FormShow();
}

void TF_Mensagem::FormShow() {
    const bool panelMode = !Panel1->Caption().trimmed().isEmpty();
    if (panelMode) {
        pnlMsgLinhas->hide();
        for (auto* l : {Label1, Label2, Label3, Label4, Label5, lblProduto, lblNumeroCaixa, lblPesoBruto, lblTara,
                        lblPesoLiquido})
            l->hide();
    }
    platform::modal::recordMessage({panelMode ? Panel1->Caption() : lblPnlMsg->text(), windowTitle(),
                                    platform::MsgIcon::Error, panelMode ? Panel1->FontSize() : linhasFontSize_,
                                    QStringLiteral("error"), objectName(), QString()});
    TocaSomErro(PlayerErro);
}

void MostraMensagem(const QString& texto, int tamanhoFonte) {
    F_Mensagem = platform::Application::instance().CreateForm<TF_Mensagem>();
    TF_Mensagem* f = F_Mensagem;
    try {
        f->Panel1->setCaption(QString());
        f->Panel1->hide();
        f->pnlMsgLinhas->show();
        f->lblPnlMsg->setText(texto);
        f->setLinhasFontSize(tamanhoFonte);
        platform::Application::ProcessMessages();
        f->ShowModal();
    } catch (...) {
        if (F_Mensagem == f) F_Mensagem = nullptr;
        delete f;
        throw;
    }
    if (F_Mensagem == f) F_Mensagem = nullptr;
    delete f;
}

// ---------------------------------------------------------------- TF_MensagemPadrao

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    KeyPreview = true;
    PlayerErro = QStringLiteral("c:\\work\\Erro.wav");
    resize(420, 180);
    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    QFont f = lblMsg->font();
    f.setPixelSize(19);
    lblMsg->setFont(f);
    QPalette p = lblMsg->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(p);
    auto* pv = new QVBoxLayout(pnlMsg);
    pv->addWidget(lblMsg);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnSim = new QPushButton(QStringLiteral("&Sim"), this);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("&Não"), this);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(btnSim);
    row->addWidget(btnOk);
    row->addWidget(btnNao);
    row->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(pnlMsg, 1);
    v->addLayout(row);
    platform::connect(btnOk, &QPushButton::clicked, this, [this] { setModalResult(platform::mrOk); });
    platform::connect(btnSim, &QPushButton::clicked, this, [this] { setModalResult(platform::mrYes); });
    platform::connect(btnNao, &QPushButton::clicked, this, [this] { setModalResult(platform::mrNo); });
}

void TF_MensagemPadrao::setFontSize(int points) {
    FontSize = points;
    QFont f = lblMsg->font();
    f.setPointSize(points);
    lblMsg->setFont(f);
}

void TF_MensagemPadrao::keyPressEvent(QKeyEvent* e) {
    // Ok is the default button
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && btnOk->isVisible()) {
        btnOk->click();
        return;
    }
    platform::Form::keyPressEvent(e);
}

void TF_MensagemPadrao::showEvent(QShowEvent* e) {
    platform::Form::showEvent(e);
    FormShow();
}

void TF_MensagemPadrao::FormShow() {
    platform::modal::recordMessage({lblMsg->text(), windowTitle(), platform::MsgIcon::Error, FontSize,
                                    DisparaSomErro ? QStringLiteral("error") : QString(), objectName(), QString()});
    if (DisparaSomErro) TocaSomErro(PlayerErro);
    platform::Application::ProcessMessages();
}

void MostraMensagemPadrao(const QString& texto, int tamanhoFonte, bool disparaSom) {
    auto* f = platform::Application::instance().CreateForm<TF_MensagemPadrao>();
    try {
        f->setFontSize(tamanhoFonte);
        QString t = texto.trimmed();
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        f->lblMsg->setText(t);
        f->DisparaSomErro = disparaSom;
        f->btnSim->hide();
        f->btnNao->hide();
        f->btnOk->show();
        f->ShowModal();
    } catch (...) {
        delete f;
        throw;
    }
    delete f;
}
