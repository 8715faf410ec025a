#include "fixture.h"

#include "erp/demo.h"
#include "erp/package.h"
#include "platform/files/Paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcessEnvironment>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>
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
    arquivo = banco_.isEmpty() ? pasta(QStringLiteral("planta.db")) : banco_;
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

long long gramas(double kg) { return std::llround(kg * 1000); }

void Posto::inicia(const QString& banco, const QString& senha, const QString& senhaPapel, const Balanca& balanca,
                   const QString& trabalho, const QString& foto, const std::vector<double>& liquidos) {
    QStringList caixas;
    for (double l : liquidos) caixas << QString::number(l + kTaras, 'f', 2) + QStringLiteral("/3");
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DESOSSA_SERIAL_ALIASES", "COM1=" + balanca.simulador.endereco);
    env.insert("DESOSSA_WORK", trabalho);
    env.insert("DESOSSA_PASSWORD", senha);
    env.insert("DESOSSA_ROLE_PASSWORD", senhaPapel);
    processo.setProcessEnvironment(env);
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(QStringLiteral(DESOSSA_HOST_PATH),
                   {"--db", banco, "--user", "OPERADOR", "--language", "1", "--company", "1", "--station-screenshot", foto,
                    "--station-line", "3", "--station-product", "1010", "--station-boxes", caixas.join(','),
                    "--scale-control", balanca.fifo});
}

namespace {
const char* const kTabelasCaixa[] = {"VORKA_PEC.PESAGEM_DESOSSA", "VORKA_PCP.QUARTEIO", "VORKA_PCP.LOTE_ENTRADA",
                                     "VORKA_PEC.REGISTRO_CAPOTE"};
}

void Planta::quarteioAutomatico() {
    dono->execute("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'");
    dono->execute("INSERT INTO VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO (SEQUENCIAL_PRODUTO, ATIVO) VALUES (1, 1)");
    if (conta("SELECT COUNT(*) FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA WHERE CODIGO_EMPRESA = 1") == 0)
        dono->execute("INSERT INTO VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, IMPRIME_EMPRESA)"
                      " VALUES (1, '000000', 1)");
    dono->execute("UPDATE VORKA_VEN.PRODUTO SET DIAS_VALIDADE = 30, CAPOTE = 1 WHERE SEQUENCIAL_PRODUTO = 1");
    for (const char* t : kTabelasCaixa) inicial_[t] = conta(QStringLiteral("SELECT COUNT(*) FROM ") + t);
}

std::vector<long long> Planta::verificaCaixas(const std::set<long long>& possiveis) {
    std::vector<long long> caixas;
    const qint64 n = conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31");
    EXPECT_EQ(n % 3, 0);
    for (const char* t : kTabelasCaixa) EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ") + t) - inicial_[t], n) << t;
    // each row's quarter box exists, consumed; its cap-off row exists
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA L,"
                    " VORKA_PEC.REGISTRO_CAPOTE C WHERE D.ID_ORDEM_PRODUCAO = 31 AND Q.ID_LOTE_ENTRADA = D.ID_LOTE_ENTRADA"
                    " AND L.ID_LOTE_ENTRADA = D.ID_LOTE_ENTRADA AND L.CANCELADO = 1"
                    " AND C.ID_PESAGEM_DESOSSA = D.ID_PESAGEM_DESOSSA"),
              n);
    // numbers 1..n, each three in a row one box
    EXPECT_EQ(conta("SELECT COUNT(DISTINCT NUMERO) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31"), n);
    EXPECT_EQ(conta("SELECT NVL(MAX(NUMERO), 0) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31"), n);
    for (qint64 primeiro = 1; primeiro + 2 <= n; primeiro += 3) {
        long long g[3];
        for (int i = 0; i < 3; ++i)
            g[i] = gramas(dono->scalar("SELECT PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31 AND NUMERO = :N",
                                       {{"N", primeiro + i}})
                              .toDouble());
        const long long total = g[0] + g[1] + g[2];
        EXPECT_TRUE(possiveis.count(total)) << "pieces " << primeiro << ".." << primeiro + 2 << " weigh " << total << " g";
        EXPECT_TRUE(g[0] == total / 3 && g[1] == total / 3) << "pieces " << primeiro << ".." << primeiro + 2;
        caixas.push_back(total);
    }
    return caixas;
}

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
