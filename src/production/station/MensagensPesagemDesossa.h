#pragma once
// The station's blocking weighing warning: a large red text, "Cancela&r" (logged) and an optional
// "&Continuar" that asks a supervisor to release. Its outcome is the station's Cancelou.
#include "ui/base/BaseForms.h"

#include <QLabel>
#include <QPushButton>

class TF_PesagemDesossaDetalhe;

class TCF_MensagensPesagemDesossa : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TCF_MensagensPesagemDesossa(QWidget* owner = nullptr);
    QLabel* Label1;
    QPushButton* B_Continuar;
    QPushButton* B_Cancelar;
};

class TF_MensagensPesagemDesossa : public TCF_MensagensPesagemDesossa {
    Q_OBJECT
public:
    explicit TF_MensagensPesagemDesossa(TF_PesagemDesossaDetalhe* estacao);

    QString Username;
    QString Mensagem;

    void B_CancelarClick();
    void B_ContinuarClick();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    TF_PesagemDesossaDetalhe* estacao_;
    bool decidido_ = false;
};
