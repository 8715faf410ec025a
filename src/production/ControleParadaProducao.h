#pragma once
// Production stop control: opens a stop of this workstation when the operator asks for it or
// after the workstation stood idle, shows the red stop screen with a running clock, and lets it
// close only once a stop category and reason are chosen; closing ends the stop. A stop left
// open is shown again when stop control starts the next time.
#include "oradb/query.h"
#include "platform/app/Timer.h"
#include "platform/grid/DBCtrlGrid.h"
#include "ui/base/BaseForms.h"

#include <QLabel>
#include <QPointer>
#include <QString>

class QEvent;

enum TPrograma { EntradaProducao, SaidaProducao };

class TCF_ControleParadaProducao : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TCF_ControleParadaProducao(QWidget* owner = nullptr);

    QToolButton* B_Logoff;
    QToolButton* SpeedButton1;  // "&Voltar"
    QLabel* lblTitulo;
    QLabel* lblOperador;
    QLabel* DBTextOperador;
    QLabel* lblEstacao;
    QLabel* DBTextEstacao;
    QLabel* lblLinha;
    QLabel* DBTextLinha;
    QLabel* lblParadoDesde;
    QLabel* DBTextInicio;
    QLabel* lblCronometro;
    QLabel* lblCategoria;
    QLabel* lblMotivo;
    platform::grid::DBCtrlGrid* DBCtrlGrid1;  // categories
    platform::grid::DBCtrlGrid* DBCtrlGrid2;  // reasons of the current category
    platform::TTimer* TimerOcioso;
    platform::TTimer* cronoTimer;

    oradb::Query Q_ControleParadaProducao;
    oradb::Query Q_CategoriaParada;
    oradb::Query Q_CategoriaParadaMotivo;
    oradb::Query Q_Parametros;
    oradb::Query Q_PesquisaOPAtivaEntradaProducao;
    oradb::Query Q_PesquisaOPAtivaSaidaProducao;
};

class TF_ControleParadaProducao : public TCF_ControleParadaProducao {
    Q_OBJECT
public:
    explicit TF_ControleParadaProducao(QWidget* owner = nullptr);
    ~TF_ControleParadaProducao() override;

    TPrograma programaAtivo = EntradaProducao;
    QString nomeTerminal;
    double vIdLinhaProducaoAtiva = 0;
    double vIdTabelaPCP = 0;
    double vUltimaCategoriaParadaSelecionada = 0;
    double vUltimoMotivoParadaSelecioado = 0;
    double dataInicial = 0;
    // The host's executable: "&Logoff" ends its other instances of this user.
    QString ExecutavelHost;

    void gerenciarParada(TPrograma programa, double linhaProducaoDefault);
    void atualizaLinhaProducao(double novaLinha);
    void setIdTabelaPCP(double idTabelaPCP);
    void ativaParadaProducao();

    // Opens a stop by the active mode; avisa: tell the operator when no order is active.
    void AbreParada(bool avisa);
    void AbreParadaEntradaProducao(bool avisa);
    void AbreParadaSaidaProducao(bool avisa);
    void AplicacaoOciosa();
    void MonitoraAtividade(QObject* receiver, QEvent* event);
    void TimerOciosoTimer();
    void cronoTimerTimer();
    void B_LogoffClick();
    void SpeedButton1Click();
    // Ends the stop when a category and a reason are chosen; false keeps the screen open.
    bool FormCloseQuery();
    static void EncerraProcessos(const QString& executavel);

    // Idle interval in milliseconds (from the company's parameters).
    int IntervaloOcioso() const { return TimerOcioso->Interval(); }
    // Elapsed time of a stop as the clock shows it: "hh:nn:ss", hours past 24 keep counting.
    static QString FormataCronometro(double dias);

    static QString MsgSemOrdemAtiva() { return QStringLiteral("ATENÇÃO! Não existe Ordem de Produção Ativa."); }
    static QString MsgErroInsercao() { return QStringLiteral("Erro na inserção da Parada!"); }
    static QString MsgMotivoObrigatorio() { return QStringLiteral("ATENÇÃO! É obrigatório informar o motivo da parada!"); }
    static QString MsgErroGravacao() { return QStringLiteral("Erro ao gravar o motivo da parada!"); }
    static QString MsgConfirmaLogoff() { return QStringLiteral("Confirma o Logoff da Aplicação?"); }

    void done(int r) override;

protected:
    void FormShow() override;

private:
    void AbreParadaPor(oradb::Query& pesquisa, bool avisa);
    void MostraParada();
    void MostraDados();
    void EscolheTile(platform::grid::DBCtrlGrid* grid, int record, QLabel* label);
    void PintaTile(platform::grid::DBCtrlGrid* grid, int record, QLabel* label);
    double IdDoRegistro(platform::grid::DBCtrlGrid* grid, int record) const;
    void TerminaPiscar();
    void AbreMotivos();
    void SalvaPendentes();
    int hookIdle_ = 0;
    int hookMensagem_ = 0;
    bool encerrando_ = false;
    double servidorNoInicio_ = 0;  // server time read when the screen was shown
    qint64 decorridoNoInicio_ = 0;  // steady clock at that moment
    platform::TTimer* piscar_;
    QPointer<QLabel> piscando_;
};
