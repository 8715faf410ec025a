// The plug-in loaded and driven the way the host drives it.
#include "oradb/database.h"
#include "oradb/error.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/files/Paths.h"
#include "platform/format/Format.h"
#include "platform/i18n/Lang.h"
#include "platform/i18n/Localizer.h"
#include "platform/ui/Modal.h"
#include "support/Support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Fixture for tests that call the entry points directly. TearDown runs before the members are
// destroyed, and those go in reverse order, so the plug-in has left before its database does.
// LibExit may thus run a second time, after a test that has already called it.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { resetSeams(); }
    void TearDown() override {
        plugin.LibExit();
        // Language and clock are process-wide and do not end with the fixture; language 1 is
        // Portuguese, the fallback.
        platform::LangDispatcher::instance().setActiveLanguage(1);
        platform::clock::reset();
    }
    oradb::Database* dataBase() { return oradb::Database::find("Data_Base"); }
    // Looks through all top-level widgets, hidden ones included, so an empty result means that the
    // screens are destroyed and not just closed.
    std::vector<QWidget*> lists() {
        std::vector<QWidget*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "F_PesagemDesossa") r.push_back(w);
        return r;
    }
    TestDatabase base;
    Plugin plugin;
    ErrorSink errors;
    QtWarningGuard qtWarnings;
};

}  // namespace

TEST(PluginExports, OnlyTheThreeEntryPointsAreExported) {
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", Plugin::path()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList symbols;
    // A line of nm reads address, type, name; section(' ', 2) keeps the name. Sorting makes the
    // comparison independent of the order in the symbol table.
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        symbols << line.section(' ', 2);
    symbols.sort();
    EXPECT_EQ(symbols.join(',').toStdString(), "DBSync,Ex_F_PesagemDesossa,LibExit");
}

TEST_F(PluginTest, HandOverRowsBecomeTheParameterListAndSelectTheLanguage) {
    base.addHandOver("*BDE*LANGUAGE", "3", 1);
    base.addHandOver("*BDE*DEFAULT COMPANY", "5", 2);
    // The texts below stand for languages 1, 2 and 3 in this order, so LANGUAGE=3 must show the
    // third.
    QLabel translated("Sair");
    (new platform::siLang(&translated))->add(&translated, "text", {"Sair", "Salir", "Exit"});
    plugin.DBSync(&base.owner());
    ASSERT_NE(dataBase(), nullptr);
    // The *BDE* marker is dropped from the key and each row becomes one KEY=value line.
    EXPECT_EQ(dataBase()->Params.join('|').toStdString(), "LANGUAGE=3|DEFAULT COMPANY=5");
    EXPECT_EQ(dataBase()->session(), &base.owner());
    // DBSync empties the hand-over table. The tests that call it several times rely on this: each
    // call sees only the rows added since the last one.
    EXPECT_EQ(base.count("VORKA.VORKA_SESSION"), 0);
    EXPECT_EQ(platform::LangDispatcher::instance().ActiveLanguage(), 3);
    EXPECT_QEQ(translated.text(), "Exit");
    EXPECT_QEQ(platform::ShortDateFormat, "dd/mm/yyyy");
}

// Qt's own texts take the language DBSync selects: the standard buttons of a message box (also
// of a box already open when the language changes) and an editor's context menu.
TEST_F(PluginTest, QtTextsFollowTheLanguage) {
    const struct {
        const char* language;
        const char* locale;
        QStringList buttons;  // Yes, No, Cancel
        const char* undo;
    } cases[] = {
        {"2", "es", {"&Sí", "&No", "Cancelar"}, "&Deshacer"},
        {"3", "en", {"&Yes", "&No", "Cancel"}, "&Undo"},
        {"1", "pt_BR", {"&Sim", "&Não", "Cancelar"}, "&Desfazer"},
        {"x", "pt_BR", {"&Sim", "&Não", "Cancelar"}, "&Desfazer"},
    };
    const auto texts = [](QWidget* box) {
        QStringList r;
        // Looks the buttons up by object name, since their text is what changes; a button the box
        // lacks is skipped, so a Yes/No box gives two texts.
        for (const char* name : {"Yes", "No", "Cancel"})
            if (auto* b = box->findChild<QAbstractButton*>(name)) r << b->text();
        return r;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        base.addHandOver("*BDE*LANGUAGE", c.language, 1);
        plugin.DBSync(&base.owner());
        EXPECT_QEQ(platform::Localizer::instance().qtLocale(), c.locale);
        QStringList shown;
        // The answer has to be set before the box opens, because MessageBox returns only once it
        // is answered. The texts are read while the box is alive, before the click.
        answerNext([&](QWidget* box) {
            shown = texts(box);
            box->findChild<QAbstractButton*>("No")->click();
        });
        EXPECT_EQ(platform::MessageBox("Confirma?", "Atenção", platform::MsgIcon::Question,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
                  platform::mrNo);
        EXPECT_EQ(shown.join('|').toStdString(), c.buttons.join('|').toStdString());
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        ASSERT_FALSE(menu->actions().isEmpty());
        // Undo comes first in the menu; the part after the tab is its shortcut.
        EXPECT_QEQ(menu->actions().first()->text().section('\t', 0, 0), c.undo);
    }
    // a box open while DBSync switches the language shows the new texts
    QStringList before, after;
    answerNext([&](QWidget* box) {
        // Still Portuguese here: the last case, "x", fell back to language 1.
        before = texts(box);
        base.addHandOver("*BDE*LANGUAGE", "3", 1);
        plugin.DBSync(&base.owner());
        QCoreApplication::processEvents();  // the language change is posted to the windows
        after = texts(box);
        box->findChild<QAbstractButton*>("Yes")->click();
    });
    platform::MessageBox("Confirma?", "Atenção", platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(before.join('|').toStdString(), "&Sim|&Não");
    EXPECT_EQ(after.join('|').toStdString(), "&Yes|&No");
    // the library's exit takes Qt's catalogue away with it
    plugin.LibExit();
    EXPECT_QEQ(platform::Localizer::instance().qtLocale(), "");
    // With no translator installed, translate() returns the source text.
    EXPECT_QEQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
}

TEST_F(PluginTest, LanguageFallsBackToPortuguese) {
    for (const char* value : {"x", "", "2.5"}) {
        // Starts from another language, so that 1 can only come from DBSync. None of the values is
        // a whole number, "2.5" included.
        platform::LangDispatcher::instance().setActiveLanguage(3);
        base.addHandOver("*BDE*LANGUAGE", value, 1);
        plugin.DBSync(&base.owner());
        EXPECT_EQ(platform::LangDispatcher::instance().ActiveLanguage(), 1) << value;
    }
    platform::LangDispatcher::instance().setActiveLanguage(3);
    plugin.DBSync(&base.owner());  // no rows at all
    EXPECT_TRUE(dataBase()->Params.isEmpty());
    EXPECT_EQ(platform::LangDispatcher::instance().ActiveLanguage(), 1);
}

TEST_F(PluginTest, DuplicateKeysKeepBothLinesAndTheFirstWins) {
    base.addHandOver("*BDE*LANGUAGE", "2", 1);
    // The marker is removed at the end of the key as well, so both rows have the key LANGUAGE;
    // Params keeps the two and the language is taken from the first.
    base.addHandOver("*BDE*LANGUAGE*BDE*", "3", 2);
    plugin.DBSync(&base.owner());
    EXPECT_EQ(dataBase()->Params.join('|').toStdString(), "LANGUAGE=2|LANGUAGE=3");
    EXPECT_EQ(platform::LangDispatcher::instance().ActiveLanguage(), 2);
}

TEST_F(PluginTest, ForeignHandleIsRefused) {
    // Valid memory but no session; the call has to throw instead of using it as one.
    int notASession = 0;
    EXPECT_THROW(plugin.DBSync(reinterpret_cast<oradb::Session*>(&notASession)), std::exception);
}

TEST_F(PluginTest, ModalListChecksTheServerClock) {
    plugin.DBSync(&base.owner());
    const double server = platform::EncodeDate(2024, 5, 10) + platform::EncodeTime(12, 0, 0);
    base.owner().freezeClock(server);
    // Three hours, 10800 s, still pass in both directions and 10801 s warn. The offset is turned
    // into days, which rounds, so the exact limit must pass in spite of a tiny difference.
    struct Case { double localOffsetSeconds; bool warns; } cases[] = {
        {-3 * 3600, false}, {3 * 3600, false}, {-(3 * 3600 + 1), true}, {3 * 3600 + 1, true}, {0, false},
    };
    for (auto& c : cases) {
        clearMessages();
        platform::clock::freeze(server + c.localOffsetSeconds / 86400.0);
        bool listShown = false;
        if (c.warns) answerClick("OK");
        else
            answerNext([&](QWidget* w) {
                listShown = w->objectName() == "F_PesagemDesossa" && w->isVisible();
                answerClick("B_Sair");
                // Ends the modal list from inside the callback; the entry point returns only then.
                static_cast<QDialog*>(w)->done(2);
            });
        plugin.Ex_F_PesagemDesossa(true);
        // Answers left over from this round must not reach the next one.
        platform::modal::clearAnswers();
        EXPECT_EQ(listShown, !c.warns) << c.localOffsetSeconds;
        auto m = messages();
        if (c.warns) {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_QEQ(m[0].text, "Data/hora do servidor é muito diferente do computador local.");
            EXPECT_EQ(m[0].icon, platform::MsgIcon::Warning);
        } else {
            EXPECT_TRUE(m.empty());
        }
        EXPECT_TRUE(lists().empty());  // the modal list is freed in both cases
    }
    EXPECT_TRUE(unanswered().isEmpty());
}

TEST_F(PluginTest, ModelessCallsOpenIndependentScreensWithoutClockCheck) {
    plugin.DBSync(&base.owner());
    // The clocks are 1000 days apart, far over the three-hour limit, so a check would surely warn.
    base.owner().freezeClock(45000);
    platform::clock::freeze(46000);
    plugin.Ex_F_PesagemDesossa(false);
    plugin.Ex_F_PesagemDesossa(false);
    auto open = lists();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_NE(open[0], open[1]);
    EXPECT_TRUE(open[0]->isVisible() && open[1]->isVisible());
    EXPECT_QEQ(open[0]->windowTitle(), "Entrada Produção");
    for (auto& m : messages()) EXPECT_FALSE(m.text.startsWith("Data/hora do servidor"));
    plugin.LibExit();  // frees what is still open
    EXPECT_TRUE(lists().empty());
}

TEST_F(PluginTest, UncaughtErrorsGoToTheErrorDialogAfterDBSync) {
    plugin.DBSync(&base.owner());
    errors.expect(1);
    QWidget w;
    // The exception is handed over as a pointer, so nothing has to be thrown through Qt's event
    // loop.
    platform::Application::instance().handleException(&w, std::make_exception_ptr(platform::Exception("falha geral")));
    ASSERT_EQ(errors.errors().size(), 1);
    EXPECT_QEQ(errors.errors()[0], "falha geral");
}

TEST_F(PluginTest, GridKitLocalisationBesideTheHost) {
    QTemporaryDir dir;
    platform::files::setHostFolder(dir.path());
    QFile f(dir.filePath("traducaodevexpress.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1033]\ncxSFilterBoxCaption=Filter\n[1046]\ncxSFilterBoxCaption=Filtro\n");
    // Closed at once so that the text is written out when the plug-in reads it.
    f.close();
    plugin.LibExit();  // a fresh load reads the file
    plugin.DBSync(&base.owner());
    EXPECT_TRUE(platform::Localizer::instance().Active());
    // No hand-over row means language 1, and its text comes from section 1046. The "x" passed in
    // is not what comes back, so the file was read.
    EXPECT_QEQ(platform::Localizer::instance().text("cxSFilterBoxCaption", "x"), "Filtro");
    plugin.LibExit();
    EXPECT_FALSE(platform::Localizer::instance().Active());
    platform::files::setHostFolder(QString());
}

TEST_F(PluginTest, OwnConnectionEnablesTheRoleAndSelectsTheCompany) {
    const QByteArray role = "ROLEPASSWORD0123456789ABCDEFG";
    base.owner().createRole("VORKA_USER", QString::fromLatin1(role));
    base.addUser("OPERADOR", "op123");
    base.addEmpresa(4, "Quatro");
    qputenv("DESOSSA_ROLE_PASSWORD", role);
    plugin.DBSync(&base.owner());
    oradb::Database* db = dataBase();
    // Drops the session received from DBSync, so that Open() logs on by itself with the Params
    // below.
    db->detach();
    db->Params = QStringList{"SERVER NAME=" + base.file(), "USER NAME=OPERADOR", "PASSWORD=op123",
                             "DEFAULT COMPANY=4"};
    db->Open();
    ASSERT_TRUE(db->Connected());
    EXPECT_TRUE(db->session()->roleEnabled("VORKA_USER"));
    EXPECT_EQ(db->session()->scalar("select vorka.pkg_vorka.get_empresa from dual").toInt(), 4);
    // taken out of the environment once read (nothing the host starts inherits it), and kept
    // for the next connection
    EXPECT_FALSE(qEnvironmentVariableIsSet("DESOSSA_ROLE_PASSWORD"));
    db->Close();
    db->Open();
    ASSERT_TRUE(db->Connected());
    EXPECT_TRUE(db->session()->roleEnabled("VORKA_USER"));
    // No effect when the check above passed; after a failure it keeps the variable from later
    // tests.
    qunsetenv("DESOSSA_ROLE_PASSWORD");
    db->Close();
}
