#pragma once
// Label reversal dialog of the weighing station: the operator reads or types the label of raw
// material that entered the order (a box, a quarter or a hanger rack) and confirms its reversal.
#include "devices/Rotinas.h"
#include "oradb/query.h"
#include "ui/base/BaseForms.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>

namespace platform {
class TComPort;
class TComDataPacket;
}  // namespace platform
class TF_PesagemDesossaDetalhe;

class TF_PesagemDesossaDetalheEstorno : public TFilter5 {
    Q_OBJECT
public:
    // The station must outlive the dialog.
    explicit TF_PesagemDesossaDetalheEstorno(TF_PesagemDesossaDetalhe* estacao, QWidget* owner = nullptr);
    ~TF_PesagemDesossaDetalheEstorno() override;

    QLineEdit* edtEtiqueta;
    QRadioButton* chkLeitor;   // "Leitor"
    QRadioButton* chkManual;   // "Manual"
    platform::TComPort* ComPort3;
    platform::TComDataPacket* ComDataPacket1;
    QLabel* ComLed3;
    QLabel* Label4;   // product
    QLabel* Label18;  // lot
    QLabel* Label6;   // production date
    QLabel* Label8;   // quantity
    QLabel* Label10;  // box number
    QLabel* Label14;  // gross
    QLabel* Label15;  // tare
    QLabel* Label16;  // net
    QLabel* Label20;  // user
    QLabel* Label22;  // label text
    QToolButton* SpeedButton3;  // "<F8> Configurar"
    QAction* Ok1;
    QAction* Cancela1;
    QAction* Configurar1;
    QAction* ExecutaPesquisa1;

    oradb::Query Q_ParametoCodigoBarras;
    oradb::Query Q_Etiqueta;
    oradb::Query Q_EtiquetaGancheira;

    QString DadosEntrada;
    QString etiqueta_gancheira;
    devices::TParametrizacaoPeriferico parametroPeriferico;

    void FormShow();
    void FormClose();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void ComDataPacket1Packet(const QString& Str);
    void edtEtiquetaExit();
    void SpeedButton2Click() override;
    void SpeedButton1Click() override;
    void SpeedButton3Click();
    void chkLeitorClick();
    void chkManualClick();
    void Ok1Click();
    void Cancela1Click();
    void LocalizaParametros(const QString& coluna, int campo_chave);
    void PrepararLeitura();
    void LocalizarEtiqueta();
    void FinalizarLeitura();
    void LimparDetalhes();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool serial() const { return parametroPeriferico.TipoLeitor == QLatin1String("S"); }
    void guardaPorta();
    // The entry of a box or quarter label in the order; false when there is none.
    bool abreEtiqueta(const QString& tipo, const QString& etiqueta);
    void recusa(const QString& texto);
    QPointer<TF_PesagemDesossaDetalhe> estacao_;
};
