#pragma once
// Message box of the label screens (second copy, raw-material return reversal): a borderless
// box with the message in dark red and the buttons the caller makes visible.
//
//   auto* m = new TF_ImpressaoEtiquetasMensagem(this);
//   m->Panel1->setCaption(texto);
//   m->SpeedButton1->show();               // "&OK" alone for a notice
//   m->ShowModal();                        // m->resultado: 6 "&Sim", 7 "&Não"/Esc, 1 "&OK"
#include "platform/ui/Form.h"
#include "ui/base/Controls.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

class TF_ImpressaoEtiquetasMensagem : public platform::Form {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetasMensagem(QWidget* owner = nullptr);

    QLabel* Label1;
    TPanel* Panel1;              // its caption is the message
    QPushButton* SpeedButton2;   // "&Sim"
    QPushButton* SpeedButton3;   // "&Não"
    QPushButton* SpeedButton1;   // "&OK"
    QMenu* PopupMenu1;
    QAction* N1;                 // hidden "&Não", shortcut Esc
    QString PlayerErro;          // error sound of the original, mapped to the work folder
    int resultado = 0;

    void FormShow();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton1Click();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

protected:
    void showEvent(QShowEvent* e) override;
};
