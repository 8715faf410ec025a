// The virtual label printer as the demo runs it, and desossa-etiqueta printing box labels on it.
#include "platform/printer/PrinterOutput.h"
#include "support/Support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Impressora {
public:
    Impressora(const QString& pasta, const QStringList& extra = {})
    {
        processo.setProgram(QStringLiteral(LABEL_PRINTER_PATH));
        processo.setArguments(QStringList{"--port", "0", "--folder", pasta} + extra);
        processo.start();
        if (!processo.waitForStarted(5000))
            return;
        while (!processo.canReadLine() && processo.waitForReadyRead(5000)) {
        }
        endereco = QString::fromLocal8Bit(processo.readLine()).trimmed();
    }
    ~Impressora()
    {
        processo.kill();
        processo.waitForFinished(3000);
    }
    QProcess processo;
    QString endereco;
};

QString roda(const QString& programa, const QStringList& args, int* rc = nullptr)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    if (rc)
        *rc = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(LabelPrinterTool, StoresEachConnectionAsAJobAndListsThem)
{
    QTemporaryDir dir;
    const QString pasta = dir.filePath("jobs");
    {
        Impressora imp(pasta);
        ASSERT_TRUE(imp.endereco.startsWith("127.0.0.1:")) << imp.endereco.toStdString();
        platform::printer::setStatusCheck(1);
        platform::printer::write(imp.endereco, "^XA^FDum^XZ");
        platform::printer::write(imp.endereco, "^XA^FDdois^XZ");
        platform::printer::setStatusCheck(-1);
        EXPECT_TRUE(testsupport::waitFor([&] { return QDir(pasta).entryList(QDir::Files).size() == 2; }));
    }
    const QStringList jobs = QDir(pasta).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_TRUE(jobs[0].startsWith("job_000001_")) << jobs[0].toStdString();
    EXPECT_TRUE(jobs[1].startsWith("job_000002_")) << jobs[1].toStdString();
    const QString lista = roda(QStringLiteral(LABEL_PRINTER_PATH), {"--list", "--folder", pasta});
    EXPECT_TRUE(lista.contains("^XA^FDum^XZ\n")) << lista.toStdString();
    EXPECT_TRUE(lista.contains("^XA^FDdois^XZ\n")) << lista.toStdString();
    EXPECT_TRUE(lista.endsWith("2 job(s)\n")) << lista.toStdString();
}

TEST(LabelPrinterTool, FailureOptionsReachThePrinterOutput)
{
    QTemporaryDir dir;
    platform::printer::setTimeouts(1500, 1500);
    struct Case {
        const char* option;
        bool status;
    } cases[] = {{"--refuse", false}, {"--paper-out", true}, {"--pause", true}, {"--silent", true}};
    for (const Case& c : cases) {
        Impressora imp(dir.filePath(c.option), {c.option});
        platform::printer::setStatusCheck(c.status ? 1 : 0);
        EXPECT_THROW(platform::printer::write(imp.endereco, "^XA^XZ"), platform::printer::PrinterError) << c.option;
    }
    Impressora corta(dir.filePath("corta"), {"--close-after", "10"});
    platform::printer::setStatusCheck(0);
    EXPECT_THROW(platform::printer::write(corta.endereco, QByteArray(100000, 'x')), platform::printer::PrinterError);
    platform::printer::setStatusCheck(-1);
    platform::printer::setTimeouts(0, 0);
}

TEST(DesossaEtiquetaTool, PrintsTheDemoBoxLabels)
{
    QTemporaryDir dir;
    const QString banco = dir.filePath("plant.db");
    QProcess erp;
    erp.setProcessEnvironment([] {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert("DESOSSA_DEMO_PASSWORD", "demoteste");
        return e;
    }());
    erp.start(QStringLiteral(DESOSSA_ERP_PATH), {"demo", banco});
    ASSERT_TRUE(erp.waitForFinished(60000));
    ASSERT_EQ(erp.exitCode(), 0) << erp.readAllStandardError().toStdString();
    Impressora imp(dir.filePath("jobs"));
    int rc = -1;
    roda(QStringLiteral(DESOSSA_ETIQUETA_PATH), {"--db", banco, "--layout", "70", "--port", imp.endereco, "1", "2"}, &rc);
    EXPECT_EQ(rc, 0);
    roda(QStringLiteral(DESOSSA_ETIQUETA_PATH), {"--db", banco, "--layout", "70", "--port", "../fora.prn", "3"}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return QDir(dir.filePath("jobs")).entryList(QDir::Files).size() == 2; }));
    const QString lista = roda(QStringLiteral(LABEL_PRINTER_PATH), {"--list", "--folder", dir.filePath("jobs")});
    EXPECT_TRUE(lista.contains("^FD00000001^FS")) << lista.toStdString();
    EXPECT_TRUE(lista.contains("^FD00000002^FS")) << lista.toStdString();
    EXPECT_TRUE(lista.endsWith("2 job(s)\n")) << lista.toStdString();

    // a mistyped printer name is refused and names the queues; no file of that name appears
    QDir(dir.path()).mkpath("work");
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DESOSSA_WORK", dir.filePath("work"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DESOSSA_ETIQUETA_PATH), {"--db", banco, "--layout", "70", "--porta", "impressora-inexistente", "3"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(erro.contains("A impressora impressora-inexistente não existe")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("Filas de impressão: ")) << erro.toStdString();
    EXPECT_TRUE(erro.contains("file:impressora-inexistente")) << erro.toStdString();
    EXPECT_TRUE(QDir(dir.filePath("work")).entryList(QDir::Files).isEmpty());
    // the explicit form writes the new file of the work folder
    p.start(QStringLiteral(DESOSSA_ETIQUETA_PATH), {"--db", banco, "--layout", "70", "--porta", "file:etiquetas.prn", "3"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile impresso(dir.filePath("work/etiquetas.prn"));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    EXPECT_TRUE(impresso.readAll().contains("^FD00000003^FS"));
}

}  // namespace
