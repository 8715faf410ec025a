// Second-copy dialog, its message box and the quartering printer-port dialogs, through the real
// dialogs on a fresh database and a private work folder.
#include "labels/Impressao2Via.h"
#include "labels/ImpressaoEtiquetasMensagem.h"
#include "labels/QuarteioImpressora.h"
#include "platform/app/Application.h"
#include "platform/files/IniFile.h"
#include "platform/files/Paths.h"
#include "platform/media/Sound.h"
#include "support/Support.h"
#include "ui/base/PesquisaGlobal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QByteArray leArquivo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gravaArquivo(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Texts shown by the label message box so far.
QStringList mensagensDaCaixa()
{
    QStringList r;
    for (const auto& m : messages())
        if (m.form == "F_ImpressaoEtiquetasMensagem")
            r << m.text;
    return r;
}

class SegundaVia : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSeams();
        ASSERT_TRUE(work.isValid());
        platform::files::setWorkFolder(work.path());
        // Without the plug-in no error dialog is installed: an escaping error fails the test.
        platform::Application::instance().setOnException(
            [](QObject*, const std::exception& e) { ADD_FAILURE() << "error: " << e.what(); });
        if (!F_PesquisaGlobal5)
            F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
        db.insert("VORKA_MAT.MATERIAL", {{"CODIGO_MATERIAL", 7}, {"DESCRICAO", "Traseiro"}, {"CODIGO_ALMOXARIFADO", 30}});
        db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 11}, {"CODIGO_PRODUTO", "123"},
                                        {"DESCRICAO", "Picanha"}, {"CODIGO_MATERIAL", 7}});
        db.insert("VORKA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", 4}, {"NUMERO_LOTE", 815}});
        db.insert("VORKA_PCP.MOTIVO_SEGUNDA_VIA", {{"ID_MOTIVO_SEGUNDA_VIA", 1}, {"DESCRICAO", "Etiqueta rasgada"}});
        db.insert("VORKA_PCP.MOTIVO_SEGUNDA_VIA", {{"ID_MOTIVO_SEGUNDA_VIA", 2}, {"DESCRICAO", "Impressão apagada"}});
        caixa(100, "000123456", 0, QVariant());
        caixa(101, "000123457", 1, QVariant());  // shipped
        caixa(102, "000123458", 0, 9);           // bound to an order lot
    }
    void TearDown() override
    {
        platform::Application::instance().setOnException(nullptr);
        platform::files::setWorkFolder(QString());
    }

    void caixa(double id, const QString& numero, int expedido, const QVariant& itemPedido)
    {
        Row r = {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", numero}, {"SEQUENCIAL_PRODUTO", 11},
                 {"PESO", 1234.5}, {"TARA_TOTAL", 1.25}, {"QUANTIDADE", 1200}, {"ID_PARAMETRO_LOTE", 4},
                 {"USUARIO_CRIACAO", "OPERADOR"}, {"DATA_PRODUCAO", oradb::Variant::date(46005)},
                 {"EXPEDIDO", expedido}};
        if (itemPedido.isValid())
            r.push_back({"ID_ITEM_PEDIDO_LOTE", itemPedido.toInt()});
        db.insert("VORKA_PCP.LOTE_ENTRADA", r);
    }

    QTemporaryDir work;
    TestDatabase db;
    SharedDatabase shared{db.owner()};
};

TEST_F(SegundaVia, ShowsTheBoxWithGrossAsNetPlusTareAndPlaysTheOkSound)
{
    TF_Impressao2Via f;
    f.idLoteEntrada = oradb::Variant(100);
    QStringList mostrado;
    answerNext([&](QWidget*) {
        for (auto* l : {f.txtProduto, f.txtLote, f.txtQuantidade, f.txtPesoBruto, f.txtTara, f.txtPesoLiquido,
                        f.txtUsuario, f.txtDataProducao, f.txtNumeroSerie})
            mostrado << l->text();
        f.SpeedButton1->click();
    });
    EXPECT_EQ(f.ShowModal(), platform::mrCancel);
    EXPECT_EQ(mostrado, QStringList({" 00123 - Picanha", "815", "1.200", "1.235,750", "1,250", "1.234,500", "OPERADOR",
                                     "14/12/2025", "000123456"}));
    EXPECT_TRUE(platform::sound::history().contains("beep"));  // no Ok.wav in the work folder
    EXPECT_QEQ(f.txtMotivo->text(), "-");
    EXPECT_TRUE(mensagensDaCaixa().isEmpty());
}

TEST_F(SegundaVia, BoxThatCannotGetASecondCopyClosesWithTheMessage)
{
    for (double id : {101.0, 102.0, 999.0}) {
        SCOPED_TRACE(id);
        clearMessages();
        TF_Impressao2Via f;
        f.idLoteEntrada = oradb::Variant(id);
        answerClick("SpeedButton1");  // "&OK" of the message box
        EXPECT_EQ(f.ShowModal(), platform::mrCancel);
        EXPECT_EQ(mensagensDaCaixa(), QStringList({"Número de Etiqueta inexistente ou já expedida!\n"
                                                   "Caso a etiqueta for expedida, utilize a reimpressão."}));
        EXPECT_FALSE(f.F_ImpressaoEtiquetasMensagem->SpeedButton2->isVisibleTo(f.F_ImpressaoEtiquetasMensagem));
        EXPECT_FALSE(f.F_ImpressaoEtiquetasMensagem->SpeedButton3->isVisibleTo(f.F_ImpressaoEtiquetasMensagem));
    }
    EXPECT_TRUE(unanswered().isEmpty());
}

TEST_F(SegundaVia, OkNeedsAReasonThatExists)
{
    struct Caso {
        const char* nome;
        const char* digitado;
        int resultado;
        const char* mensagem;  // nullptr: none
        const char* descricao;
    } casos[] = {
        {"known reason", " 2 ", platform::mrOk, nullptr, "Impressão apagada"},
        {"no reason", "", platform::mrCancel, "É obrigatório informar o motivo da 2ª Via da Etiqueta!", ""},
        {"zero is no reason", "0", platform::mrCancel, "É obrigatório informar o motivo da 2ª Via da Etiqueta!", ""},
        {"unknown reason", "9", platform::mrCancel, "Motivo Impressão 2ª Via não Localizado!", ""},
        {"not a number", "1 OR 1=1", platform::mrCancel, "Motivo Impressão 2ª Via não Localizado!", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        clearMessages();
        TF_Impressao2Via f;
        f.idLoteEntrada = oradb::Variant(100);
        answerNext([&](QWidget*) {
            f.edtMotivo->setText(c.digitado);
            if (c.mensagem)
                answerClick("SpeedButton1");  // the message box
            f.SpeedButton2->click();
            if (f.isVisible())
                f.SpeedButton1->click();  // still open: cancel
        });
        EXPECT_EQ(f.ShowModal(), c.resultado);
        EXPECT_QEQ(f.txtMotivo->text(), c.descricao);
        EXPECT_EQ(mensagensDaCaixa(), c.mensagem ? QStringList({c.mensagem}) : QStringList());
        if (c.resultado == platform::mrOk)
            EXPECT_QEQ(f.edtMotivo->text().trimmed(), "2");
    }
    EXPECT_TRUE(unanswered().isEmpty());
}

TEST_F(SegundaVia, EnterAndTheSearchFillTheDescription)
{
    TF_Impressao2Via f;
    f.idLoteEntrada = oradb::Variant(100);
    QString depoisDoEnter, depoisDaPesquisa, depoisDoDesconhecido;
    bool focoFicou = false;
    answerNext([&](QWidget*) {
        f.edtMotivo->setFocus();
        f.edtMotivo->setText("1");
        QTest::keyClick(f.edtMotivo, Qt::Key_Return);
        depoisDoEnter = f.txtMotivo->text();

        f.edtMotivo->setFocus();
        f.edtMotivo->setText("77");
        answerClick("SpeedButton1");  // "não Localizado"
        QTest::keyClick(f.edtMotivo, Qt::Key_Return);
        depoisDoDesconhecido = f.txtMotivo->text();
        focoFicou = f.focusWidget() == f.edtMotivo;

        answerNext([&](QWidget*) {
            F_PesquisaGlobal5->Word_Search->setText("apagada");
            F_PesquisaGlobal5->B_Localiza->click();  // a single row is taken at once
        });
        QTest::keyClick(f.edtMotivo, Qt::Key_F3);
        depoisDaPesquisa = f.txtMotivo->text();
        f.SpeedButton2->click();
    });
    EXPECT_EQ(f.ShowModal(), platform::mrOk);
    EXPECT_QEQ(depoisDoEnter, "Etiqueta rasgada");
    EXPECT_QEQ(depoisDoDesconhecido, "");
    EXPECT_TRUE(focoFicou);
    EXPECT_QEQ(depoisDaPesquisa, "Impressão apagada");
    EXPECT_QEQ(f.edtMotivo->text(), "2");
    EXPECT_TRUE(unanswered().isEmpty());
}

TEST(ImpressaoEtiquetasMensagem, ButtonsAndEscGiveTheirResults)
{
    resetSeams();
    struct Caso {
        const char* nome;
        std::function<void(TF_ImpressaoEtiquetasMensagem&)> age;
        int resultado, modal;
    } casos[] = {
        {"Sim", [](TF_ImpressaoEtiquetasMensagem& m) { m.SpeedButton2->click(); }, 6, platform::mrOk},
        {"Nao", [](TF_ImpressaoEtiquetasMensagem& m) { m.SpeedButton3->click(); }, 7, platform::mrCancel},
        {"OK", [](TF_ImpressaoEtiquetasMensagem& m) { m.SpeedButton1->click(); }, 1, platform::mrOk},
        {"Esc", [](TF_ImpressaoEtiquetasMensagem& m) { QTest::keyClick(&m, Qt::Key_Escape); }, 7, platform::mrCancel},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        platform::sound::clearHistory();
        TF_ImpressaoEtiquetasMensagem m;
        m.Panel1->setCaption("Confirma a reimpressão?");
        m.SpeedButton2->show();
        m.SpeedButton3->show();
        answerNext([&](QWidget*) { c.age(m); });
        EXPECT_EQ(m.ShowModal(), c.modal);
        EXPECT_EQ(m.resultado, c.resultado);
        EXPECT_EQ(platform::sound::history(), QStringList({"beep"}));  // error sound, no Erro.wav
        EXPECT_EQ(m.size(), QSize(896, 130));
    }
    ASSERT_FALSE(messages().empty());
    EXPECT_QEQ(messages().back().text, "Confirma a reimpressão?");
    EXPECT_EQ(messages().back().sound, "error");
}

class PortaQuarteio : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSeams();
        platform::files::setWorkFolder(work.path());
    }
    void TearDown() override { platform::files::setWorkFolder(QString()); }
    QString ini() const { return work.filePath("PORT.INI"); }
    QTemporaryDir work;
};

TEST_F(PortaQuarteio, PortIsReadFromPortIniAndWrittenOnEveryClose)
{
    {
        TF_PesagemQuarteioImpressora f;  // no file: the first port of the list
        EXPECT_QEQ(f.ComboBox1->currentText(), "PRN");
        EXPECT_EQ(f.ComboBox1->count(), 8);
        answerNext([&](QWidget*) {
            f.ComboBox1->setCurrentText("LPT2");
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        f.ShowModal();
    }
    EXPECT_QEQ(platform::files::TIniFile(ini()).ReadString("F_PesagemQuarteioImpressora", "PORT", ""), "LPT2");
    {
        TF_PesagemQuarteioImpressora f;
        EXPECT_QEQ(f.ComboBox1->currentText(), "LPT2");
        answerNext([&](QWidget*) {
            f.ComboBox1->setCurrentText("192.168.0.20:9100");  // a typed name is kept
            f.B_Sair->click();
        });
        f.ShowModal();
    }
    TF_PesagemQuarteioImpressora f;
    EXPECT_QEQ(f.ComboBox1->currentText(), "192.168.0.20:9100");
}

TEST_F(PortaQuarteio, TheLabelPortLineOfTheSameFileStays)
{
    gravaArquivo(ini(), "[PORTA] LPT1\r\n");
    {
        TF_PesagemQuarteioImpressora f;
        EXPECT_QEQ(f.ComboBox1->currentText(), "PRN");
        answerNext([&](QWidget*) {
            f.ComboBox1->setCurrentText("COM3");
            f.B_Sair->click();
        });
        f.ShowModal();
    }
    EXPECT_EQ(leArquivo(ini()), QByteArray("[PORTA] LPT1\r\n[F_PesagemQuarteioImpressora]\r\nPORT=COM3\r\n"));
    TF_PesagemQuarteioImpressora f;
    EXPECT_QEQ(f.ComboBox1->currentText(), "COM3");
}

TEST(QuarteioImpressora, OffersTheSamePorts)
{
    resetSeams();
    TF_QuarteioImpressora f;
    EXPECT_QEQ(f.windowTitle(), "Impressora");
    EXPECT_QEQ(f.gbPortaImpressora->title(), "Porta Impressora");
    QStringList portas;
    for (int i = 0; i < f.cmbPortaImpressora->count(); ++i)
        portas << f.cmbPortaImpressora->itemText(i);
    EXPECT_EQ(portas, QStringList({"PRN", "TSPRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"}));
    EXPECT_TRUE(f.cmbPortaImpressora->isEditable());
}

}  // namespace
