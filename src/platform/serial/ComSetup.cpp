// Setup dialog of the serial port component.
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QVBoxLayout>

namespace platform {

namespace {

QComboBox* combo(QDialog* d, const char* name, const QStringList& items, int current)
{
    auto* c = new QComboBox(d);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

}  // namespace

QDialog* TComPort::createSetupDialog(QWidget* parent)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("ComSetupDialog"));
    d->setWindowTitle(QStringLiteral("Configuração da Porta"));
    auto* form = new QFormLayout;

    auto* port = new QComboBox(d);
    port->setObjectName(QStringLiteral("Port"));
    port->setEditable(true);
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("COM%1").arg(i);
    const QStringList devs = QDir(QStringLiteral("/dev")).entryList(
        {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System | QDir::Files);
    for (const QString& dev : devs)
        names << QStringLiteral("/dev/") + dev;
    port->addItems(names);
    port->setCurrentText(port_);
    form->addRow(QStringLiteral("Porta"), port);

    QStringList rates;
    for (int i = 0; i <= int(TBaudRate::br256000); ++i)
        rates << QString::number(BaudRateToInt(TBaudRate(i)));
    form->addRow(QStringLiteral("Velocidade"), combo(d, "BaudRate", rates, int(baud_)));
    form->addRow(QStringLiteral("Bits de dados"),
                 combo(d, "DataBits", {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}, int(dataBits_)));
    form->addRow(QStringLiteral("Bits de parada"),
                 combo(d, "StopBits", {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}, int(stopBits_)));
    form->addRow(QStringLiteral("Paridade"),
                 combo(d, "Parity", {QStringLiteral("Nenhuma"), QStringLiteral("Ímpar"), QStringLiteral("Par"), QStringLiteral("Marca"), QStringLiteral("Espaço")}, int(parity_)));
    form->addRow(QStringLiteral("Controle de fluxo"),
                 combo(d, "FlowControl", {QStringLiteral("Nenhum"), QStringLiteral("Hardware"), QStringLiteral("Software")}, int(flow_)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(form);
    layout->addWidget(buttons);
    return d;
}

void TComPort::applySetupDialog(QDialog* d)
{
    auto index = [d](const char* name) { return d->findChild<QComboBox*>(QLatin1String(name))->currentIndex(); };
    setBaudRate(TBaudRate(index("BaudRate")));
    setDataBits(TDataBits(index("DataBits")));
    setStopBits(TStopBits(index("StopBits")));
    setParity(TParityBits(index("Parity")));
    setFlowControl(TFlowControl(index("FlowControl")));
    setPort(d->findChild<QComboBox*>(QStringLiteral("Port"))->currentText().trimmed());
}

bool TComPort::ShowSetupDialog()
{
    QDialog* d = createSetupDialog();
    const bool ok = platform::showModal(d) == QDialog::Accepted;
    if (ok)
        applySetupDialog(d);
    delete d;
    return ok;
}

}  // namespace platform
