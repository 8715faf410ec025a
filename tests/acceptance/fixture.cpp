#include "fixture.h"

#include "erp/demo.h"
#include "erp/package.h"
#include "platform/files/Paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace acceptance {

using testsupport::waitFor;

Ferramenta::~Ferramenta() { para(); }

bool Ferramenta::inicia(const QString& programa, const QStringList& args) {
    processo.setProgram(programa);
    processo.setArguments(args);
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.start();
    if (!processo.waitForStarted(10000)) return false;
    if (!waitFor([&] { return processo.canReadLine() || processo.state() != QProcess::Running; }, 10000)) return false;
    endereco = QString::fromLocal8Bit(processo.readLine()).trimmed();
    return !endereco.isEmpty();
}

void Ferramenta::para() {
    if (processo.state() == QProcess::NotRunning) return;
    processo.kill();
    processo.waitForFinished(5000);
}

Balanca::~Balanca() {
    simulador.para();
    if (fd_ >= 0) ::close(fd_);
}

bool Balanca::inicia(const QString& arquivo) {
    fifo = arquivo;
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) return false;
    fd_ = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);  // never blocks on Linux
    if (fd_ < 0) return false;
    simulador.processo.setStandardInputFile(fifo);
    return simulador.inicia(QStringLiteral(SCALE_SIM_PATH), {"--weight", "0", "--interval", "50"});
}

// Puts a load on the simulated scale (0 empties it).
void Balanca::pesa(double kg) {
    const QByteArray linha = QByteArray::number(kg, 'f', 2) + '\n';
    ASSERT_EQ(::write(fd_, linha.constData(), size_t(linha.size())), linha.size());
}

void Planta::SetUp() {
    testsupport::resetSeams();
    ASSERT_TRUE(dir.isValid());
    qputenv("ClientName", kTerminal);
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    platform::files::setWorkFolder(pasta(QStringLiteral("work")));
    arquivo = pasta(QStringLiteral("planta.db"));
    erp::registerPackages();
    dono = oradb::Session::openOwner(arquivo);
    erp::createDemoPlant(*dono, {senha, senhaPapel});

    ASSERT_TRUE(balanca.inicia(pasta(QStringLiteral("balanca"))));
    qputenv("DESOSSA_SERIAL_ALIASES", ("COM1=" + balanca.simulador.endereco).toLocal8Bit());
    ASSERT_TRUE(impressora.inicia(QStringLiteral(LABEL_PRINTER_PATH),
                                  {"--port", "0", "--folder", pasta(QStringLiteral("etiquetas"))}));
    // the station's box labels go to the virtual printer
    QFile ini(pasta(QStringLiteral("work/PORTIMPRESSORA.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[F_PesagemDesossaDetalhe]\r\nPORTIMPRESSORA=" + impressora.endereco.toLatin1() + "\r\n");
}

void Planta::TearDown() {
    balanca.simulador.para();
    impressora.para();
    qunsetenv("DESOSSA_SERIAL_ALIASES");
    platform::files::setWorkFolder(QString());
}

QList<QByteArray> Planta::etiquetas(int n) {
    QDir pastaEtiquetas(pasta(QStringLiteral("etiquetas")));
    auto arquivos = [&] { return pastaEtiquetas.entryList({QStringLiteral("*.prn")}, QDir::Files, QDir::Name); };
    waitFor([&] { return arquivos().size() >= n; });
    QList<QByteArray> r;
    for (const QString& a : arquivos()) {
        QFile f(pastaEtiquetas.filePath(a));
        if (f.open(QIODevice::ReadOnly)) r << f.readAll();
    }
    return r;
}

qint64 Planta::conta(const QString& sql, const testsupport::Row& binds) { return dono->scalar(sql, binds).toInt(); }

void Aceite::SetUp() {
    Planta::SetUp();
    if (HasFatalFailure()) return;
    sessao = oradb::Session::open(arquivo, QStringLiteral("OPERADOR"), senha);
    sessao->setRole(QStringLiteral("VORKA_USER"), senhaPapel);  // as the host does on the session it lends
    // The host's hand-over rows.
    int n = 1;
    for (const auto& [chave, valor] : std::vector<std::pair<QString, QString>>{
             {"LANGUAGE", "1"}, {"DEFAULT COMPANY", "1"}, {"SERVER NAME", arquivo}, {"USER NAME", "OPERADOR"}})
        sessao->execute(QStringLiteral("insert into vorka.vorka_session (name, c_value, n_value) values (:n, :c, :v)"),
                        {{"n", "*BDE*" + chave}, {"c", valor}, {"v", n++}});
    biblioteca.setFileName(testsupport::Plugin::path());
    ASSERT_TRUE(biblioteca.load()) << biblioteca.errorString().toStdString();
    DBSync = reinterpret_cast<decltype(DBSync)>(biblioteca.resolve("DBSync"));
    Ex_F_PesagemDesossa = reinterpret_cast<decltype(Ex_F_PesagemDesossa)>(biblioteca.resolve("Ex_F_PesagemDesossa"));
    LibExit = reinterpret_cast<decltype(LibExit)>(biblioteca.resolve("LibExit"));
    ASSERT_TRUE(DBSync && Ex_F_PesagemDesossa && LibExit);
    DBSync(0, sessao.get(), 0);
}

void Aceite::TearDown() {
    if (LibExit) LibExit();
    Planta::TearDown();
}

bool Aceite::naEstacao(double linha, const std::function<void(QWidget*)>& operador) {
    bool abriu = false, fechou = false;
    testsupport::answerNext([&](QWidget* lista) {
        auto* linhas = lista->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox2"));
        auto* iniciar = lista->findChild<QAbstractButton*>(QStringLiteral("btnIniciar"));
        const int i = linhas ? linhas->findData(linha) : -1;
        if (i >= 0 && iniciar) {
            linhas->setCurrentIndex(i);
            emit linhas->activated(i);
            testsupport::answerNext([&](QWidget* estacao) {
                abriu = estacao->objectName() == QLatin1String("F_PesagemDesossaDetalhe");
                if (abriu) operador(estacao);
                estacao->close();
                fechou = !estacao->isVisible();
            });
            if (iniciar->isEnabled()) iniciar->click();
        }
        lista->close();
    });
    Ex_F_PesagemDesossa(0, 1);
    return abriu && fechou;
}

bool Aceite::produto(QWidget* estacao, const QString& codigo) {
    auto* edit = estacao->findChild<QLineEdit*>(QStringLiteral("Edit3"));
    auto* f1 = estacao->findChild<QAbstractButton*>(QStringLiteral("SpeedButton10"));
    if (!edit || !f1) return false;
    edit->setText(codigo);
    emit edit->editingFinished();
    return waitFor([&] { return f1->text() == QLatin1String("F1-E&ncerrar"); });
}

bool Aceite::caixa(QWidget* estacao, double kg, int pecas) {
    auto* rack = estacao->findChild<QCheckBox*>(QStringLiteral("cbGancheira"));
    auto* contagem = estacao->findChild<QSpinBox*>(QStringLiteral("SpinGancheira"));
    auto* bruto = estacao->findChild<QLabel*>(QStringLiteral("Label8"));
    if (!rack || !contagem || !bruto) return false;
    if (rack->isChecked() != (pecas > 1)) rack->click();
    if (pecas > 1) contagem->setValue(pecas);
    const QString linhas = QStringLiteral("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :O");
    const qint64 antes = conta(linhas, {{"O", kOrdem}});
    pesa(kg);
    const bool gravou = waitFor([&] { return conta(linhas, {{"O", kOrdem}}) >= antes + pecas; }, 10000);
    pesa(0);
    // "0.000" is an empty scale's frame (a booking clears the display to "0.0")
    return waitFor([&] { return bruto->text() == QLatin1String("0.000"); }) && gravou &&
           conta(linhas, {{"O", kOrdem}}) == antes + pecas;
}

}  // namespace acceptance
