// The printed list of accounting inconsistencies: heading with company and period, one line per
// inconsistency with its whole error text, sent straight to the printer.
#include "ui/base/Erro.h"

using report::Component;
using report::mm;

namespace {
QRectF r(double x, double y, double w, double h) { return QRectF(mm(x), mm(y), mm(w), mm(h)); }
QFont fonte(double pontos = 8, bool negrito = false) { return report::reportFont(QStringLiteral("Arial"), pontos, negrito); }
constexpr double kLargura = 210 - 2 * 6.35;
}  // namespace

void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio() {
    Relatorio.Name = QStringLiteral("Relatorio");
    Relatorio.DataPipeline = &Q_Inconsistencia;

    report::Band* h = Relatorio.PageHeader();
    h->Height = mm(27);
    h->addLabel(QStringLiteral("pplbTitulo"), QStringLiteral("Relação Inconsistências Contabilização"), r(0, 0, kLargura, 8),
                fonte(13, true), Qt::AlignHCenter | Qt::AlignVCenter);
    h->addLabel(QStringLiteral("pplbRotEmpresa"), QStringLiteral("Empresa:"), r(0, 10, 18, 5), fonte(9, true));
    Component* empresa = h->addLabel(QStringLiteral("pplbEmpresa"), QString(), r(19, 10, 120, 5), fonte(9));
    h->addLabel(QStringLiteral("pplbRotPeriodo"), QStringLiteral("Período:"), r(0, 15.5, 18, 5), fonte(9, true));
    Component* periodo = h->addLabel(QStringLiteral("pplbPeriodo"), QString(), r(19, 15.5, 80, 5), fonte(9));
    h->addLabel(QStringLiteral("pplbColEmpresa"), QStringLiteral("Empresa"), r(0, 21, 16, 5), fonte(8, true));
    h->addLabel(QStringLiteral("pplbColEspecie"), QStringLiteral("Espécie"), r(17, 21, 20, 5), fonte(8, true));
    h->addLabel(QStringLiteral("pplbColData"), QStringLiteral("Data"), r(38, 21, 20, 5), fonte(8, true));
    h->addLabel(QStringLiteral("pplbColChave"), QStringLiteral("Chave"), r(59, 21, 50, 5), fonte(8, true));
    h->add(Component::Line, QStringLiteral("pplnCabecalho"), r(0, 26.5, kLargura, 0));

    report::Band* d = Relatorio.Detail();
    d->Height = mm(10);
    d->addDBText(QStringLiteral("ppdbEmpresa"), QStringLiteral("CODIGO_EMPRESA"), r(0, 0.5, 16, 4.5), fonte(8));
    d->addDBText(QStringLiteral("ppdbEspecie"), QStringLiteral("ESPECIE"), r(17, 0.5, 20, 4.5), fonte(8));
    d->addDBText(QStringLiteral("ppdbData"), QStringLiteral("DATA"), r(38, 0.5, 20, 4.5), fonte(8));
    d->addDBText(QStringLiteral("ppdbChave"), QStringLiteral("CHAVE"), r(59, 0.5, 60, 4.5), fonte(8));
    d->addDBText(QStringLiteral("ppdbDocumento"), QStringLiteral("DOCUMENTO"), r(120, 0.5, kLargura - 120, 4.5), fonte(8));
    Component* erro = d->add(Component::Memo, QStringLiteral("ppdbDescricaoErro"), r(4, 5, kLargura - 4, 4.5));
    erro->Font = fonte(8);
    erro->Stretch = true;
    d->BeforePrint = [this, erro] {
        erro->Lines = QStringList{Q_Inconsistencia.FieldByName(QStringLiteral("DESCRICAO_ERRO")).AsString()};
    };

    report::Band* f = Relatorio.PageFooter();
    f->Height = mm(8);
    f->add(Component::Line, QStringLiteral("pplnRodape"), r(0, 1, kLargura, 0));
    f->addLabel(QStringLiteral("pplbProduto"), QStringLiteral("Vorka - Sistemas Corporativos"), r(0, 2, 70, 5), fonte(7));
    f->addLabel(QStringLiteral("pplbEmissao"), QStringLiteral("Emissão:"), r(80, 2, 15, 5), fonte(7));
    Component* emissao = f->add(Component::SystemVariable, QStringLiteral("ppsvEmissao"), r(95, 2, 35, 5));
    emissao->Var = Component::PrintDateTime;
    emissao->Font = fonte(7);
    f->addLabel(QStringLiteral("pplbPagina"), QStringLiteral("Pag.:"), r(160, 2, 10, 5), fonte(7));
    Component* pagina = f->add(Component::SystemVariable, QStringLiteral("ppsvPagina"), r(170, 2, kLargura - 170, 5));
    pagina->Var = Component::PageNumber;
    pagina->Font = fonte(7);

    Relatorio.BeforePrint = [this, empresa, periodo] {
        empresa->Caption = sEmpresaContabil;
        periodo->Caption = sPeriodoContabil;
    };
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // Straight to the printer, no preview.
    Relatorio.DeviceType = QStringLiteral("Printer");
    Relatorio.Print();
}
