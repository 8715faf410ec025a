// The report base: the click guard, the spreadsheet and PDF exports with the export dialog, and
// the printed list of accounting inconsistencies.
#include "fixture.h"
#include "ui/base/Erro.h"
#include "ui/base/Preview.h"
#include "ui/base/PrintForm5.h"
#include "ui/base/RelatorioExportar.h"

#include <QRegularExpression>
#include <zlib.h>

using namespace reporttest;

namespace {

// Drives the print form, the export dialog and the preview through their buttons and methods, then
// reads the files they wrote to see what arrived. Spreadsheets are unpacked by a small zip reader
// built on the little-endian helpers, and single cells are picked out of the sheet XML. Questions
// put to the user are answered from a script, so an answer has to be set before the call that
// asks. The Exporta fixture replaces the hooks that open a finished file, so tests can see which
// path would have been opened.
quint32 le32(const QByteArray& b, qsizetype i) {
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16 |
           quint32(quint8(b[i + 3])) << 24;
}
// The quint8 casts keep bytes from 0x80 up from being sign-extended into the higher bits. Bytes
// 0x50 0x4B give 0x4B50. The caller must keep i + 1 inside the array.
quint16 le16(const QByteArray& b, qsizetype i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }

// Reads one member of an xlsx file (a zip archive): the central directory names it, the data is
// stored or deflated.
QString xlsx(const QString& file, const QString& member) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QByteArray z = f.readAll();
    // Searched from the end because the closing record of a zip is the last one, though a comment
    // of varying length may follow it. It holds the number of entries and where the directory
    // begins.
    qsizetype fim = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (fim < 0) return QString();
    const int n = le16(z, fim + 10);
    qsizetype p = le32(z, fim + 16);
    for (int i = 0; i < n && p + 46 <= z.size() && le32(z, p) == 0x02014b50; ++i) {
        const int metodo = le16(z, p + 10);
        const quint32 comprimido = le32(z, p + 20), tamanho = le32(z, p + 24);
        const int nl = le16(z, p + 28), el = le16(z, p + 30), cl = le16(z, p + 32);
        const qsizetype local = le32(z, p + 42);
        const QString nome = QString::fromUtf8(z.mid(p + 46, nl));
        // Moves to the next entry before the name test, so that continue does not read the same
        // entry again. An entry is 46 fixed bytes plus name, extra field and comment.
        p += 46 + nl + el + cl;
        if (nome != member) continue;
        // The lengths are read again from the local header, since its extra field may differ in
        // size from the one in the directory.
        const qsizetype dados = local + 30 + le16(z, local + 26) + le16(z, local + 28);
        const QByteArray in = z.mid(dados, comprimido);
        if (metodo == 0) return QString::fromUtf8(in);
        QByteArray out(qsizetype(tamanho), Qt::Uninitialized);
        z_stream s{};
        // A negative window size tells zlib to expect raw deflate data, which is how a zip stores
        // it, without the zlib header and checksum.
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return QString();
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        s.avail_in = uInt(in.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        // The buffer has exactly the size given in the directory, so one call must reach the end
        // of the stream. Anything else yields an empty string, the same result as a missing
        // member.
        return rc == Z_STREAM_END ? QString::fromUtf8(out) : QString();
    }
    return QString();
}

// The cell element of one cell reference ("B2") in a sheet's XML, or "" when absent.
QString celula(const QString& sheet, const QString& ref) {
    // The closing quote after the reference keeps "A1" from also matching "A10".
    QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Stands in for a real print form: it counts the actions that got past the click guard and records
// their senders. durante runs while the preview action is still in progress, which lets a test
// click again from inside it; falha then makes that action throw, after it has been counted.
class Guardado : public TF_Print_Form5 {
public:
    int visualiza = 0, imprime = 0;
    QList<QObject*> remetentes;
    std::function<void()> durante;
    bool falha = false;
    void B_VisualizaClick(QObject* s) override {
        ++visualiza;
        remetentes << s;
        if (durante) durante();
        if (falha) throw platform::Exception(QStringLiteral("falhou"));
    }
    void B_ImprimeClick(QObject* s) override {
        ++imprime;
        remetentes << s;
    }
};

class Exporta : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        aberto.clear();
        // The hooks are static members while the lambda holds this fixture, so they are set anew
        // for each test.
        TF_Print_Form5::AbreComProgramaPadrao = [this](const QString& p) {
            aberto << p;
            return true;
        };
        // Reports that OpenOffice did not open the file, which leaves the other hook to record the
        // path.
        TF_Print_Form5::AbreComOpenOffice = [](const QString&) { return false; };
    }
    // Returns the query already open. where must carry its own WHERE keyword, or be empty to take
    // all products. The column order matters to the tests: it puts CODIGO_PRODUTO in A, DESCRICAO
    // in B, SEQUENCIAL_PRODUTO in C and TARA_CAIXA in D.
    std::unique_ptr<oradb::Query> consulta(const QString& where) {
        auto q = std::make_unique<oradb::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->SQL.Add(QStringLiteral("SELECT CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_PRODUTO, TARA_CAIXA FROM VORKA_VEN.PRODUTO"));
        q->SQL.Add(where + QStringLiteral(" ORDER BY SEQUENCIAL_PRODUTO"));
        q->Open();
        return q;
    }
    QStringList aberto;
};

}  // namespace

TEST_F(Exporta, ClickGuardDropsASecondClickWhileAnActionRuns) {
    Guardado f;
    // Both clicks arrive while the preview action runs. Had either got through, the counts below
    // would not be 1 and 0.
    f.durante = [&] {
        f.B_Imprime->click();
        f.B_Visualiza->click();
        EXPECT_TRUE(f.BotaoClicado);
    };
    f.B_Visualiza->click();
    EXPECT_EQ(f.visualiza, 1);
    EXPECT_EQ(f.imprime, 0);
    EXPECT_FALSE(f.BotaoClicado);
    f.B_Imprime->click();
    EXPECT_EQ(f.imprime, 1);

    // A failing action releases the guard too; its error goes to the error handler.
    f.falha = true;
    // durante is still set, so the nested clicks are tried and dropped again before the throw. The
    // preview count is 2 after this, which is why it ends at 3 below.
    f.B_Visualiza->click();
    EXPECT_EQ(f.imprime, 1);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_QEQ(erros.takeFirst(), QStringLiteral("falhou"));
    f.falha = false;
    f.durante = nullptr;
    f.B_Imprime->click();
    f.B_Visualiza->click();
    EXPECT_EQ(f.imprime, 2);
    EXPECT_EQ(f.visualiza, 3);

    // One handler bound to both buttons tells them apart by the sender.
    f.remetentes.clear();
    // The assigned handler takes the place of the print action: one sender is recorded, and it is
    // the print button although the preview method was called.
    f.EventoImprimeFilho = [&](QObject* s) { f.B_VisualizaClick(s); };
    f.B_Imprime->click();
    ASSERT_EQ(f.remetentes.size(), 1);
    EXPECT_EQ(f.remetentes[0], f.B_Imprime);
}

TEST_F(Exporta, SpreadsheetOfAQueryWithoutRowsHasTheHeaderRowOnly) {
    // A condition that is never true still gives the result its columns, which the header row
    // needs.
    auto q = consulta(QStringLiteral("WHERE 1 = 0"));
    TF_Print_Form5 f;
    const QString arq = arquivo(QStringLiteral("vazio.xlsx"));
    testsupport::answerClick(QStringLiteral("No"));
    f.exportar_excel2(*q, arq);
    const QString folha = xlsx(arq, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(folha.count(QStringLiteral("<row ")), 1) << folha.toStdString();
    EXPECT_FALSE(celula(folha, QStringLiteral("D1")).isEmpty());
    EXPECT_TRUE(celula(folha, QStringLiteral("A2")).isEmpty());
    // Text cells in the sheet hold an index into this shared table, so the column names have to be
    // looked up here.
    const QString textos = xlsx(arq, QStringLiteral("xl/sharedStrings.xml"));
    for (const char* t : {"CODIGO_PRODUTO", "DESCRICAO", "SEQUENCIAL_PRODUTO", "TARA_CAIXA"}) EXPECT_TRUE(textos.contains(t));
    EXPECT_TRUE(xlsx(arq, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Relatório\"")));
    auto msgs = testsupport::messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_QEQ(msgs[0].text, QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    EXPECT_QEQ(msgs[0].caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_TRUE(aberto.isEmpty());

    // The same with the automation writer: header only as well.
    const QString arq2 = arquivo(QStringLiteral("vazio2.xlsx"));
    f.exportar_excel(*q, arq2, 0);
    EXPECT_EQ(xlsx(arq2, QStringLiteral("xl/worksheets/sheet1.xml")).count(QStringLiteral("<row ")), 1);
}

TEST_F(Exporta, DigitTextStaysTextInTheFileWriterButBecomesANumberThroughAutomation) {
    // The leading zeros make the two writers distinguishable: as text the code stays 00123, as a
    // number it becomes 123.
    db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 3}, {"CODIGO_PRODUTO", "00123"}, {"DESCRICAO", "Fraldinha"},
                                    {"TARA_CAIXA", 1.25}});
    auto q = consulta(QStringLiteral("WHERE SEQUENCIAL_PRODUTO = 3"));
    TF_Print_Form5 f;

    const QString arq2 = arquivo(QStringLiteral("excel2.xlsx"));
    testsupport::answerClick(QStringLiteral("Yes"));
    f.exportar_excel2(*q, arq2);
    const QString folha2 = xlsx(arq2, QStringLiteral("xl/worksheets/sheet1.xml"));
    // t="s" marks a cell whose value is an index into the shared strings, in other words text.
    EXPECT_TRUE(celula(folha2, QStringLiteral("A2")).contains(QStringLiteral("t=\"s\""))) << folha2.toStdString();
    EXPECT_TRUE(xlsx(arq2, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral(">00123<")));
    EXPECT_TRUE(celula(folha2, QStringLiteral("C2")).contains(QStringLiteral("<v>3</v>")));
    EXPECT_TRUE(celula(folha2, QStringLiteral("D2")).contains(QStringLiteral("<v>1.25</v>")));
    EXPECT_EQ(aberto, QStringList{arq2});  // "Yes" opens the spreadsheet

    const QString arq1 = arquivo(QStringLiteral("excel.xlsx"));
    // The last argument limits the export to two columns here, so C2 must be missing.
    f.exportar_excel(*q, arq1, 2);
    const QString folha1 = xlsx(arq1, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(celula(folha1, QStringLiteral("A2")).contains(QStringLiteral("<v>123</v>"))) << folha1.toStdString();
    EXPECT_FALSE(celula(folha1, QStringLiteral("A2")).contains(QStringLiteral("t=\"s\"")));
    EXPECT_TRUE(celula(folha1, QStringLiteral("C2")).isEmpty());  // only the first two columns
    // The name has 14 characters, and 14 + 3 gives 17. The closing quote is left out of the
    // pattern so that decimals may follow.
    EXPECT_TRUE(folha1.contains(QStringLiteral("<col min=\"1\" max=\"1\" width=\"17")));  // "CODIGO_PRODUTO" + 3
    EXPECT_QEQ(testsupport::messages().back().text, QStringLiteral("Relatório exportado com sucesso"));
}

TEST_F(Exporta, OverwriteRefusedWritesNothing) {
    auto q = consulta(QString());
    report::Report rel(QStringLiteral("rel"));
    rel.DataPipeline = q.get();
    rel.Detail()->addDBText(QStringLiteral("d"), QStringLiteral("DESCRICAO"), QRectF(0, 0, report::mm(50), report::mm(5)));
    TF_Print_Form5 f;
    const QString arq = arquivo(QStringLiteral("existe.pdf"));
    // Case 0 exports a PDF, case 1 a spreadsheet, both to the same path. The file is written anew
    // each time and closed at the end of the inner block, so its old content is on disk before the
    // export looks for it.
    for (int caso = 0; caso < 2; ++caso) {
        {
            QFile a(arq);
            ASSERT_TRUE(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
            a.write("antigo");
        }
        testsupport::clearMessages();
        testsupport::answerClick(QStringLiteral("No"));
        if (caso == 0)
            f.exportar_pdf(rel, arq);
        else
            f.exportar_excel(*q, arq, 0);
        QFile a(arq);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), QByteArray("antigo"));
        auto msgs = testsupport::messages();
        // A single message shows that nothing follows the refusal, neither a success notice nor an
        // offer to open the file.
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_QEQ(msgs[0].text, QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
        EXPECT_EQ(msgs[0].icon, platform::MsgIcon::Warning);
    }
    // Yes overwrites.
    testsupport::answerClick(QStringLiteral("Yes"));
    f.exportar_pdf(rel, arq);
    EXPECT_TRUE(pdfText(arq).contains(QStringLiteral("Picanha")));
}

TEST_F(Exporta, ExportDialogAppendsPdfAlwaysAndAsksForAPath) {
    auto q = consulta(QString());
    report::Report rel(QStringLiteral("rel"));
    rel.DataPipeline = q.get();
    rel.Detail()->addDBText(QStringLiteral("d"), QStringLiteral("DESCRICAO"), QRectF(0, 0, report::mm(50), report::mm(5)));
    TF_RelatorioExportar d;
    // The dialog needs both sources: the spreadsheet is made from the query, the PDF from the
    // report.
    d.Q_Registro = q.get();
    d.ppRelatorio = &rel;
    d.show();
    QApplication::setActiveWindow(&d);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    EXPECT_EQ(d.B_Localiza->text(), QStringLiteral("&Salvar"));
    EXPECT_FALSE(d.b_imprime->isVisible());

    d.B_Localiza->click();
    ASSERT_EQ(testsupport::messages().size(), 1u);
    EXPECT_QEQ(testsupport::messages()[0].text,
               QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
    // After the complaint the focus must land on the path field, where the user has to type.
    EXPECT_EQ(d.focusWidget(), d.caminho);

    const QString base = arquivo(QStringLiteral("saida.xlsx"));
    d.caminho->setText(base);
    d.cxComboFormaExportar->setCurrentText(QStringLiteral("PDF"));
    d.B_Localiza->click();
    // The PDF goes to "saida.xlsx.pdf", as the suffix is added even after another extension. That
    // the plain name is still free also matters below, where the spreadsheet is saved under it.
    EXPECT_FALSE(QFile::exists(base));
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".pdf")));
    EXPECT_TRUE(pdfText(base + QStringLiteral(".pdf")).contains(QStringLiteral("Costela")));
    EXPECT_TRUE(d.isVisible());  // the dialog stays open

    // "Excel" writes the path as it stands.
    d.cxComboFormaExportar->setCurrentText(QStringLiteral("Excel"));
    // Answers the offer to view the spreadsheet. No overwrite question is expected, and if one
    // came, this answer would refuse it and the file would be missing.
    testsupport::answerClick(QStringLiteral("No"));
    d.B_Localiza->click();
    EXPECT_TRUE(QFile::exists(base));
}

TEST_F(Exporta, InconsistencyListPrintsItsReport) {
    // The ending sits behind a long unbroken run of x, so finding it in the PDF shows that the
    // message was not cut off.
    const QString longo = QStringLiteral("Conta contábil não encontrada para o evento ") + QString(60, QChar('x')) +
                          QStringLiteral(" fim-da-mensagem");
    db.insert("VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO",
              {{"CODIGO_EMPRESA", 1}, {"DATA", Variant::date(hoje)}, {"CHAVE", "NF 123"}, {"ESPECIE", "NFE"},
               {"DOCUMENTO", "000123"}, {"DESCRICAO_ERRO", longo}});
    TF_ProcessarContabilizacaoInconsistencia f;
    f.Q_Inconsistencia.Open();
    const QString pdf = arquivo(QStringLiteral("inconsistencias.pdf"));
    // Has to be in place before the click, which is what brings up the print dialog.
    answerPrintToPdf(pdf);
    f.B_Imprime->click();
    // Folds line breaks and repeated blanks into single blanks, so a phrase is found even if the
    // PDF text spreads it over lines.
    const QString texto = pdfText(pdf).simplified();
    for (const QString& t : {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("Empresa: FRIGO TESTE"),
                             QStringLiteral("Período: 10/03/2026 a 10/03/2026"), QStringLiteral("NF 123"),
                             QStringLiteral("000123"), QStringLiteral("fim-da-mensagem"), QStringLiteral("Pag.: 1"),
                             QStringLiteral("Emissão: 10/03/2026")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
}

TEST_F(Exporta, ReportSentToTheScreenShowsInThePreview) {
    auto q = consulta(QString());
    report::Report rel(QStringLiteral("rel"));
    rel.DataPipeline = q.get();
    rel.Detail()->addDBText(QStringLiteral("d"), QStringLiteral("DESCRICAO"), QRectF(0, 0, report::mm(50), report::mm(5)));
    QString visto;
    // Registered before Print, because the preview has to be read and closed while that call is
    // running. The text is copied before Sair1 closes the window; if some other window came up,
    // visto would stay empty and the check below would fail.
    testsupport::answerNext([&](QWidget* w) {
        if (auto* p = qobject_cast<TF_Preview*>(w)) {
            visto = p->ppViewer1->document()->pageText(0);
            p->Sair1->trigger();
        }
    });
    rel.DeviceType = QStringLiteral("Screen");
    rel.Print();
    EXPECT_TRUE(visto.contains(QStringLiteral("Picanha"))) << visto.toStdString();
    EXPECT_TRUE(testsupport::unanswered().isEmpty());
}
