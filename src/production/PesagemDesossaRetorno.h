#pragma once
// Raw-material return: the operator reads the label of raw material that entered the order,
// weighs what goes back and confirms; a new box and the return row are written in one
// transaction and the return label is printed by the label thread after the commit.
#include "devices/Rotinas.h"
#include "devices/U_RotinaBalanca.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "oradb/query.h"
#include "platform/grid/DBGrid.h"
#include "production/station/ContextoPesagem.h"
#include "ui/base/BaseForms.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace platform {
class TComPort;
class TComDataPacket;
class TClientSocket;
class TTimer;
}  // namespace platform
class TF_QuarteioImpressora;

class TF_PesagemDesossaRetorno : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaRetorno(QWidget* owner = nullptr);
    ~TF_PesagemDesossaRetorno() override;

    // Handed over by the station before showing.
    ContextoPesagem Contexto;
    devices::TParametrizacaoPeriferico parametroPeriferico;
    double taraCarretilha = 0;      // the station's trolley tare
    QString portaImpressoraQuarteio; // the station's quartering-printer port

    // components
    QToolButton* btnAbrirPesagem;  // "F1-&Abrir Pesagem" / "F1-E&ncerrar Pesagem"
    QToolButton* btnConfirma;      // "F5-&Confirma"
    QToolButton* btnSegundaViaGarrao;  // "F10-2ª Via"
    QToolButton* btnEstorno;       // "Ctrl+F2-&Estorno"
    QLineEdit* edtProduto;
    QToolButton* btnProduto;   // product search (F3 in the product field)
    QToolButton* btnEtiqueta;  // label search (F3 in the label field)
    QLabel* lblDescricaoProduto;
    QLineEdit* edtManualID;
    QCheckBox* chkManual;          // "F6-Manual"
    QCheckBox* chkPesagemAuto;     // "Pesagem Automática"
    QLabel* lblPecas;
    QSpinBox* edtPecas;
    QDoubleSpinBox* edtTara;
    QLabel* lblPesagemDesativada;
    QLabel* lblPesoBruto;
    QLabel* lblTara;
    QLabel* lblPesoLiquido;
    QLabel* txtPesoBruto;
    QLabel* txtTara;
    QLabel* txtPesoLiquido;
    QLabel* ledConfirma;
    QLabel* lblAguardandoPesagem;
    QLabel* lblMensagem;
    QLabel* lblDataProducao;
    QLabel* lblDataValidade;
    QLabel* lblPesoEtiqueta;
    platform::grid::DBGrid* grdPesagemRetorno;
    platform::TComPort* ComPortBalanca;
    platform::TComDataPacket* ComDataPacketBalanca;
    platform::TClientSocket* ssClientBalanca;  // network scale
    platform::TComPort* ComPortLeitor;          // serial barcode reader
    platform::TComDataPacket* ComDataPacketLeitor;
    // Never shown: keeps this screen's printer port of PORTIMPRESSORA.INI.
    TF_QuarteioImpressora* F_QuarteioImpressora;
    // A frame waits TempoEspera (the latest one wins); the request-driven pause before
    // "Aguardando Pesagem..." shows.
    platform::TTimer* TimerLeitura;
    platform::TTimer* TimerAguardando;
    bool PlayerOK = false;

    oradb::Query Q_PesagemRetorno;
    oradb::Query Q_DadosEtiqueta;
    oradb::Query Q_ValidaPesoRestante;
    oradb::Query Q_GravaDados;
    oradb::Query Q_InsereRetorno;
    oradb::Query Q_ParametoCodigoBarras;
    oradb::Query Q_Linha;

    // fields
    bool Nova_Pesagem = false;
    bool Pesando = false;
    bool Estorno = false;
    bool erro = false;
    bool erro_codigo_barras = false;
    QString CodBarra;
    long double PesoMinimoNovaPesagem = 0;
    QString nomeTerminal;
    devices::TBalanca objBalanca;
    TEtiqueta etq;
    double pesoLiquido = 0;
    // The last return box written (its label thread starts after the commit).
    QString ultimaCaixa;

    // handlers
    void FormShow() override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormClose();
    void btnAbrirPesagemClick();
    void btnConfirmaClick(QObject* Sender = nullptr);
    void btnEstornoClick();
    void btnSegundaViaGarraoClick();
    void chkManualClick();
    void edtManualIDExit();
    void edtProdutoExit();
    void btnProdutoClick();
    void btnEtiquetaClick();
    void ComDataPacketBalancaPacket(const QString& frame);
    void ssClientBalancaRead(const QString& text);
    void ComDataPacketLeitorPacket(const QString& Str);
    void ComPortLeitorAfterOpen();

    // methods
    void Atualiza_Grids();
    void LocalizaParametros(double campo_chave, const QString& coluna_relacionada);
    void LeituraGenerica(const QString& vString);
    bool ImprimirEtiqueta(const QString& codigo_produto);
    void ReiniciarTela();
    void ConfiguraRotinaBalanca();
    void ConectaBalanca();
    void AbreLeitorSerial();
    void ProcessarCodigoLido();
    void PrepararLeitura();
    void FinalizarLeitura();
    void SomOK();
    bool PermiteSegundaVia(const QString& usuario);
    bool ValidarEtiquetaRetorno(const QString& texto);
    QString GerarNumeroCaixaRetorno();
    bool pesagemAberta() const;
    bool requisicao() const { return parametroPeriferico.protocoloBalancaPrix == 1; }

protected:
    void done(int r) override;  // FormClose, then close

private:
    void estadoConfirmaOcioso();
    void quadro(const QString& frame, bool porta, bool esperou = false);
    QString quadroPendente_;
    bool produtoEmCurso_ = false;  // the grid's refresh moves the focus out of the product field
    bool quadroDaPorta_ = false;
    bool gravaRetorno();
    bool temRetornos();
    double linha(const char* campo);
};
