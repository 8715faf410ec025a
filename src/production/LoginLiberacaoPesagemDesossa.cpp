#include "production/LoginLiberacaoPesagemDesossa.h"

#include "db/Rotinas.h"
#include "oradb/session.h"

TF_LoginLiberacaoPesagemDesossa::TF_LoginLiberacaoPesagemDesossa(QWidget* owner) : TCF_Login(owner) {
    setObjectName(QStringLiteral("F_LoginLiberacaoPesagemDesossa"));
    setWindowTitle(QStringLiteral("Login para Liberação"));
}

void TF_LoginLiberacaoPesagemDesossa::showEvent(QShowEvent* e) {
    TCF_Login::showEvent(e);
    Edit1->setText(db::UsuarioBanco());
    Edit2->setFocus();
}

void TF_LoginLiberacaoPesagemDesossa::FormKeyPress(QChar& Key) {
    if (Key == QChar(13)) {
        Key = QChar();
        SpeedButton2->click();
    } else if (Key == QChar(27)) {
        Key = QChar();
        SpeedButton1->click();
    }
}

void TF_LoginLiberacaoPesagemDesossa::SpeedButton2Click() {
    Database_Login.Close();
    Database_Login.Params.clear();
    const QString usuario = Edit1->text().trimmed();
    QString senha = Edit2->text();
    Edit2->clear();  // the typed password does not stay on the screen
    bool aceito = TestaConexao(usuario, senha);
    senha.fill(QLatin1Char(' '));
    // A valid password alone does not release: the user must hold the release role.
    if (aceito) {
        oradb::Session* s = Database_Login.session();
        aceito = s && s->userHasRole(s->user(), PapelLiberacao());
        if (!aceito) Database_Login.Close();
    }
    if (aceito) {
        Conected = true;
        Username = Database_Login.session()->user();
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral(" SELECT USER_ID ID FROM ALL_USERS "));
        q.SQL.Add(QStringLiteral("  WHERE USERNAME = :USUARIO "));
        q.ParamByName(QStringLiteral("USUARIO")).setAsString(Username);
        q.Open();
        UserCode = int(q.FieldByName(QStringLiteral("ID")).AsInteger());
    } else {
        Conected = false;
    }
    setModalResult(platform::mrOk);
}

void TF_LoginLiberacaoPesagemDesossa::SpeedButton1Click() {
    Database_Login.Close();
    Edit2->clear();
    setModalResult(platform::mrCancel);
}
