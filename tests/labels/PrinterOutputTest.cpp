// Printer output: port names, raw TCP to the virtual printer, failing printers and the host
// status query.
#include "Fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace labels_test;
using platform::printer::Kind;

namespace {

class PrinterOutput : public LabelTest {};

TEST_F(PrinterOutput, PortNamesMapToTheirTargetsAndUnsafeNamesAreRefused)
{
    platform::printer::setAlias("LPT7", "127.0.0.1:9100");
    platform::printer::setSpoolerQueues(QStringList{"Zebra_Expedicao"});
    const QString work = QFileInfo(platform::files::workFolder()).canonicalFilePath();
    QDir(work).mkpath("saida");
    QFile existente(work + "/saida/existente.prn");
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.close();
    struct Case {
        const char* name;
        Kind kind;
        QString path;
    } cases[] = {
        {"127.0.0.1:9100", Kind::Tcp, {}},
        {"impressora-linha1.local:9101", Kind::Tcp, {}},
        {"127.0.0.1:70000", Kind::Invalid, {}},
        {"LPT7", Kind::Tcp, {}},  // alias
        {"TSPRN", Kind::TextPrinter, {}},
        {"tsprn", Kind::Invalid, {}},  // no such file: a mistyped name
        {"file:tsprn", Kind::File, work + "/tsprn"},
        {"GENERIC", Kind::Spooler, {}},
        {"generic", Kind::Spooler, {}},
        {"zebra_expedicao", Kind::Spooler, "zebra_expedicao"},
        {"etiqueta.txt", Kind::Invalid, {}},
        {"file:etiqueta.txt", Kind::File, work + "/etiqueta.txt"},
        {"FILE:saida/etiqueta.txt", Kind::File, work + "/saida/etiqueta.txt"},
        {"saida/existente.prn", Kind::File, work + "/saida/existente.prn"},
        {"saida/../saida/existente.prn", Kind::File, work + "/saida/existente.prn"},
        {"file:nada/etiqueta.txt", Kind::Invalid, {}},  // no such folder
        {"file:saida", Kind::Invalid, {}},              // a folder
        {"file:", Kind::Invalid, {}},
        {"/dev/null", Kind::Device, "/dev/null"},
        {"../fora.txt", Kind::Invalid, {}},
        {"file:../fora.txt", Kind::Invalid, {}},
        {"saida/../../fora.txt", Kind::Invalid, {}},
        {"/etc/passwd", Kind::Invalid, {}},
        {"file:/etc/passwd", Kind::Invalid, {}},
        {"/tmp/qualquer", Kind::Invalid, {}},
        {"/dev/../etc/passwd", Kind::Invalid, {}},
        {"", Kind::Invalid, {}},
    };
    for (const Case& c : cases) {
        const auto t = platform::printer::resolve(c.name);
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.name;
        if (!c.path.isEmpty()) {
            EXPECT_QEQ(t.path, c.path) << c.name;
        }
        EXPECT_EQ(t.refusal.isEmpty(), c.kind != Kind::Invalid) << c.name << ": " << t.refusal.toStdString();
    }
    EXPECT_EQ(platform::printer::resolve("LPT1").path.startsWith("/dev/"), true);
    EXPECT_QEQ(platform::printer::resolve("COM2").path, "/dev/ttyS1");
}

TEST_F(PrinterOutput, RefusedNameWritesNothing)
{
    EXPECT_THROW(platform::printer::write("../fora.txt", "x"), platform::printer::PrinterError);
    EXPECT_FALSE(QFile::exists(QDir(platform::files::workFolder()).filePath("../fora.txt")));
}

// A mistyped printer name is refused with the spooler's queues, and no file appears; a new file
// takes the explicit form and is the user's alone; an existing file is rewritten.
TEST_F(PrinterOutput, MistypedNameIsRefusedAndANewFileNeedsItsOwnForm)
{
    platform::printer::setSpoolerQueues(QStringList{"Zebra_Expedicao", "Linha2"});
    const QDir work(platform::files::workFolder());
    try {
        platform::printer::write("impressora-inexistente", "^XA^XZ");
        ADD_FAILURE() << "printed";
    } catch (const platform::printer::PrinterError& e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains("impressora-inexistente")) << m.toStdString();
        EXPECT_TRUE(m.contains("Filas de impressão: Zebra_Expedicao, Linha2")) << m.toStdString();
        EXPECT_TRUE(m.contains("file:impressora-inexistente")) << m.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(work.filePath("impressora-inexistente")));

    platform::printer::write("file:impressora-inexistente", "^XA^XZ");
    QFile f(work.filePath("impressora-inexistente"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("^XA^XZ"));
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    f.close();
    // now it exists: the plain name writes it again, from its start
    platform::printer::write("impressora-inexistente", "12");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("12"));
}

// Links never lead a file port out of the work folder: a link to a file outside, a path through
// a linked folder, a dangling link, a link planted after the name was resolved, a hard link.
TEST_F(PrinterOutput, LinksOutOfTheWorkFolderAreRefused)
{
    // beside the work folder (the temporary folder of these tests is the work folder itself)
    QTemporaryDir fora(QFileInfo(platform::files::workFolder()).absolutePath() + "/fora-XXXXXX");
    ASSERT_TRUE(fora.isValid());
    const QString passwd = fora.filePath("passwd");
    const QByteArray original = "root:x:0:0\n";
    auto escreve = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    escreve(passwd, original);
    const QDir work(platform::files::workFolder());
    ASSERT_TRUE(QFile::link(passwd, work.filePath("etiqueta-link.prn")));
    ASSERT_TRUE(QFile::link(fora.path(), work.filePath("sub")));
    ASSERT_TRUE(QFile::link(fora.filePath("nada"), work.filePath("quebrado.prn")));
    ASSERT_EQ(::link(QFile::encodeName(passwd).constData(), QFile::encodeName(work.filePath("duro.prn")).constData()), 0);
    for (const char* porta : {"etiqueta-link.prn", "sub/passwd", "file:sub/passwd", "file:sub/novo.prn", "quebrado.prn",
                              "file:quebrado.prn", "file:etiqueta-link.prn"}) {
        SCOPED_TRACE(porta);
        const auto t = platform::printer::resolve(porta);
        EXPECT_EQ(int(t.kind), int(Kind::Invalid));
        EXPECT_TRUE(t.refusal.contains("fora da pasta de trabalho")) << t.refusal.toStdString();
        EXPECT_THROW(platform::printer::write(porta, "^XA^XZ"), platform::printer::PrinterError);
    }
    EXPECT_THROW(platform::printer::write("duro.prn", "^XA^XZ"), platform::printer::PrinterError);
    // resolved while it was a file of the folder, a link by the time it is opened
    escreve(work.filePath("troca.prn"), "");
    const auto alvo = platform::printer::resolve("troca.prn");
    ASSERT_EQ(int(alvo.kind), int(Kind::File));
    ASSERT_TRUE(QFile::remove(work.filePath("troca.prn")));
    ASSERT_TRUE(QFile::link(passwd, work.filePath("troca.prn")));
    EXPECT_THROW(platform::printer::SystemOutput().write(alvo, "^XA^XZ"), platform::printer::PrinterError);
    QFile f(passwd);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    EXPECT_FALSE(QFile::exists(fora.filePath("novo.prn")));
    EXPECT_FALSE(QFile::exists(fora.filePath("nada")));
}

TEST_F(PrinterOutput, RawTcpJobArrivesByteForByte)
{
    labelprinter::PrinterThread printer(printerOptions());
    ASSERT_TRUE(printer.ok());
    QByteArray bytes = "^XA^FO20,20^FDÇã\x01\xff^FS^XZ\r\n";
    bytes += QByteArray(70000, 'Z');  // more than one socket buffer
    platform::printer::write(printer.address(), bytes);
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    EXPECT_EQ(printer.printer()->jobs().at(0), bytes);
}

TEST_F(PrinterOutput, FailingPrintersAreErrors)
{
    struct Case {
        const char* name;
        bool refuse;
        qint64 closeAfter;
    } cases[] = {{"refuses", true, -1}, {"resets after 100 bytes", false, 100}};
    const QByteArray label = QByteArray(200000, 'L');
    for (const Case& c : cases) {
        auto o = printerOptions();
        o.refuse = c.refuse;
        o.closeAfter = c.closeAfter;
        labelprinter::PrinterThread printer(o);
        ASSERT_TRUE(printer.ok());
        EXPECT_THROW(platform::printer::write(printer.address(), label), platform::printer::PrinterError) << c.name;
    }
    // a refused or unreachable printer is named, with the system's reason
    const QString fechada = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    try {
        platform::printer::write(fechada, "x");
        ADD_FAILURE() << "printed";
    } catch (const platform::printer::PrinterError& e) {
        EXPECT_QEQ(QString::fromUtf8(e.what()), "A impressora " + fechada + " não pôde ser aberta: " + e.detail());
        EXPECT_FALSE(e.detail().isEmpty());
    }
    auto o = printerOptions();
    o.closeAfter = 100;
    labelprinter::PrinterThread corta(o);
    ASSERT_TRUE(corta.ok());
    try {
        platform::printer::write(corta.address(), label);
        ADD_FAILURE() << "printed";
    } catch (const platform::printer::PrinterError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Falha ao enviar dados para a impressora " + corta.address() + ": "))
            << e.what();
    }
}

TEST_F(PrinterOutput, TestOutputsRecordAndFailAfterNBytes)
{
    auto rec = std::make_shared<platform::printer::RecordingOutput>();
    platform::printer::setOutput(rec);
    platform::printer::write("LPT1", "abc");
    ASSERT_EQ(rec->jobs().size(), 1u);
    EXPECT_QEQ(rec->jobs()[0].port, "LPT1");
    EXPECT_EQ(rec->jobs()[0].bytes, QByteArray("abc"));

    platform::printer::setOutput(std::make_shared<platform::printer::FailingOutput>(4));
    EXPECT_THROW(platform::printer::write("file:parcial.prn", "0123456789"), platform::printer::PrinterError);
    QFile f(QDir(platform::files::workFolder()).filePath("parcial.prn"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0123"));
}

TEST_F(PrinterOutput, HostStatusAnswerIsParsed)
{
    struct Case {
        const char* name;
        bool paper, pause, head, ribbon;
    } cases[] = {{"ready", false, false, false, false},
                 {"paper out", true, false, false, false},
                 {"paused", false, true, false, false},
                 {"head open", false, false, true, false},
                 {"ribbon out", false, false, false, true}};
    for (const Case& c : cases) {
        labelprinter::Options o;
        o.paperOut = c.paper;
        o.paused = c.pause;
        o.headOpen = c.head;
        o.ribbonOut = c.ribbon;
        const QByteArray answer = labelprinter::hostStatus(o);
        EXPECT_EQ(answer.count('\x02'), 3) << c.name;
        EXPECT_EQ(answer.count("\x03\r\n"), 3) << c.name;
        platform::printer::Status st;
        ASSERT_TRUE(platform::printer::parseHostStatus(answer, st)) << c.name;
        EXPECT_EQ(st.paperOut, c.paper) << c.name;
        EXPECT_EQ(st.paused, c.pause) << c.name;
        EXPECT_EQ(st.headOpen, c.head) << c.name;
        EXPECT_EQ(st.ribbonOut, c.ribbon) << c.name;
    }
    platform::printer::Status st;
    EXPECT_FALSE(platform::printer::parseHostStatus("\x02" "030,0,0\x03\r\n", st));
}

TEST_F(PrinterOutput, StatusCheckRefusesTheLabelOfAStoppedPrinter)
{
    platform::printer::setStatusCheck(1);
    struct Case {
        const char* name;
        void (*set)(labelprinter::Options&);
        const char* message;  // empty: printed
    } cases[] = {
        {"ready", [](labelprinter::Options&) {}, ""},
        {"paper out", [](labelprinter::Options& o) { o.paperOut = true; }, "está sem papel! Etiqueta não impressa."},
        {"paused", [](labelprinter::Options& o) { o.paused = true; }, "está em pausa! Etiqueta não impressa."},
        {"head open", [](labelprinter::Options& o) { o.headOpen = true; }, "está com a cabeça de impressão aberta! Etiqueta não impressa."},
        {"ribbon out", [](labelprinter::Options& o) { o.ribbonOut = true; }, "está sem fita (ribbon)! Etiqueta não impressa."},
        {"never answers", [](labelprinter::Options& o) { o.silent = true; }, "não respondeu à consulta de status! Etiqueta não impressa."},
    };
    for (const Case& c : cases) {
        auto o = printerOptions();
        c.set(o);
        labelprinter::PrinterThread printer(o);
        ASSERT_TRUE(printer.ok());
        if (QString(c.message).isEmpty()) {
            platform::printer::write(printer.address(), "^XA^XZ");
            ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000)) << c.name;
            EXPECT_EQ(printer.printer()->jobs().at(0), QByteArray("^XA^XZ")) << c.name;
        } else {
            try {
                platform::printer::write(printer.address(), "^XA^XZ");
                ADD_FAILURE() << c.name << ": printed";
            } catch (const platform::printer::PrinterStatusError& e) {
                EXPECT_QEQ(e.detail(), "A impressora " + printer.address() + " " + c.message) << c.name;
            }
            EXPECT_TRUE(printer.printer()->jobs().isEmpty()) << c.name;
        }
        EXPECT_EQ(printer.printer()->statusQueries(), 1) << c.name;
    }
}

}  // namespace
