#pragma once
// The large message panel of the weighing station (panel mode and line mode, F5 = OK, error
// sound) and the standard message box, with their routines MostraMensagem and
// MostraMensagemPadrao.
#include "platform/ui/Form.h"
#include "ui/base/Controls.h"

#include <QLabel>
#include <QPushButton>

class TF_Mensagem : public platform::Form {
    Q_OBJECT
public:
    explicit TF_Mensagem(QWidget* owner = nullptr);

    TPanel* Panel1;
    QPushButton* SpeedButton2;  // "&Sim"
    QPushButton* SpeedButton1;  // "&Ok <F5>"
    QPushButton* SpeedButton3;  // "&Não"
    QFrame* pnlMsgLinhas;
    QLabel* lblPnlMsg;
    QPushButton* btnOkMsg;
    QString PlayerErro;  // sound file of the original, mapped to the work folder
    bool montagem_pallet = false;
    // Box summary labels (kept hidden).
    QLabel* Label1; QLabel* Label2; QLabel* Label3; QLabel* Label4; QLabel* Label5;
    QLabel* lblProduto; QLabel* lblNumeroCaixa; QLabel* lblPesoBruto; QLabel* lblTara; QLabel* lblPesoLiquido;

    // Font size of the line-mode label (the panel's is Panel1->setFontSize).
    void setLinhasFontSize(int points);

    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void FormShow();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int linhasFontSize_ = 0;
};

extern TF_Mensagem* F_Mensagem;

class TF_MensagemPadrao : public platform::Form {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget* owner = nullptr);

    QFrame* pnlMsg;
    QLabel* lblMsg;
    QPushButton* btnOk;
    QPushButton* btnSim;
    QPushButton* btnNao;
    QString PlayerErro;
    bool DisparaSomErro = false;
    int FontSize = 0;

    void setFontSize(int points);
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// Shows text in the large panel (line mode) and returns when the operator closes it.
void MostraMensagem(const QString& texto, int tamanhoFonte);
// Shows the standard box with the OK button only.
void MostraMensagemPadrao(const QString& texto, int tamanhoFonte, bool disparaSom);
// Error sound of both message forms: the file, else the default beep; never raises.
void TocaSomErro(const QString& arquivo);
