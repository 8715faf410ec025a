// The label thread: box numbering, template and field-list layouts printed to the virtual
// printer, second copies, refusals and the print lock across threads.
#include "Fixture.h"

#include "labels/GeraEtiquetaTesteira.h"

#include <QProgressBar>
#include <QStatusBar>

using namespace labels_test;

namespace {

class EtiquetaThread : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        TGeraEtiquetaTesteira::tempoConfirmacaoMs = 0;
        db.exec("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
        ASSERT_TRUE(printer.ok());
    }
    void TearDown() override
    {
        EXPECT_TRUE(terminou());
        TGeraEtiquetaTesteira::tempoConfirmacaoMs = 800;
        LabelTest::TearDown();
    }
    static bool terminou() { return testsupport::waitFor([] { return TGeraEtiquetaTesteira::emExecucao() == 0; }, 15000); }

    TEtiqueta etiqueta(double layout, const QString& numeroCaixa = "C100")
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.portaImpressora = printer.address();
        e.idLayoutImpressao = layout;
        e.numeroCaixa = numeroCaixa;
        e.codigoEmpresa = 1;
        e.nomeTerminal = "T1";
        e.pesoLiquido = 12.5;
        return e;
    }
    void registro(double layout, int idRegistro, int ordem, bool fixo)
    {
        db.insert("VORKA_VEN.LAYOUT_EXP_REGISTRO",
                  {{"ID_LAYOUT_EXP_REGISTRO", idRegistro}, {"ID_LAYOUT_EXP", layout}, {"ORDEM", ordem}, {"FIXO", fixo ? 1 : 0}});
    }
    void campo(int idRegistro, int ordem, const QString& tipo, const QString& conteudo, const QString& formato = {},
               int tamanho = 0, oradb::Variant elimina = {})
    {
        db.insert("VORKA_VEN.LAYOUT_EXP_CAMPO", {{"ID_LAYOUT_EXP_CAMPO", ++campos}, {"ID_LAYOUT_EXP_REGISTRO", idRegistro},
                                                 {"ORDEM", ordem}, {"TIPO", tipo}, {"CONTEUDO", conteudo},
                                                 {"FORMATO", formato}, {"TAMANHO", tamanho},
                                                 {"ELIMINA_ESPACO_VAZIO", elimina}});
    }
    void caixa(double id, const QString& numero, double peso)
    {
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", numero}, {"PESO", peso}});
    }
    QStringList mensagens()
    {
        QStringList out;
        for (const auto& m : testsupport::messages())
            out << QString("%1|%2").arg(m.fontSize).arg(m.text);
        return out;
    }
    int campos = 0;
    labelprinter::PrinterThread printer{printerOptions()};
};

TEST_F(EtiquetaThread, ThreeLabelsOfOneThreadInOrderWithNewBoxNumbers)
{
    templateLayout(30, "SELECT :NUMERO_CAIXA NUMERO, :PESO PESO FROM DUAL", "^XA^FD<<NUMERO>>;<<PESO>>^XZ");
    QProgressBar bar;
    QStatusBar status;
    TEtiqueta e = etiqueta(30);
    e.qtdEtiquetas = 3;
    e.BarraProgressao = &bar;
    e.BarraStatus = &status;
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(3, 3000));
    const QList<QByteArray> jobs = printer.printer()->jobs();
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDC100;12.5^XZ\r\n"));
    EXPECT_EQ(jobs[1], QByteArray("^XA^FD00000001;12.5^XZ\r\n"));
    EXPECT_EQ(jobs[2], QByteArray("^XA^FD00000002;12.5^XZ\r\n"));
    EXPECT_EQ(bar.maximum(), 3);
    EXPECT_EQ(bar.value(), 3);
    EXPECT_QEQ(status.currentMessage(), "Etiquetas Impressas: 3 de 3");
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join("\n").toStdString();
}

TEST_F(EtiquetaThread, BoxNumbersFollowTheCompanyPicture)
{
    db.insert("VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 5}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa"},
                                           {"CODIGO_FABRICA", "7"}});
    db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"FORMATO_NUMERO_CAIXA", "000000"},
                                                      {"IMPRIME_EMPRESA", 1}});
    templateLayout(30, "SELECT :NUMERO_CAIXA NUMERO FROM DUAL", "<<NUMERO>>");
    TEtiqueta e = etiqueta(30, "");
    e.qtdEtiquetas = 2;
    e.idLinhaProducao = 5;
    TEtiqueta isento = etiqueta(30, "isento");
    isento.qtdEtiquetas = 2;
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    TGeraEtiquetaTesteira::CriarEtq(isento, false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(4, 3000));
    QList<QByteArray> jobs = printer.printer()->jobs();
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (QList<QByteArray>{"000001007\r\n", "000002007\r\n", "isento\r\n", "isento\r\n"}));

    const struct {
        qint64 n;
        const char* mascara;
        const char* texto;
    } pictures[] = {{12, "", "00000012"}, {12, "000-000", "000-012"}, {1234567, "000-000", "1234-567"}, {5, "##0", "5"}, {0, "#", ""}};
    for (const auto& p : pictures)
        EXPECT_QEQ(FormataNumeroCaixa(p.n, p.mascara), p.texto) << p.mascara;
}

TEST_F(EtiquetaThread, ABoxNumberThatCannotBeMadeStopsItsLabel)
{
    db.insert("VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 5}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa"},
                                           {"CODIGO_FABRICA", "F7"}});
    db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"IMPRIME_EMPRESA", 1}});
    templateLayout(30, "SELECT :NUMERO_CAIXA NUMERO FROM DUAL", "<<NUMERO>>");
    TEtiqueta e = etiqueta(30, "C1");
    e.qtdEtiquetas = 2;
    e.idLinhaProducao = 5;
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou());
    // the first label keeps its number; the second one has none and is not printed
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    EXPECT_EQ(printer.printer()->jobs(), QList<QByteArray>{"C1\r\n"});
    EXPECT_EQ(mensagens(), QStringList{"20|Não foi possível gerar o número da caixa! Etiqueta não impressa."});
}

TEST_F(EtiquetaThread, TwoThreadsLabelsAreNeverInterleaved)
{
    templateLayout(31, "SELECT :NUMERO_CAIXA N FROM DUAL", "A<<N>>");
    templateLayout(32, "SELECT :NUMERO_CAIXA N FROM DUAL", "B<<N>>");
    TEtiqueta a = etiqueta(31, "1");
    a.qtdEtiquetas = 3;
    TEtiqueta b = etiqueta(32, "1");
    b.qtdEtiquetas = 3;
    TGeraEtiquetaTesteira::CriarEtq(a, false);
    TGeraEtiquetaTesteira::CriarEtq(b, false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(6, 3000));
    QByteArray order;
    for (const QByteArray& j : printer.printer()->jobs())
        order += j.at(0);
    EXPECT_TRUE(order == "AAABBB" || order == "BBBAAA") << order.constData();
}

TEST_F(EtiquetaThread, FieldListLayoutPrintsFixedWidthDecimalCommaAndJoinsRecords)
{
    if (db.scalar("SELECT TO_CHAR(1.5, '0D0', 'NLS_NUMERIC_CHARACTERS='',.''') FROM DUAL").toString().trimmed() != "1,5")
        GTEST_SKIP() << "the data layer does not take TO_CHAR's NLS argument yet";
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 40}, {"DESCRICAO", "Caixa texto"}, {"ATIVO", 1}, {"NOVO_LAYOUT", 0},
                                       {"SQL", "SELECT L.PESO, L.NUMERO_CAIXA, L.DATA_PRODUCAO FROM VORKA_PCP.LOTE_ENTRADA L "
                                               "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA"}});
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 1}, {"NUMERO_CAIXA", "C100"}, {"PESO", 12.5},
                                         {"DATA_PRODUCAO", oradb::Variant::date(46371)}});
    registro(40, 1, 1, true);
    campo(1, 1, "V", "PESO", "9990D000", 10);
    campo(1, 2, "C", "KG", {}, 3);
    registro(40, 2, 2, false);
    campo(2, 1, "C", "Caixa ");
    campo(2, 2, "V", "NUMERO_CAIXA", {}, 0, 1);
    campo(2, 3, "V", "DATA_PRODUCAO", "DD/MM/YYYY");
    TGeraEtiquetaTesteira::CriarEtq(etiqueta(40), false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    EXPECT_EQ(printer.printer()->jobs().at(0), QByteArray("12,500    KGCaixa C10015/12/2026\r\n"));
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join("\n").toStdString();
    EXPECT_TRUE(QDir(platform::files::tempFolder()).entryList({"etiqueta_*"}, QDir::Files).isEmpty());
}

TEST(ExpressaoCampo, OneSelectExpressionPerFieldKind)
{
    using oradb::DataType;
    const QString nls = "'NLS_NUMERIC_CHARACTERS='',.'''";
    struct Case {
        const char* tipo;
        DataType kind;
        bool fixo, elimina;
        QString sql;
    } cases[] = {
        {"C", DataType::String, true, false, " RPAD('K''G', 3) AS X2"},
        {"C", DataType::String, true, true, " TRIM('K''G') AS X2"},
        {"C", DataType::String, false, false, "'K''G' AS X2"},
        {"V", DataType::Float, true, false, " RPAD(TRIM(TO_CHAR(\"K'G\", '9990D000', " + nls + ")), 3) AS X2"},
        {"V", DataType::Integer, true, true, " TRIM(TO_CHAR(\"K'G\", '9990D000', " + nls + ")) AS X2"},
        {"V", DataType::Float, false, false, " TO_CHAR(\"K'G\", '9990D000', " + nls + ") AS X2"},
        {"V", DataType::Float, false, true, " TRIM( TO_CHAR(\"K'G\", '9990D000', " + nls + ")) AS X2"},
        {"V", DataType::DateTime, true, false, " RPAD(TO_CHAR(\"K'G\" , '9990D000'), 3) AS X2"},
        {"V", DataType::DateTime, false, true, " TRIM( TO_CHAR(\"K'G\" , '9990D000')) AS X2"},
        {"V", DataType::String, true, false, " RPAD(\"K'G\", 3) AS X2"},
        {"U", DataType::String, false, false, " \"K'G\" AS X2UNICODE"},
        {"V", DataType::Blob, false, false, ""},
    };
    for (const Case& c : cases) {
        bool unicode = false;
        EXPECT_QEQ(ExpressaoCampo(2, c.tipo, "K'G", "9990D000", "3", c.elimina, c.fixo, c.kind, &unicode), c.sql)
            << c.tipo << int(c.kind) << c.fixo << c.elimina;
        EXPECT_EQ(unicode, QString(c.tipo) == "U");
    }
}

TEST_F(EtiquetaThread, UnicodeLayoutIsSentInOnePieceAsUtf8)
{
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 41}, {"DESCRICAO", "Unicode"}, {"ATIVO", 1},
                                       {"SQL", "SELECT L.NUMERO_CAIXA, '1F04310430043A04' NOME FROM VORKA_PCP.LOTE_ENTRADA L "
                                               "WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA"}});
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 1}, {"NUMERO_CAIXA", "C100"}});
    registro(41, 1, 1, false);
    campo(1, 1, "C", "^XA^FD");
    campo(1, 2, "U", "NOME");
    registro(41, 2, 2, false);
    campo(2, 1, "V", "NUMERO_CAIXA");
    campo(2, 2, "C", "^XZ");
    TGeraEtiquetaTesteira::CriarEtq(etiqueta(41), false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    EXPECT_EQ(printer.printer()->jobs().at(0), QString("^XA^FDПбак" "C100^XZ\r\n").toUtf8());
}

TEST_F(EtiquetaThread, TemporaryFileStaysInItsFolderAndSpareAnExistingOne)
{
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 47}, {"DESCRICAO", "Texto"}, {"ATIVO", 1},
                                       {"SQL", "SELECT 'linha' T FROM DUAL"}});
    registro(47, 1, 1, false);
    campo(1, 1, "V", "T");
    const QString pasta = platform::files::tempFolder();
    QFile existente(pasta + "etiqueta_C200");
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.write("de outro processo");
    existente.close();
    for (const char* numero : {"../../fora", "C200"}) {
        TGeraEtiquetaTesteira::CriarEtq(etiqueta(47, numero), false);
        ASSERT_TRUE(terminou());
    }
    ASSERT_TRUE(printer.printer()->waitForJobs(2, 3000));
    EXPECT_EQ(printer.printer()->jobs(), (QList<QByteArray>{"linha\r\n", "linha\r\n"}));
    EXPECT_FALSE(QFile::exists(pasta + "../../fora"));
    ASSERT_TRUE(existente.open(QIODevice::ReadOnly));
    EXPECT_EQ(existente.readAll(), QByteArray("de outro processo"));
    EXPECT_EQ(QDir(pasta).entryList({"etiqueta_*"}, QDir::Files), QStringList{"etiqueta_C200"});
    existente.remove();
}

TEST_F(EtiquetaThread, SpoolerJobGoesToANamedQueueOrReportsNone)
{
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 48}, {"DESCRICAO", "Texto"}, {"ATIVO", 1},
                                       {"SQL", "SELECT 'Ação' T FROM DUAL"}});
    registro(48, 1, 1, false);
    campo(1, 1, "V", "T");
    TEtiqueta e = etiqueta(48);
    e.usaSpoolImpressora = true;
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou());
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens().at(0).startsWith("9|Impressora Padrão não localizada !")) << mensagens().at(0).toStdString();

    testsupport::clearMessages();
    auto rec = std::make_shared<platform::printer::RecordingOutput>();
    platform::printer::setOutput(rec);
    platform::printer::setSpoolerQueues(QStringList{"Zebra_Linha1"});
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou());
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join("\n").toStdString();
    ASSERT_EQ(rec->jobs().size(), 1u);
    EXPECT_QEQ(rec->jobs()[0].port, "Zebra_Linha1");
    EXPECT_EQ(rec->jobs()[0].bytes, QByteArray("A\xe7\xe3o\r\n"));  // the file, in the system code page
}

TEST_F(EtiquetaThread, RefusalsShowTheirMessagesAndSendNothing)
{
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 42}, {"DESCRICAO", "Inativo"}, {"ATIVO", 0},
                                       {"SQL", "SELECT 1 X FROM DUAL"}});
    db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 43}, {"DESCRICAO", "Vazio"}, {"ATIVO", 1},
                                       {"SQL", "SELECT L.NUMERO_CAIXA FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.NUMERO_CAIXA = :NUMERO_CAIXA"}});
    registro(43, 1, 1, false);
    campo(1, 1, "V", "NUMERO_CAIXA");
    templateLayout(44, "SELECT :NUMERO_CAIXA N, :CLIENTE C FROM DUAL", "", "^XA<<N>>^XZ");
    struct Case {
        const char* name;
        double layout;
        QStringList messages;
    } cases[] = {
        {"layout not found", 77, {"20|Verifique a existência do Layout Informado(77)!"}},
        {"inactive layout", 42,
         {"20|O Layout Informado(42) encontra-se inativo! Por favor, verifique!",
          "9|Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\n42 - Inativo!\n\nOperation aborted"}},
        {"no row", 43,
         {"20|Etiqueta não impressa, faça a pesagem novamente.Layout (43) ! Parametros: NUMERO_CAIXA = C100\nTotal parametros: 1"}},
        {"empty 203 dpi template", 44, {"20|O campo Código ZPL 203 dpi do Layout Etiqueta (44) está vazio. Por favor verifique."}},
    };
    for (const Case& c : cases) {
        testsupport::clearMessages();
        TGeraEtiquetaTesteira::CriarEtq(etiqueta(c.layout), false);
        ASSERT_TRUE(terminou()) << c.name;
        QStringList got = mensagens();
        for (QString& m : got)
            m.replace('\r', '\n');
        EXPECT_EQ(got, c.messages) << c.name;
    }
    EXPECT_TRUE(printer.printer()->jobs().isEmpty());
}

TEST_F(EtiquetaThread, FailingPrinterMeansNotPrintedAndSecondCopyUndone)
{
    templateLayout(45, "SELECT :NUMERO_CAIXA N FROM DUAL", "^XA<<N>>^XZ");
    caixa(9, "C100", 10);
    TEtiqueta e = etiqueta(45);
    e.seta2ViaImpressa = true;
    e.idLoteEntrada = 9.0;
    e.idMotivoSegundaVia = 2.0;
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(terminou());
    EXPECT_EQ(db.scalar("SELECT SEGUNDA_VIA FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 9").toInt(), 1);
    EXPECT_EQ(db.count("VORKA_PCP.SEGUNDA_VIA", "ID_LOTE_ENTRADA = 9 AND ID_MOTIVO_SEGUNDA_VIA = 2 AND ESTACAO = 'T1'"), 1);

    auto o = printerOptions();
    o.closeAfter = 3;
    labelprinter::PrinterThread falha(o);
    const int closed = closedPort();
    for (const QString& porta : {falha.address(), QStringLiteral("127.0.0.1:%1").arg(closed)}) {
        testsupport::clearMessages();
        db.exec("UPDATE VORKA_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = 0");
        e.portaImpressora = porta;
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        ASSERT_TRUE(terminou());
        EXPECT_EQ(mensagens(), QStringList{"20|Problemas ao abrir conexão com a porta " + porta + " da impressora !"});
        EXPECT_EQ(db.scalar("SELECT SEGUNDA_VIA FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 9").toInt(), 0);
        EXPECT_EQ(db.count("VORKA_PCP.SEGUNDA_VIA"), 1) << porta.toStdString();
    }
}

TEST_F(EtiquetaThread, AnErrorInTheThreadIsShownAndReleasesThePrintLock)
{
    templateLayout(46, "SELECT :NUMERO_CAIXA N FROM DUAL", "<<N>>");
    TEtiqueta quebrada = etiqueta(46);
    quebrada.dataBaseName = "Base_Inexistente";
    TGeraEtiquetaTesteira::CriarEtq(quebrada, false);
    ASSERT_TRUE(terminou());
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_TRUE(mensagens().at(0).startsWith("20|")) << mensagens().at(0).toStdString();

    TGeraEtiquetaTesteira::CriarEtq(etiqueta(46), false);
    ASSERT_TRUE(terminou());
    ASSERT_TRUE(printer.printer()->waitForJobs(1, 3000));
    EXPECT_EQ(printer.printer()->jobs().at(0), QByteArray("C100\r\n"));
}

}  // namespace
