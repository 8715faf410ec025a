#pragma once
// Printer port of the workstation (PORT.INI) and the upload of printer graphics (GRF files) in
// packages.
#include "ui/base/BaseForms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace oradb {
class Query;
}
namespace platform::grid {
class DBGrid;
}

// The port stored in PORT.INI of the work folder ("" when the file or its line is missing).
QString PortaImpressaoArquivo();
// Stores the port in its own line of PORT.INI, keeping every other line of the file.
void GravaPortaImpressao(const QString& porta);

// A screen's own label-printer port, kept in PORTIMPRESSORA.INI of the work folder under the
// screen's name (section), key PORTIMPRESSORA. The reader gives `padrao` when nothing is stored;
// the writer changes only that key and raises Exception when the file cannot be written.
QString ArquivoPortaImpressora();
QString LePortaImpressora(const QString& tela, const QString& padrao);
void GravaPortaImpressora(const QString& tela, const QString& porta);

class TF_PortaImpressao : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PortaImpressao(QWidget* owner = nullptr);

    QGroupBox* GroupBox1;  // "Porta"
    QComboBox* ComboBox1;
    QPushButton* b_OK;

    void FormShow() override;
    void b_OKClick();
};

class TF_ImpressaoEtiquetaInternaGRF : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetaInternaGRF(QWidget* owner = nullptr);
    ~TF_ImpressaoEtiquetaInternaGRF() override;

    QToolButton* btnConfirmar;  // "&Arquivos"
    QToolButton* btnPorta;      // "&Porta"
    QTabWidget* PageControl1;
    QWidget* tsPacotes;
    QWidget* tsLayouts;
    platform::grid::DBGrid* gridPacotes;
    platform::grid::DBGrid* gridLayouts;
    QPushButton* btnSelecionarTodos;
    QPushButton* btnDesmarcarTodos;
    QPushButton* btnInverterSelecao;
    oradb::Query* Q_Grf;
    oradb::Query* Q_ExpGRF;
    oradb::Query* Q_Layout;
    oradb::Query* Q_GrfItem;

    void FormShow() override;
    void btnConfirmarClick();
    void btnPortaClick();
    void B_SairClick() override;
    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();
    // Double click on a package: its check flips.
    void gridPacotesDblClick();

private:
    void marca(const std::function<int(int)>& novo);
};

class TF_ImpressaoEtiquetaInternaGRF_Enviar : public TF_Single_Form5 {
    Q_OBJECT
public:
    TF_ImpressaoEtiquetaInternaGRF_Enviar(QWidget* owner, oradb::Query* grfItem);

    QToolButton* btnConfirmar;  // "&Enviar"
    platform::grid::DBGrid* gridArquivos;
    QPlainTextEdit* Memo1;
    oradb::Query* Q_GrfItem;    // the previous screen's
    oradb::Query* Q_ArqGRF;
    QString sPorta;

    void btnConfirmarClick();
    void gridArquivosDblClick();
};
