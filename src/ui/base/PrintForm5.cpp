#include "ui/base/PrintForm5.h"

#include "platform/app/Application.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "ui/base/Preview.h"
#include "ui/base/RelatorioExportar.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QUrl>
#include <xlsxwriter.h>

#include <cmath>
#include <vector>

std::function<bool(const QString&)> TF_Print_Form5::AbreComProgramaPadrao = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};
std::function<bool(const QString&)> TF_Print_Form5::AbreComOpenOffice = [](const QString& path) {
    return QProcess::startDetached(QStringLiteral("soffice"), {QStringLiteral("--calc"), path});
};

namespace {
const QString kSobrescrever =
    QStringLiteral("O Arquivo informado já existe. ") + QStringLiteral("\r\n") + QStringLiteral("Deseja sobrescrever o arquivo existente?");
const QString kExportado = QStringLiteral("Relatório exportado com sucesso");

// Excel's default column width, in characters.
constexpr double kLarguraPadrao = 8.43;
// Longest text a cell holds.
constexpr int kMaxTextoCelula = 32767;

// Day numbers are the spreadsheet's own serial dates (days since 1899-12-30).
bool temHora(double d) { return std::fabs(d - std::floor(d)) > 1e-9; }

// Closes a workbook on every path; a failed close is an error of the export.
class Planilha {
public:
    explicit Planilha(const QString& caminho) {
        const QByteArray nome = QDir::toNativeSeparators(caminho).toUtf8();
        wb_ = workbook_new(nome.constData());
        if (!wb_) throw platform::Exception(QStringLiteral("Não foi possível criar a planilha ") + caminho);
        data_ = workbook_add_format(wb_);
        format_set_num_format(data_, "dd/mm/yyyy");
        dataHora_ = workbook_add_format(wb_);
        format_set_num_format(dataHora_, "dd/mm/yyyy hh:mm:ss");
    }
    ~Planilha() {
        if (wb_) workbook_close(wb_);
    }
    lxw_worksheet* folha(const QString& nome) {
        lxw_worksheet* ws = workbook_add_worksheet(wb_, nome.isEmpty() ? nullptr : nome.toUtf8().constData());
        if (!ws) throw platform::Exception(QStringLiteral("Não foi possível criar a folha ") + nome);
        return ws;
    }
    void texto(lxw_worksheet* ws, int lin, int col, const QString& t) {
        check(worksheet_write_string(ws, lxw_row_t(lin), lxw_col_t(col), t.left(kMaxTextoCelula).toUtf8().constData(), nullptr));
    }
    void numero(lxw_worksheet* ws, int lin, int col, double v) {
        check(worksheet_write_number(ws, lxw_row_t(lin), lxw_col_t(col), v, nullptr));
    }
    void dataHora(lxw_worksheet* ws, int lin, int col, double d) {
        check(worksheet_write_number(ws, lxw_row_t(lin), lxw_col_t(col), d, temHora(d) ? dataHora_ : data_));
    }
    void largura(lxw_worksheet* ws, int col, double w) {
        check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), w, nullptr));
    }
    void salva() {
        lxw_error e = workbook_close(wb_);
        wb_ = nullptr;
        check(e);
    }

private:
    static void check(lxw_error e) {
        if (e != LXW_NO_ERROR) throw platform::Exception(QString::fromUtf8(lxw_strerror(e)));
    }
    lxw_workbook* wb_ = nullptr;
    lxw_format* data_ = nullptr;
    lxw_format* dataHora_ = nullptr;
};
}  // namespace

bool ConfirmaSobrescrever(const QString& caminho) {
    if (!QFile::exists(caminho)) return true;
    return platform::MessageBox(kSobrescrever, QStringLiteral("Aviso"), platform::MsgIcon::Warning,
                                QMessageBox::Yes | QMessageBox::No) == platform::mrYes;
}

namespace textos_relatorio {
QStringList Sair() { return {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}; }
QStringList DicaSair()
{
    return {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")};
}
QStringList Imprime() { return {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")}; }
QStringList DicaImprime()
{
    return {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"), QStringLiteral("Print the report")};
}
}  // namespace textos_relatorio

TF_Print_Form5::TF_Print_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    ToolButton6 = addToolDivider(QStringLiteral("ToolButton6"));
    B_Visualiza = addToolButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibir o relatório em vídeo"), QStyle::SP_FileDialogContentsView);
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"), QStyle::SP_DialogSaveButton);
    B_Exportar = addToolButton(QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"), QStringLiteral("Exportar"),
                               QStyle::SP_DriveFDIcon);
    B_Envia = addToolButton(QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"),
                            QStyle::SP_ArrowForward);
    B_Exportar->hide();
    B_Envia->hide();
    // "&Sair" closes the row of buttons, followed by a divider.
    if (auto* linha = qobject_cast<QBoxLayout*>(B_Sair->parentWidget()->layout())) {
        linha->removeWidget(B_Sair);
        linha->insertWidget(linha->indexOf(B_Envia) + 1, B_Sair);
    }
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton1 = addToolDivider(QStringLiteral("ToolButton1"));

    siLang_F_Print_Form5 = new platform::siLang(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    // The base's caption only: a report screen's own caption stays.
    const QStringList titulo = {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")};
    siLang_F_Print_Form5->add([this, titulo](int idioma) {
        if (titulo.contains(windowTitle())) setWindowTitle(platform::siLang::pick(titulo, idioma));
    });
    const struct {
        QObject* alvo;
        const char* propriedade;
        QStringList textos;
    } textos[] = {
        {B_Visualiza, "text", {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")}},
        {B_Imprime, "text", textos_relatorio::Imprime()},
        {B_Envia, "text", {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")}},
        {B_Sair, "text", textos_relatorio::Sair()},
        {B_Visualiza, "toolTip",
         {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
          QStringLiteral("View the report on video")}},
        {B_Imprime, "toolTip", textos_relatorio::DicaImprime()},
        {B_Envia, "toolTip", {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")}},
        {B_Sair, "toolTip", textos_relatorio::DicaSair()},
    };
    for (const auto& t : textos)
        siLang_F_Print_Form5->add(t.alvo, t.propriedade, t.textos);
    // FormCreate: pending messages first, then the click guard over the descendant's handlers.
    FormCreate();
    EventoVisualizaFilho = [this](QObject* s) { B_VisualizaClick(s); };
    EventoImprimeFilho = [this](QObject* s) { B_ImprimeClick(s); };
    platform::connect(B_Visualiza, &QToolButton::clicked, this, [this] { VisualizaProtegido(B_Visualiza); });
    platform::connect(B_Imprime, &QToolButton::clicked, this, [this] { ImprimeProtegido(B_Imprime); });
}

QPrintDialog* TF_Print_Form5::PrintDialog1() {
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

void TF_Print_Form5::B_ConfiguraClick() { platform::showModal(PrintDialog1()); }

void TF_Print_Form5::Protegido(QObject* sender, const std::function<void(QObject*)>& handler) {
    RemoveFocus();
    if (BotaoClicado) platform::abort();
    BotaoClicado = true;
    struct Libera {
        bool& flag;
        ~Libera() { flag = false; }
    } libera{BotaoClicado};
    if (handler) handler(sender);
}

void TF_Print_Form5::VisualizaProtegido(QObject* sender) { Protegido(sender, EventoVisualizaFilho); }
void TF_Print_Form5::ImprimeProtegido(QObject* sender) { Protegido(sender, EventoImprimeFilho); }

void TF_Print_Form5::Preview(QObject*, report::Report* report) {
    auto* f = platform::Application::instance().CreateForm<TF_Preview>();
    try {
        f->Execute(report);
    } catch (...) {
        delete f;
        throw;
    }
    delete f;
}

QString TF_Print_Form5::DisplayText(oradb::Field& f) {
    if (f.IsNull()) return QString();
    oradb::Variant v = f.Value();
    if (v.isNumeric())
        return f.DisplayFormat.isEmpty() ? platform::FloatToStr(v.toDouble()) : platform::FormatFloat(f.DisplayFormat, v.toDouble());
    if (v.kind() == oradb::Variant::Date) {
        if (!f.DisplayFormat.isEmpty()) return platform::FormatDateTime(f.DisplayFormat, v.toDateTime());
        return temHora(v.toDateTime()) ? platform::DateTimeToStr(v.toDateTime()) : platform::DateToStr(v.toDateTime());
    }
    return v.toString();
}

void TF_Print_Form5::exportar_excel(oradb::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas) {
    if (!ConfirmaSobrescrever(caminho)) return;
    {
        // The spreadsheet application of the original is the same file writer here.
        Planilha planilha(caminho);
        lxw_worksheet* ws = planilha.folha(QString());
        const int colunas = NumeroTotalColunas == 0 ? Q_Registro.FieldCount() : std::min(NumeroTotalColunas, Q_Registro.FieldCount());
        std::vector<double> larguras(size_t(std::max(colunas, 0)), kLarguraPadrao);
        platform::WaitCursor ampulheta;
        // Header row on its own: a query without rows still gets its titles.
        for (int i = 0; i < colunas; ++i) {
            oradb::Field& f = Q_Registro.Fields(i);
            if (larguras[i] < f.DisplayLabel.size()) larguras[i] = f.DisplayLabel.size() + 3;
            planilha.texto(ws, 0, i, f.DisplayLabel);
        }
        Q_Registro.First();
        int linha = 1;
        while (!Q_Registro.Eof()) {
            for (int i = 0; i < colunas; ++i) {
                oradb::Field& f = Q_Registro.Fields(i);
                const QString texto = DisplayText(f);
                if (!f.IsNull() && larguras[i] < texto.size()) larguras[i] = texto.size() + 5;
                if (f.IsNull()) continue;
                double numero = 0;
                double data = 0;
                if (platform::TryStrToFloat(texto, numero))
                    planilha.numero(ws, linha, i, numero);
                else if (f.Value().kind() == oradb::Variant::Date)
                    planilha.dataHora(ws, linha, i, f.AsDateTime());
                else if (platform::TryStrToDate(texto, data))
                    planilha.dataHora(ws, linha, i, data);
                else
                    planilha.texto(ws, linha, i, texto);
            }
            ++linha;
            Q_Registro.Next();
        }
        for (int i = 0; i < colunas; ++i) planilha.largura(ws, i, larguras[i]);
        planilha.salva();
    }
    platform::MessageBox(kExportado, QStringLiteral("Informação"), platform::MsgIcon::Information);
}

void TF_Print_Form5::exportar_excel2(oradb::Query& Q_Registro, const QString& caminho) {
    try {
        Planilha planilha(caminho);
        lxw_worksheet* ws = planilha.folha(QStringLiteral("Relatório"));
        planilha.folha(QStringLiteral("Sheet2"));
        const int colunas = Q_Registro.FieldCount();
        for (int i = 0; i < colunas; ++i) planilha.texto(ws, 0, i, Q_Registro.Fields(i).DisplayLabel);
        Q_Registro.First();
        int linha = 1;
        while (!Q_Registro.Eof()) {
            for (int i = 0; i < colunas; ++i) {
                oradb::Field& f = Q_Registro.Fields(i);
                if (f.IsNull()) continue;  // a missing value stays an empty cell
                switch (f.dataType) {
                    case oradb::DataType::Float:
                    case oradb::DataType::Integer:
                        planilha.numero(ws, linha, i, f.AsFloat());
                        break;
                    case oradb::DataType::DateTime:
                        planilha.dataHora(ws, linha, i, f.AsDateTime());
                        break;
                    default:
                        planilha.texto(ws, linha, i, DisplayText(f));
                        break;
                }
            }
            ++linha;
            Q_Registro.Next();
        }
        planilha.salva();
    } catch (const platform::Abort&) {
        throw;
    } catch (...) {
        platform::MessageBox(
            QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
            QStringLiteral("Informação"), platform::MsgIcon::Information);
        return;
    }
    if (platform::MessageBox(QStringLiteral("Exportação concluída! ") + QStringLiteral("\r\n") +
                                 QStringLiteral("Deseja visualizar a planilha?"),
                             QStringLiteral(".:: Processo Concluído ::."), platform::MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) == platform::mrYes)
        AbrePlanilha(caminho);
}

bool TF_Print_Form5::AbrePlanilhaExcel(const QString& caminho) {
    try {
        return AbreComProgramaPadrao && AbreComProgramaPadrao(caminho);
    } catch (...) {
        return false;
    }
}

bool TF_Print_Form5::AbrePlanilhaOpenOffice(const QString& caminho) {
    try {
        return AbreComOpenOffice && AbreComOpenOffice(caminho);
    } catch (...) {
        return false;
    }
}

void TF_Print_Form5::AbrePlanilha(const QString& caminho) {
    if (AbrePlanilhaExcel(caminho)) return;
    if (AbrePlanilhaOpenOffice(caminho)) return;
    try {
        platform::MessageBox(QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.") +
                                 QStringLiteral("\r\n") + QStringLiteral("Verifique se algum destes softwares estão instalado!"),
                             QStringLiteral(".:: Advertência ::."), platform::MsgIcon::Warning);
    } catch (...) {
    }
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const QString& caminho) {
    if (!ConfirmaSobrescrever(caminho)) return;
    ppRelatorio.DeviceType = QStringLiteral("PDFFile");
    ppRelatorio.TextFileName = caminho;
    ppRelatorio.ShowPrintDialog = false;
    ppRelatorio.Print();
    platform::MessageBox(kExportado, QStringLiteral("Informação"), platform::MsgIcon::Information);
}

void TF_Print_Form5::exportar_relatorio(oradb::Query* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas) {
    auto* f = platform::Application::instance().CreateForm<TF_RelatorioExportar>();
    f->Q_Registro = Q_Registro;
    f->ppRelatorio = ppRelatorio;
    f->NumeroTotalColunas = NumeroTotalColunas;
    try {
        f->ShowModal();
    } catch (...) {
        delete f;
        throw;
    }
    delete f;
}
