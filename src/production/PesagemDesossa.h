#pragma once
// Production-entry list: the production orders of one line and programming date, coloured by
// situation; the door to the weighing station, the stop control, the production report and the
// two ways of closing an order. While the station is open the list stays underneath it,
// positioned on the order, line, process and parameters the station reads.
#include "oradb/query.h"
#include "platform/grid/DBGrid.h"
#include "production/station/ContextoPesagem.h"
#include "ui/base/BaseForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

class TF_ControleParadaProducao;

class TCF_PesagemDesossa : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TCF_PesagemDesossa(QWidget* owner = nullptr);

    // tool bar
    QFrame* pnlIniciar;
    QToolButton* btnIniciar;
    QFrame* pnlParar;
    QToolButton* btnParar;
    QFrame* ToolButton3;  // divider after "&Parar"
    QFrame* ToolButton2;
    QToolButton* B_Encerra;
    QToolButton* B_EncerrarOP;
    // filters
    QFrame* Panel2;
    QLabel* lblLinha;
    QComboBox* DBLookupComboBox2;
    QLabel* lblProcesso;
    QComboBox* cmbProcessos;
    QLabel* lblData;
    QDateEdit* cxDateEdit1;
    QLabel* lblTerminal;
    QLineEdit* txtTerminal;
    QFrame* pnlFiltraSituacao;
    QCheckBox* chkProgramada;
    QCheckBox* chkIniciado;
    QCheckBox* chkEncerrada;
    // legend
    QFrame* Panel3;
    QLabel* lblLegenda;
    QLabel* lblFinalizada;
    QLabel* lblIniciada;
    QLabel* lblProgramada;
    // grid and remark
    platform::grid::DBGrid* cxGrid1;
    QPlainTextEdit* DBMemo1;

    oradb::Query Q_Linha;
    oradb::Query Q_LinhaPadrao;
    oradb::Query Q_Parametros;
    oradb::Query Q_Processo;
    oradb::Query Q_Parametro_Balanca;
    oradb::Query Q_PesagemDesossa;

    // Statement of the order list (also measured by the benchmarks).
    static QString SqlPesagemDesossa();
};

class TF_PesagemDesossa : public TCF_PesagemDesossa {
    Q_OBJECT
public:
    explicit TF_PesagemDesossa(QWidget* owner = nullptr);
    ~TF_PesagemDesossa() override;

    QString NomeTerminal;
    QString AliasTerminal;
    bool UsandoLocalProducao = false;
    int LocalProducao = 0;
    double numero_decimais = 2;
    bool parametro_balanca = false;
    oradb::Variant v_utiliza_rendimento;

    TF_ControleParadaProducao* F_ControleParadaProducao;

    // "&Imprime": the production report attaches itself here.
    std::function<void(TF_PesagemDesossa&)> onImprime;

    // The chosen date (day number, no time).
    double DataDesossa() const;
    void setDataDesossa(double day);
    // Line and process currently chosen (0 when none).
    double LinhaEscolhida() const;
    double ProcessoEscolhido() const;

    void FormShow() override;
    void AjustaPainelLinha();
    bool ProducaoPorLocal();
    int LocalProducaoUsuario();
    void B_LocalizaClick() override;
    void AbreDetalhe();  // "Detalhes", "I&niciar", double click
    // What the station receives: line, parameters, date, terminal and the current order.
    ContextoPesagem ContextoDaOrdem();
    OrdemPesagem OrdemAtual();
    void B_EncerraClick();
    void B_EncerrarOPClick();
    bool ValidaSituacaoOP();
    void DesativaEntradaOP();
    void btnPararClick();
    void b_imprimeClick();
    void cxDateEdit1Exit();
    void DBLookupComboBox2Click();
    void cmbProcessosClick();

    // Row colours of the grid.
    void CustomDrawCell(int dataRow, const platform::grid::Column& column, bool selected,
                        platform::grid::CellStyle& style) const;

    // Texts of the screen.
    static QString MsgDataFutura() { return QStringLiteral("Data ordem não pode ser maior que a atual !"); }
    QString MsgSemLocal() const;
    static QString MsgNaoIniciada() {
        return QStringLiteral("Operação não permitida! Esta Ordem de Produção não foi iniciada pelo Controle da Produção. ");
    }

private:
    bool DataValida();
    void PreencheLinhas();
    void PreencheProcessos();
    void SelecionaLinha(double id);
    void AposAbrir();
    void HabilitaImprime();
    bool showing_ = false;
    bool ajustando_ = false;
    bool buscando_ = false;
    bool emShow_ = false;
    double linhaAtual_ = -1;
};

// The list's single process-wide instance (the last one created).
extern TF_PesagemDesossa* F_PesagemDesossa;
