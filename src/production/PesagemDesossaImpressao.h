#pragma once
// Production entry report: the box weights recorded for one production order, grouped by
// species, product and (optionally) carcass quality, as an analytic report listing every weight
// or a synthetic one with totals only. Opened from the production-entry list.
#include "oradb/query.h"
#include "platform/report/Report.h"
#include "ui/base/PrintForm5.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <functional>

class TF_PesagemDesossa;

class TCF_PesagemDesossaImpressao : public TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TCF_PesagemDesossaImpressao(QWidget* owner = nullptr);

    QGroupBox* RadioGroup1;  // "Tipo de Impressão do Relatório"
    QButtonGroup* RadioGroup1Itens;
    QRadioButton* rbAnalitico;
    QRadioButton* rbSintetico;
    QCheckBox* ckBoxQuebra;
    int ItemIndex() const { return RadioGroup1Itens->checkedId(); }
    void setItemIndex(int i);

    oradb::Query Q_Relatorio;
    oradb::Query Q_RelatorioSintetico;
    oradb::Query Q_Peso;
    oradb::Query Q_SomaProduto;
    oradb::Query Q_SomaEspecie;
    oradb::Query Q_SomaTotal;

    report::Report ppReportAnalitico;
    report::Report ppReportSintetico;

    // Analytic report.
    report::Component* ppImage1;
    report::Group* ppGroup5;  // species
    report::Group* ppGroup3;  // product
    report::Group* ppGroup1;  // quality
    report::Group* ppGroup2;  // species, innermost: the quality subtotal
    report::Band* ppDetailBand1;
    report::Component* ppMemo2;
    report::Band* ppGroupFooterBand2;
    report::Component* lblSubTotalPecas;
    report::Component* lblSubTotalPeso;
    report::Band* ppGroupFooterBand3;
    report::Component* lblProdutoPecas;
    report::Component* lblProdutoPeso;
    report::Component* lblTaraMedia;
    report::Band* ppGroupFooterBand5;
    report::Component* lblEspeciePecas;
    report::Component* lblEspeciePeso;
    report::Band* ppSummaryBand1;
    report::Component* lblTotalPecas;
    report::Component* lblTotalPeso;

    // Synthetic report.
    report::Component* ppImage2;
    report::Group* ppGroup6;  // species
    report::Group* ppGroup4;  // product
    report::Band* ppDetailBand2;

private:
    void montaAnalitico();
    void montaSintetico();
};

class TF_PesagemDesossaImpressao : public TCF_PesagemDesossaImpressao {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaImpressao(QWidget* owner = nullptr);

    // The order to report, read from the list at the moment of the click.
    struct Origem {
        double CodigoEmpresa = 0;
        double OrdemProducao = 0;
        double DataDesossa = 0;  // day number
    };
    std::function<Origem()> LeOrigem;

    double SubTotalPeso = 0;
    double SubTotalPeca = 0;

    void B_VisualizaClick(QObject* sender) override;

    void ppReportAnaliticoBeforePrint();
    void ppReportSinteticoBeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand1AfterPrint();
    void ppGroupFooterBand2BeforePrint();
    void ppGroupFooterBand2AfterPrint();
    void ppGroupFooterBand3BeforePrint();
    void ppGroupFooterBand5BeforePrint();
    void ppSummaryBand1BeforePrint();

private:
    void CarregaLogotipo(report::Component* imagem);
    void FechaConsultas();
};

// "&Imprime" of the production-entry list: the report of the list's current order and date,
// shown modally with the list as owner and released afterwards.
void AbreImpressaoPesagemDesossa(TF_PesagemDesossa& lista);
