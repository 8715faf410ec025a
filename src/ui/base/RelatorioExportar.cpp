#include "ui/base/RelatorioExportar.h"

#include "platform/app/Application.h"
#include "platform/ui/Modal.h"
#include "ui/base/PrintForm5.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TF_Consult_Form5(owner) {
    FormCreate();
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);
    siLang_F_RelatorioExportar = new platform::siLang(this);
    siLang_F_RelatorioExportar->setObjectName(QStringLiteral("siLang_F_RelatorioExportar"));
    siLang_F_RelatorioExportar->add(B_Sair, "text", textos_relatorio::Sair());

    cxComboFormaExportar = new QComboBox(ClientArea);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    caminho = new QLineEdit(ClientArea);
    caminho->setObjectName(QStringLiteral("caminho"));
    b_arquivo = new QToolButton(ClientArea);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setText(QStringLiteral("..."));
    b_arquivo->setAutoRaise(true);
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);

    auto* linhaCaminho = new QHBoxLayout();
    linhaCaminho->addWidget(caminho, 1);
    linhaCaminho->addWidget(b_arquivo);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Formato"), cxComboFormaExportar);
    form->addRow(QStringLiteral("Caminho"), linhaCaminho);
    ClientLayout->addLayout(form);
    ClientLayout->addStretch(1);
    resize(480, 170);

    platform::connect(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(); });

    // The hidden report form that performs the exports.
    exportador_ = platform::Application::instance().CreateForm<TF_Print_Form5>();
}

TF_RelatorioExportar::~TF_RelatorioExportar() { delete exportador_; }

void TF_RelatorioExportar::FormShow() {
    TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(cxComboFormaExportar->findText(QStringLiteral("Excel")));
}

void TF_RelatorioExportar::b_arquivoClick() {
    if (platform::showModal(SaveDialog1) == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty())
        caminho->setText(SaveDialog1->selectedFiles().constFirst());
}

void TF_RelatorioExportar::B_LocalizaClick() {
    TF_Consult_Form5::B_LocalizaClick();
    if (caminho->text().isEmpty()) {
        platform::MessageBox(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                             QStringLiteral("Informação"), platform::MsgIcon::Information);
        caminho->setFocus();
        return;
    }
    if (cxComboFormaExportar->currentText() == QStringLiteral("PDF")) {
        if (ppRelatorio) exportador_->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    } else if (cxComboFormaExportar->currentText() == QStringLiteral("Excel")) {
        if (Q_Registro) exportador_->exportar_excel2(*Q_Registro, caminho->text());
    }
}
