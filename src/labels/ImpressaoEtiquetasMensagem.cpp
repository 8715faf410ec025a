#include "labels/ImpressaoEtiquetasMensagem.h"

#include "platform/app/Application.h"
#include "ui/base/Mensagem.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QColor kVermelhoEscuro(191, 0, 0);

QPushButton* botao(QWidget* pai, const QString& nome, const QString& texto, QStyle::StandardPixmap glifo)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setIcon(pai->style()->standardIcon(glifo));
    b->setMinimumSize(120, 36);
    b->setAutoDefault(false);
    b->hide();  // the caller shows the ones it wants
    return b;
}
}  // namespace

TF_ImpressaoEtiquetasMensagem::TF_ImpressaoEtiquetasMensagem(QWidget* owner) : platform::Form(owner)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetasMensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(896, 130);
    KeyPreview = true;
    PlayerErro = QStringLiteral("C:\\Work\\Erro.wav");
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, palette().color(QPalette::Button));  // the menu colour
    setPalette(fundo);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f1 = Label1->font();
    f1.setPixelSize(24);
    Label1->setFont(f1);

    Panel1 = new TPanel(this, QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    QFont fp = Panel1->captionLabel()->font();
    fp.setPixelSize(21);
    fp.setBold(true);
    Panel1->captionLabel()->setFont(fp);
    Panel1->captionLabel()->setWordWrap(true);
    QPalette pp = fundo;
    pp.setColor(QPalette::WindowText, kVermelhoEscuro);
    Panel1->setPalette(pp);
    Panel1->captionLabel()->setPalette(pp);

    SpeedButton2 = botao(this, QStringLiteral("SpeedButton2"), QStringLiteral("&Sim"), QStyle::SP_DialogYesButton);
    SpeedButton3 = botao(this, QStringLiteral("SpeedButton3"), QStringLiteral("&Não"), QStyle::SP_DialogNoButton);
    SpeedButton1 = botao(this, QStringLiteral("SpeedButton1"), QStringLiteral("&OK"), QStyle::SP_DialogOkButton);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("&Não"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::Key_Escape));
    N1->setShortcutContext(Qt::WindowShortcut);
    N1->setVisible(false);
    addAction(N1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 4, 8, 8);
    v->addWidget(Label1);
    v->addWidget(Panel1, 1);
    auto* linha = new QHBoxLayout();
    linha->addStretch(1);
    linha->addWidget(SpeedButton2);
    linha->addWidget(SpeedButton3);
    linha->addWidget(SpeedButton1);
    linha->addStretch(1);
    v->addLayout(linha);

    platform::connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    platform::connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    platform::connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    platform::connect(N1, &QAction::triggered, this, [this] { SpeedButton3Click(); });
}

void TF_ImpressaoEtiquetasMensagem::showEvent(QShowEvent* e)
{
    platform::Form::showEvent(e);
    FormShow();
}

void TF_ImpressaoEtiquetasMensagem::FormShow()
{
    platform::modal::recordMessage({Panel1->Caption(), windowTitle(), platform::MsgIcon::Error, 0,
                                    QStringLiteral("error"), objectName(), QString()});
    TocaSomErro(PlayerErro);
}

void TF_ImpressaoEtiquetasMensagem::SpeedButton2Click()
{
    RemoveFocus();
    resultado = 6;
    setModalResult(platform::mrOk);
}

void TF_ImpressaoEtiquetasMensagem::SpeedButton3Click()
{
    RemoveFocus();
    resultado = 7;
    setModalResult(platform::mrCancel);
}

void TF_ImpressaoEtiquetasMensagem::SpeedButton1Click()
{
    resultado = 1;
    setModalResult(platform::mrOk);
}

// Esc is the hidden "&Não" entry (the shortcut does it when the window system delivers it).
void TF_ImpressaoEtiquetasMensagem::FormKeyDown(int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        N1->trigger();
    }
}
