#pragma once
// The quartering printer-port choices: the weighing station's (kept in PORT.INI of the work
// folder, section F_PesagemQuarteioImpressora, key PORT) and the raw-material return screen's
// (stored by that screen itself).
#include "ui/base/BaseForms.h"

#include <QComboBox>
#include <QGroupBox>

// Port names offered by both dialogs (a typed name is accepted too).
QStringList PortasQuarteioImpressora();

class TF_PesagemQuarteioImpressora : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PesagemQuarteioImpressora(QWidget* owner = nullptr);

    QGroupBox* GroupBox1;  // "Porta Impressora"
    QComboBox* ComboBox1;

    // PORT.INI of the work folder.
    static QString ArquivoIni();

    void FormCreate();
    void FormClose();

    // Every closing (button, Esc, window) ends here.
    void done(int r) override;
};

class TF_QuarteioImpressora : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_QuarteioImpressora(QWidget* owner = nullptr);

    QFrame* pnlPortaImpressora;
    QGroupBox* gbPortaImpressora;  // "Porta Impressora"
    QComboBox* cmbPortaImpressora;
};
