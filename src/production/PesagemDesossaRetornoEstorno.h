#pragma once
// Reversal of a raw-material return: picks a return of the return screen's order (the newest,
// or the one whose return label is typed or read) and deletes the return row and its box.
#include "oradb/query.h"
#include "ui/base/BaseForms.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>

class TF_PesagemDesossaRetorno;
class TF_ImpressaoEtiquetasMensagem;

class TF_PesagemDesossaRetornoEstorno : public TFilter5 {
    Q_OBJECT
public:
    // The return screen must outlive the dialog.
    TF_PesagemDesossaRetornoEstorno(TF_PesagemDesossaRetorno* retorno, QWidget* owner = nullptr);

    QRadioButton* rdbEntradaLeitor;   // "Leitor"
    QRadioButton* rdbEntradaManual;   // "Manual"
    QRadioButton* rdbUltimaPesagem;   // "<F2> Última Pesagem"
    QRadioButton* rdbEtiqueta;        // "<F3> Etiqueta"
    QLineEdit* edtEtiqueta;
    QToolButton* btnPesquisar;
    QToolButton* btnConfigurar;       // "<F8> Con&figurar"
    QLabel* lblDescricaoProduto;
    QLabel* lblDataProducao;
    QLabel* lblDataValidade;
    QLabel* lblPecas;
    QLabel* lblPeso;
    TF_ImpressaoEtiquetasMensagem* F_ImpressaoEtiquetasMensagem;
    oradb::Query Q_DadosEtiqueta;
    QString CodBarra;

    void FormShow();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void rdbEntradaLeitorClick();
    void rdbEntradaManualClick();
    void rdbUltimaPesagemClick();
    void rdbEtiquetaClick();
    void edtEtiquetaExit();
    void SpeedButton2Click() override;
    void btnConfigurarClick() {}
    void ComDataPacketLeitorPacket(const QString& str);
    void ProcessarCodigoLido();
    QString LocalizarRetorno(const QString& texto);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void mensagemPainel(const QString& texto);
    void mensagemEtiqueta(const QString& texto);
    void mostraDetalhes();
    QPointer<TF_PesagemDesossaRetorno> retorno_;
};
