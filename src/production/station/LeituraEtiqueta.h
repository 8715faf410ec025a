#pragma once
// Hook-rack label list: the quarter labels read for a hook rack weighed as one lot of several
// pieces. The list lives in memory only; the station's confirmation books one piece per row.
// One instance at a time, owned by the station and kept in F_PesagemDesossaLeituraEtiqueta.
#include "oradb/query.h"
#include "platform/grid/DBGrid.h"
#include "ui/base/BaseForms.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

class TF_PesagemDesossaDetalhe;

class TF_PesagemDesossaLeituraEtiqueta : public TFilter5 {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaLeituraEtiqueta(TF_PesagemDesossaDetalhe* estacao);
    ~TF_PesagemDesossaLeituraEtiqueta() override;

    oradb::Query qEtq;
    platform::grid::DBGrid* cxGrid1;
    QLabel* lblLidas;      // "Lidas"
    QLabel* lblGancheira;  // "Gancheira"
    QLabel* lblRestantes;  // "Restantes"
    QLineEdit* edtCodBarManual;
    QCheckBox* cbCodBarManual;  // "F12 - Manual "
    // Pieces the hook rack holds.
    int qtd_registros = 0;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormCloseQuery(bool& CanClose);
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void SpeedButton2Click() override;
    void SpeedButton1Click() override;
    void edtCodBarManualExit();
    void cbCodBarManualClick();
    void qEtqAfterPost();
    void AtualizaResumoEtiquetas();

    int Lidas() const { return qEtq.RecordCount(); }
    TF_PesagemDesossaDetalhe* Estacao() const { return estacao_; }
    // Whether a label code is already in the list.
    bool ContemEtiqueta(const QString& codigo);
    // Appends one label; ID_ETIQUETA is its running number. Fields by name; the counters refresh.
    void IncluiEtiqueta(const QList<QPair<QString, oradb::Variant>>& campos);

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void done(int r) override;

private:
    QPointer<TF_PesagemDesossaDetalhe> estacao_;
};

extern TF_PesagemDesossaLeituraEtiqueta* F_PesagemDesossaLeituraEtiqueta;

// Frees the list (the confirmation is over or the reading was cancelled). Safe from the list's
// own handlers: the form is hidden at once and deleted by the event loop.
void LiberaLeituraEtiqueta();
