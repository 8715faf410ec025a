// Printer port of the workstation and the upload of printer graphics.
#include "Fixture.h"

#include "db/Rotinas.h"
#include "labels/PortaImpressao.h"
#include "platform/files/IniFile.h"
#include "oradb/query.h"

#include <QFile>

using namespace labels_test;

namespace {

QString lePortIni()
{
    QFile f(QDir(platform::files::workFolder()).filePath("PORT.INI"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void escrevePortIni(const QByteArray& texto)
{
    QFile f(QDir(platform::files::workFolder()).filePath("PORT.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

QStringList textos()
{
    QStringList out;
    for (const auto& m : testsupport::messages())
        out << m.text;
    return out;
}

class PortaImpressao : public LabelTest {};

TEST_F(PortaImpressao, SavingThePortKeepsTheOtherLinesOfTheFile)
{
    escrevePortIni("[PORTA] LPT1\r\nQUARTEIO=LPT2\r\n");
    TF_PortaImpressao f;
    f.FormShow();
    EXPECT_QEQ(f.ComboBox1->currentText(), "LPT1");
    f.ComboBox1->setEditText("  127.0.0.1:9100 ");
    f.b_OKClick();
    EXPECT_QEQ(lePortIni(), "[PORTA] 127.0.0.1:9100\r\nQUARTEIO=LPT2\r\n");
    EXPECT_QEQ(PortaImpressaoArquivo(), "127.0.0.1:9100");

    f.ComboBox1->setEditText("");
    f.b_OKClick();
    EXPECT_EQ(textos(), QStringList{"A porta de impressão não foi selecionada!"});
    EXPECT_QEQ(lePortIni(), "[PORTA] 127.0.0.1:9100\r\nQUARTEIO=LPT2\r\n");
}

TEST_F(PortaImpressao, SharesTheFileWithTheQuarteringPrinterSetting)
{
    const QString arquivo = QDir(platform::files::workFolder()).filePath("PORT.INI");
    for (bool portaPrimeiro : {true, false}) {
        QFile::remove(arquivo);
        if (portaPrimeiro)
            GravaPortaImpressao("LPT1");
        platform::files::TIniFile(arquivo).WriteString("F_PesagemQuarteioImpressora", "PORT", "LPT2");
        GravaPortaImpressao("127.0.0.1:9100");
        EXPECT_QEQ(PortaImpressaoArquivo(), "127.0.0.1:9100") << portaPrimeiro;
        EXPECT_QEQ(platform::files::TIniFile(arquivo).ReadString("F_PesagemQuarteioImpressora", "PORT", ""), "LPT2")
            << portaPrimeiro;
    }
}

class EnvioGrf : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        db.exec("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
        for (int p = 1; p <= 3; ++p)
            db.insert("VORKA_PCP.PACOTE_GRF", {{"ID_PACOTE_GRF", p}, {"DESCRICAO", QString("Pacote %1").arg(p)}});
        db.insert("VORKA_PCP.ARQUIVOS_GRF", {{"ID_ARQUIVOS_GRF", 11}, {"ID_PACOTE_GRF", 1}, {"NOME_ARQUIVO", "LOGO.GRF"},
                                             {"ARQUIVO", "~DGR:LOGO.GRF,00002,001,FFÇ"}});
        db.insert("VORKA_PCP.ARQUIVOS_GRF", {{"ID_ARQUIVOS_GRF", 21}, {"ID_PACOTE_GRF", 2}, {"NOME_ARQUIVO", "SIF.GRF"},
                                             {"ARQUIVO", "~DGR:SIF.GRF,00002,001,0F0F"}});
        db.insert("VORKA_PCP.ARQUIVOS_GRF", {{"ID_ARQUIVOS_GRF", 31}, {"ID_PACOTE_GRF", 3}, {"NOME_ARQUIVO", "OUTRO.GRF"},
                                             {"ARQUIVO", "~DGR:OUTRO.GRF,00002,001,AAAA"}});
        templateLayout(70, "SELECT 1 X FROM DUAL", "^XA^XZ");
        templateLayout(71, "SELECT 1 X FROM DUAL", "^XA^XZ");
        // two layouts in use that share package 1; package 2 only of the second
        db.insert("VORKA_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", 70}, {"ID_PACOTE_GRF", 1}});
        db.insert("VORKA_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", 71}, {"ID_PACOTE_GRF", 1}});
        db.insert("VORKA_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", 71}, {"ID_PACOTE_GRF", 2}});
        db::InsereClausulaIn(99, 70.0);
        db::InsereClausulaIn(99, 71.0);
    }
    QList<int> selecionados(oradb::Query* q, const char* chave)
    {
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName("SELECIONADO").AsInteger() == 1)
                out << int(q->FieldByName(chave).AsInteger());
        return out;
    }
    // Runs "&Arquivos", then "&Enviar" in the sending screen; returns its log.
    QString envia(TF_ImpressaoEtiquetaInternaGRF& f, QStringList* status = nullptr)
    {
        QString log;
        testsupport::answerNext([&](QWidget* w) {
            auto* enviar = qobject_cast<TF_ImpressaoEtiquetaInternaGRF_Enviar*>(w);
            ASSERT_NE(enviar, nullptr);
            enviar->btnConfirmarClick();
            log = enviar->Memo1->toPlainText();
            if (status)
                for (enviar->Q_GrfItem->First(); !enviar->Q_GrfItem->Eof(); enviar->Q_GrfItem->Next())
                    *status << enviar->Q_GrfItem->FieldByName("STATUS").AsString().trimmed();
            enviar->setModalResult(platform::mrOk);
        });
        f.btnConfirmarClick();
        return log;
    }
};

TEST_F(EnvioGrf, PackagesOfTheLayoutsInUseArePreselectedAndTheirFilesSent)
{
    labelprinter::PrinterThread printer(printerOptions());
    ASSERT_TRUE(printer.ok());
    TF_ImpressaoEtiquetaInternaGRF f;
    f.FormShow();
    EXPECT_TRUE(f.btnConfirmar->isEnabled());
    EXPECT_EQ(selecionados(f.Q_Grf, "ID_PACOTE_GRF"), (QList<int>{1, 2}));
    EXPECT_EQ(f.Q_Layout->RecordCount(), 2);
    f.btnInverterSelecaoClick();
    EXPECT_EQ(selecionados(f.Q_Grf, "ID_PACOTE_GRF"), (QList<int>{3}));
    f.btnSelecionarTodosClick();
    EXPECT_EQ(selecionados(f.Q_Grf, "ID_PACOTE_GRF"), (QList<int>{1, 2, 3}));
    f.btnDesmarcarTodosClick();
    EXPECT_TRUE(selecionados(f.Q_Grf, "ID_PACOTE_GRF").isEmpty());

    // no port chosen yet
    f.btnConfirmarClick();
    EXPECT_EQ(textos(), QStringList{"A porta de impressão não foi selecionada!"});
    escrevePortIni(("[PORTA] " + printer.address() + "\r\n").toUtf8());
    testsupport::clearMessages();
    f.btnConfirmarClick();
    EXPECT_EQ(textos(), QStringList{"É Necessário selecionar ao menos um pacote com arquivo!"});

    f.FormShow();
    testsupport::clearMessages();
    QStringList status;
    const QString log = envia(f, &status);
    EXPECT_QEQ(log, "SUCESSO: Arquivo LOGO.GRF OK!\nSUCESSO: Arquivo SIF.GRF OK!");
    EXPECT_EQ(status, (QStringList{"Enviado com sucesso!", "Enviado com sucesso!"}));
    EXPECT_EQ(textos(), QStringList{"Procedimento de Envio concluído!"});
    ASSERT_TRUE(printer.printer()->waitForJobs(2, 3000));
    EXPECT_EQ(printer.printer()->jobs(), (QList<QByteArray>{QString("~DGR:LOGO.GRF,00002,001,FFÇ").toUtf8(),
                                                             "~DGR:SIF.GRF,00002,001,0F0F"}));
    EXPECT_EQ(db.count("VORKA_PCP.ARQUIVOS_GRF_IMPRESSAO", "PORTA_IMPRESSAO = '" + printer.address()
                                                             + "' AND DESCRICAO_PACOTE IS NOT NULL AND DATA_IMPRESSAO IS NOT NULL"),
              2);
}

TEST_F(EnvioGrf, FailedFilesAreLoggedMarkedAndNotRecorded)
{
    struct Case {
        const char* name;
        QString porta;
        QString log;
        QStringList errors;
    } cases[] = {
        {"generic port", "GENERIC",
         "FALHA: Porta inválida! (GENERIC). Arquivo LOGO.GRF\nFALHA: Porta inválida! (GENERIC). Arquivo SIF.GRF",
         {"Porta inválida! (GENERIC)", "Porta inválida! (GENERIC)"}},
        {"nobody listening", QString("127.0.0.1:%1").arg(closedPort()),
         "FALHA: Acesso Negado. Arquivo LOGO.GRF\nFALHA: Acesso Negado. Arquivo SIF.GRF", {}},
        {"outside the work folder", "../grf.prn",
         "FALHA: Acesso Negado. Arquivo LOGO.GRF\nFALHA: Acesso Negado. Arquivo SIF.GRF", {}},
    };
    for (const Case& c : cases) {
        escrevePortIni(("[PORTA] " + c.porta + "\r\n").toUtf8());
        TF_ImpressaoEtiquetaInternaGRF f;
        f.FormShow();
        testsupport::clearMessages();
        QStringList status;
        EXPECT_QEQ(envia(f, &status), c.log) << c.name;
        EXPECT_EQ(status, (QStringList{"Falhou", "Falhou"})) << c.name;
        EXPECT_EQ(textos(), c.errors + QStringList{"Procedimento de Envio concluído com falhas, verifique e tente novamente!"})
            << c.name;
        // failed rows stay checked for the next try
        EXPECT_EQ(selecionados(f.Q_GrfItem, "ID_ARQUIVOS_GRF"), (QList<int>{11, 21})) << c.name;
    }
    EXPECT_EQ(db.count("VORKA_PCP.ARQUIVOS_GRF_IMPRESSAO"), 0);
}

}  // namespace
