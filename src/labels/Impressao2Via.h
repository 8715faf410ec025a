#pragma once
// Second copy of a box label: shows the box and asks the reason. The caller sets idLoteEntrada,
// shows the dialog modally and, on OK, prints the copy with the reason code of edtMotivo.
#include "labels/ImpressaoEtiquetasMensagem.h"
#include "oradb/query.h"
#include "ui/base/BaseForms.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

class TF_Impressao2Via : public TFilter5 {
    Q_OBJECT
public:
    explicit TF_Impressao2Via(QWidget* owner = nullptr);
    ~TF_Impressao2Via() override;

    oradb::Variant idLoteEntrada;

    // Reason panel
    QFrame* pnlMotivo;
    QLabel* lblMotivo;     // "Motivo"
    QLineEdit* edtMotivo;  // reason code
    QToolButton* btnMotivo;
    QLabel* txtMotivo;     // reason description, "-" at start

    // "Detalhes da Etiqueta": caption labels and the box's values
    QGroupBox* gbDetalhes;
    QLabel* txtProduto;
    QLabel* txtLote;
    QLabel* txtQuantidade;
    QLabel* txtPesoBruto;
    QLabel* txtTara;
    QLabel* txtPesoLiquido;
    QLabel* txtUsuario;
    QLabel* txtDataProducao;
    QLabel* txtNumeroSerie;

    QString PlayerOK1;  // confirmation sound of the original, mapped to the work folder
    TF_ImpressaoEtiquetasMensagem* F_ImpressaoEtiquetasMensagem;
    oradb::Query Q_Etiqueta;

    void FormShow();
    void btnMotivoClick();
    void edtMotivoExit();
    void SpeedButton2Click() override;  // "&OK"
    void SpeedButton1Click() override;  // "&Cancela"
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QChar& Key) override;

    // Checks the reason code: true when a reason was found (its description is shown).
    bool VerificaMotivo();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Mensagem(const QString& texto);
    void MostraEtiqueta();
    bool verificando_ = false;
};
