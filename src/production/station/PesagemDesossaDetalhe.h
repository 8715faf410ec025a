#pragma once
// Weighing station: the screen at which an operator books production against one production
// order. One class; its handlers live in one file per concern (set-up and modes, tare,
// product/lot/species, weight acquisition, messages). Rules without widgets are in rules/.
#include "devices/Rotinas.h"
#include "devices/U_RotinaBalanca.h"
#include "oradb/query.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "platform/grid/DBGrid.h"
#include "production/station/ContextoPesagem.h"
#include "production/station/rules/Leitura.h"
#include "production/station/rules/Estorno.h"
#include "production/station/rules/Modos.h"
#include "ui/base/DetailGrid5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class TComPort;
class TComDataPacket;
class TClientSocket;
}  // namespace platform
class TF_MensagensPesagemDesossa;
class TF_PesagemQuarteioImpressora;

// Radio group with an item index and items that can be disabled one by one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int i);  // no click signal
    QRadioButton* Item(int i) const { return items_.at(i); }
    int count() const { return int(items_.size()); }
signals:
    void Editing();  // the operator is about to change the choice
    void Click();    // the operator changed the choice

private:
    std::vector<QRadioButton*> items_;
};

class TCF_PesagemDesossaDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_PesagemDesossaDetalhe(QWidget* owner = nullptr);

    // tool bar
    QToolButton* SpeedButton10;  // "F1-&Abrir" / "F1-E&ncerrar"
    QToolButton* SpeedButton9;   // "F2-P&roduto"
    QToolButton* SpeedButton3;   // "F3-&Espécie"
    QToolButton* SpeedButton5;   // "F4-&Tipif."
    QToolButton* B_Confirma;     // "F5 - &Confirma"
    QToolButton* SpeedButton6;   // "F6-&Qual."
    QToolButton* SpeedButton7;   // "F7-Pe&so"
    QToolButton* SpeedButton4;   // "F8-&Gancheira"
    QToolButton* SpeedButton2;   // "F9-&Tara"
    QToolButton* SpeedButton11;  // "F10-&Ultima"
    QToolButton* btnEstornarEtiquetas;  // "Alt+F10-Et&iq."
    QToolButton* SpeedButton13;  // "F11-&Lote"
    QToolButton* b_Impressora;   // "&Impressora"
    QToolButton* B_CarregarGRF;
    QFrame* pnlParar;
    QToolButton* b_parar;        // "Alt+F12-Parar"
    QToolButton* btnRetornarMateriaPrima;
    // order and terminal
    QLabel* lblOrdemProducao;
    QComboBox* cmbOrdemProducao;
    QLineEdit* txtOrdemProducao;
    QLabel* lblTerminal;
    QLineEdit* txtTerminal;
    QLabel* lblFormaEntrada;  // "Forma Entrada"
    TRadioGroup* cxRadioGroup1;
    QLabel* lblBalanca;
    QComboBox* cmbBalanca;
    QCheckBox* b_Liga;
    // product, lot, species
    QLabel* lblProduto;
    QLineEdit* Edit3;
    QToolButton* SpeedButton1;  // product search
    QLabel* Label13;
    QLabel* lblLote;
    QLineEdit* Edit4;
    QToolButton* SpeedButton12;  // lot search
    QLabel* Label16;
    QFrame* pnlDadosEspecie;
    QComboBox* DBLookupComboBox1;  // species
    QComboBox* DBLookupComboBox2;  // typification
    QComboBox* DBLookupComboBox3;  // carcass quality
    QFrame* pnlEnderecamento;
    QComboBox* DBLookupComboBox4;  // storage address
    // box, weight, quantity
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QFrame* pnlQtdManual;
    QDoubleSpinBox* nEdtQtdManual;
    QCheckBox* CheckBox1;        // "&Pesagem Automática"
    QCheckBox* ChkPesagemManual; // "Pesagem Manual"
    QFrame* Panel_Etiqueta;
    QLineEdit* Edit6;
    QCheckBox* CheckBox2;        // "F12 - Manual "
    QToolButton* btnOp;
    // gross / tare / net
    QFrame* pnlPeso;
    QLabel* Label8;
    QLabel* Label19;
    QLabel* Label22;
    QLabel* Label28;             // "Peso Confirmado!"
    QLabel* lblAguardandoPesagem;
    QLabel* lblBalancaDesconectada;
    // "Balança sem sinal" / "Leituras da balança não reconhecidas: ..." (TimerSinalBalanca)
    QLabel* lblSinalBalanca;
    QFrame* pnlMensagem;
    QLabel* lblMensagem;
    QFrame* pnlProgresso;
    QProgressBar* ProgressBarProgressoValidacao;
    // tare
    QFrame* Panel3;
    QFrame* pnlTaraGancheira;
    QLabel* lblTaraCarretilha;
    QDoubleSpinBox* NumEdit1;
    QCheckBox* cbGancheira;
    QSpinBox* SpinGancheira;
    QLabel* lblTaraGancho;
    QDoubleSpinBox* edtTaraGancheira;
    QCheckBox* chkBalancim;
    QDoubleSpinBox* edtTaraBalancim;
    QFrame* pnlRecipienteIndustrial;
    QComboBox* cmbRecipienteIndustrial;
    QSpinBox* edtVaras;
    QLabel* lblTaraCarrinho;
    QLabel* lblTaraVara;
    QLabel* lblTaraTotalRecipiente;
    // totals
    QFrame* pnlTotalOrdem;
    QFrame* pnlTotalDia;
    QFrame* pnlTotalProduto;
    QLabel* lblQtdeRegistradaOrdem; QLabel* lblPesoRegistradoOrdem; QLabel* lblQtdeRestanteOrdem; QLabel* lblPesoRestanteOrdem;
    QLabel* lblQtdeRegistradaDia; QLabel* lblPesoRegistradoDia; QLabel* lblQtdeRestanteDia; QLabel* lblPesoRestanteDia;
    QLabel* lblQtdeRegistradaProduto; QLabel* lblPesoRegistradoProduto; QLabel* lblQtdeRestanteProduto; QLabel* lblPesoRestanteProduto;
    QLabel* lblUnidadeProduto;
    platform::grid::DBGrid* DBGrid1;
    platform::TTimer* Timer1;

    oradb::Query Q_OrdemProducao;
    oradb::Query Q_Principal;
    oradb::Query Q_Total;
    oradb::Query qryBalanca;
    oradb::Query Q_Parametros;
    oradb::Query Q_ParametroConfigVorka;
    oradb::Query Q_Funcionario;
    oradb::Query Q_Enderecamento;
    oradb::Query Q_Especie;
    oradb::Query Q_SiglaTipificacao;
    oradb::Query Q_QualidadeCarcaca;
    oradb::Query Q_NumeroPesagem;
    oradb::Query Q_RecipienteIndustrial;
    oradb::Query Q_PesoBruto;
    oradb::Query Q_Lote;
    // sales parameters, barcode layouts, the label layouts of the order and their graphics
    oradb::Query Q_ParametrosVendas;
    oradb::Query Q_ParametoCodigoBarras;
    oradb::Query Q_EtiquetasMaterial;
    oradb::Query Q_Grf;
    oradb::Query Q_BuscaLayout;  // layout of the order's PCP item

    // The product list statement (search columns or validation columns).
    QString sqlBuscaProduto(bool FiltroPesquisa) const;

protected:
    // Inputs of the product list statement, filled by the behaviour class.
    struct EntradaProdutos {
        int versao = 1;
        int utiliza_rendimento = 0;
        int exigeMateriaPrimaOP = 0;
        int reclassifica = 0;
        int substituicao = 0;
        double tabela = 0;
        double familia = 0;
        double sequencialProdutoOrdem = 0;
    } produtos_;
};

class TF_PesagemDesossaDetalhe : public TCF_PesagemDesossaDetalhe {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaDetalhe(QWidget* owner = nullptr);
    ~TF_PesagemDesossaDetalhe() override;

    // The list's hand-over; set before the screen is shown.
    ContextoPesagem Contexto;

    // state
    devices::TParametrizacaoPeriferico parametroPeriferico;
    devices::TBalanca objBalanca;
    std::vector<QObject*> FListaDeBalanca;
    platform::TComPort* ComPortBalanca = nullptr;
    // Splits the selected scale's stream into frames: the serial port's, or the network
    // scale's socket (which reconnects by itself every 3 s after a loss).
    platform::TComDataPacket* ComDataPacketBalanca;
    platform::TClientSocket* ssClientBalanca;
    platform::TComPort* ComPortLeitor;               // serial barcode reader
    platform::TComDataPacket* ComDataPacketLeitor;
    QString PastaTemp;
    int versaoControleEstoque = 1;
    int utiliza_rendimento = 0;
    int exigeMateriaPrimaOP = 0;
    oradb::Variant utiliza_controle_producao = oradb::Variant(0);
    bool ProcessoEtiqueta = true;
    bool habilitadoUE = false;
    QString v_tipo_classificacao;
    int v_apuracao_quantidade_expedida = 0;
    int indexFormaEntradaAntigo = -1;
    bool verifica_forma_entrada = true;
    QString nomeTerminal;
    double FpLayout = 0;
    double numero_carcaca = 1;
    double id_parametro_lote = 0;
    double codigoProdutoOld = 0;
    bool Pesando = false;
    bool Nova_Pesagem = false;
    bool PermiteGravar = false;
    bool v_erro = false;
    bool erroUSB = false;
    bool leitor_usb = false;
    bool tara_fixa = false;
    double vTaraCarretilha = 0;
    double vTaraBalancim = 0;
    double vtaraVara = 0;
    double vTaraTotalVara = 0;
    double vTaraTotalRecipiente = 0;
    double tara_carretilha_produto = 0;
    double tara_gancheira_produto = 0;
    bool alterandoGancheira = false;
    double Peso_Gravar = 0;
    station::MemoriaFixa memoriaFixa;  // contador, nPeso1, nPeso2, nPeso3
    double PesoMinimoBalanca = 0;
    QString arquivo_balanca;
    bool v_validar_nova_pesagem = false;
    QString Linha;
    double PesoMinimo = 0;
    double PesoMedioProduto = 0;
    QString vFormaMovimentacao;
    QString CodBarra;
    QString Usuario_conectado;
    bool ValidandoPallet = false;
    bool vLendoPallet = false;
    bool utiliza_rfid = false;
    bool pesouRFID = false;  // a box was booked with an RFID tag read
    bool AtualizouOrdem = false;
    QString vUltimoCodigoBarraConfirmado;
    // The quartering printer's port choice (created with the screen).
    TF_PesagemQuarteioImpressora* F_PesagemQuarteioImpressora = nullptr;
    // Release warning.
    bool Cancelou = false;
    QString Mensagem;
    double idPesagemAviso = 0;  // the refused weighing the warning is about; 0: none
    // Set while the traceability labels are being read (the reading summary is open).
    bool leituraRastreabilidadeAberta = false;
    // Confirmations asked so far and the weights offered.
    int confirmacoes = 0;
    std::vector<double> pesosConfirmados;
    // Times the totals and the grid of the order's rows were read whole (otherwise a refresh
    // after a booking only added the booked rows).
    int leiturasGrade = 0;

    // set-up and modes
    void FormShow() override;
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void cxRadioGroup1Click();
    void cxRadioGroup1Editing();
    void cmbOrdemProducaoClick();
    void AtualizaGrids();
    // reabrePrincipal false: the caller reopens the grid of the order's rows itself right after
    void LimpaDados(bool reabrePrincipal = true);
    void TocarSom(int tipo);
    void rearmaEtiqueta();  // the label field ready for the next reading
    static bool TestaReal(const QString& texto);
    bool verifica_habilitado_ue();
    void AtualizaNumeroCarcaca();
    void AbreLeitorSerial();
    void b_pararClick();
    void b_ImpressoraClick();
    void B_CarregarGRFClick();
    void Q_BuscaLayoutBeforeOpen();  // the selected order
    // Barcode layout items of a code length (campo_chave) for one column, or all when empty.
    void LocalizaParametros(const QString& coluna_relacionada, double campo_chave);
    void B_SairClick() override;
    // The order in the selector (its row of Q_OrdemProducao).
    double OrdemAtual() const { return Contexto.ordem.ID_ORDEM_PRODUCAO; }

    // tare
    void NumEdit1Exit();
    void cbGancheiraClick();
    void edtTaraGancheiraExit();
    void chkBalancimClick();
    void SpeedButton4Click(bool peloOperador = true);
    void SpeedButton2Click(bool peloOperador = true);
    void cmbRecipienteIndustrialCloseUp();
    void edtVarasExit();
    void habilitaPaineisTara(const QString& codigoProduto);
    void setTaraRecipiente();
    void CarregaUltimoRecipiente();
    void CarregaTaraFixa();
    double ParametroTaraFixa(const QString& coluna);
    double TaraTotal() const;
    void AtualizaTara();  // Label19 and Label22 from the fields

    // product, lot, species
    void Edit3Enter();
    void Edit3Exit();
    void SpeedButton1Click();
    void SpeedButton9Click();
    void Edit4Exit();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void DBLookupComboBox1Exit();
    void DBLookupComboBox1CloseUp();

    // weight acquisition
    void cmbBalancaClick();
    void ComDataPacketBalancaPacket(const QString& frame);
    void ssClientBalancaRead(const QString& frame);  // one frame of the network scale
    void ssClientBalancaError(const QString& message, int code);
    void SpeedButton10Click();
    void b_LigaOn();
    void b_LigaOff();
    void ChkPesagemManualClick();
    void Edit2Exit();
    void nEdtQtdManualExit();
    void Timer1Timer();
    void LeituraFixa(const QString& frame);
    void LeituraGenerica(const QString& frame);
    void ConectaBalanca(devices::TParametrizacaoPeriferico& parametros);
    void CriaListaBalancas();
    void ConfiguraRotinaBalanca();
    void AjustaSeletorBalanca();
    void AjustaSeparadores() {}  // the station formats with its own separators (station::Separadores)

    // box confirmation
    void B_ConfirmaClick(QObject* sender = nullptr);

    // messages
    void GravaLog();
    // Shows the blocking warning (no release) with the log text; returns !Cancelou.
    bool MostraAviso(const QString& texto, const QString& textoLog, double idPesagem = 0);
    // Refusal: the modal message panel with the error sound, v_erro set.
    void Recusa(const QString& texto, int tamanho);

    // Busy while a confirmation or a modal message runs: frames, packets, F5 and closing wait.
    class Ocupado {
    public:
        explicit Ocupado(TF_PesagemDesossaDetalhe& f) : f_(f) { ++f_.ocupado_; }
        ~Ocupado() { --f_.ocupado_; }
        Ocupado(const Ocupado&) = delete;
        Ocupado& operator=(const Ocupado&) = delete;

    private:
        TF_PesagemDesossaDetalhe& f_;
    };
    bool ocupado() const { return ocupado_ > 0; }
    int quadrosDescartados() const { return descartados_; }

    // The scale's frames wait here for TempoEspera; the latest one wins.
    platform::TTimer* TimerLeitura;
    // Every few seconds of an open weighing: a scale that sent no frame says it has no signal,
    // one whose frames give no stable weight for longer says its readings are not recognised.
    platform::TTimer* TimerSinalBalanca;
    static constexpr int kPeriodoSinalBalanca = 3000;
    static constexpr int kPeriodosNaoReconhecida = 4;

    // ---- box confirmation, recording statement, destination checks
    double id_lote_entrada = 0;
    double id_registro_abate = 0;
    double id_carcaca_pesagem = 0;
    double banda = 0;
    int tipo_peca = 0;
    double id_endereco_almoxarifado = 0;
    double id_tabela_pcp_tendal = 0;
    bool erroEtqGancheira = false;
    bool lendo_gancheira = false;
    bool lendo_pallet = false;
    bool LeuEtiquetaRastreabilidade = false;
    bool LeuProdutoCompostoBalanca = false;
    bool vLendoPalletTendal = false;
    bool vLendoPalletAgrupadoPorLote = false;
    double minimoMesesCronologia = 0;
    double maximoMesesCronologia = 0;
    QString v_mensagens_motivos;
    oradb::Query Q_PrincipalGrava;
    oradb::Query Q_PesagemCapote;
    oradb::Query Q_TabelaPcp;
    oradb::Query Q_AtualizaOrdemProducao;
    oradb::Query Q_VerificaQuarteioAutomatico;
    oradb::Query Q_RegistroQuarteio;
    oradb::Query Q_ParametroNumeroEtiqueta;
    oradb::Query Q_Tara;
    bool VerificaProdutoRecepcao(const QString& codigo_produto, double id_ordem_producao, double id_tabela_pcp);
    bool VerificaFamiliaProduto(const QString& codigo_produto);
    bool EtiquetaSemQuarteio(const QString& numero_caixa);
    bool ProdutoSobra();
    void TestaNumeracaoPecas();
    // Message panel with only its OK button.
    void MostraPainel(const QString& texto, int tamanho);

    // ---- raw-material box, destination requirements, label validation, box labels
    oradb::Query Q_LoteEntrada;
    oradb::Query Q_VerificaDestino;
    oradb::Query Q_RegistroAbate;
    oradb::Query Q_VerificaPH;
    oradb::Query Q_VerificaDesclassificacao;
    oradb::Query Q_ClassificacaoChile;
    oradb::Query Q_VerificaPesagem;
    oradb::Query Q_SQL;
    oradb::Query Q_Campos;
    QString TempSQL;
    int etiquetasEnviadas = 0;  // labels sent by the running confirmation
    // A label went out for a booking that did not commit: kept in the weighing log and the
    // program's own log.
    void RegistraEtiquetaDescartada(const QString& texto);
    QString v_tipo_recepcao;
    bool sobraProducao = false;
    // Opens the box query for a box number and the line's company.
    void AbreLoteEntrada(const QString& numero_caixa);
    // Closes and opens the box query again with its last box number.
    void ReabreLoteEntrada();
    void AbreVerificaDestino();
    void PreparaConsultasDestino();
    // Piece loop checks of a booking: a refusal leaves the loop, keeping the pieces already written.
    void VerificaRendimentoFamilia(int modo, double id, double pesoPorPeca, bool caixaLida);
    bool EtiquetaExpedida(int modo);
    bool ValidaExigenciasDestino(const QString& banda);
    void LoteDesclassificado(double id_lote_abate, double id_ordem_producao, QString& motivo);
    bool VerificaDataAbateEtiqueta();
    bool ExigeMesmaDataAbate();
    struct PassosLeitura;
    void validarEtiqueta(const PassosLeitura* leitura = nullptr);
    void AjustaFormaEntrada();
    bool ExisteOrdemAtivaProduto();
    void ImprimeEtiquetaDestino();
    void ImprimeEtiquetaLinha();
    void MontaColunaLayout();
    // The failure marks of a refusal: v_erro, erroUSB for a keyboard-wedge reader in a reader mode.
    void MarcaFalha(bool gancheira);

    // ---- label reversal (Estorno.cpp)
    station::TEtiqueta Etiqueta;
    QString UltimaTag = QStringLiteral("0");  // last RFID tag read
    oradb::Query Q_VerificaEtqGancheira;
    oradb::Query Q_EtiquetasGancheira;
    oradb::Query Q_pesagemDesossaLotes;
    oradb::Query Q_UltimoPeso;
    oradb::Query Q_LoteEstorno;  // the box an entry consumed, by its key
    void btnEstornarEtiquetasClick();
    void SpeedButton11Click();
    void estornarEtiquetas(station::TEtiqueta& Etiqueta);
    static void LimparEtiqueta(station::TEtiqueta& Etiqueta) { station::LimparEtiqueta(Etiqueta); }
    // Reverses the records in one transaction; a quartering shared by several is undone once.
    void estornaRegistros(const std::vector<station::TEtiqueta>& registros);
    void btnRetornarMateriaPrimaClick();

    // ---- raw-material label reading (Leitura.cpp)
    void DataPacketLeitorPacket(QObject* Sender, const QString& Str);
    void LerCodigoBarraAcumulado(const QString& StringLida);
    void ProcessaEtiqueta();
    void LeEtiquetaCaixa();
    void LeEtiquetaQuarteio();
    void ConcluiLeituraGancheira();
    void DesmontarPallet(double id_pallet);
    // The order a label belongs to; false when the reading was refused (it ends there).
    bool LocalizaOrdemPorLoteAbate(double sequencial_produto, double id_registro_abate);
    bool LocalizaOrdemPorMateriaPrima();
    bool ProcedenciaRecusada();
    bool ValidaProcedencia(double id_ordem_producao, const oradb::Variant& id_destino_abate);
    QString ProcedenciasPermitidas(double id_ordem_producao);
    QString SiglaProcedencia(const oradb::Variant& id_destino_abate);
    bool ValidacaoProcedenciaAtiva(double id_linha_producao);
    bool BuscaTabelaTendal();
    bool SifDivergente();
    oradb::Variant DataAbateRegistro(double id_registro_abate);
    void Edit6Exit();
    void Edit6KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void CheckBox2Click();
    void btnOpClick();
    oradb::Query Q_HistoricoBloqueioLoteEntrada;
    oradb::Query Q_BuscaProdutoQuarteio;
    oradb::Query Q_VerificaRegistroAbate;
    oradb::Query Q_VerificaComposicao;
    // Codes that arrived while the station was busy (a modal message, a confirmation, a batch).
    int leiturasDescartadas() const { return leiturasDescartadas_; }
    // Extra checks of the label reading, run between the steps of the box validation; each
    // answers false after refusing the box itself.
    struct PassosLeitura {
        std::function<bool(const QString& numero_caixa)> antesDoNumero;  // before the number check
        std::function<bool()> aposDevolucao;                             // after the open-return check
        std::function<bool()> aposExpedicao;                             // before a box is accepted
    };

    // ---- hook-rack and pallet labels (Gancheira.cpp)
    oradb::Query Q_VerificaGancheira;
    oradb::Query Q_Pallet;
    void LeEtiquetaGancheira();
    void LeEtiquetaPallet();
    void SpinGancheiraChange();
    // A quarter label of a hook rack of several pieces joins the rack-label list; the quarter
    // reading passes the slaughter record's species, typification and quality.
    void IncluiEtiquetaGancheira(double id_especie, double id_tipificacao, double id_qualidade);
    // The rack-label list is open for a rack of several pieces weighed in mode Leitor e Balança:
    // the confirmation takes each piece's raw material from its row.
    bool LendoEtiquetasGancheira() const;
    // A confirmation is running. A batch (rack, pallet) keeps the station busy, yet its own
    // boxes are confirmed: outside any modal message and not nested in another confirmation.
    bool confirmando_ = false;
    bool confirmacaoDoLote() const;

    // ---- pallet feeding (AlimentaPallet.cpp)
    // A box of a pallet list (`cdsPalletTendal`, `cdsPalletAgrupadoPorLote`).
    struct CaixaPallet {
        double ID_ETIQUETA = 0;  // the box (ID_LOTE_ENTRADA)
        QString CODBAR_ETIQUETA;  // its number
        QString CODIGO_PRODUTO;
        double PESO_LOTE_ENTRADA = 0;
        double PESO_TOTAL = 0;         // of every box listed
        double ID_PALLET = 0;          // grouped "RP" list: the receiving
        double PESO_TOTAL_PALLET = 0;  // grouped list: of the listed boxes of the same pallet
    };
    std::vector<CaixaPallet> cdsPalletTendal;
    std::vector<CaixaPallet> cdsPalletAgrupadoPorLote;
    QString vTipoEtqAgrupadaPorLote;  // "OP" or "RP" of the last grouped label
    double id_item_recepcao_produto = 0;
    oradb::Query Q_ValidaPalletTendal;
    oradb::Query Q_PalletAgrupadoPorLote;
    oradb::Query Q_InsereLoteEntrada;  // the regrouping block of the running confirmation
    oradb::Query Q_InsereLoteEntradaBackup;
    oradb::Query Q_InsereItemRecepcaoBackup;
    oradb::Query Q_NovaLoteEntrada;
    // The pallet queries' texts, set once.
    void PreparaPallet();
    // Opens Q_Pallet for a pallet and the order's family.
    void AbrePallet(double id_pallet);
    // Load the list and set vLendoPalletTendal / vLendoPalletAgrupadoPorLote to the result.
    bool alimentarPalletTendal();
    bool alimentarPalletAgrupadoPorLote();
    bool carregaPalletTendal();
    bool carregaPalletAgrupadoPorLote();
    void ConfirmaPalletTendal(const QString& codigo, double peso);
    void ConfirmaPalletAgrupadoPorLote(const QString& codigo, double peso);
    void LiberaMemoria();

protected:
    void done(int r) override;

private:
    void montaTela();
    void ligaEventos();
    void abreConsultas();
    void aplicaModo(int modo);
    void layoutsEmUso(int chave);
    bool recusaTaraNegativa(QDoubleSpinBox* campo, double ultima, const QString& mensagem);
    void taraGancheiraMarcada(bool peloOperador);
    station::EntradaModo entradaModo(int modo);
    void legendaF1(bool aberta);
    void processaQuadro(const QString& frame);
    station::SituacaoPesagem situacao() const;
    void aplicaDecisao(const station::Decisao& d);
    void fechaBalancas();
    bool confirmaHabilitado() const;
    bool requisicao() const { return parametroPeriferico.protocoloBalancaPrix == 1; }
    QString rotina() const { return parametroPeriferico.TipoRotinaBalanca; }
    void mostraRecusaProduto(const QString& texto, bool completo);
    void desconectada(bool sim);
    QString usuarioFuncionario() const;
    bool permissao(const char* coluna);
    double ordemDaTabela(const QString& codigoProduto);

    int ocupado_ = 0;
    int descartados_ = 0;
    // label reading
    int leiturasDescartadas_ = 0;
    double palletPendente_ = 0;
    std::vector<double> caixasGravadas_;  // raw-material boxes the last booking consumed  // the pallet a box read alone takes apart once it is accepted
    void descartaLeitura(const QString& texto, int tamanho);
    void rejeitaLeitura(const QString& texto, int tamanho);
    bool verificaQuarteioAutomatico(bool& automatico);
    void recusaLeitura(const QString& texto, int tamanho, bool painel);
    bool preLeituraQuarteio();
    bool preLeituraCaixa();
    void selecionaOrdem(double id_ordem_producao);
    bool bloqueada(bool pallet);
    void entregaLeitura(QToolButton* botao);
    void ligaLeitura();
    QString quadroPendente_;
    bool erroMostrado_ = false;
    bool reoferecer_ = false;  // the database was busy: the load on the scale is offered again
    void recebeuQuadro(const QString& frame);
    void leituraAvaliada(bool util);
    void verificaSinalBalanca();
    int quadrosNoPeriodo_ = 0;
    int leiturasUteisNoPeriodo_ = 0;
    int periodosSemLeituraUtil_ = 0;
    bool semSinal_ = false;
    QString ultimoQuadro_;
    double ultimaNumEdit1_ = 0;
    double ultimaTaraGancheira_ = 0;
    // The refresh after a booking: the rows the committed confirmation booked, added to the
    // totals and the grid as they were read, when nothing else was written since that read.
    std::optional<oradb::Session::DataMark> marcaGrade_;
    std::vector<double> gravadasSemLer_;
    std::vector<oradb::Variant> chaveGrade_;  // the parameters of that read
    oradb::Query gradeGravadas_;
    int idsGravadas_ = 0;  // how many ids its text takes
    // (block, order) of the totals' blocks as of that read, read once when first needed
    oradb::Query blocosTotal_;
    std::vector<std::pair<QString, double>> membrosTotal_;
    bool membrosLidos_ = false;
    static QString sqlBlocosTotal();
    bool acrescentaGravadas();
};

extern TF_PesagemDesossaDetalhe* F_PesagemDesossaDetalhe;
