// Error dialog, accounting inconsistency list and message forms.
#include "ui/base/Erro.h"
#include "ui/base/Mensagem.h"

#include "oradb/error.h"
#include "platform/app/Application.h"
#include "platform/app/Secrets.h"
#include "platform/media/Sound.h"
#include "platform/ui/Widgets.h"
#include "support/Support.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Gives each test its own schema, an attached "Data_Base" and an F_Erro that receives exceptions
// from event handlers. TearDown runs before the members are destroyed; then the warning guard
// reports first, and the shared database detaches before the session ends.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        resetSeams();
        // F_Erro is a global that the exception hook below uses, so it is created before the hook
        // is installed.
        F_Erro = new TF_Erro();
        platform::Application::instance().setOnException(
            [](QObject* s, const std::exception& e) { F_Erro->Translate(s, e); });
    }
    void TearDown() override {
        // The hook goes first because its lambda dereferences F_Erro, which is deleted next.
        platform::Application::instance().setOnException(nullptr);
        delete F_Erro;
        F_Erro = nullptr;
        // The secret list belongs to the process, so a password added by one test would otherwise
        // still be registered in the next.
        platform::secrets::clear();
    }
    TestDatabase base;
    SharedDatabase shared{base.owner()};
    QtWarningGuard qtWarnings;
};

}  // namespace

TEST_F(Dialogs, ErrorDialogShowsTheOperatorTextAndKeepsTheTechnicalText) {
    // The capture has to exist before Translate, which writes the entry read back below.
    JournalCapture journal;
    QString shown;
    // Translate returns only after the dialog has closed, so shown is filled by the time the
    // checks after it run.
    answerNext([&](QWidget* w) {
        shown = findWidget(w, "Memo1")->property("plainText").toString();
        static_cast<TF_Erro*>(w)->SpeedButton1->click();
    });
    try {
        base.exec("insert into vorka.config_vorka (id_config_vorka) values (1)");  // the row exists
        // Reached only if the insert succeeds; FAIL also returns from the test, so the checks
        // below always have an exception behind them.
        FAIL() << "no error";
    } catch (const oradb::Error& e) {
        F_Erro->Translate(nullptr, e);
        EXPECT_EQ(F_Erro->sMensagemTecnica.toStdString(), e.message().toStdString());
        // The memo keeps its text after the dialog has closed, so it can be compared with what was
        // on display.
        EXPECT_QEQ(shown, F_Erro->Memo1->toPlainText());
        EXPECT_FALSE(shown.isEmpty());
    }
    auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_QEQ(m[0].caption, "Mensagem");
    EXPECT_EQ(m[0].icon, platform::MsgIcon::Error);
    // the journal has the operator's text and the technical one behind it
    const auto logged = journal.entries("error-shown");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_QEQ(logged[0].value("DESOSSA_TECHNICAL"), F_Erro->sMensagemTecnica);
    // Only the beginning is compared, so the entry may carry more text after the operator's
    // message.
    EXPECT_TRUE(logged[0].value("MESSAGE").startsWith(shown));
    EXPECT_QEQ(logged[0].value("PRIORITY"), "3");
}

TEST_F(Dialogs, TranslationFailureFallsBackToTheRawTextAndTheTextStaysUntilTheNextError) {
    // Detaching takes away the connection the translation needs, so the dialog has to show the
    // exception's own text.
    shared.db.detach();  // the translation query cannot run
    answerResult(platform::mrOk);
    F_Erro->Translate(nullptr, platform::Exception("Falha sem banco"));
    EXPECT_QEQ(F_Erro->Memo1->toPlainText(), "Falha sem banco");
    EXPECT_QEQ(F_Erro->Memo1->toPlainText(), "Falha sem banco");  // kept after closing
    answerResult(platform::mrOk);
    F_Erro->Translate(nullptr, platform::Exception("linha 1\r\nlinha 2"));
    // CR and LF together count as one line break: two blocks, not three.
    EXPECT_EQ(F_Erro->Memo1->document()->blockCount(), 2);
    shared.db.attach(&base.owner());
}

TEST_F(Dialogs, CopiedTechnicalInformationHasTheLayoutAndNoPassword) {
    // Registered before the error occurs, so the journal, the clipboard and the memo can all be
    // checked for the masked password.
    platform::secrets::add("Segredo123");
    answerNext([](QWidget* w) {
        static_cast<TF_Erro*>(w)->CopiarInformacoesTecnicas1->trigger();
        // The copy action leaves the dialog open; this one ends it.
        static_cast<TF_Erro*>(w)->Fechar1->trigger();
    });
    JournalCapture journal;
    F_Erro->Translate(nullptr, platform::Exception("ORA-01017: senha Segredo123 inválida"));
    const auto logged = journal.entries("error-shown");
    ASSERT_EQ(logged.size(), 1u);
    // Iterating a QMap yields its values, so every field of the entry is checked and not just the
    // message.
    for (const QString& v : logged[0]) EXPECT_FALSE(v.contains("Segredo123")) << v.toStdString();
    const QString clip = platform::clipboardText();
    EXPECT_FALSE(clip.contains("Segredo123"));
    EXPECT_TRUE(clip.startsWith("****** Mensagem Exibida ******\r\n"));
    // A blank line separates the two sections, and line ends are CR LF throughout the expected
    // layout.
    EXPECT_TRUE(clip.contains("\r\n\r\n****** Mensagem Técnica ******\r\n"));
    EXPECT_TRUE(clip.endsWith("\r\n"));
    EXPECT_FALSE(F_Erro->Memo1->toPlainText().contains("Segredo123"));
}

TEST_F(Dialogs, ExceptionEscapingAHandlerEndsInTheErrorDialog) {
    ErrorSink sink;
    // One dialog is allowed. The first button uses it up, so a dialog from the aborting button
    // would fail the test.
    sink.expect(1);
    QPushButton b("x");
    platform::connect(&b, &QPushButton::clicked, &b, [] { throw platform::Exception("do botão"); });
    QPushButton abort("y");
    platform::connect(&abort, &QPushButton::clicked, &abort, [] { platform::abort(); });
    // The exception must not come out of click(); it goes through the hook from SetUp to F_Erro,
    // and the sink takes the dialog.
    b.click();
    abort.click();  // silent
    ASSERT_EQ(sink.errors().size(), 1);
    EXPECT_QEQ(sink.errors()[0], "do botão");
}

TEST_F(Dialogs, AccountingErrorWithoutRowsShowsNothingAndStillClears) {
    ErrorSink sink;  // no error dialog allowed
    // The text contains CTB_ONLINE, but the inconsistency table is empty, so neither the list nor
    // the error dialog may open.
    F_Erro->Translate(nullptr, platform::Exception("ORA-20001: CTB_ONLINE falhou"));
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(unanswered().isEmpty());
    EXPECT_EQ(base.count("VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
}

TEST_F(Dialogs, AccountingErrorWithRowsShowsTheListThenClears) {
    ErrorSink sink;
    base.addEmpresa(1, "Frigo");
    // Sets the session's company to 1, the same company as the rows inserted below.
    base.exec("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
    // The two rows differ only in their date, 45000 and 45001. Each description has 300
    // characters, so the limit checked below is really exceeded.
    for (int i = 0; i < 2; ++i)
        base.insert("VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO",
                    {{"CODIGO_EMPRESA", 1}, {"DATA", oradb::Variant::date(45000 + i)}, {"CHAVE", "K"},
                     {"ESPECIE", "NF"}, {"DOCUMENTO", "D"}, {"DESCRICAO_ERRO", QString(300, 'x')}});
    QString total, title;
    int rows = 0;
    // Title, total and row count are copied out while the list is open, since the form may be gone
    // once Translate returns.
    answerNext([&](QWidget* w) {
        auto* f = static_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        title = f->windowTitle();
        total = f->lblTotal->text();
        rows = f->cxGrid1->model()->rowCount();
        // Column 5 is the description: of its 300 characters the list shows 250.
        EXPECT_EQ(f->cxGrid1->model()->data(f->cxGrid1->model()->index(0, 5)).toString().size(), 250);
        f->B_Sair->click();
    });
    F_Erro->Translate(nullptr, platform::Exception("erro CTB_ONLINE"));
    EXPECT_QEQ(title, "Inconsistências Contábeis");
    EXPECT_QEQ(total, "Total:2");
    EXPECT_EQ(rows, 2);
    // Two rows were listed and none remain, so the clearing happened after the list had read them.
    EXPECT_EQ(base.count("VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
}

TEST_F(Dialogs, CtbOnlineIsCaseSensitive) {
    // Lower case does not select the accounting list, so an ordinary dialog appears and needs this
    // answer.
    answerResult(platform::mrOk);
    F_Erro->Translate(nullptr, platform::Exception("ctb_online em minúsculas"));
    EXPECT_EQ(messages().size(), 1u);  // the ordinary error dialog
}

TEST_F(Dialogs, MostraMensagemLineModeWithSoundEvenWhenEmpty) {
    platform::sound::clearHistory();
    bool okVisible = false, panelHidden = false;
    answerNext([&](QWidget* w) {
        // isVisible() is true only while the form is on screen, so visibility is read inside the
        // answer.
        okVisible = findWidget(w, "btnOkMsg")->isVisible();
        panelHidden = !findWidget(w, "Panel1")->isVisible();
        static_cast<TF_Mensagem*>(w)->btnOkMsg->click();
    });
    // Empty text must still open the form, in font size 25 and with the error sound.
    MostraMensagem("", 25);
    EXPECT_TRUE(okVisible);
    EXPECT_TRUE(panelHidden);
    auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].fontSize, 25);
    EXPECT_QEQ(m[0].sound, "error");
    EXPECT_EQ(platform::sound::history().size(), 1);  // Erro.wav absent: the beep
    // The global pointer is null again once the call has returned.
    EXPECT_TRUE(F_Mensagem == nullptr);
}

TEST_F(Dialogs, PanelModeF5AnswersOkLikeSim) {
    // A key of 0 means that the named button is clicked instead; the F5 row needs no button name.
    struct Case { int key; const char* button; int expected; } cases[] = {
        {Qt::Key_F5, nullptr, platform::mrOk},
        {0, "SpeedButton2", platform::mrOk},
        {0, "SpeedButton3", platform::mrCancel},
    };
    for (auto& c : cases) {
        TF_Mensagem f;
        f.Panel1->setFontSize(20);
        f.Panel1->setCaption("Confirma a pesagem?");
        f.SpeedButton2->show();
        f.SpeedButton3->show();
        if (c.key) answerKey(c.key);
        else answerClick(c.button);
        // The F5 row has a null button name, so the failure text falls back to "F5".
        EXPECT_EQ(f.ShowModal(), c.expected) << (c.button ? c.button : "F5");
        EXPECT_FALSE(f.pnlMsgLinhas->isVisible());
    }
    auto m = messages();
    // Each of the three rounds recorded one message.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_QEQ(m[0].text, "Confirma a pesagem?");
    EXPECT_EQ(m[0].fontSize, 20);
}

TEST_F(Dialogs, MostraMensagemPadraoTrimsAndBreaksLines) {
    QString label;
    bool simHidden = false;
    answerNext([&](QWidget* w) {
        auto* f = static_cast<TF_MensagemPadrao*>(w);
        label = f->lblMsg->text();
        simHidden = !f->btnSim->isVisible() && !f->btnNao->isVisible() && f->btnOk->isVisible();
        // Return goes to the form itself rather than to btnOk, so the form has to handle the key.
        QTest::keyClick(f, Qt::Key_Return);
    });
    MostraMensagemPadrao("  Etiqueta inválida\rTente de novo  ", 24, true);
    // The two spaces at each end are trimmed and the single CR in the middle becomes a line feed.
    EXPECT_QEQ(label, "Etiqueta inválida\nTente de novo");
    EXPECT_TRUE(simHidden);
    auto m = messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].fontSize, 24);
    EXPECT_QEQ(m[0].sound, "error");
    EXPECT_TRUE(unanswered().isEmpty());
}
