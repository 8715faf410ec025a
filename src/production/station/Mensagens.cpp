// The weighing warning and its log row.
#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "production/LoginLiberacaoPesagemDesossa.h"
#include "production/station/MensagensPesagemDesossa.h"
#include "production/station/PesagemDesossaDetalhe.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <memory>

// Puts up the modal weighing warning and writes its log row. MostraAviso stores the log text and
// weighing id on the station before showing the dialog, because the button handlers call GravaLog,
// which reads them from there. The answer travels back through the station's Cancelou: FormShow
// resets it, the buttons or done set it, and decidido_ tells done that a button has already
// decided.
TCF_MensagensPesagemDesossa::TCF_MensagensPesagemDesossa(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_MensagensPesagemDesossa"));
    setWindowTitle(QStringLiteral("Mensagem"));
    Panel_ToolBar->hide();
    Sair1->setEnabled(false);  // Esc has no action here
    Label1 = new QLabel(ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setMinimumHeight(37);
    Label1->setStyleSheet(QStringLiteral("color: red"));
    auto botao = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, ClientArea);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        QFont f = b->font();
        f.setPixelSize(24);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("color: black"));
        // Without auto-default, Enter does not press a button; the mouse, Space and the Alt+C and
        // Alt+R mnemonics do.
        b->setAutoDefault(false);
        return b;
    };
    B_Continuar = botao("B_Continuar", QStringLiteral("&Continuar"), QStringLiteral("Liberação para Aceitar o Peso"));
    B_Cancelar = botao("B_Cancelar", QStringLiteral("Cancela&r"), QStringLiteral("Fecha a Janela"));
    ClientLayout->addWidget(Label1, 1);
    auto* h = new QHBoxLayout();
    h->addWidget(B_Continuar);
    h->addWidget(B_Cancelar);
    ClientLayout->addLayout(h);
    resize(640, 260);
}

TF_MensagensPesagemDesossa::TF_MensagensPesagemDesossa(TF_PesagemDesossaDetalhe* estacao)
    : TCF_MensagensPesagemDesossa(estacao), estacao_(estacao) {
    platform::connect(B_Cancelar, &QPushButton::clicked, this, [this] { B_CancelarClick(); });
    platform::connect(B_Continuar, &QPushButton::clicked, this, [this] { B_ContinuarClick(); });
}

void TF_MensagensPesagemDesossa::FormShow() {
    decidido_ = false;
    if (estacao_) estacao_->Cancelou = false;
}

void TF_MensagensPesagemDesossa::B_CancelarClick() {
    // Set before Close so that done leaves the choice alone. The log row is written after closing,
    // while MostraAviso still owns the dialog object.
    decidido_ = true;
    if (estacao_) estacao_->Cancelou = true;
    Close();
    if (estacao_) estacao_->GravaLog();
}

void TF_MensagensPesagemDesossa::B_ContinuarClick() {
    auto login = std::make_unique<TF_LoginLiberacaoPesagemDesossa>(this);
    login->ShowModal();
    // A failed or abandoned login leaves the warning open, with nothing logged or decided.
    if (!login->Conected) return;
    Username = login->Username;
    // Logged before the decision is set: an exception here leaves the warning open and undecided.
    if (estacao_) estacao_->GravaLog();
    decidido_ = true;
    if (estacao_) estacao_->Cancelou = false;
    Close();
}

void TF_MensagensPesagemDesossa::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Escape) Key = 0;
}

// QDialog rejects on Escape; accepting the event before the base class sees it keeps the key from
// closing the warning.
void TF_MensagensPesagemDesossa::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    TCF_MensagensPesagemDesossa::keyPressEvent(e);
}

void TF_MensagensPesagemDesossa::done(int r) {
    // Closed any other way than by its buttons: cancelled, without a log row.
    if (!decidido_ && estacao_) estacao_->Cancelou = true;
    TCF_MensagensPesagemDesossa::done(r);
}

// Inserts one row for the current warning, with an idPesagemAviso of 0 stored as null. The
// description is the station's Mensagem cut to 250 characters, so a 300-character text loses its
// last 50.
void TF_PesagemDesossaDetalhe::GravaLog() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("INSERT INTO /*PRG #5107*/ VORKA_PEC.PESAGEM_DESOSSA_LOG"));
    q.SQL.Add(QStringLiteral("  (ID_PESAGEM_DESOSSA_LOG, ID_PESAGEM_DESOSSA, DATA, USERNAME, DESCRICAO, LIBERACAO, ID_ORDEM_PRODUCAO)"));
    q.SQL.Add(QStringLiteral("VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA_LOG.NEXTVAL, :ID_PESAGEM_DESOSSA, :DATA, :USERNAME, :DESCRICAO, 1,"));
    q.SQL.Add(QStringLiteral("        :ID_ORDEM_PRODUCAO)"));
    // the weighing the warning refused (its id was drawn but never booked), not the grid's row
    if (idPesagemAviso != 0)
        q.ParamByName(QStringLiteral("ID_PESAGEM_DESOSSA")).setAsFloat(idPesagemAviso);
    else
        q.ParamByName(QStringLiteral("ID_PESAGEM_DESOSSA")).setValue(oradb::Variant());  // null, typed
    q.ParamByName(QStringLiteral("DATA")).setAsDateTime(platform::clock::Date());
    q.ParamByName(QStringLiteral("USERNAME")).setAsString(Usuario_conectado);
    q.ParamByName(QStringLiteral("DESCRICAO")).setAsString(Mensagem.left(250));
    q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
    q.ExecSQL();
}

// Shows texto to the operator and keeps textoLog for the log. With B_Continuar hidden, the dialog
// ends by Cancelar or by being closed, and both set Cancelou, so the call returns false and
// PermiteGravar becomes false.
bool TF_PesagemDesossaDetalhe::MostraAviso(const QString& texto, const QString& textoLog, double idPesagem) {
    Ocupado ocupado(*this);
    auto f = std::make_unique<TF_MensagensPesagemDesossa>(this);
    QFont fonte = f->Label1->font();
    fonte.setPointSize(14);
    f->Label1->setFont(fonte);
    f->Label1->setText(texto);
    f->B_Continuar->hide();
    Mensagem = textoLog.left(250);
    idPesagemAviso = idPesagem;
    // ShowModal blocks until the dialog closes, so the sound, text and id all have to come before
    // it.
    TocarSom(1);
    f->ShowModal();
    PermiteGravar = !Cancelou;
    return !Cancelou;
}
