#pragma once
// Base forms of the screens: the white tool-bar frame, the single and consult screens with
// Enter as Tab and title-click sorting, the small modal filter dialogs, the login base and the
// password check.
#include "oradb/database.h"
#include "oradb/query.h"
#include "platform/ui/Form.h"
#include "ui/base/Controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

class QAbstractItemView;
class QPrintDialog;

// Moves a grid's current column one to the right, wrapping from the last to the first.
void MoveGridColumn(QAbstractItemView* grid);

class TF_Global_Form5 : public platform::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Bevel_Panel;
    // Area below the tool bar; descendants put their controls here.
    QWidget* ClientArea;
    QVBoxLayout* ClientLayout;

protected:
    ToolBarPanel bar_;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    // Tool-bar helpers for descendants (appended after the existing buttons).
    QToolButton* addToolButton(const QString& name, const QString& text, const QString& hint = QString(),
                               QStyle::StandardPixmap glyph = QStyle::SP_CustomBase);
    QFrame* addToolDivider(const QString& name);

    virtual void B_SairClick();
    void Sair1Click();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QChar& Key) override;

protected:
    // Processes the pending window messages; descendants call it first from their constructor.
    void FormCreate();
    virtual void FormShow() {}
    void showEvent(QShowEvent* e) override;
};

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);

    QFrame* ToolButton_Divider;
    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    QPrintDialog* PrintDialog1();

    virtual void B_LocalizaClick();
    // Sorts the query by the clicked column: the block from the last "/* Clausula ORDER BY */"
    // marker on is replaced by an ORDER BY on the quoted field name, then the query reopens.
    void CliqueTitulo(oradb::Query& query, const QString& fieldName);
    static void OrdenaSQL(oradb::Strings& sql, const QString& fieldName);

private:
    QPrintDialog* printDialog_ = nullptr;
};

class TFilter5 : public platform::Form {
    Q_OBJECT
public:
    explicit TFilter5(QWidget* owner = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Bevel_Panel;
    QToolButton* SpeedButton2;  // "&OK"
    QToolButton* SpeedButton1;  // "&Cancela"
    QWidget* ClientArea;
    QVBoxLayout* ClientLayout;

    virtual void SpeedButton2Click();
    virtual void SpeedButton1Click();
    void FormKeyPress(QChar& Key) override;

protected:
    ToolBarPanel bar_;
};

class TCF_Login : public TFilter5 {
    Q_OBJECT
public:
    explicit TCF_Login(QWidget* owner = nullptr);
    ~TCF_Login() override;

    QLabel* Label_Titulo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Image1;
    QLineEdit* Edit1;  // user
    QLineEdit* Edit2;  // password, lower case
    oradb::Database Database_Login;

    // Connects Database_Login with the shared database's parameters and the given user and
    // password; any error only leaves it disconnected. Returns whether it connected.
    bool TestaConexao(const QString& usuario, const QString& senha);
};

class TF_VerificaSenha : public TFilter5 {
    Q_OBJECT
public:
    explicit TF_VerificaSenha(QWidget* owner = nullptr);
    ~TF_VerificaSenha() override;

    QLabel* Label_Titulo;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Image1;
    QLineEdit* Usuario;
    QLineEdit* Senha;
    oradb::Database Database_Login;
    oradb::Query Query1;
    bool Conectou = false;
    bool encerra_item = false;

    void FormShow();
    void UsuarioExit();
    void SpeedButton2Click() override;
    void SpeedButton1Click() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// Connects `login` as a second session on the shared database's file with another user.
bool ConectaBancoLogin(oradb::Database& login, const QString& usuario, const QString& senha);
// KEY=VALUE list helpers.
void SetParam(QStringList& params, const QString& key, const QString& value);
