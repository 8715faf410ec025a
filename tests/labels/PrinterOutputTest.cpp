// Printer output: port names, raw TCP to the virtual printer, failing printers and the host
// status query.
#include "Fixture.h"

#include <QFile>

using namespace labels_test;
using platform::printer::Kind;

namespace {

class PrinterOutput : public LabelTest {};

TEST_F(PrinterOutput, PortNamesMapToTheirTargetsAndUnsafeNamesAreRefused)
{
    platform::printer::setAlias("LPT7", "127.0.0.1:9100");
    platform::printer::setSpoolerQueues(QStringList{"Zebra_Expedicao"});
    const QString work = QDir(platform::files::workFolder()).absolutePath();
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
        {"tsprn", Kind::File, work + "/tsprn"},
        {"GENERIC", Kind::Spooler, {}},
        {"generic", Kind::Spooler, {}},
        {"zebra_expedicao", Kind::Spooler, "zebra_expedicao"},
        {"etiqueta.txt", Kind::File, work + "/etiqueta.txt"},
        {"saida/etiqueta.txt", Kind::File, work + "/saida/etiqueta.txt"},
        {"/dev/null", Kind::Device, "/dev/null"},
        {"../fora.txt", Kind::Invalid, {}},
        {"saida/../../fora.txt", Kind::Invalid, {}},
        {"/etc/passwd", Kind::Invalid, {}},
        {"/tmp/qualquer", Kind::Invalid, {}},
        {"/dev/../etc/passwd", Kind::Invalid, {}},
        {"", Kind::Invalid, {}},
    };
    for (const Case& c : cases) {
        const auto t = platform::printer::resolve(c.name);
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.name;
        if (!c.path.isEmpty())
            EXPECT_QEQ(t.path, c.path) << c.name;
    }
    EXPECT_EQ(platform::printer::resolve("LPT1").path.startsWith("/dev/"), true);
    EXPECT_QEQ(platform::printer::resolve("COM2").path, "/dev/ttyS1");
}

TEST_F(PrinterOutput, RefusedNameWritesNothing)
{
    EXPECT_THROW(platform::printer::write("../fora.txt", "x"), platform::printer::PrinterError);
    EXPECT_FALSE(QFile::exists(QDir(platform::files::workFolder()).filePath("../fora.txt")));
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
    EXPECT_THROW(platform::printer::write(QStringLiteral("127.0.0.1:%1").arg(closedPort()), "x"),
                 platform::printer::PrinterError);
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
    EXPECT_THROW(platform::printer::write("parcial.prn", "0123456789"), platform::printer::PrinterError);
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
