// ZPL template labels: filling a template from the layout's statement, the refusals, and the
// sending to ports.
#include "Fixture.h"

#include "db/Rotinas.h"
#include "labels/ImpressaoZPL.h"
#include "platform/app/Exception.h"

using namespace labels_test;
using oradb::DataType;

namespace {

const char* const kSql = "SELECT :CODIGO_PRODUTO CODIGO, 'Picanha' DESCRICAO, '50006900630061006E0068006100' NOME_HEX FROM DUAL";
const char* const kZpl = "^XA^FD<<CODIGO>>^FS^FD<<DESCRICAO>>|<<UNICODE NOME_HEX>>^XZ";

class Zpl : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        db.exec("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
        ASSERT_TRUE(printer.ok());
    }
    QString imprime(TParametrosEtiquetaList& l, double id, const QString& resolucao = {}, QString porta = {})
    {
        try {
            l.ImprimirLayoutZPL(porta.isEmpty() ? printer.address() : porta, QString(), resolucao, id);
            return QString();
        } catch (const std::exception& e) {
            return platform::exceptionMessage(e);
        }
    }
    labelprinter::PrinterThread printer{printerOptions()};
};

TEST_F(Zpl, TemplateIsFilledFromTheLayoutStatement)
{
    templateLayout(15, kSql, QString(kZpl) + "<<nome_hex>><<CODIGO>>");
    TParametrosEtiquetaList l;
    l.Add("codigo_produto", DataType::String, "1010");
    EXPECT_QEQ(imprime(l, 15), "");
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    // a lower-case tag is not the column's; the same tag twice is replaced twice
    EXPECT_EQ(printer.printer()->jobs().at(0), QByteArray("^XA^FD1010^FS^FDPicanha|Picanha^XZ<<nome_hex>>1010\r\n"));
    EXPECT_FALSE(db.scalar("SELECT DATA_UTILIZACAO FROM VORKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 15").isNull());
}

TEST_F(Zpl, EveryRowIsOneLabelAndNoRowPrintsNothing)
{
    templateLayout(20, "SELECT NUMERO_CAIXA FROM VORKA_PCP.LOTE_ENTRADA WHERE SEQUENCIAL_PRODUTO = :SEQ ORDER BY NUMERO_CAIXA",
                   "^XA^FD<<NUMERO_CAIXA>>^XZ");
    for (const char* n : {"A1", "A2", "A3"})
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", QString(n).mid(1).toDouble()}, {"NUMERO_CAIXA", n},
                                             {"SEQUENCIAL_PRODUTO", 7}});
    TParametrosEtiquetaList l;
    l.Add("SEQ", DataType::Float, 8.0);
    EXPECT_QEQ(imprime(l, 20), "");
    EXPECT_TRUE(db.scalar("SELECT DATA_UTILIZACAO FROM VORKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 20").isNull());

    l.Get(0)->valor = 7.0;
    EXPECT_QEQ(imprime(l, 20), "");
    ASSERT_TRUE(printer.printer()->waitForJobs(3, 3000));
    const QList<QByteArray> jobs = printer.printer()->jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDA1^XZ\r\n"));
    EXPECT_EQ(jobs[1], QByteArray("^XA^FDA2^XZ\r\n"));
    EXPECT_EQ(jobs[2], QByteArray("^XA^FDA3^XZ\r\n"));
}

TEST_F(Zpl, RefusalsSendNothing)
{
    templateLayout(15, kSql, kZpl);
    templateLayout(16, kSql, kZpl, "   ");
    templateLayout(17, "  ", kZpl);
    templateLayout(19, "SELECT :Lote LOTE, :CODIGO_PRODUTO CODIGO FROM DUAL WHERE :LOTE IS NOT NULL", kZpl);
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 18}, {"SQL", kSql}, {"NOVO_LAYOUT", 0}, {"LAYOUT_ETIQUETA", kZpl}});
    struct Case {
        const char* name;
        double id;
        const char* resolucao;
        bool comParametro;
        const char* porta;
        const char* message;
    } cases[] = {
        {"missing parameter", 15, "", false, "",
         "Parâmetro (CODIGO_PRODUTO) informado no SQL do Layout de Etiqueta (15) não previsto na Rotina de Impressão"},
        {"parameter named as written", 19, "", true, "",
         "Parâmetro (Lote) informado no SQL do Layout de Etiqueta (19) não previsto na Rotina de Impressão"},
        {"empty 300 dpi template", 16, "2", true, "",
         "O campo Código ZPL 300 dpi do Layout Etiqueta (16) está vazio. Por favor verifique."},
        {"empty 600 dpi template", 15, "3", true, "",
         "O campo Código ZPL 600 dpi do Layout Etiqueta (15) está vazio. Por favor verifique."},
        {"empty statement", 17, "", true, "", "O campo Comando SQL do Layout Etiqueta (17) está vazio. Por favor verifique."},
        {"layout not found", 99.5, "", true, "", "Layout Etiqueta (99.5) não localizado. Por favor verifique."},
        {"not a template layout", 18, "", true, "", "Layout Etiqueta (18) não localizado. Por favor verifique."},
        {"port outside the work folder", 15, "", true, "../etiqueta.prn",
         "Problemas ao abrir conexão com a porta ../etiqueta.prn da impressora !"},
        {"nobody listening", 15, "", true, "127.0.0.1:1",
         "Problemas ao abrir conexão com a porta 127.0.0.1:1 da impressora !"},
    };
    for (const Case& c : cases) {
        TParametrosEtiquetaList l;
        if (c.comParametro)
            l.Add("CODIGO_PRODUTO", DataType::String, "1010");
        EXPECT_QEQ(imprime(l, c.id, c.resolucao, c.porta), c.message) << c.name;
    }
    EXPECT_FALSE(QFile::exists(QDir(platform::files::workFolder()).filePath("../etiqueta.prn")));
    EXPECT_TRUE(printer.printer()->jobs().isEmpty());
}

TEST_F(Zpl, ResolutionComesFromTheStationAndAParameterThatCannotTakeItsType)
{
    templateLayout(16, kSql, kZpl, "");
    db.insert("VORKA_PCP.PARAMETRO_BALANCA", {{"ID_PARAMETRO_BALANCA", 1}, {"ESTACAO", db::NomeTerminal()},
                                              {"CODIGO_EMPRESA", 1}, {"RESOLUCAO_IMPRESSORA_ZEBRA", "2"}});
    TParametrosEtiquetaList l;
    l.Add("CODIGO_PRODUTO", DataType::String, "1010");
    EXPECT_QEQ(imprime(l, 16), "O campo Código ZPL 300 dpi do Layout Etiqueta (16) está vazio. Por favor verifique.");

    TParametrosEtiquetaList tipo;
    tipo.Add("CODIGO_PRODUTO", DataType::Float, "dez");
    EXPECT_QEQ(imprime(tipo, 16, "1"), "Atenção Problemas no parâmetro CODIGO_PRODUTO com valor dez e tipo de dados 2");
    EXPECT_TRUE(printer.printer()->jobs().isEmpty());
}

TEST_F(Zpl, EnviarParaPortaSendsToFilesAndNotBlankTexts)
{
    EnviarParaPorta("   ", "branco.prn");
    EXPECT_FALSE(QFile::exists(QDir(platform::files::workFolder()).filePath("branco.prn")));
    EnviarParaPorta("^XAÇ^XZ", "file:etiqueta.prn");
    QFile f(QDir(platform::files::workFolder()).filePath("etiqueta.prn"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QString("^XAÇ^XZ\r\n").toUtf8());
    // the raw spooler prints to a queue of that name only
    try {
        EnviarParaPorta("^XA^XZ", "generic");
        ADD_FAILURE() << "printed without a queue";
    } catch (const platform::Exception& e) {
        EXPECT_QEQ(e.message(), "Problemas ao abrir conexão com a porta generic da impressora !");
    }
    auto rec = std::make_shared<platform::printer::RecordingOutput>();
    platform::printer::setOutput(rec);
    platform::printer::setSpoolerQueues(QStringList{"Zebra", "Generic_Text_Only"});
    EnviarParaPorta("^XA^XZ", "GENERIC");
    ASSERT_EQ(rec->jobs().size(), 1u);
    EXPECT_QEQ(rec->jobs()[0].port, "Generic_Text_Only");
    EXPECT_EQ(rec->jobs()[0].bytes, QByteArray("^XA^XZ"));
    EXPECT_QEQ(ImpressoraSelecionada(), "Generic_Text_Only");
}

TEST_F(Zpl, PrinterStatusRefusalKeepsItsOwnMessage)
{
    platform::printer::setStatusCheck(1);
    auto o = printerOptions();
    o.paperOut = true;
    labelprinter::PrinterThread semPapel(o);
    try {
        EnviarParaPorta("^XA^XZ", semPapel.address());
        ADD_FAILURE() << "printed";
    } catch (const platform::Exception& e) {
        EXPECT_QEQ(e.message(), "A impressora " + semPapel.address() + " está sem papel! Etiqueta não impressa.");
    }
    EXPECT_TRUE(semPapel.printer()->jobs().isEmpty());
}

}  // namespace
