/*
 * Turns an exception into a dialog the operator can read. Translate keeps the scrubbed technical
 * message, asks the database for a friendlier text and shows it in Memo1; the popup menu copies
 * both texts to the clipboard. Messages that contain CTB_ONLINE take another path:
 * ContabilizacaoOnline runs the database routine, shows the resulting rows in a list form if there
 * are some, and clears them afterwards. The list form counts its rows each time its query opens.
 */
#include "ui/base/Erro.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/app/Secrets.h"
#include "platform/format/Format.h"
#include "platform/ui/Widgets.h"
#include "ui/base/QueryModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QVBoxLayout>

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget* owner) : platform::Form(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(460, 220);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    // Replaces the editor's built-in context menu; the signal connected below opens PopupMenu1
    // instead.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(bp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    CopiarInformacoesTecnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    CopiarInformacoesTecnicas1->setObjectName(QStringLiteral("CopiarInformacoesTecnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Return is the main key and Enter the one on the number pad, which Qt tells apart. Adding the
    // action to the form makes both work while the popup menu is closed.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);

    auto* top = new QHBoxLayout();
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Memo1, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addWidget(SpeedButton1, 0, Qt::AlignRight);

    platform::connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    platform::connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
    platform::connect(CopiarInformacoesTecnicas1, &QAction::triggered, this, [this] { CopiarInformacoesTecnicasClick(); });
    platform::connect(Memo1, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
}

void TF_Erro::keyPressEvent(QKeyEvent* e) {
    // Handles the same two keys when they reach the form as plain key events. The return keeps the
    // base class from acting on them as well.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        SpeedButton1Click();  // "Fechar"
        return;
    }
    platform::Form::keyPressEvent(e);
}

void TF_Erro::SpeedButton1Click() { setModalResult(platform::mrOk); }

// Pairs the text on screen with the technical one, since a translated message may no longer show
// the original error. The joined text is scrubbed as a whole in the last step.
QString TF_Erro::InformacoesTecnicas() const {
    QString t;
    t += QStringLiteral("****** Mensagem Exibida ******\r\n");
    t += Memo1->toPlainText() + QStringLiteral("\r\n");
    t += QStringLiteral("\r\n");
    t += QStringLiteral("****** Mensagem Técnica ******\r\n");
    t += sMensagemTecnica + QStringLiteral("\r\n");
    return platform::secrets::scrub(t);
}

void TF_Erro::CopiarInformacoesTecnicasClick() { platform::setClipboardText(InformacoesTecnicas()); }

void TF_Erro::Translate(QObject*, const std::exception& e) {
    const QString message = platform::exceptionMessage(e);
    // The match is case-sensitive: "ctb_online" would go to the normal dialog. On a match the list
    // form takes the dialog's place and sMensagemTecnica keeps its earlier value.
    if (message.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive)) {
        ContabilizacaoOnline();
        return;
    }
    // Passwords never reach the dialog or the clipboard.
    sMensagemTecnica = platform::secrets::scrub(message);
    QString text;
    // The translation needs the database, which may be the very thing that failed. An exception
    // here must not leave the method, or it would hide the error being reported.
    try {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral("select vorka.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.ParamByName(QStringLiteral("1")).setAsString(message);
        q.Open();
        text = q.FieldByName(QStringLiteral("mensagem")).AsString();
    } catch (...) {
        text = message;  // no translation (connection lost...): the raw text
    }
    // Covers a translation that came back empty, which would leave the dialog blank.
    if (text.isEmpty()) text = message;
    // The pair goes first: "a\r\nb" becomes "a\nb". Replacing the single \r first would give
    // "a\n\nb", an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(platform::secrets::scrub(text));
    // Recorded ahead of the early return and of showModal, which blocks until the dialog closes,
    // so a message that replaces an earlier one is recorded too.
    platform::modal::recordMessage({Memo1->toPlainText(), windowTitle(), platform::MsgIcon::Error, 0, QString(), objectName(), sMensagemTecnica});
    if (isVisible()) return;  // already open for an earlier error: the text is replaced
    platform::showModal(this);
}

// Runs three steps in order: the database routine, the list form, the clean-up. The inner block
// frees the first query before the form is created.
void TF_Erro::ContabilizacaoOnline() {
    {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral("BEGIN") + QStringLiteral("  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                  QStringLiteral("END;"));
        q.ExecSQL();
    }
    // Shared by the normal and the failing path, so rows of this error do not turn up in the list
    // for the next one.
    auto limpa = [] {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral("BEGIN") + QStringLiteral("  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                  QStringLiteral("  DELETE VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
        q.ExecSQL();
    };
    TF_ProcessarContabilizacaoInconsistencia* f = nullptr;
    // f starts as null, so the handler can delete it even when CreateForm itself throws.
    try {
        f = platform::Application::instance().CreateForm<TF_ProcessarContabilizacaoInconsistencia>();
        // Opened after the routine above has run, so that the list reads what is in the table now.
        // With no rows the form is not shown.
        f->Q_Inconsistencia.Close();
        f->Q_Inconsistencia.Open();
        if (!f->Q_Inconsistencia.IsEmpty()) f->ShowModal();
    } catch (...) {
        delete f;
        limpa();
        throw;
    }
    // Outside the try on purpose: if limpa threw inside it, the handler would delete f a second
    // time.
    delete f;
    limpa();
}

// ---------------------------------------------------------------- inconsistency list

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    FormCreate();
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    resize(800, 450);
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QString(),
                              QStyle::SP_DialogSaveButton);
    platform::connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });

    Q_Inconsistencia.setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia.setDatabaseName(db::kDataBase);
    // The grid gets the first 250 characters of descricao_erro as DESCRICAO; the full column still
    // comes with i.*. The leading blanks of the next lines keep the clauses apart.
    Q_Inconsistencia.SQL.Add(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"));
    Q_Inconsistencia.SQL.Add(QStringLiteral("  from vorka_fis.inconsistencia_contabilizacao i"));
    Q_Inconsistencia.SQL.Add(QStringLiteral(" order by i.data, i.especie"));

    cxGrid1 = new QTableView(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Pairs a column title with a field name. DESCRICAO is the alias from the select, so renaming
    // it there means changing it here.
    model_ = new QueryModel(&Q_Inconsistencia,
                            {{QStringLiteral("Empresa"), QStringLiteral("CODIGO_EMPRESA")},
                             {QStringLiteral("Data"), QStringLiteral("DATA")},
                             {QStringLiteral("Chave"), QStringLiteral("CHAVE")},
                             {QStringLiteral("Espécie"), QStringLiteral("ESPECIE")},
                             {QStringLiteral("Documento"), QStringLiteral("DOCUMENTO")},
                             {QStringLiteral("Descrição"), QStringLiteral("DESCRICAO")}},
                            this);
    cxGrid1->setModel(model_);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    lblTotal = new QLabel(ClientArea);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    ClientLayout->addWidget(cxGrid1, 1);
    ClientLayout->addWidget(lblTotal);
    // Connected before the query is opened by ContabilizacaoOnline, so the footer is filled on the
    // first opening and refreshed on later ones.
    platform::connect(&Q_Inconsistencia, &oradb::Query::opened, this, [this] { AtualizaRodape(); });

    sEmpresaContabil = db::NomeEmpresa(db::EmpresaAtual());
    // The date comes from the server, not from the workstation clock. Both ends of the period are
    // that same day, and the texts are filled before MontaRelatorio runs.
    const QString hoje = platform::DateToStr(db::DataHoraServidor());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
    MontaRelatorio();
}

void TF_ProcessarContabilizacaoInconsistencia::AtualizaRodape() {
    // Label and number mask share one format string, so the count is written with its caption in a
    // single step.
    lblTotal->setText(platform::FormatFloat(QStringLiteral("Total:,0"), Q_Inconsistencia.RecordCount()));
}
