#include "production/PesagemDesossaImpressao.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"
#include "production/PesagemDesossa.h"
#include "ui/base/Preview.h"

#include <QVBoxLayout>

using report::Component;
using report::mm;

namespace {

const QString kTag = QStringLiteral("/*PRG# 5108*/");

// FROM and WHERE shared by both report statements.
void fromWhere(oradb::Strings& sql) {
    sql.Add(QStringLiteral("  FROM VORKA_VEN.PRODUTO PROD,"));
    sql.Add(QStringLiteral("       VORKA_PCP.PROCEDENCIA PROC,"));
    sql.Add(QStringLiteral("       VORKA_PEC.PESAGEM_DESOSSA PESD,"));
    sql.Add(QStringLiteral("       VORKA_PCP.ORDEM_PRODUCAO ORDP,"));
    sql.Add(QStringLiteral("       VORKA_PEC.QUALIDADE_CARCACA QUAL,"));
    sql.Add(QStringLiteral("       VORKA_PEC.ESPECIE_GADO ESPG,"));
    sql.Add(QStringLiteral("       (SELECT :QUEBRA_QUALIDADE QUEBRA FROM DUAL) P"));
    sql.Add(QStringLiteral(" WHERE PESD.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO"));
    sql.Add(QStringLiteral("   AND ORDP.ID_PROCEDENCIA = PROC.ID_PROCEDENCIA"));
    sql.Add(QStringLiteral("   AND ORDP.ID_ORDEM_PRODUCAO = PESD.ID_ORDEM_PRODUCAO"));
    sql.Add(QStringLiteral("   AND PESD.ID_ESPECIE_GADO = ESPG.ID_ESPECIE_GADO(+)"));
    sql.Add(QStringLiteral("   AND PESD.ID_QUALIDADE_CARCACA = QUAL.ID_QUALIDADE_CARCACA(+)"));
    sql.Add(QStringLiteral("   AND ORDP.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    sql.Add(QStringLiteral("   AND ORDP.DATA = :DATA_DESOSSA"));
    sql.Add(QStringLiteral("   AND PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO"));
}

void preparaConsulta(oradb::Query& q, const char* nome) {
    q.setObjectName(QString::fromLatin1(nome));
    q.setDatabaseName(db::kDataBase);
}

QFont fonte(double pontos = 8, bool negrito = false) { return report::reportFont(QStringLiteral("Arial"), pontos, negrito); }

QRectF r(double x, double y, double w, double h) { return QRectF(mm(x), mm(y), mm(w), mm(h)); }

const Qt::Alignment kDireita = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment kCentro = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr double kLargura = 210 - 2 * 6.35;  // printable width of the page, mm

// Page header with the logo, the title and the order's data.
Component* cabecalho(report::Report& rep, const QString& imagem, const QString& titulo) {
    report::Band* b = rep.PageHeader();
    b->Name = QStringLiteral("ppHeaderBand");
    b->Height = mm(34);
    Component* img = b->add(Component::Image, imagem, r(0, 0, 38, 22));
    img->Stretch = true;
    b->addLabel(QStringLiteral("lblTitulo"), titulo, r(42, 0, kLargura - 42, 9), fonte(14, true));
    const QFont rot = fonte(9, true), val = fonte(9);
    b->addLabel(QStringLiteral("lblOrdem"), QStringLiteral("Ordem de Produção:"), r(42, 11, 38, 5.5), rot);
    b->addDBText(QStringLiteral("dbOrdem"), QStringLiteral("ID_ORDEM_PRODUCAO"), r(81, 11, 34, 5.5), val);
    b->addLabel(QStringLiteral("lblProcedencia"), QStringLiteral("Procedência:"), r(118, 11, 28, 5.5), rot);
    b->addDBText(QStringLiteral("dbProcedencia"), QStringLiteral("DESCRICAO_PROCEDENCIA"), r(147, 11, kLargura - 147, 5.5), val);
    b->addLabel(QStringLiteral("lblData"), QStringLiteral("Data:"), r(42, 17, 38, 5.5), rot);
    b->addDBText(QStringLiteral("dbData"), QStringLiteral("DATA"), r(81, 17, 34, 5.5), val, Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("dd/mm/yyyy"));
    b->addLabel(QStringLiteral("lblPlaca"), QStringLiteral("Placa:"), r(118, 17, 28, 5.5), rot);
    b->addDBText(QStringLiteral("dbPlaca"), QStringLiteral("PLACA"), r(147, 17, 40, 5.5), val);
    b->addLabel(QStringLiteral("lblEstimado"), QStringLiteral("Total Estimado:"), r(42, 23, 38, 5.5), rot);
    b->addDBText(QStringLiteral("dbQuantidade"), QStringLiteral("QUANTIDADE"), r(81, 23, 34, 5.5), val);
    b->addLabel(QStringLiteral("lblCertificado"), QStringLiteral("N. Certificado:"), r(118, 23, 28, 5.5), rot);
    b->addDBText(QStringLiteral("dbCertificado"), QStringLiteral("NUMERO_CERTIFICADO"), r(147, 23, kLargura - 147, 5.5), val);
    b->add(Component::Line, QStringLiteral("lnCabecalho"), r(0, 31, kLargura, 0));
    return img;
}

void rodape(report::Report& rep) {
    report::Band* b = rep.PageFooter();
    b->Name = QStringLiteral("ppFooterBand");
    b->Height = mm(9);
    b->add(Component::Line, QStringLiteral("lnRodape"), r(0, 1, kLargura, 0));
    b->addLabel(QStringLiteral("lblVorka"), QStringLiteral("Vorka - Sistemas Corporativos"), r(0, 2.5, 70, 5), fonte(7));
    Component* data = b->add(Component::SystemVariable, QStringLiteral("ppSystemVariable1"), r(70, 2.5, 57, 5));
    data->Var = Component::PrintDateTime;
    data->Font = fonte(7);
    data->Alignment = kCentro;
    Component* pag = b->add(Component::SystemVariable, QStringLiteral("ppSystemVariable2"), r(127, 2.5, kLargura - 127, 5));
    pag->Var = Component::PageNofM;
    pag->Font = fonte(7);
    pag->Alignment = kDireita;
}

// "Espécie:" with the species in a box.
void cabecalhoEspecie(report::Band* b) {
    b->Height = mm(9);
    b->add(Component::Shape, QStringLiteral("shpEspecie"), r(0, 1.5, kLargura, 6.5));
    b->addLabel(QStringLiteral("lblEspecie"), QStringLiteral("Espécie:"), r(2, 2, 18, 5.5), fonte(10, true));
    b->addDBText(QStringLiteral("dbEspecie"), QStringLiteral("DESCRICAO_ESPECIE_GADO"), r(21, 2, 120, 5.5), fonte(10, true));
}

void cabecalhoProduto(report::Band* b) {
    b->Height = mm(7);
    b->addLabel(QStringLiteral("lblProduto"), QStringLiteral("Produto:"), r(4, 1, 16, 5.5), fonte(9, true));
    b->addDBText(QStringLiteral("dbCodigoProduto"), QStringLiteral("CODIGO_PRODUTO"), r(21, 1, 24, 5.5), fonte(9, true));
    b->addDBText(QStringLiteral("dbDescricaoProduto"), QStringLiteral("DESCRICAO_PRODUTO"), r(46, 1, kLargura - 46, 5.5),
                 fonte(9, true));
}

// Pieces and weight at fixed columns: value "Peças", value "Kg".
std::pair<Component*, Component*> pecasPeso(report::Band* b, const QString& prefixo, double y, const QFont& f) {
    Component* pecas = b->addLabel(prefixo + QStringLiteral("Pecas"), QString(), r(96, y, 26, 5), f, kDireita);
    b->addLabel(prefixo + QStringLiteral("RotPecas"), QStringLiteral("Peças"), r(123, y, 12, 5), f);
    Component* peso = b->addLabel(prefixo + QStringLiteral("Peso"), QString(), r(136, y, 30, 5), f, kDireita);
    b->addLabel(prefixo + QStringLiteral("RotPeso"), QStringLiteral("Kg"), r(167, y, 8, 5), f);
    return {pecas, peso};
}

}  // namespace

// ---------------------------------------------------------------- designer base

TCF_PesagemDesossaImpressao::TCF_PesagemDesossaImpressao(QWidget* owner)
    : TF_Print_Form5(owner), ppReportAnalitico(QStringLiteral("ppReportAnalitico")),
      ppReportSintetico(QStringLiteral("ppReportSintetico")) {
    setObjectName(QStringLiteral("F_PesagemDesossaImpressao"));
    setWindowTitle(QStringLiteral("Impressão Pesagens Desossa"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Tipo de Impressão do Relatório"), ClientArea);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rl = new QHBoxLayout(RadioGroup1);
    rbAnalitico = new QRadioButton(QStringLiteral("&Analítico"), RadioGroup1);
    rbAnalitico->setObjectName(QStringLiteral("rbAnalitico"));
    rbSintetico = new QRadioButton(QStringLiteral("&Sintético (Resumo)"), RadioGroup1);
    rbSintetico->setObjectName(QStringLiteral("rbSintetico"));
    rl->addWidget(rbAnalitico);
    rl->addWidget(rbSintetico);
    RadioGroup1Itens = new QButtonGroup(this);
    RadioGroup1Itens->addButton(rbAnalitico, 0);
    RadioGroup1Itens->addButton(rbSintetico, 1);
    rbAnalitico->setChecked(true);
    ckBoxQuebra = new QCheckBox(QStringLiteral("Fazer Quebra Pela Qualidade da Carcaça"), ClientArea);
    ckBoxQuebra->setObjectName(QStringLiteral("ckBoxQuebra"));
    ckBoxQuebra->setChecked(true);
    ClientLayout->addWidget(RadioGroup1);
    ClientLayout->addWidget(ckBoxQuebra);
    ClientLayout->addStretch(1);
    resize(430, 200);

    preparaConsulta(Q_Relatorio, "Q_Relatorio");
    Q_Relatorio.SQL.Add(QStringLiteral("SELECT DISTINCT ") + kTag);
    Q_Relatorio.SQL.Add(QStringLiteral("       ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.QUANTIDADE,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       ORDP.PLACA, ORDP.NUMERO_CERTIFICADO, PROD.CODIGO_PRODUTO,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       PROD.DESCRICAO DESCRICAO_PRODUTO, PROC.DESCRICAO DESCRICAO_PROCEDENCIA,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       ESPG.DESCRICAO DESCRICAO_ESPECIE_GADO,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       DECODE(P.QUEBRA,1,QUAL.ID_QUALIDADE_CARCACA,0) ID_QUALIDADE_CARCACA,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       DECODE(P.QUEBRA,1,QUAL.DESCRICAO,'') DESCRICAO_QUALIDADE_CARCACA,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       PESD.ID_ESPECIE_GADO,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       DECODE(P.QUEBRA,1,PESD.ID_QUALIDADE_CARCACA,0) ID_QUALIDADE_CARCACA,"));
    Q_Relatorio.SQL.Add(QStringLiteral("       PESD.SEQUENCIAL_PRODUTO, :DATA_DESOSSA DATA, PESD.TARA_GANCHEIRA, PESD.TARA_CARRETILHA"));
    fromWhere(Q_Relatorio.SQL);
    Q_Relatorio.SQL.Add(QStringLiteral(" ORDER BY PESD.ID_ESPECIE_GADO, PROD.CODIGO_PRODUTO,"));
    Q_Relatorio.SQL.Add(QStringLiteral("          DECODE(P.QUEBRA,1,PESD.ID_QUALIDADE_CARCACA,0)"));

    preparaConsulta(Q_RelatorioSintetico, "Q_RelatorioSintetico");
    oradb::Strings& s = Q_RelatorioSintetico.SQL;
    s.Add(QStringLiteral("SELECT ") + kTag);
    s.Add(QStringLiteral("       ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.SEQUENCIAL_PRODUTO,"));
    s.Add(QStringLiteral("       ORDP.QUANTIDADE, ORDP.PLACA, ORDP.NUMERO_CERTIFICADO, PROD.CODIGO_PRODUTO,"));
    s.Add(QStringLiteral("       PROD.DESCRICAO DESCRICAO_PRODUTO, PROC.DESCRICAO DESCRICAO_PROCEDENCIA,"));
    s.Add(QStringLiteral("       ESPG.DESCRICAO DESCRICAO_ESPECIE_GADO,"));
    s.Add(QStringLiteral("       DECODE(P.QUEBRA,1,QUAL.ID_QUALIDADE_CARCACA,0) ID_QUALIDADE_CARCACA,"));
    s.Add(QStringLiteral("       DECODE(P.QUEBRA,1,QUAL.DESCRICAO,'') DESCRICAO_QUALIDADE_CARCACA,"));
    s.Add(QStringLiteral("       PESD.ID_ESPECIE_GADO,"));
    s.Add(QStringLiteral("       DECODE(P.QUEBRA,1,PESD.ID_QUALIDADE_CARCACA,0) ID_QUALIDADE_CARCACA,"));
    s.Add(QStringLiteral("       :DATA_DESOSSA DATA,"));
    s.Add(QStringLiteral("       COUNT(PESD.PESO) TOTAL_PECAS,"));
    s.Add(QStringLiteral("       SUM(PESD.PESO) TOTAL_PESO"));
    fromWhere(s);
    s.Add(QStringLiteral(" GROUP BY PESD.ID_ESPECIE_GADO, PROD.CODIGO_PRODUTO, PROD.DESCRICAO, ORDP.ID_ORDEM_PRODUCAO,"));
    s.Add(QStringLiteral("          ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.SEQUENCIAL_PRODUTO, ORDP.QUANTIDADE,"));
    s.Add(QStringLiteral("          ORDP.PLACA, PROC.DESCRICAO, ESPG.DESCRICAO,"));
    s.Add(QStringLiteral("          DECODE(P.QUEBRA,1,QUAL.ID_QUALIDADE_CARCACA,0),"));
    s.Add(QStringLiteral("          DECODE(P.QUEBRA,1,QUAL.DESCRICAO,''),"));
    s.Add(QStringLiteral("          DECODE(P.QUEBRA,1,PESD.ID_QUALIDADE_CARCACA,0),"));
    s.Add(QStringLiteral("          :DATA_DESOSSA, ORDP.NUMERO_CERTIFICADO"));
    s.Add(QStringLiteral(" ORDER BY PESD.ID_ESPECIE_GADO, PROD.CODIGO_PRODUTO,"));
    s.Add(QStringLiteral("          DECODE(P.QUEBRA,1,PESD.ID_QUALIDADE_CARCACA,0)"));

    preparaConsulta(Q_Peso, "Q_Peso");
    Q_Peso.SQL.Add(QStringLiteral("SELECT /*PRG# 5108*/ PESD.PESO"));
    Q_Peso.SQL.Add(QStringLiteral("  FROM VORKA_PEC.PESAGEM_DESOSSA PESD"));
    Q_Peso.SQL.Add(QStringLiteral(" WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO"));
    Q_Peso.SQL.Add(QStringLiteral("   AND PESD.ID_QUALIDADE_CARCACA = DECODE(:QUALIDADE,0,PESD.ID_QUALIDADE_CARCACA,:QUALIDADE)"));
    Q_Peso.SQL.Add(QStringLiteral("   AND PESD.ID_ESPECIE_GADO = :ESPECIE"));
    Q_Peso.SQL.Add(QStringLiteral("   AND PESD.SEQUENCIAL_PRODUTO = :SEQ_PRODUTO"));
    // Weights in the order they were recorded.
    Q_Peso.SQL.Add(QStringLiteral(" ORDER BY PESD.ID_PESAGEM_DESOSSA"));

    preparaConsulta(Q_SomaProduto, "Q_SomaProduto");
    Q_SomaProduto.SQL.Add(QStringLiteral("SELECT /*PRG# 5108*/ SUM(PESD.PESO) PESO, COUNT(*) QUANTIDADE,"));
    Q_SomaProduto.SQL.Add(QStringLiteral(
        "       ROUND(SUM(NVL(PESD.TARA_GANCHEIRA, 0) + NVL(PESD.TARA_CARRETILHA, 0) + NVL(PESD.TARA_BALANCIM, 0) ) / COUNT(*), 3) TARA_MEDIA"));
    Q_SomaProduto.SQL.Add(QStringLiteral("  FROM VORKA_PEC.PESAGEM_DESOSSA PESD"));
    Q_SomaProduto.SQL.Add(QStringLiteral(" WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO"));
    Q_SomaProduto.SQL.Add(QStringLiteral("   AND PESD.ID_ESPECIE_GADO = :ESPECIE"));
    Q_SomaProduto.SQL.Add(QStringLiteral("   AND PESD.SEQUENCIAL_PRODUTO = :SEQ_PRODUTO"));

    preparaConsulta(Q_SomaEspecie, "Q_SomaEspecie");
    Q_SomaEspecie.SQL.Add(QStringLiteral("SELECT /*PRG# 5108*/ SUM(PESD.PESO) PESO, COUNT(*) QUANTIDADE"));
    Q_SomaEspecie.SQL.Add(QStringLiteral("  FROM VORKA_PEC.PESAGEM_DESOSSA PESD"));
    Q_SomaEspecie.SQL.Add(QStringLiteral(" WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO"));
    Q_SomaEspecie.SQL.Add(QStringLiteral("   AND PESD.ID_ESPECIE_GADO = :ESPECIE"));

    preparaConsulta(Q_SomaTotal, "Q_SomaTotal");
    Q_SomaTotal.SQL.Add(QStringLiteral("SELECT /*PRG# 5108*/ SUM(PESD.PESO) PESO, COUNT(*) QUANTIDADE"));
    Q_SomaTotal.SQL.Add(QStringLiteral("  FROM VORKA_PEC.PESAGEM_DESOSSA PESD"));
    Q_SomaTotal.SQL.Add(QStringLiteral(" WHERE PESD.ID_ORDEM_PRODUCAO = :ORDEM_PRODUCAO"));

    montaAnalitico();
    montaSintetico();
}

void TCF_PesagemDesossaImpressao::setItemIndex(int i) {
    if (QAbstractButton* b = RadioGroup1Itens->button(i)) b->setChecked(true);
}

void TCF_PesagemDesossaImpressao::montaAnalitico() {
    report::Report& rep = ppReportAnalitico;
    rep.DataPipeline = &Q_Relatorio;
    rep.DefaultFileDeviceType = QStringLiteral("PDF");
    ppImage1 = cabecalho(rep, QStringLiteral("ppImage1"), QStringLiteral("Resumo de Pesagem para Desossa - Analítico"));
    rodape(rep);

    ppGroup5 = rep.addGroup(QStringLiteral("ppGroup5"), QStringLiteral("ID_ESPECIE_GADO"));
    ppGroup3 = rep.addGroup(QStringLiteral("ppGroup3"), QStringLiteral("CODIGO_PRODUTO"));
    ppGroup1 = rep.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("ID_QUALIDADE_CARCACA"));
    ppGroup2 = rep.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("ID_ESPECIE_GADO"));

    cabecalhoEspecie(ppGroup5->Header.get());
    ppGroupFooterBand5 = ppGroup5->Footer.get();
    ppGroupFooterBand5->Name = QStringLiteral("ppGroupFooterBand5");
    ppGroupFooterBand5->Height = mm(9);
    ppGroupFooterBand5->addLabel(QStringLiteral("lblTotalEspecie"), QStringLiteral("Total da Espécie: "), r(4, 1.5, 50, 5),
                                 fonte(9, true));
    std::tie(lblEspeciePecas, lblEspeciePeso) = pecasPeso(ppGroupFooterBand5, QStringLiteral("lblEspecie"), 1.5, fonte(9, true));

    cabecalhoProduto(ppGroup3->Header.get());
    ppGroupFooterBand3 = ppGroup3->Footer.get();
    ppGroupFooterBand3->Name = QStringLiteral("ppGroupFooterBand3");
    ppGroupFooterBand3->Height = mm(7);
    ppGroupFooterBand3->addLabel(QStringLiteral("lblTotalProduto"), QStringLiteral("Total do Produto: "), r(8, 1, 40, 5),
                                 fonte(8, true));
    std::tie(lblProdutoPecas, lblProdutoPeso) = pecasPeso(ppGroupFooterBand3, QStringLiteral("lblProduto"), 1, fonte(8, true));
    ppGroupFooterBand3->addLabel(QStringLiteral("lblRotTaraMedia"), QStringLiteral("Tara Média"), r(50, 1, 20, 5), fonte(8));
    lblTaraMedia = ppGroupFooterBand3->addLabel(QStringLiteral("lblTaraMedia"), QString(), r(70, 1, 17, 5), fonte(8), kDireita);
    ppGroupFooterBand3->addLabel(QStringLiteral("lblRotTaraKg"), QStringLiteral("Kg"), r(88, 1, 7, 5), fonte(8));

    // The quality group only forces the inner footer at each change of quality.
    ppGroup1->Header->Height = 0;
    ppGroup1->Footer->Height = 0;
    ppGroup2->Header->Height = 0;
    ppGroupFooterBand2 = ppGroup2->Footer.get();
    ppGroupFooterBand2->Name = QStringLiteral("ppGroupFooterBand2");
    ppGroupFooterBand2->Height = mm(6);
    ppGroupFooterBand2->addLabel(QStringLiteral("lblQualidade"), QStringLiteral("Qualidade:"), r(8, 0.5, 18, 5), fonte(8));
    ppGroupFooterBand2->addDBText(QStringLiteral("dbQualidade"), QStringLiteral("DESCRICAO_QUALIDADE_CARCACA"),
                                  r(27, 0.5, 50, 5), fonte(8));
    ppGroupFooterBand2->addLabel(QStringLiteral("lblSubtotal"), QStringLiteral("Subtotal"), r(80, 0.5, 16, 5), fonte(8, true));
    std::tie(lblSubTotalPecas, lblSubTotalPeso) = pecasPeso(ppGroupFooterBand2, QStringLiteral("lblSubTotal"), 0.5, fonte(8));

    ppDetailBand1 = rep.Detail();
    ppDetailBand1->Name = QStringLiteral("ppDetailBand1");
    ppDetailBand1->Height = mm(5);
    ppMemo2 = ppDetailBand1->add(Component::Memo, QStringLiteral("ppMemo2"), r(8, 0.5, kLargura - 8, 4));
    ppMemo2->Font = fonte(8);
    ppMemo2->Stretch = true;

    ppSummaryBand1 = rep.Summary();
    ppSummaryBand1->Name = QStringLiteral("ppSummaryBand1");
    ppSummaryBand1->Height = mm(10);
    ppSummaryBand1->add(Component::Line, QStringLiteral("lnTotalGeral"), r(0, 1, kLargura, 0));
    ppSummaryBand1->addLabel(QStringLiteral("lblTotalGeral"), QStringLiteral("Total Geral"), r(4, 2.5, 40, 6), fonte(10, true));
    std::tie(lblTotalPecas, lblTotalPeso) = pecasPeso(ppSummaryBand1, QStringLiteral("lblTotal"), 3, fonte(10, true));
}

void TCF_PesagemDesossaImpressao::montaSintetico() {
    report::Report& rep = ppReportSintetico;
    rep.DataPipeline = &Q_RelatorioSintetico;
    rep.DefaultFileDeviceType = QStringLiteral("PDF");
    ppImage2 = cabecalho(rep, QStringLiteral("ppImage2"), QStringLiteral("Resumo de Pesagem para Desossa - Sintético"));
    rodape(rep);

    ppGroup6 = rep.addGroup(QStringLiteral("ppGroup6"), QStringLiteral("ID_ESPECIE_GADO"), true);
    ppGroup4 = rep.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("CODIGO_PRODUTO"), true);
    const QString fPecas = QStringLiteral("#,0;-#,0");
    const QString fPeso = QStringLiteral("#,0.000;-#,0.000");
    auto somas = [&](report::Band* b, const QString& prefixo, double y, const QFont& f, report::Group* reset) {
        auto [pecas, peso] = pecasPeso(b, prefixo, y, f);
        pecas->kind = Component::DBCalc;
        pecas->DataField = QStringLiteral("TOTAL_PECAS");
        pecas->DisplayFormat = fPecas;
        pecas->ResetGroup = reset;
        peso->kind = Component::DBCalc;
        peso->DataField = QStringLiteral("TOTAL_PESO");
        peso->DisplayFormat = fPeso;
        peso->ResetGroup = reset;
    };

    cabecalhoEspecie(ppGroup6->Header.get());
    report::Band* fe = ppGroup6->Footer.get();
    fe->Name = QStringLiteral("ppGroupFooterBand6");
    fe->Height = mm(9);
    fe->addLabel(QStringLiteral("lblTotalEspecie"), QStringLiteral("Total Espécie:"), r(4, 1.5, 50, 5), fonte(9, true));
    somas(fe, QStringLiteral("dbcEspecie"), 1.5, fonte(9, true), ppGroup6);

    cabecalhoProduto(ppGroup4->Header.get());
    report::Band* fp = ppGroup4->Footer.get();
    fp->Name = QStringLiteral("ppGroupFooterBand4");
    fp->Height = mm(7);
    fp->addLabel(QStringLiteral("lblTotalProduto"), QStringLiteral("Total Produto:"), r(8, 1, 40, 5), fonte(8, true));
    somas(fp, QStringLiteral("dbcProduto"), 1, fonte(8, true), ppGroup4);

    ppDetailBand2 = rep.Detail();
    ppDetailBand2->Name = QStringLiteral("ppDetailBand2");
    ppDetailBand2->Height = mm(5.5);
    ppDetailBand2->addLabel(QStringLiteral("lblQualidade"), QStringLiteral("Qualidade:"), r(8, 0.25, 18, 5), fonte(8));
    ppDetailBand2->addDBText(QStringLiteral("dbQualidade"), QStringLiteral("DESCRICAO_QUALIDADE_CARCACA"), r(27, 0.25, 60, 5),
                             fonte(8));
    ppDetailBand2->addDBText(QStringLiteral("dbTotalPecas"), QStringLiteral("TOTAL_PECAS"), r(96, 0.25, 26, 5), fonte(8),
                             kDireita, fPecas);
    ppDetailBand2->addLabel(QStringLiteral("lblRotPecas"), QStringLiteral("Peças"), r(123, 0.25, 12, 5), fonte(8));
    ppDetailBand2->addDBText(QStringLiteral("dbTotalPeso"), QStringLiteral("TOTAL_PESO"), r(136, 0.25, 30, 5), fonte(8),
                             kDireita, fPeso);
    ppDetailBand2->addLabel(QStringLiteral("lblRotPeso"), QStringLiteral("Kg"), r(167, 0.25, 8, 5), fonte(8));

    report::Band* s = rep.Summary();
    s->Name = QStringLiteral("ppSummaryBand2");
    s->Height = mm(10);
    s->add(Component::Line, QStringLiteral("lnTotalGeral"), r(0, 1, kLargura, 0));
    s->addLabel(QStringLiteral("lblTotalGeral"), QStringLiteral("Total Geral:"), r(4, 2.5, 40, 6), fonte(10, true));
    somas(s, QStringLiteral("dbcTotal"), 3, fonte(10, true), nullptr);
}

// ---------------------------------------------------------------- screen

TF_PesagemDesossaImpressao::TF_PesagemDesossaImpressao(QWidget* owner) : TCF_PesagemDesossaImpressao(owner) {
    // One action for both buttons; the sender tells print from preview.
    EventoImprimeFilho = [this](QObject* s) { B_VisualizaClick(s); };

    ppReportAnalitico.BeforePrint = [this] { ppReportAnaliticoBeforePrint(); };
    ppReportSintetico.BeforePrint = [this] { ppReportSinteticoBeforePrint(); };
    ppDetailBand1->BeforePrint = [this] { ppDetailBand1BeforePrint(); };
    ppDetailBand1->AfterPrint = [this] { ppDetailBand1AfterPrint(); };
    ppGroupFooterBand2->BeforePrint = [this] { ppGroupFooterBand2BeforePrint(); };
    ppGroupFooterBand2->AfterPrint = [this] { ppGroupFooterBand2AfterPrint(); };
    ppGroupFooterBand3->BeforePrint = [this] { ppGroupFooterBand3BeforePrint(); };
    ppGroupFooterBand5->BeforePrint = [this] { ppGroupFooterBand5BeforePrint(); };
    ppSummaryBand1->BeforePrint = [this] { ppSummaryBand1BeforePrint(); };
}

void TF_PesagemDesossaImpressao::FechaConsultas() {
    Q_Relatorio.Close();
    Q_RelatorioSintetico.Close();
}

void TF_PesagemDesossaImpressao::B_VisualizaClick(QObject* sender) {
    TF_Print_Form5::B_VisualizaClick(sender);
    const bool analitico = ItemIndex() == 0;
    oradb::Query& q = analitico ? Q_Relatorio : Q_RelatorioSintetico;
    report::Report& rep = analitico ? ppReportAnalitico : ppReportSintetico;

    q.Close();
    const Origem o = LeOrigem ? LeOrigem() : Origem{};
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(o.CodigoEmpresa);
    q.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(o.OrdemProducao);
    q.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(o.DataDesossa);
    q.ParamByName(QStringLiteral("QUEBRA_QUALIDADE")).setAsInteger(ckBoxQuebra->isChecked() ? 1 : 0);
    q.Open();
    if (q.IsEmpty()) {
        platform::MessageBox(QStringLiteral("Não há nada a ser impresso!!!"), QStringLiteral("Mensagem"), platform::MsgIcon::None);
        platform::abort();
    }

    if (sender == B_Imprime) {
        rep.AllowPrintToFile = true;
        rep.DeviceType = QStringLiteral("Printer");
        rep.Print();  // the queries stay open
        return;
    }
    rep.DeviceType = QStringLiteral("Screen");
    auto* f = new TF_Preview(this);
    try {
        f->Execute(&rep);
    } catch (...) {
        delete f;
        FechaConsultas();
        throw;
    }
    delete f;
    FechaConsultas();
}

void TF_PesagemDesossaImpressao::CarregaLogotipo(Component* imagem) {
    if (!imagem->Visible || imagem->Tag != 0) return;
    imagem->Tag = 1;  // fetched at most once in the life of the screen
    std::shared_ptr<QImage> figura;
    try {
        figura = imagem->Picture;
    } catch (...) {
    }
    std::unique_ptr<QImage> logo;
    try {
        logo = db::LogotipoEmpresa();
    } catch (...) {
    }
    try {
        if (figura && logo) *figura = logo->copy();
    } catch (...) {
    }
}

void TF_PesagemDesossaImpressao::ppReportAnaliticoBeforePrint() {
    CarregaLogotipo(ppImage1);
    ppGroupFooterBand2->Visible = ckBoxQuebra->isChecked();
}

void TF_PesagemDesossaImpressao::ppReportSinteticoBeforePrint() {
    CarregaLogotipo(ppImage2);
    ppDetailBand2->Visible = ckBoxQuebra->isChecked();
}

void TF_PesagemDesossaImpressao::ppDetailBand1BeforePrint() {
    SubTotalPeca = 0;
    SubTotalPeso = 0;
    Q_Peso.Close();
    Q_Peso.ParamByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
    Q_Peso.ParamByName(QStringLiteral("QUALIDADE")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).AsFloat());
    Q_Peso.ParamByName(QStringLiteral("ESPECIE")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ESPECIE_GADO")).AsFloat());
    Q_Peso.ParamByName(QStringLiteral("SEQ_PRODUTO")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat());
    Q_Peso.Open();
    SubTotalPeca = Q_Peso.RecordCount();
    QString texto;
    oradb::Field& peso = Q_Peso.FieldByName(QStringLiteral("PESO"));
    for (Q_Peso.First(); !Q_Peso.Eof(); Q_Peso.Next()) {
        texto += QStringLiteral(" ") + platform::FormatFloat(QStringLiteral("#,##0.000"), peso.AsFloat()) + QStringLiteral(" -");
        SubTotalPeso += peso.AsFloat();
    }
    ppMemo2->Lines.append(texto);
}

void TF_PesagemDesossaImpressao::ppDetailBand1AfterPrint() {
    ppMemo2->Lines.clear();
    lblSubTotalPecas->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), SubTotalPeca);
    lblSubTotalPeso->Caption = platform::FormatFloat(QStringLiteral("#,##0.000"), SubTotalPeso);
}

void TF_PesagemDesossaImpressao::ppGroupFooterBand2BeforePrint() {
    lblSubTotalPecas->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), SubTotalPeca);
    lblSubTotalPeso->Caption = platform::FormatFloat(QStringLiteral("#,##0.000"), SubTotalPeso);
}

void TF_PesagemDesossaImpressao::ppGroupFooterBand2AfterPrint() {
    SubTotalPeca = 0;
    SubTotalPeso = 0;
}

void TF_PesagemDesossaImpressao::ppGroupFooterBand3BeforePrint() {
    Q_SomaProduto.Close();
    Q_SomaProduto.ParamByName(QStringLiteral("ORDEM_PRODUCAO"))
        .setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
    Q_SomaProduto.ParamByName(QStringLiteral("ESPECIE")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ESPECIE_GADO")).AsFloat());
    Q_SomaProduto.ParamByName(QStringLiteral("SEQ_PRODUTO"))
        .setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).AsFloat());
    Q_SomaProduto.Open();
    lblProdutoPecas->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), Q_SomaProduto.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat());
    lblProdutoPeso->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), Q_SomaProduto.FieldByName(QStringLiteral("PESO")).AsFloat());
    lblTaraMedia->Caption = platform::FormatFloat(QStringLiteral("#,##0.000"), Q_SomaProduto.FieldByName(QStringLiteral("TARA_MEDIA")).AsFloat());
}

void TF_PesagemDesossaImpressao::ppGroupFooterBand5BeforePrint() {
    Q_SomaEspecie.Close();
    Q_SomaEspecie.ParamByName(QStringLiteral("ORDEM_PRODUCAO"))
        .setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
    Q_SomaEspecie.ParamByName(QStringLiteral("ESPECIE")).setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ESPECIE_GADO")).AsFloat());
    Q_SomaEspecie.Open();
    lblEspeciePecas->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), Q_SomaEspecie.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat());
    lblEspeciePeso->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), Q_SomaEspecie.FieldByName(QStringLiteral("PESO")).AsFloat());
}

void TF_PesagemDesossaImpressao::ppSummaryBand1BeforePrint() {
    Q_SomaTotal.Close();
    Q_SomaTotal.ParamByName(QStringLiteral("ORDEM_PRODUCAO"))
        .setAsFloat(Q_Relatorio.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat());
    Q_SomaTotal.Open();
    lblTotalPecas->Caption = platform::FormatFloat(QStringLiteral("#,##0.00"), Q_SomaTotal.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat());
    lblTotalPeso->Caption = platform::FormatFloat(QStringLiteral("#,##0.000"), Q_SomaTotal.FieldByName(QStringLiteral("PESO")).AsFloat());
}

void AbreImpressaoPesagemDesossa(TF_PesagemDesossa& lista) {
    auto* f = new TF_PesagemDesossaImpressao(&lista);
    f->LeOrigem = [&lista] {
        TF_PesagemDesossaImpressao::Origem o;
        o.CodigoEmpresa = lista.Q_PesagemDesossa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        o.OrdemProducao = lista.Q_PesagemDesossa.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat();
        o.DataDesossa = lista.DataDesossa();
        return o;
    };
    try {
        f->ShowModal();
    } catch (...) {
        delete f;
        throw;
    }
    delete f;
}
