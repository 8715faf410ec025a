/*
 * Builds the windows that the screens derive from, with shared keyboard, focus and closing
 * behaviour. The two root constructors lay a tool bar over an empty client area, which derived
 * constructors then fill. Clicks reach the handler methods through lambdas, so an override in a
 * descendant is the one that runs. Enter becomes a move to the next control or grid column, and
 * the consult screen sorts by rewriting a query's SQL and reopening it. The login dialogs test a
 * typed user and password on a database object of their own, set up from the shared one's
 * parameters.
 */
#include "ui/base/BaseForms.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/ui/Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTableView>
#include <QTextEdit>

// Tries the columns after the current one, modulo n, and stops at the first visible one. With 4
// columns and column 3 current, step 1 gives (3 + 1) % 4 = 0, the wrap to the start. The row is
// kept, and nothing moves if all columns of a table are hidden.
void MoveGridColumn(QAbstractItemView* grid) {
    auto* model = grid->model();
    if (!model || model->columnCount() == 0) return;
    QModelIndex cur = grid->currentIndex();
    int row = cur.isValid() ? cur.row() : 0;
    // With no current cell, -1 makes the first step land on column 0 rather than 1.
    int col = cur.isValid() ? cur.column() : -1;
    auto* table = qobject_cast<QTableView*>(grid);
    const int n = model->columnCount();
    for (int step = 1; step <= n; ++step) {
        int c = (col + step) % n;
        if (c < 0) c += n;
        // Only a QTableView is asked about hidden columns; for other views the cast gives null and
        // no column is skipped.
        if (table && table->isColumnHidden(c)) continue;
        grid->setCurrentIndex(model->index(row, c));
        return;
    }
}

// ---------------------------------------------------------------- TF_Global_Form5

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : platform::Form(owner) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    bar_ = makeToolBarPanel(this, QSize(70, 26));
    Panel_ToolBar = bar_.Panel_ToolBar;
    Panel_TopToolBar = bar_.Panel_TopToolBar;
    ToolBar1 = bar_.ToolBar1;
    Bevel_Panel = bar_.Bevel_Panel;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientLayout = new QVBoxLayout(ClientArea);
    v->addWidget(ClientArea, 1);
}

// ---------------------------------------------------------------- TF_Single_Form5

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    KeyPreview = true;
    B_Sair = ::addToolButton(bar_, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                             QStyle::SP_DialogCloseButton);
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the form itself lets its window-wide Esc shortcut work while the popup
    // menu is closed.
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    platform::connect(this, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& p) { PopupMenu3->popup(mapToGlobal(p)); });
    platform::connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    platform::connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
}

QToolButton* TF_Single_Form5::addToolButton(const QString& name, const QString& text, const QString& hint,
                                            QStyle::StandardPixmap glyph) {
    return ::addToolButton(bar_, name, text, hint, glyph);
}

QFrame* TF_Single_Form5::addToolDivider(const QString& name) { return ::addToolDivider(bar_, name); }

void TF_Single_Form5::FormCreate() { platform::Application::ProcessMessages(); }

void TF_Single_Form5::B_SairClick() { Close(); }

// Goes through the button instead of calling B_SairClick: a disabled B_Sair ignores click(), so
// disabling it also blocks the menu item and Esc.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

// FormShow runs on every show event, not once per object, so an override must cope with being
// called again.
void TF_Single_Form5::showEvent(QShowEvent* e) {
    TF_Global_Form5::showEvent(e);
    FormShow();
}

// Esc presses "&Sair" (the menu shortcut does it when the window system delivers shortcuts).
void TF_Single_Form5::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Escape && Sair1->isEnabled()) {
        Key = 0;
        Sair1Click();
    }
}

// Makes Enter act as Tab. A grid changes column, a multi-line editor keeps the key for its line
// break, and for other controls the key is cleared and the focus moves on. With nothing focused
// the casts give null, so SelectNext is still called.
void TF_Single_Form5::FormKeyPress(QChar& Key) {
    if (Key != QChar(13)) return;
    QWidget* focused = ActiveControl();
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        MoveGridColumn(grid);  // the key still reaches the grid
        return;
    }
    if (qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)) return;
    Key = QChar();
    SelectNext(true);
}

// ---------------------------------------------------------------- TF_Consult_Form5

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton_Divider = addToolDivider(QStringLiteral("ToolButton1"));
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), QStyle::SP_FileDialogContentsView);
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), QStyle::SP_FileDialogDetailedView);
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"), QStyle::SP_DialogSaveButton);
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"), QStyle::SP_FileDialogInfoView);
    b_grafico->hide();
    // Only B_Localiza is wired here; the detail, print and chart buttons need a descendant to
    // connect them, and the chart button also starts hidden.
    platform::connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
}

// Built on first use and then kept, so later calls return the same dialog; the form is its parent
// and deletes it.
QPrintDialog* TF_Consult_Form5::PrintDialog1() {
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

// Tool-bar buttons take no focus when clicked, so the field being edited would still hold it;
// dropping the focus lets that field finish its edit. An override that reads the fields needs this
// step too.
void TF_Consult_Form5::B_LocalizaClick() { RemoveFocus(); }

void TF_Consult_Form5::OrdenaSQL(oradb::Strings& sql, const QString& fieldName) {
    static const QString orderMarker = QStringLiteral("/* Clausula ORDER BY */");
    int last = -1;
    for (int i = 0; i < sql.Count(); ++i)
        if (sql[i].contains(orderMarker)) last = i;
    QStringList lines = sql.lines();
    if (last >= 0) {
        lines = lines.mid(0, last);
    } else {
        // SQL without an order marker is kept whole; the marker added below is where the next call
        // will cut.
        lines << QStringLiteral("/* Clausula WHERE */");
    }
    lines << orderMarker << QStringLiteral("ORDER BY \"") + fieldName + QStringLiteral("\"");
    sql.assign(lines);
}

void TF_Consult_Form5::CliqueTitulo(oradb::Query& query, const QString& fieldName) {
    platform::WaitCursor wait;
    OrdenaSQL(query.SQL, fieldName);
    query.Open();
}

// ---------------------------------------------------------------- TFilter5

TFilter5::TFilter5(QWidget* owner) : platform::Form(owner) {
    KeyPreview = true;
    bar_ = makeToolBarPanel(this, QSize(67, 25));
    Panel_ToolBar = bar_.Panel_ToolBar;
    Panel_TopToolBar = bar_.Panel_TopToolBar;
    ToolBar1 = bar_.ToolBar1;
    Bevel_Panel = bar_.Bevel_Panel;
    SpeedButton2 = ::addToolButton(bar_, QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), QString(),
                                   QStyle::SP_DialogOkButton);
    SpeedButton1 = ::addToolButton(bar_, QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), QString(),
                                   QStyle::SP_DialogCancelButton);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientLayout = new QVBoxLayout(ClientArea);
    v->addWidget(ClientArea, 1);
    platform::connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    platform::connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

// The focus is dropped before the result is set, because the button click does not take it: a
// field still being edited can then finish before the caller reads the values.
void TFilter5::SpeedButton2Click() {
    RemoveFocus();
    setModalResult(platform::mrOk);
}

void TFilter5::SpeedButton1Click() {
    RemoveFocus();
    setModalResult(platform::mrCancel);
}

// Same Enter rule as in TF_Single_Form5 with two differences: nothing happens when no control of
// this window has the focus, and multi-line editors get no exception, so Enter leaves them too.
void TFilter5::FormKeyPress(QChar& Key) {
    if (Key != QChar(13)) return;
    QWidget* focused = ActiveControl();
    if (!focused || focused->window() != this) return;
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        MoveGridColumn(grid);
        return;
    }
    Key = QChar();
    try {
        SelectNext(true);
    } catch (...) {
        // a failing focus move is ignored
    }
}

// ---------------------------------------------------------------- login helpers

void SetParam(QStringList& params, const QString& key, const QString& value) {
    // The = is part of the prefix, so a search for USER does not hit a USER NAME= line. Only the
    // first match is rewritten, in place; an absent key is appended at the end.
    const QString prefix = key + QLatin1Char('=');
    for (QString& line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + value;
            return;
        }
    params << prefix + value;
}

// An exception while connecting is swallowed and the answer comes from Connected(), so the caller
// cannot tell a wrong password from an unreachable server.
bool ConectaBancoLogin(oradb::Database& login, const QString& usuario, const QString& senha) {
    try {
        oradb::Database* shared = oradb::Database::find(db::kDataBase);
        login.Close();
        if (shared) {
            // The shared list is copied first and the typed user and password are written over it
            // afterwards; in the reverse order the copy would bring back the shared account and
            // the test would be about the wrong user. Without a shared database, login keeps the
            // parameters it already had.
            login.Params = shared->Params;
            QString server = shared->paramValue(QStringLiteral("SERVER NAME"));
            if (server.isEmpty() && shared->session()) server = shared->session()->fileName();
            SetParam(login.Params, QStringLiteral("SERVER NAME"), server);
        }
        SetParam(login.Params, QStringLiteral("USER NAME"), usuario);
        SetParam(login.Params, QStringLiteral("PASSWORD"), senha);
        login.Open();
    } catch (...) {
        // only the outcome counts
    }
    // the typed password is not kept in the parameter list once used
    SetParam(login.Params, QStringLiteral("PASSWORD"), QString());
    return login.Connected();
}

// ---------------------------------------------------------------- TCF_Login

TCF_Login::TCF_Login(QWidget* owner) : TFilter5(owner), Database_Login(QStringLiteral("Database_Login")) {
    Label_Titulo = new QLabel(QStringLiteral("Digite o nome e a Senha do Usuário"), ClientArea);
    Label_Titulo->setObjectName(QStringLiteral("Label_Titulo"));
    Image1 = new QLabel(ClientArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1 = new QLabel(QStringLiteral("Usuário"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(ClientArea);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2 = new QLabel(QStringLiteral("Senha"), ClientArea);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(ClientArea);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    platform::setCharCase(Edit2, platform::CharCase::Lower);
    ClientLayout->addWidget(Label_Titulo);
    ClientLayout->addWidget(Image1);
    ClientLayout->addWidget(Label1);
    ClientLayout->addWidget(Edit1);
    ClientLayout->addWidget(Label2);
    ClientLayout->addWidget(Edit2);
}

// A successful TestaConexao leaves the connection open, so it ends here with the dialog.
TCF_Login::~TCF_Login() { Database_Login.Close(); }

bool TCF_Login::TestaConexao(const QString& usuario, const QString& senha) {
    return ConectaBancoLogin(Database_Login, usuario, senha);
}

// ---------------------------------------------------------------- TF_VerificaSenha

TF_VerificaSenha::TF_VerificaSenha(QWidget* owner) : TFilter5(owner), Database_Login(QStringLiteral("Database_Senha")) {
    setObjectName(QStringLiteral("F_VerificaSenha"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Enter and Esc are handled by eventFilter on the two edits, so the key preview that TFilter5
    // turned on is switched off again.
    KeyPreview = false;
    Label_Titulo = new QLabel(QStringLiteral("Digite o nome do usuário e a senha"), ClientArea);
    Label_Titulo->setObjectName(QStringLiteral("Label_Titulo"));
    Image1 = new QLabel(ClientArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Label1 = new QLabel(QStringLiteral("Usuário"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Usuario = new QLineEdit(ClientArea);
    Usuario->setObjectName(QStringLiteral("Usuario"));
    platform::setCharCase(Usuario, platform::CharCase::Upper);
    Label2 = new QLabel(QStringLiteral("Senha"), ClientArea);
    Label2->setObjectName(QStringLiteral("Label2"));
    Senha = new QLineEdit(ClientArea);
    Senha->setObjectName(QStringLiteral("Senha"));
    Senha->setEchoMode(QLineEdit::Password);
    platform::setCharCase(Senha, platform::CharCase::Lower);
    ClientLayout->addWidget(Label_Titulo);
    ClientLayout->addWidget(Image1);
    ClientLayout->addWidget(Label1);
    ClientLayout->addWidget(Usuario);
    ClientLayout->addWidget(Label2);
    ClientLayout->addWidget(Senha);
    Query1.setDatabaseName(db::kDataBase);
    Query1.SQL.Add(QStringLiteral("SELECT /*PRG #4760*/ * FROM DUAL"));
    Usuario->installEventFilter(this);
    Senha->installEventFilter(this);
    platform::connect(Usuario, &QLineEdit::editingFinished, this, [this] { UsuarioExit(); });
}

TF_VerificaSenha::~TF_VerificaSenha() {
    Query1.Close();
    Database_Login.Close();
}

void TF_VerificaSenha::showEvent(QShowEvent* e) {
    TFilter5::showEvent(e);
    FormShow();
}

void TF_VerificaSenha::FormShow() {
    Usuario->setText(db::UsuarioBanco().toUpper());
    // Cleared on each showing, so that a success from an earlier use of the dialog is not taken
    // for a new one.
    Conectou = false;
    if (Senha->isEnabled() && Senha->isVisible()) Senha->setFocus();
}

void TF_VerificaSenha::UsuarioExit() { Usuario->setText(Usuario->text().toUpper()); }

// Enter in Usuario goes to Senha, Enter in Senha presses OK, and Esc in either presses Cancel.
// Returning true stops the key there, so the edit does not act on it again; other keys return
// false and are typed as usual.
bool TF_VerificaSenha::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress || (o != Usuario && o != Senha)) return TFilter5::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    bool esc = k->key() == Qt::Key_Escape;
    if (!enter && !esc) return false;
    platform::guard(this, [&] {
        if (esc) SpeedButton1->click();
        else if (o == Usuario) Senha->setFocus();
        else SpeedButton2->click();
    });
    return true;
}

// Accepts the dialog only when the typed user can connect. On success Database_Login stays open
// until the next attempt or the destructor; on failure no modal result is set, so the dialog stays
// up for another try. The TFilter5 version is not called, because it would set mrOk whatever the
// outcome.
void TF_VerificaSenha::SpeedButton2Click() {
    try {
        // Query1 runs on the shared database, not on Database_Login. Its rows are not read, and an
        // error here does not stop the check below.
        Query1.Close();
        Query1.Open();
    } catch (...) {
        // only the outcome of the test connection counts
    }
    if (ConectaBancoLogin(Database_Login, Usuario->text(), Senha->text())) {
        Conectou = true;
        setModalResult(platform::mrOk);
        return;
    }
    Conectou = false;
    platform::MessageBox(QStringLiteral("Senha e usuário não combinam !"), QStringLiteral("Erro"),
                         platform::MsgIcon::Error, QMessageBox::Ok);
    Senha->setFocus();
}

// Conectou is reset as well, so that the flag agrees with the mrCancel result.
void TF_VerificaSenha::SpeedButton1Click() {
    Conectou = false;
    TFilter5::SpeedButton1Click();
}
