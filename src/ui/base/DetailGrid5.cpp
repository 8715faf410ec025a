/*
 * Drives a modal dialog that inserts, changes, deletes or shows one record of a query passed in by
 * the caller. NovoRegistro, AlteraRegistro and ConsultaRegistro put the query in MainTable, set
 * the form up and block in ShowModal; ExcluiRegistro works without showing the form. Saving and
 * deleting send the cached changes, call OnCommit and commit in one transaction, and roll back on
 * an exception. When NO_Update is set, AtivaVisualizacao disables buttons, menu items and grid
 * editing and keeps their former state in SavedObjects for DesfazVisualizacao. The last methods
 * find, insert and link rows of the RFID tag table through queries of their own.
 */
#include "ui/base/DetailGrid5.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Both lists hold one question in Portuguese, Spanish and English, the same order as the texts
// added to siLang in the constructor. IDS_0 and IDS_1 pick by ActiveLanguage, so a changed text
// must keep its place.
const QStringList kIDS0 = {QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
                           QStringLiteral("Do you delete record?")};
const QStringList kIDS1 = {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                           QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?")};

// A null query counts as not editing, so MainTable can be tested without a separate null check.
bool editing(const oradb::Query* q) {
    return q && (q->State() == oradb::DataSetState::Edit || q->State() == oradb::DataSetState::Insert);
}

// Class names of the desktop kit for the kinds of component the read-only view touches.
QString kitClass(QObject* o) {
    // The three names are also what the static_casts in AtivaVisualizacao and DesfazVisualizacao
    // rely on: TSpeedButton means a QToolButton, TMenuItem a QAction, TDBGrid an item view. Other
    // objects get their Qt class name and are passed over there.
    if (qobject_cast<QToolButton*>(o)) return QStringLiteral("TSpeedButton");
    if (qobject_cast<QAction*>(o)) return QStringLiteral("TMenuItem");
    if (qobject_cast<QAbstractItemView*>(o)) return QStringLiteral("TDBGrid");
    return QString::fromLatin1(o->metaObject()->className());
}

}  // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    KeyPreview = true;
    // Sized once and not grown later, so the pointers into the vector that AtivaVisualizacao works
    // with stay valid.
    SavedObjects.resize(kSavedObjects);
    Template_Separator1 = ::addToolDivider(bar_, QStringLiteral("Template_Separator1"));
    B_Novo = ::addToolButton(bar_, QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                             QStringLiteral("Gravar e inserir um registro"), QStyle::SP_FileIcon);
    B_Grava = ::addToolButton(bar_, QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                              QStringLiteral("Gravar e fechar a tela"), QStyle::SP_DialogSaveButton);
    Template_Separator2 = ::addToolDivider(bar_, QStringLiteral("Template_Separator2"));
    B_Sair = ::addToolButton(bar_, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                             QStyle::SP_DialogCloseButton);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto action = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        // The key of an action that sits in a closed popup menu does not fire, so an action with a
        // shortcut is added to the form as well and works in the whole window.
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        return a;
    };
    Novo1 = action(PopupMenu1, "Novo1", QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 = action(PopupMenu1, "Grava1", QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S));
    PopupMenu1->addSeparator();
    Sair1 = action(PopupMenu1, "Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // grid menu of descendants: no shortcuts on the form (the grid owning it decides)
    Adiciona1 = action(PopupMenu2, "Adiciona1", QStringLiteral("&Adiciona"), QKeySequence());
    Modifica1 = action(PopupMenu2, "Modifica1", QStringLiteral("&Modifica"), QKeySequence());
    Exclui1 = action(PopupMenu2, "Exclui1", QStringLiteral("&Exclui"), QKeySequence());
    // Set after creation, so these keys show in the menu but are not active on the form. Adiciona1
    // shares Insert with Novo1; with both on the form Qt would treat the key as ambiguous and
    // trigger neither.
    Adiciona1->setShortcut(QKeySequence(Qt::Key_Insert));
    Modifica1->setShortcut(QKeySequence(Qt::Key_Return));
    Exclui1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    setContextMenuPolicy(Qt::CustomContextMenu);
    platform::connect(this, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    siLang_F_DetailGrid5 = new platform::siLang(this);
    siLang_F_DetailGrid5->setObjectName(QStringLiteral("siLang_F_DetailGrid5"));
    const QStringList novo = {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")};
    const QStringList sair = {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")};
    siLang_F_DetailGrid5->add(B_Novo, "text", novo);
    siLang_F_DetailGrid5->add(Novo1, "text", novo);
    siLang_F_DetailGrid5->add(B_Sair, "text", sair);
    siLang_F_DetailGrid5->add(Sair1, "text", sair);
    siLang_F_DetailGrid5->add(Adiciona1, "text",
                              {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
    siLang_F_DetailGrid5->add(Exclui1, "text",
                              {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});

    // The button lambdas call virtual methods, so an override in a derived form is what runs. The
    // menu actions go through click() of the matching button, which does nothing while that button
    // is disabled.
    platform::connect(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    platform::connect(B_Grava, &QToolButton::clicked, this, [this] { B_GravaClick(); });
    platform::connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    platform::connect(Novo1, &QAction::triggered, this, [this] { Novo1Click(); });
    platform::connect(Grava1, &QAction::triggered, this, [this] { Grava1Click(); });
    platform::connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    // FormCreate
    OnCommit = [](bool) {};
    // the form's own focused control (another window's focus is not ours)
    QWidget* focused = QApplication::focusWidget();
    FirstTabField = focused && focused->window() == this ? focused : nullptr;
    // FormShow is virtual and is called at show time, when the derived form is fully built.
    // Assigning another OnShow bypasses it.
    OnShow = [this] { FormShow(); };
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

QString TF_DetailGrid5::IDS_0() const { return platform::siLang::pick(kIDS0, siLang_F_DetailGrid5->ActiveLanguage()); }
QString TF_DetailGrid5::IDS_1() const { return platform::siLang::pick(kIDS1, siLang_F_DetailGrid5->ActiveLanguage()); }

// Picks the connection MainTable names, else db::kDataBase, so that the transaction runs where the
// updates go. Grava and ExcluiRegistro call it before StartTransaction, so an unknown name throws
// with nothing to roll back.
oradb::Database* TF_DetailGrid5::database() const {
    const QString name = MainTable && !MainTable->DatabaseName().isEmpty() ? MainTable->DatabaseName() : db::kDataBase;
    oradb::Database* d = oradb::Database::find(name);
    if (!d) throw platform::Exception(QStringLiteral("Banco de dados não encontrado: ") + name);
    return d;
}

// NVL turns a null into 0, and a restriction is set by the value 1 alone: 0, null or 2 leave it
// false. AlteraRegistro needs a fresh NO_Update before it decides on the read-only view.
void TF_DetailGrid5::LeRestricoes() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("SELECT NVL(vorka.pkg_vorka.get_NO_INSERT,0) NO_INSERT, NVL(vorka.pkg_vorka.get_NO_UPDATE,0) "
                             "NO_UPDATE, NVL(vorka.pkg_vorka.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q.Open();  // a failure stops the mode operation; the query is freed on every path
    NO_Insert = q.FieldByName(QStringLiteral("NO_INSERT")).AsInteger() == 1;
    NO_Update = q.FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1;
    NO_Delete = q.FieldByName(QStringLiteral("NO_DELETE")).AsInteger() == 1;
}

// Undoes AtivaVisualizacao and also drops a view that was requested but not yet switched on. With
// a count of 0 nothing is restored, so a repeated call does no harm.
void TF_DetailGrid5::DesfazVisualizacao() {
    if (SavedObjectsCount > 0 && SavedObjects[0].OnShow) OnShow = SavedObjects[0].OnShow;
    for (int i = 1; i < SavedObjectsCount; ++i) {
        TSavedObject& s = SavedObjects[size_t(i)];
        // The QPointer is null if the component was destroyed in the meantime; its entry is
        // skipped.
        if (!s.SavedObject) continue;
        if (s.SavedClass == QLatin1String("TSpeedButton")) {
            static_cast<QWidget*>(s.SavedObject.data())->setEnabled(s.Enabled);
        } else if (s.SavedClass == QLatin1String("TMenuItem")) {
            static_cast<QAction*>(s.SavedObject.data())->setEnabled(s.Enabled);
        } else if (s.SavedClass == QLatin1String("TDBGrid")) {
            static_cast<QAbstractItemView*>(s.SavedObject.data())
                ->setEditTriggers(QAbstractItemView::EditTriggers(s.editTriggers));
        }
    }
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

// Called from showEvent and changeEvent; the first call with SaveObjectsNow set does the work. The
// flag is cleared before show(), because show() leads through showEvent back here and that inner
// call must return at once instead of saving the states twice.
void TF_DetailGrid5::AtivaVisualizacao() {
    if (!SaveObjectsNow) return;
    SaveObjectsNow = false;
    if (!isVisible()) show();
    // Entry 0 belongs to the form, so components start at 1. With OnShow emptied, showing the form
    // again runs no handler until AlteraRegistro or DesfazVisualizacao puts it back.
    SavedObjects[0] = TSavedObject{};
    SavedObjects[0].SavedObject = this;
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;
    auto save = [this](QObject* o, const QString& cls) -> TSavedObject* {
        // Of the 513 entries one is the form's, so 512 components fit. Past that the result is
        // null and the component is left untouched: nothing is changed without an entry to restore
        // it from.
        if (SavedObjectsCount >= kSavedObjects) return nullptr;
        TSavedObject& s = SavedObjects[size_t(SavedObjectsCount++)];
        s = TSavedObject{};
        s.SavedObject = o;
        s.SavedClass = cls;
        return &s;
    };
    // The search is recursive, so child controls and actions added by derived forms are found too.
    for (QObject* o : findChildren<QObject*>()) {
        const QString cls = kitClass(o);
        if (cls == QLatin1String("TSpeedButton")) {
            // B_Sair, and Sair1 below, stay enabled so that the operator can still leave.
            if (o == B_Sair) continue;
            auto* w = static_cast<QWidget*>(o);
            if (TSavedObject* s = save(o, cls)) {
                s->Enabled = w->isEnabled();
                w->setEnabled(false);
            }
        } else if (cls == QLatin1String("TMenuItem")) {
            auto* a = static_cast<QAction*>(o);
            if (o == Sair1 || a->isSeparator()) continue;
            if (TSavedObject* s = save(o, cls)) {
                s->Enabled = a->isEnabled();
                a->setEnabled(false);
            }
        } else if (cls == QLatin1String("TDBGrid")) {
            auto* g = static_cast<QAbstractItemView*>(o);
            if (TSavedObject* s = save(o, cls)) {
                // The exact triggers are stored because grids can differ: one that edits on double
                // click gets just that back.
                s->editTriggers = int(g->editTriggers());
                s->ReadOnly = g->editTriggers() == QAbstractItemView::NoEditTriggers;
                g->setEditTriggers(QAbstractItemView::NoEditTriggers);
            }
        }
    }
}

// Closing the dialog does not undo the read-only view, so an earlier AlteraRegistro may have left
// components disabled. DesfazVisualizacao restores them before the new record is started.
void TF_DetailGrid5::NovoRegistro(oradb::Query& master) {
    MainTable = &master;
    LeRestricoes();
    DesfazVisualizacao();
    Novo();
    ShowModal();
    // A record still in Edit or Insert after the dialog closes is cancelled, so the caller does
    // not get its query back in the middle of an edit.
    if (editing(MainTable)) MainTable->Cancel();
}

void TF_DetailGrid5::AlteraRegistro(oradb::Query& master) {
    MainTable = &master;
    LeRestricoes();
    // An earlier read-only opening left OnShow empty and the handler in entry 0. Without this step
    // the handler would not run, and AtivaVisualizacao would overwrite entry 0 with an empty one.
    if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
    // Must be set before ShowModal, since the show event reads it to switch the view on.
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    if (editing(MainTable)) MainTable->Cancel();
}

// With ask false the caller's answer replaces the message box. An answer other than mrYes returns
// before MainTable is touched.
void TF_DetailGrid5::ExcluiRegistro(oradb::Query& master, bool ask, int answer) {
    if (ask)
        answer = platform::MessageBox(IDS_0(), QStringLiteral("Confirmação"), platform::MsgIcon::Question,
                                      QMessageBox::Yes | QMessageBox::No);
    if (answer != platform::mrYes) return;
    MainTable = &master;
    oradb::Database* d = database();
    // A transaction that is already open is joined, and the commit or rollback below ends it as a
    // whole, including work done in it earlier.
    if (!d->InTransaction()) d->StartTransaction();
    try {
        MainTable->Delete();
        MainTable->ApplyUpdates();
        // The hook runs between the updates and the commit, so an exception in it rolls the
        // deletion back too.
        if (OnCommit) OnCommit(true);
        if (d->InTransaction()) d->Commit();
    } catch (...) {
        if (d->InTransaction()) d->Rollback();
        // Without this the deletion would stay in the cache and go out with the next ApplyUpdates.
        Cancela();
        throw;
    }
    // Stands after the try block because the cached changes may be confirmed only once the
    // database commit has succeeded.
    MainTable->CommitUpdates();
}

// Shows the record without starting Edit or Insert, with saving and inserting switched off for
// this call.
void TF_DetailGrid5::ConsultaRegistro(oradb::Query& master) {
    MainTable = &master;
    const bool grava = B_Grava->isEnabled(), novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled(), novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    // The destructor puts the four states back even if ShowModal throws. The initial values must
    // follow the member order g, n, g1, n1; a swap would still compile, as the four are bool.
    struct Restore {
        TF_DetailGrid5* f;
        bool g, n, g1, n1;
        ~Restore() {
            f->B_Grava->setEnabled(g);
            f->B_Novo->setEnabled(n);
            f->Grava1->setEnabled(g1);
            f->Novo1->setEnabled(n1);
        }
    } restore{this, grava, novo, grava1, novo1};
    ShowModal();
}

void TF_DetailGrid5::Novo() {
    if (MainTable) MainTable->Insert();
}

void TF_DetailGrid5::Altera() {
    if (MainTable) MainTable->Edit();
}

// Handles an open transaction as ExcluiRegistro does, but keeps the changes on failure instead of
// calling Cancela. The exception goes on to the caller, and the button handlers count on that to
// stop.
void TF_DetailGrid5::Grava() {
    if (!MainTable) return;
    oradb::Database* d = database();
    if (!d->InTransaction()) d->StartTransaction();
    try {
        // An open edit has to be posted to be among the changes ApplyUpdates sends.
        if (editing(MainTable)) MainTable->Post();
        MainTable->ApplyUpdates();
        if (OnCommit) OnCommit(false);
        if (d->InTransaction()) d->Commit();
    } catch (...) {
        if (d->InTransaction()) d->Rollback();
        // the operator's input stays on the screen, ready to be corrected and saved again
        try {
            // If Post succeeded before the failure, the record has left Edit and is put back into
            // it; an edit still open is left alone. A second failure is swallowed so that the
            // throw below passes on the original exception.
            if (!editing(MainTable) && MainTable->Active() && !MainTable->IsEmpty()) MainTable->Edit();
        } catch (...) {
        }
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid5::Cancela() {
    if (MainTable) MainTable->CancelUpdates();
}

// Runs RemoveFocus and then returns the focus to the control that had it, even on an exception.
// That control may be destroyed, hidden or disabled along the way, hence the QPointer and the
// tests.
void TF_DetailGrid5::ExecutaOnExit() {
    QPointer<QWidget> focused = QApplication::focusWidget();
    struct GiveBack {
        QPointer<QWidget>& w;
        ~GiveBack() {
            if (w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) w->setFocus();
        }
    } giveBack{focused};
    RemoveFocus();
}

// Sorts through the SQL, not in memory: OrdenaSQL gets the query text and the field, then Open
// runs it.
void TF_DetailGrid5::CliqueTitulo(oradb::Query& query, const QString& fieldName) {
    platform::WaitCursor wait;
    TF_Consult_Form5::OrdenaSQL(query.SQL, fieldName);
    query.Open();
}

// The focused control is left before the save, so its exit work is done by then. If Grava throws,
// no new record is started over the failed one. OnShow may be empty because of the read-only view.
void TF_DetailGrid5::B_NovoClick() {
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow) OnShow();
}

// An exception in Grava skips Close, so the form stays open with the input.
void TF_DetailGrid5::B_GravaClick() {
    ExecutaOnExit();
    Grava();
    Close();
}

void TF_DetailGrid5::B_SairClick() { Close(); }

// Makes Enter, character 13, move on to the next control. A grid moves by column instead, and
// multi-line editors keep the key because it starts a new line there.
void TF_DetailGrid5::FormKeyPress(QChar& Key) {
    if (Key != QChar(13)) return;
    QWidget* focused = QApplication::focusWidget();
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        MoveGridColumn(grid);
        return;
    }
    if (qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused)) return;
    Key = QChar();
    SelectNext(true);
}

void TF_DetailGrid5::FormShow() {
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisible() &&
        FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus();
}

void TF_DetailGrid5::showEvent(QShowEvent* e) {
    TF_Global_Form5::showEvent(e);
    // OnShow goes first: AtivaVisualizacao empties it, and the states it saves should include what
    // the handler enabled or disabled.
    if (OnShow) OnShow();
    AtivaVisualizacao();
}

void TF_DetailGrid5::changeEvent(QEvent* e) {
    TF_Global_Form5::changeEvent(e);
    // Serves a form that is already visible when SaveObjectsNow is set: no show event comes then,
    // but the window becoming active makes the switch.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) AtivaVisualizacao();
}

bool TF_DetailGrid5::FormCloseQuery() {
    if (!MainTable || NO_Update) return true;
    // Leaving the focused control comes before the test below, so that its exit work can still
    // count as a change.
    if (editing(MainTable)) ExecutaOnExit();
    // The question needs cached updates and a change reported by one of the two tests; otherwise
    // the form closes at once.
    if (!MainTable->CachedUpdates || !(MainTable->UpdatesPending() || db::RegistroAlterado(MainTable))) return true;
    const int r = platform::MessageBox(IDS_1(), QStringLiteral("Confirmação"), platform::MsgIcon::Question,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (r == platform::mrYes) {
        // a failing save keeps the form open and reaches the error handler
        return platform::guard(this, [this] { Grava(); });
    }
    if (r == platform::mrNo) {
        Cancela();
        return true;
    }
    // Cancel keeps the form open and the changes as they are.
    return false;
}

void TF_DetailGrid5::done(int r) {
    // The question runs its own event loop, so a second done can arrive while the first is
    // waiting; it returns here. The flag is cleared before the base call, so a refused close can
    // be tried again.
    if (closing_) return;
    closing_ = true;
    bool ok = true;
    platform::guard(this, [&] { ok = FormCloseQuery(); });
    closing_ = false;
    if (ok) TF_Global_Form5::done(r);
}

// ---------------------------------------------------------------- RFID tags

void TF_DetailGrid5::AtualizaTagRFID(const QString& tag, double idRegistroAbate, double idLoteEntrada,
                                      double idCarcacaPesagem, double banda, double codigoEmpresa) {
    // Finds the tag within the company, or inserts it, and links it by the first id that is not
    // zero. With idRegistroAbate 0, idLoteEntrada 57 and idCarcacaPesagem 9, id_lote_entrada
    // becomes 57 and the 9 is ignored. Three zeros clear the links and banda.
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("SELECT ID_TAG_RFID FROM VORKA_PCP.TAG_RFID"));
    q.SQL.Add(QStringLiteral(" WHERE RFID = :TagAtual"));
    q.SQL.Add(QStringLiteral("   AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("TagAtual")).setAsString(tag);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.Open();
    const double idTag = q.IsEmpty() ? InsereTagRFID(tag, codigoEmpresa) : q.Fields(0).AsFloat();
    q.Close();
    if (idRegistroAbate != 0)
        VinculaTagRFID(QStringLiteral("id_registro_abate"), banda, idRegistroAbate, idTag);
    else if (idLoteEntrada != 0)
        VinculaTagRFID(QStringLiteral("id_lote_entrada"), banda, idLoteEntrada, idTag);
    else if (idCarcacaPesagem != 0)
        VinculaTagRFID(QStringLiteral("id_carcaca_pesagem"), banda, idCarcacaPesagem, idTag);
    else {
        oradb::Query u;
        u.setDatabaseName(db::kDataBase);
        u.SQL.Add(QStringLiteral("Update vorka_pcp.tag_rfid"));
        u.SQL.Add(QStringLiteral("   set id_registro_abate = null, banda = null, id_carcaca_pesagem = null, id_lote_entrada = null"));
        u.SQL.Add(QStringLiteral(" where id_tag_rfid = :id_tag_rfid"));
        u.ParamByName(QStringLiteral("id_tag_rfid")).setAsFloat(idTag);
        u.ExecSQL();
    }
}

void TF_DetailGrid5::VinculaTagRFID(const QString& coluna, double banda, double valor, double idTag) {
    // the column is one of the link columns, never typed text
    static const QStringList allowed = {QStringLiteral("id_registro_abate"), QStringLiteral("id_lote_entrada"),
                                        QStringLiteral("id_carcaca_pesagem")};
    // A column name cannot be a bind parameter and goes into the SQL as text, so a name outside
    // the list throws. Case is ignored.
    if (!allowed.contains(coluna.toLower())) throw platform::Exception(QStringLiteral("Coluna inválida: ") + coluna);
    oradb::Query u;
    u.setDatabaseName(db::kDataBase);
    u.SQL.Add(QStringLiteral("update vorka_pcp.tag_rfid"));
    u.SQL.Add(QStringLiteral("   set data_operacao = sysdate,"));
    if (banda > 0) u.SQL.Add(QStringLiteral("       banda = :banda,"));
    else u.SQL.Add(QStringLiteral("       banda = null,"));
    // For id_lote_entrada with banda 2 and valor 57 the set list becomes data_operacao = sysdate,
    // banda = :banda, id_lote_entrada = :id_local, usuario = user. The fixed usuario line ends the
    // list, so the optional ones can all carry a comma.
    if (valor != 0) u.SQL.Add(QStringLiteral("       ") + coluna + QStringLiteral(" = :id_local,"));
    else u.SQL.Add(QStringLiteral("       ") + coluna + QStringLiteral(" = null,"));
    u.SQL.Add(QStringLiteral("       usuario = user"));
    u.SQL.Add(QStringLiteral(" where id_tag_rfid = :id_tag_rfid"));
    // A tag already linked in this column matches no row: it keeps its link and Oracle raises no
    // error. A banda above 0 must also find banda still null.
    u.SQL.Add(QStringLiteral("   and ") + coluna + QStringLiteral(" is null"));
    if (banda > 0) u.SQL.Add(QStringLiteral("   and banda is null"));
    // These conditions must match those that wrote the placeholders, as a parameter missing from
    // the text cannot be bound.
    if (banda > 0) u.ParamByName(QStringLiteral("banda")).setAsFloat(banda);
    if (valor != 0) u.ParamByName(QStringLiteral("id_local")).setAsFloat(valor);
    u.ParamByName(QStringLiteral("id_tag_rfid")).setAsFloat(idTag);
    u.ExecSQL();
}

double TF_DetailGrid5::InsereTagRFID(const QString& tag, double codigoEmpresa) {
    // The id is drawn before the insert because IDENTIFICACAO is built from it and the caller
    // needs it for the link.
    const double id = db::ProximoSequencial(QStringLiteral("vorka_pcp.sq_tag_rfid"));
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("INSERT INTO VORKA_PCP.TAG_RFID"));
    q.SQL.Add(QStringLiteral("  (ID_TAG_RFID, CODIGO_EMPRESA, RFID, IDENTIFICACAO, USUARIO, DATA_OPERACAO)"));
    // TRUNC drops the time of day, while VinculaTagRFID later writes sysdate with it.
    q.SQL.Add(QStringLiteral("VALUES (:ID_TAG_RFID, :CODIGO_EMPRESA, :RFID, :IDENTIFICACAO, USER, TRUNC(SYSDATE))"));
    q.ParamByName(QStringLiteral("ID_TAG_RFID")).setAsFloat(id);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.ParamByName(QStringLiteral("RFID")).setAsString(tag);
    q.ParamByName(QStringLiteral("IDENTIFICACAO")).setAsString(QStringLiteral("TAG") + oradb::numberText(id));
    q.ExecSQL();
    return id;
}
