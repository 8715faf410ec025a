#include "ui/base/Preview.h"

#include "ui/base/PrintForm5.h"

#include "platform/app/Application.h"
#include "platform/format/Format.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// A report sent to the device "Screen" shows in this viewer.
const bool previewInstalado = [] {
    report::Report::ScreenPreview = [](report::Report& r) {
        auto* f = platform::Application::instance().CreateForm<TF_Preview>();
        try {
            f->Execute(&r);
        } catch (...) {
            delete f;
            throw;
        }
        delete f;
    };
    return true;
}();

QToolButton* botao(QWidget* parent, const QString& name, const QString& text, const QString& hint,
                   QStyle::StandardPixmap glyph, QSize size) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(glyph));
    if (size.isValid()) {
        b->setFixedSize(size);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TF_Preview::TF_Preview(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(900, 700);
    setWindowState(Qt::WindowMaximized);

    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    const QSize big(87, 50);
    B_Sair = botao(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                   QStyle::SP_DialogCloseButton, big);
    B_Imprime = botao(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                      QStringLiteral("Imprimir o relatório"), QStyle::SP_DialogSaveButton, big);
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFrameShape(QFrame::VLine);
    ToolButton7->setFrameShadow(QFrame::Sunken);
    SpeedButton3 = botao(ToolBar1, QStringLiteral("SpeedButton3"), QString(), QStringLiteral("Primeira página"),
                         QStyle::SP_MediaSkipBackward, QSize());
    SpeedButton4 = botao(ToolBar1, QStringLiteral("SpeedButton4"), QString(), QStringLiteral("Página anterior"),
                         QStyle::SP_MediaSeekBackward, QSize());
    Label1 = new QLabel(QStringLiteral("Paginação"), ToolBar1);
    Label1->setObjectName(QStringLiteral("Label1"));
    NumEdit1 = new QLineEdit(ToolBar1);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setFixedWidth(70);
    setNumEdit1Value(1);
    SpeedButton5 = botao(ToolBar1, QStringLiteral("SpeedButton5"), QString(), QStringLiteral("Próxima página"),
                         QStyle::SP_MediaSeekForward, QSize());
    SpeedButton6 = botao(ToolBar1, QStringLiteral("SpeedButton6"), QString(), QStringLiteral("Última página"),
                         QStyle::SP_MediaSkipForward, QSize());
    Label2 = new QLabel(QStringLiteral("Zoom"), ToolBar1);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbZoom = new QComboBox(ToolBar1);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setToolTip(QStringLiteral("Zoom"));
    cbZoom->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                      QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                      QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%")});
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(ToolButton7);
    bar->addSpacing(8);
    bar->addWidget(SpeedButton3);
    bar->addWidget(SpeedButton4);
    bar->addWidget(Label1);
    bar->addWidget(NumEdit1);
    bar->addWidget(SpeedButton5);
    bar->addWidget(SpeedButton6);
    bar->addSpacing(16);
    bar->addWidget(Label2);
    bar->addWidget(cbZoom);
    bar->addStretch(1);

    auto* linha = new QFrame(this);
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);

    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->DeadSpace = 30;
    ppViewer1->setZoomSetting(report::ZoomSetting::PageWidth);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* pl = new QHBoxLayout(Panel1);
    pl->setContentsMargins(4, 2, 4, 2);
    L_Status = new QLabel(Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    pl->addWidget(L_Status, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(ToolBar1);
    v->addWidget(linha);
    v->addWidget(ppViewer1, 1);
    v->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->addAction(QStringLiteral("Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addAction(QStringLiteral("Ir para página ..."));
    Irparapgina1->setObjectName(QStringLiteral("Irparapgina1"));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(QStringLiteral("Zoom"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    platform::connect(this, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    siLang_F_Preview = new platform::siLang(this);
    siLang_F_Preview->setObjectName(QStringLiteral("siLang_F_Preview"));
    siLang_F_Preview->add(B_Sair, "text", textos_relatorio::Sair());
    siLang_F_Preview->add(B_Sair, "toolTip", textos_relatorio::DicaSair());
    siLang_F_Preview->add(B_Imprime, "text", textos_relatorio::Imprime());
    siLang_F_Preview->add(B_Imprime, "toolTip", textos_relatorio::DicaImprime());

    platform::connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    platform::connect(Sair1, &QAction::triggered, this, [this] { B_SairClick(); });
    platform::connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
    platform::connect(Imprime1, &QAction::triggered, this, [this] { B_ImprimeClick(); });
    platform::connect(SpeedButton3, &QToolButton::clicked, this, [this] { ppViewer1->FirstPage(); });
    platform::connect(SpeedButton4, &QToolButton::clicked, this, [this] { ppViewer1->PriorPage(); });
    platform::connect(SpeedButton5, &QToolButton::clicked, this, [this] { ppViewer1->NextPage(); });
    platform::connect(SpeedButton6, &QToolButton::clicked, this, [this] { ppViewer1->LastPage(); });
    platform::connect(Irparapgina1, &QAction::triggered, this, [this] { NumEdit1->setFocus(); });
    platform::connect(Zoom1, &QAction::triggered, this, [this] { cbZoom->setFocus(); });
    platform::connect(cbZoom, &QComboBox::activated, this, [this] { cbZoomChange(); });
    platform::connect(ppViewer1, &report::Viewer::PageChange, this, [this] { ppViewer1PageChange(); });
    platform::connect(ppViewer1, &report::Viewer::StatusChange, this, [this] { ppViewer1StatusChange(); });
    NumEdit1->installEventFilter(this);
}

void TF_Preview::Execute(report::Report* report) {
    ppViewer1->setReport(report);
    // Laid out before showing: a failure of the report reaches the caller.
    ppViewer1->GenerateAll();
    ShowModal();
}

void TF_Preview::showEvent(QShowEvent* e) {
    platform::Form::showEvent(e);
    platform::guard(this, [this] { FormShow(); });
}

void TF_Preview::FormShow() {
    Executed = false;
    const QSignalBlocker block(cbZoom);
    cbZoom->setCurrentIndex(0);
}

void TF_Preview::B_ImprimeClick() { ppViewer1->Print(); }

int TF_Preview::NumEdit1Value() const {
    QString t = NumEdit1->text();
    t.remove(platform::ThousandSeparator);
    double v = 0;
    if (!platform::TryStrToFloat(t.trimmed(), v)) return 0;
    return int(v);
}

void TF_Preview::setNumEdit1Value(int v) { NumEdit1->setText(platform::FormatFloat(QStringLiteral("#,0"), v)); }

void TF_Preview::NumEdit1Enter() {
    if (Executed) return;
    ppViewer1->GenerateAll();
    Executed = true;
}

void TF_Preview::NumEdit1Exit() { ppViewer1->GotoPage(NumEdit1Value()); }

void TF_Preview::NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    QScrollBar* vs = ppViewer1->verticalScrollBar();
    QScrollBar* hs = ppViewer1->horizontalScrollBar();
    const bool soCtrl = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (Key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            NumEdit1Exit();
            break;
        case Qt::Key_PageUp:
            if (vs->value() > vs->minimum()) {
                vs->setValue(vs->value() - 10 * vs->singleStep());
            } else if (ppViewer1->AbsolutePageNo() > 1) {
                ppViewer1->PriorPage();
                vs->setValue(vs->maximum());
            }
            break;
        case Qt::Key_PageDown:
            if (vs->value() < vs->maximum()) {
                vs->setValue(vs->value() + 10 * vs->singleStep());
            } else if (ppViewer1->AbsolutePageNo() < ppViewer1->PageCount()) {
                ppViewer1->NextPage();
                vs->setValue(vs->minimum());
            }
            break;
        case Qt::Key_Home:
            if (soCtrl)
                ppViewer1->FirstPage();
            else
                vs->setValue(vs->minimum());
            break;
        case Qt::Key_End:
            if (soCtrl)
                ppViewer1->LastPage();
            else
                vs->setValue(vs->maximum());
            break;
        case Qt::Key_Up:
            vs->setValue(vs->value() - vs->singleStep());
            break;
        case Qt::Key_Down:
            vs->setValue(vs->value() + vs->singleStep());
            break;
        case Qt::Key_Left:
            hs->setValue(hs->value() - hs->singleStep());
            break;
        case Qt::Key_Right:
            hs->setValue(hs->value() + hs->singleStep());
            break;
        default:
            return;
    }
    Key = 0;
}

void TF_Preview::cbZoomChange() {
    const QString item = cbZoom->currentText();
    if (item == QStringLiteral("Largura da Página"))
        ppViewer1->setZoomSetting(report::ZoomSetting::PageWidth);
    else if (item == QStringLiteral("Página Inteira"))
        ppViewer1->setZoomSetting(report::ZoomSetting::WholePage);
    else if (item == QStringLiteral("Tamanho Normal"))
        ppViewer1->setZoomPercentage(100);
    else
        ppViewer1->setZoomPercentage(QString(item).remove(QLatin1Char('%')).toInt());
    NumEdit1->setFocus();
}

void TF_Preview::ppViewer1PageChange() { setNumEdit1Value(ppViewer1->AbsolutePageNo()); }

void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->Status()); }

bool TF_Preview::eventFilter(QObject* o, QEvent* e) {
    if (o == NumEdit1) {
        bool handled = false;
        platform::guard(this, [&] {
            switch (e->type()) {
                case QEvent::FocusIn:
                    NumEdit1Enter();
                    break;
                case QEvent::FocusOut:
                    NumEdit1Exit();
                    break;
                case QEvent::KeyPress: {
                    auto* k = static_cast<QKeyEvent*>(e);
                    int key = k->key();
                    NumEdit1KeyDown(key, k->modifiers());
                    handled = key == 0;
                    break;
                }
                default:
                    break;
            }
        });
        if (handled) return true;
    }
    return platform::Form::eventFilter(o, e);
}
