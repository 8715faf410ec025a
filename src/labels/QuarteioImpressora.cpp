#include "labels/QuarteioImpressora.h"

#include "platform/app/Application.h"
#include "platform/files/IniFile.h"
#include "platform/files/Paths.h"

#include <QVBoxLayout>

namespace {

const QString kSecao = QStringLiteral("F_PesagemQuarteioImpressora");
const QString kChave = QStringLiteral("PORT");

QComboBox* caixaDePortas(QWidget* pai, const QString& nome)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(PortasQuarteioImpressora());
    return c;
}

}  // namespace

QStringList PortasQuarteioImpressora()
{
    return {QStringLiteral("PRN"),  QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
            QStringLiteral("LPT3"), QStringLiteral("COM1"),  QStringLiteral("COM2"), QStringLiteral("COM3")};
}

TF_PesagemQuarteioImpressora::TF_PesagemQuarteioImpressora(QWidget* owner) : TF_Single_Form5(owner)
{
    setObjectName(kSecao);
    setWindowTitle(QStringLiteral("Impressora"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta Impressora"), ClientArea);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* v = new QVBoxLayout(GroupBox1);
    ComboBox1 = caixaDePortas(GroupBox1, QStringLiteral("ComboBox1"));
    v->addWidget(ComboBox1);
    ClientLayout->addWidget(GroupBox1);
    ClientLayout->addStretch(1);
    resize(300, 150);
    FormCreate();
}

QString TF_PesagemQuarteioImpressora::ArquivoIni()
{
    return platform::files::inWorkFolder(QStringLiteral("PORT.INI"));
}

void TF_PesagemQuarteioImpressora::FormCreate()
{
    ComboBox1->setCurrentIndex(0);
    const QString porta =
        platform::files::TIniFile(ArquivoIni()).ReadString(kSecao, kChave, ComboBox1->currentText());
    ComboBox1->setCurrentText(porta);
}

void TF_PesagemQuarteioImpressora::FormClose()
{
    platform::files::TIniFile(ArquivoIni()).WriteString(kSecao, kChave, ComboBox1->currentText());
}

void TF_PesagemQuarteioImpressora::done(int r)
{
    // The dialog closes even when the workstation file cannot be written; the error is reported.
    platform::guard(this, [this] { FormClose(); });
    TF_Single_Form5::done(r);
}

TF_QuarteioImpressora::TF_QuarteioImpressora(QWidget* owner) : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_QuarteioImpressora"));
    setWindowTitle(QStringLiteral("Impressora"));
    pnlPortaImpressora = new QFrame(ClientArea);
    pnlPortaImpressora->setObjectName(QStringLiteral("pnlPortaImpressora"));
    auto* p = new QVBoxLayout(pnlPortaImpressora);
    gbPortaImpressora = new QGroupBox(QStringLiteral("Porta Impressora"), pnlPortaImpressora);
    gbPortaImpressora->setObjectName(QStringLiteral("gbPortaImpressora"));
    auto* g = new QVBoxLayout(gbPortaImpressora);
    cmbPortaImpressora = caixaDePortas(gbPortaImpressora, QStringLiteral("cmbPortaImpressora"));
    g->addWidget(cmbPortaImpressora);
    p->addWidget(gbPortaImpressora);
    ClientLayout->addWidget(pnlPortaImpressora);
    ClientLayout->addStretch(1);
    resize(300, 150);
}
