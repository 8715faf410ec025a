// Application object, guard, modal seam, translation dispatcher, sound, localizer, paths.
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/app/Environment.h"
#include "platform/app/Secrets.h"
#include "platform/files/Paths.h"
#include "platform/i18n/Lang.h"
#include "platform/i18n/Localizer.h"
#include "platform/media/Sound.h"
#include "platform/ui/Form.h"
#include "platform/ui/Widgets.h"
#include "support/Support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace testsupport;

namespace {

// Collects in "handled", in order of arrival, the text of every exception that reaches the
// application's handler, so a test can compare the complete list and notice a missing or an extra
// one.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first so that answers and messages left by an earlier test cannot leak into this
        // one.
        resetSeams();
        Application::instance().setOnException([this](QObject*, const std::exception& e) {
            handled << exceptionMessage(e);
        });
    }
    // The handler captures this fixture, and the Application outlives it; left installed, it would
    // write into a destroyed list.
    void TearDown() override { Application::instance().setOnException(nullptr); }
    QStringList handled;
    QtWarningGuard qtWarnings;
};

// A form whose button raises from its click handler.
class Raising : public Form {
public:
    explicit Raising(std::function<void()> fn) {
        button = new QPushButton(QStringLiteral("go"), this);
        button->setObjectName(QStringLiteral("go"));
        new QVBoxLayout(this);
        layout()->addWidget(button);
        // Goes through platform::connect rather than QObject::connect: Qt does not support
        // exceptions passing through its signal delivery, so what fn throws has to be caught
        // around the slot.
        platform::connect(button, &QPushButton::clicked, this, fn);
    }
    // Throws from a virtual event handler, a path that no connect wrapper covers. Keys other than
    // F9 keep the form's normal handling.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F9) throw Exception(QStringLiteral("from a key handler"));
        Form::keyPressEvent(e);
    }
    QPushButton* button;
};

}  // namespace

TEST_F(AppTest, ExceptionsFromHandlersGoToTheHandlerAndAbortIsSilent) {
    Raising app([] { throw Exception(QStringLiteral("falhou")); });
    app.show();
    QTest::mouseClick(app.button, Qt::LeftButton);
    // abort() ends the handler without a report. The click leaves no entry, which is why four
    // raising actions on three forms and a key give only three texts below.
    Raising abort([] { platform::abort(); });
    abort.show();
    QTest::mouseClick(abort.button, Qt::LeftButton);
    // The variable hides the namespace only for plain uses of the name: lookup before "::" skips
    // variables, so std::runtime_error still resolves.
    Raising std([] { throw std::runtime_error("std error"); });
    std.show();
    QTest::mouseClick(std.button, Qt::LeftButton);
    QTest::keyClick(&std, Qt::Key_F9);  // virtual event handler of the form
    EXPECT_EQ(handled, QStringList({"falhou", "std error", "from a key handler"}));
}

TEST_F(AppTest, ExceptionInsideAModalLoopDoesNotEndTheLoop) {
    Raising form([] { throw Exception(QStringLiteral("dentro do modal")); });
    // The callback runs while the form's modal loop is active. Were the exception to end the loop
    // or escape the click, done(mrOk) would not decide the result and ShowModal could not return
    // mrOk.
    answerNext([&](QWidget*) {
        QTest::mouseClick(form.button, Qt::LeftButton);
        form.done(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(handled, QStringList({"dentro do modal"}));
}

TEST_F(AppTest, MessageBoxIsRecordedAndAnswered) {
    // The answer has to be queued before the call, because MessageBox blocks until it is closed.
    answerClick("No");
    EXPECT_EQ(MessageBox("Confirma?", "Pergunta", MsgIcon::Question, QMessageBox::Yes | QMessageBox::No), mrNo);
    answerClick("OK");
    EXPECT_EQ(MessageBox("Feito", "Aviso", MsgIcon::Information), mrOk);
    auto m = messages();
    // An ASSERT, as the lines below index both entries.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_QEQ(m[0].text, "Confirma?");
    EXPECT_QEQ(m[0].caption, "Pergunta");
    EXPECT_EQ(m[0].icon, MsgIcon::Question);
    EXPECT_EQ(m[1].icon, MsgIcon::Information);
    EXPECT_TRUE(unanswered().isEmpty());
}

// A station shows messages for weeks: the record keeps the latest ones, in order.
TEST_F(AppTest, MessageRecordKeepsTheLatest) {
    modal::clearMessages();
    // Far above the largest size accepted below, so old entries must have been dropped. The bounds
    // leave the exact limit open: the record must keep at least 100 and at most 5000 messages.
    // With 1000 kept, for example, the first would be "19000" and the last "19999".
    const int n = 20000;
    for (int i = 0; i < n; ++i) modal::recordMessage({QString::number(i), "c", MsgIcon::None, 0, QString(), QString()});
    const auto m = modal::messages();
    EXPECT_GE(m.size(), 100u);
    EXPECT_LE(m.size(), 5000u);
    // the latest, in order
    for (size_t i = 0; i < m.size(); ++i) EXPECT_QEQ(m[i].text, QString::number(n - int(m.size()) + int(i)));
    modal::clearMessages();
}

TEST_F(AppTest, NestedModalsAreAnsweredInOrderOfAppearance) {
    Form outer;
    outer.setObjectName("outer");
    // No modal result the test expects, so it shows when the inner box was never reached.
    int inner = -1;
    // Takes the first modal, the outer form. The box it opens runs a nested loop and consumes the
    // next queued answer, mrCancel; only then does the callback go on and close the outer form.
    // Both answers must be queued before ShowModal.
    answerNext([&](QWidget* w) {
        EXPECT_EQ(w, &outer);
        inner = MessageBox("inner", "c", MsgIcon::None, QMessageBox::Ok | QMessageBox::Cancel);
        outer.done(mrYes);
    });
    answerResult(mrCancel);
    EXPECT_EQ(outer.ShowModal(), mrYes);
    EXPECT_EQ(inner, mrCancel);
}

TEST_F(AppTest, UnansweredModalIsClosedInTestMode) {
    Form f;
    f.setObjectName("esquecido");
    // No answer is queued. Instead of hanging the run, the form is closed as cancelled, and its
    // object name is noted so that a forgotten answer can be traced.
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_EQ(unanswered(), QStringList({"esquecido: "}));
}

TEST_F(AppTest, CreatedFormsAreOwnedUntilReleased) {
    // A QPointer turns null when its object is deleted, so the test can observe the release
    // without touching freed memory.
    QPointer<Form> a = Application::instance().CreateForm<Form>();
    QPointer<Form> b = Application::instance().CreateForm<Form>();
    // releaseForms must notice that this form is gone already; deleting it again would be
    // undefined behaviour.
    delete b.data();  // released by its creator
    Application::instance().releaseForms();
    EXPECT_TRUE(a.isNull());
}

TEST_F(AppTest, KeyPreviewSeesKeysFirstAndCanChangeThem) {
    struct Upper : Form {
        QLineEdit* edit = new QLineEdit(this);
        void FormKeyPress(QChar& k) override {
            // The key comes by reference: a null QChar swallows it, another character replaces it.
            // Typing "abxc" therefore passes A and B, drops x and passes C, giving "ABC".
            if (k == QLatin1Char('x')) k = QChar();
            else if (k.isLower()) k = k.toUpper();
        }
    } f;
    // Lets the form see the keys before the focused edit does; the field would otherwise receive
    // the text as typed.
    f.KeyPreview = true;
    f.show();
    f.edit->setFocus();
    QTest::keyClicks(f.edit, "abxc");
    EXPECT_QEQ(f.edit->text(), "ABC");
}

TEST_F(AppTest, IdleHookRunsWhenTheLoopWaits) {
    int idle = 0;
    int id = Application::instance().addIdleHandler([&] { ++idle; });
    QEventLoop loop;
    // Nothing else is due during these 20 ms, so the loop has to wait at least once. How often it
    // does depends on timing, hence the check for more than zero.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    // The handler refers to a local variable and must be gone before the test returns.
    Application::instance().removeHook(id);
    EXPECT_GT(idle, 0);
}

TEST(Lang, DispatcherSwitchesRegisteredTextsAndFallsBack) {
    QLabel label("Sair");
    // Owned by the label through Qt's parent link, so it goes when the label does.
    auto* lang = new siLang(&label);
    // Texts stand in language order, counted from 1: Portuguese, Spanish, English. Language 3
    // therefore picks "Exit".
    lang->add(&label, "text", {"Sair", "Salir", "Exit"});
    QString seen;
    lang->add([&](int l) { seen = QString::number(l); });
    LangDispatcher::instance().setActiveLanguage(3);
    EXPECT_QEQ(label.text(), "Exit");
    EXPECT_QEQ(seen, "3");
    LangDispatcher::instance().setActiveLanguage(2);
    EXPECT_QEQ(label.text(), "Salir");
    LangDispatcher::instance().setActiveLanguage(9);  // out of range: Portuguese
    EXPECT_EQ(LangDispatcher::instance().ActiveLanguage(), 1);
    EXPECT_QEQ(label.text(), "Sair");
    // a form created while English is active starts in English
    LangDispatcher::instance().setActiveLanguage(3);
    QLabel later("Sim");
    (new siLang(&later))->add(&later, "text", {"Sim", "", "Yes"});
    EXPECT_QEQ(later.text(), "Yes");
    LangDispatcher::instance().setActiveLanguage(2);
    EXPECT_QEQ(later.text(), "Sim");  // no Spanish text: Portuguese
    // The dispatcher is shared by the whole process, so Portuguese is restored for the tests that
    // follow.
    LangDispatcher::instance().setActiveLanguage(1);
}

TEST(Sound, FileWhenPresentElseBeep) {
    QTemporaryDir dir;
    // The work folder is a process-wide setting: the sounds are looked up in it, and it is put
    // back at the end, before the temporary folder disappears.
    files::setWorkFolder(dir.path());
    sound::clearHistory();
    sound::playError();
    QFile f(dir.filePath("erro.wav"));  // letter case of the file name does not matter
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    sound::playError();
    sound::playOk();
    // The first error finds no file and beeps, the second finds erro.wav, and the OK sound beeps
    // because no file was made for it.
    EXPECT_EQ(sound::history(), QStringList({"beep", "erro.wav", "beep"}));
    // Drive and folder of the Windows path give way to the work folder, and the name is matched
    // without regard to case: Erro.wav finds erro.wav.
    EXPECT_QEQ(files::mapWindowsPath("C:\\Work\\Erro.wav"), dir.filePath("erro.wav"));
    files::setWorkFolder(QString());
}

// A long run plays a sound per box: the record keeps the latest requests, not every one.
TEST(Sound, HistoryKeepsTheLatestRequests) {
    QTemporaryDir dir;
    QFile ok(dir.filePath("ok.wav"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ok.close();
    files::setWorkFolder(dir.path());
    // Muting must not stop the recording, since the history is what the test reads.
    sound::setMuted(true);
    sound::clearHistory();
    sound::playOk();
    for (int i = 0; i < 20000; ++i) sound::beep();
    sound::playOk();
    const QStringList h = sound::history();
    EXPECT_GE(h.size(), 100);
    EXPECT_LE(h.size(), 5000);
    // Two OK sounds were requested, one before and one after 20000 beeps. Finding just one, in
    // last place, shows that the oldest entries are dropped and the newest kept.
    EXPECT_EQ(h.count("ok.wav"), 1);
    EXPECT_EQ(h.last(), "ok.wav");
    files::setWorkFolder(QString());
    sound::clearHistory();
    EXPECT_TRUE(sound::history().isEmpty());
}

// Lookups in a folder that has not changed for a while use a kept listing: every file added,
// removed or renamed afterwards must still be found, or no longer found, at once.
TEST(Files, CaseLookupSeesEveryChangeOfAStableFolder) {
    QTemporaryDir dir;
    const QByteArray d = QFile::encodeName(dir.path());
    // Sets the folder's access and modification times a minute back, so it counts as unchanged for
    // a while without the test having to wait. Creating, renaming or removing an entry moves the
    // modification time to the present again.
    const auto envelhece = [&] {
        struct timespec t[2];
        clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= 60;
        t[1] = t[0];
        ASSERT_EQ(utimensat(AT_FDCWD, d.constData(), t, 0), 0);
    };
    const QString procurado = dir.filePath("PORTIMPRESSORA.INI");
    envelhece();
    // Without a match the path comes back as it was asked for, so equality here means "not found".
    EXPECT_QEQ(files::matchCase(procurado), procurado);  // absent: the listing is kept
    QFile f(dir.filePath("PortImpressora.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_QEQ(files::matchCase(procurado), dir.filePath("PortImpressora.ini"));
    // Aged again so that the next lookup may keep the new listing; the rename that follows then
    // has to be noticed despite it.
    envelhece();
    EXPECT_QEQ(files::matchCase(procurado), dir.filePath("PortImpressora.ini"));
    // Only the letter case changes. A listing kept from before would still answer with the old
    // spelling, which no longer exists on disk.
    ASSERT_TRUE(QFile::rename(dir.filePath("PortImpressora.ini"), dir.filePath("portimpressora.INI")));
    EXPECT_QEQ(files::matchCase(procurado), dir.filePath("portimpressora.INI"));
    envelhece();
    ASSERT_TRUE(QFile::remove(dir.filePath("portimpressora.INI")));
    EXPECT_QEQ(files::matchCase(procurado), procurado);
}

TEST(Localizer, SecondLanguageSectionIsUsedWhenActive) {
    QTemporaryDir dir;
    QFile f(dir.filePath("traducao.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Languages]\n0=English\n1=Portuguese\n[1033]\ncxSFilterBoxCaption=Filter\n"
            "[1046]\ncxSFilterBoxCaption=\"Filtro\"\ncxSDateToday=Hoje\n");
    f.close();
    Localizer& l = Localizer::instance();
    l.reset();
    EXPECT_QEQ(l.text("cxSDateToday", "Today"), "Today");
    ASSERT_TRUE(l.LoadFromFile(f.fileName()));
    EXPECT_EQ(l.languages(), QStringList({"1033", "1046"}));
    // The index counts the language sections from 0, so 1 selects [1046]. Choosing a language is
    // not enough, as the next check shows: texts stay built-in until setActive(true).
    l.setLanguageIndex(1);
    EXPECT_QEQ(l.text("cxSDateToday", "Today"), "Today");  // still inactive
    l.setActive(true);
    // The quotes around the value in the file are not part of the text.
    EXPECT_QEQ(l.text("cxSFilterBoxCaption", "x"), "Filtro");
    EXPECT_QEQ(l.text("cxSUnknown", "built-in"), "built-in");
    // The localizer is one object for the process; the reset keeps this file's texts out of later
    // tests.
    l.reset();
    EXPECT_FALSE(l.LoadFromFile(dir.filePath("missing.ini")));
}

TEST(Paths, SettingsComeFromTheEnvironmentOrTheWorkFolder) {
    QTemporaryDir dir;
    files::setWorkFolder(dir.path());
    // Neither the variable nor the file exists yet, and the answer is an empty text rather than an
    // error.
    EXPECT_QEQ(files::setting("Database/RolePassword", "DESOSSA_TEST_UNSET_VARIABLE"), "");
    QFile f(dir.filePath("desossa.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Database]\nRolePassword=FROMFILE\n");
    f.close();
    // The part before the slash names the section, the part after it the key. With the variable
    // unset the file decides; once it is set below, the variable wins over the file.
    EXPECT_QEQ(files::setting("Database/RolePassword", "DESOSSA_TEST_ROLE"), "FROMFILE");
    qputenv("DESOSSA_TEST_ROLE", "FROMENV");
    EXPECT_QEQ(files::setting("Database/RolePassword", "DESOSSA_TEST_ROLE"), "FROMENV");
    qunsetenv("DESOSSA_TEST_ROLE");
    EXPECT_TRUE(files::tempFolder().endsWith("/QUILLFEN/"));
    files::setWorkFolder(QString());
}

TEST(Paths, TemporaryFolderIsPrivateToTheUser) {
    // Label files and PORT.INI pass through it: nobody else may own it, write to it or plant a
    // link in its place.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toUtf8());
    const QString named = tmp.path() + "/QUILLFEN";
    // The fallback name carries the user's id: for id 1000 it ends in "-1000". It is used when the
    // plain name is taken by something that is not our own folder.
    const QString own = named + QString("-%1").arg(::geteuid());
    QTemporaryDir elsewhere;
    auto mode = [](const QString& p) {
        struct stat st {};
        // lstat describes a link itself instead of its target. A missing entry gives -1, which can
        // equal none of the expected modes.
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    auto reset = [&] {
        // Files and links are removed first. A link still in place would lead removeRecursively
        // into the folder it points to and empty that.
        QFile::remove(named);
        QDir(named).removeRecursively();
        QFile::remove(own);
        QDir(own).removeRecursively();
    };
    enum Which { Named, Own, Fresh };
    // another user's open folder where we can make one (as root), else a link: both are not ours
    auto foreignFolder = [&](const QString& path) {
        // Only root can give a folder to another user. An ordinary user plants a link instead,
        // which must be turned down just the same.
        if (::geteuid() == 0) {
            QDir().mkdir(path);
            ::chmod(QFile::encodeName(path).constData(), 0777);
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            QFile::link(elsewhere.path(), path);
        }
    };
    // Each case plants something before the call and names the folder that must come out: the
    // plain name, the one with the user id, or a new one when both are taken. A folder of our own
    // with open permissions is kept, but closed to 0700.
    const struct {
        const char* what;
        std::function<void()> plant;
        Which which;
    } cases[] = {
        {"nothing there", [] {}, Named},
        {"our folder left open", [&] { QDir().mkdir(named); ::chmod(QFile::encodeName(named).constData(), 0777); }, Named},
        {"a link planted to another folder", [&] { QFile::link(elsewhere.path(), named); }, Own},
        {"a file in its place", [&] { QFile f(named); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, Own},
        {"another user's folder",
         [&] {
             QDir().mkdir(named);
             // Without root the folder stays ours, so this case then expects the plain name.
             if (::geteuid() == 0) ASSERT_EQ(::chown(QFile::encodeName(named).constData(), 65534, 65534), 0);
         },
         ::geteuid() == 0 ? Own : Named},
        {"another user's open folder and a link in place of our own name",
         [&] {
             foreignFolder(named);
             QFile::link(elsewhere.path(), own);
         },
         Fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.plant();
        QString folder;
        ASSERT_NO_THROW(folder = files::tempFolder());
        // The trailing slash has to go: with it, lstat would follow a link and report the target's
        // mode.
        EXPECT_EQ(mode(folder.chopped(1)), 0700);
        if (c.which == Fresh) {
            EXPECT_TRUE(folder.startsWith(named + "-")) << folder.toStdString();
            EXPECT_NE(folder, own + "/");
            // The name of a fresh folder cannot be worked out again, so later calls must return
            // the same one, or files written through one call would be missed by the next.
            EXPECT_QEQ(files::tempFolder(), folder);  // one folder for the whole run
            // reset() knows only the two fixed names, so this folder is removed here.
            QDir(folder).removeRecursively();
        } else {
            EXPECT_QEQ(folder, (c.which == Own ? own : named) + "/");
        }
    }
    // Nothing was written through the planted links.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(mode(elsewhere.path()), 0700);  // the link's target was left as it was
    reset();
    // An unset variable and an empty one both read as empty here, and both end up unset.
    if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTmp);
}

// A password handed over in the environment is read once and gone: a child started afterwards
// does not inherit it.
TEST(Secrets, EnvironmentSecretIsTakenOutOfTheEnvironment) {
    qputenv("DESOSSA_TEST_SECRET", "segredo-123");
    EXPECT_QEQ(platform::environment::takeSecret("DESOSSA_TEST_SECRET"), "segredo-123");
    EXPECT_FALSE(qEnvironmentVariableIsSet("DESOSSA_TEST_SECRET"));
    // The first call removed the variable, so a caller that needs the value again has to keep it.
    EXPECT_QEQ(platform::environment::takeSecret("DESOSSA_TEST_SECRET"), "");
    QProcess child;
    child.start("/usr/bin/env", {});  // inherits this process's environment
    ASSERT_TRUE(child.waitForFinished(10000));
    const QByteArray env = child.readAllStandardOutput();
    // Guards the check below: empty output would hold no secret either and would prove nothing
    // about inheritance.
    EXPECT_FALSE(env.isEmpty());
    EXPECT_FALSE(env.contains("segredo-123"));
}

TEST(Secrets, RegisteredValuesAreScrubbed) {
    secrets::add("s3cr3t");
    // The mask has eight characters for a secret of six, so it does not give away the length.
    EXPECT_QEQ(secrets::scrub("login s3cr3t failed"), "login ******** failed");
    secrets::clear();
}

TEST(Clock, ShiftAndFreeze) {
    clock::reset();
    const double real = clock::Now();
    clock::shift(1.5);
    // The tolerance of 0.01 covers the time that passes between the two readings.
    EXPECT_NEAR(clock::Now() - real, 1.5, 0.01);
    clock::freeze(45000.25);
    // A frozen clock returns exactly the given value, so an exact comparison is possible. Date()
    // drops the fraction: 45000.25 gives 45000.
    EXPECT_DOUBLE_EQ(clock::Now(), 45000.25);
    EXPECT_DOUBLE_EQ(clock::Date(), 45000);
    // Must undo the shift as well as the freeze; with the shift left over, the last reading would
    // be 1.5 too high.
    clock::reset();
    EXPECT_NEAR(clock::Now(), real, 0.01);
}

TEST(Widgets, CharCaseConvertsTypedText) {
    QLineEdit upper, lower;
    setCharCase(&upper, CharCase::Upper);
    setCharCase(&lower, CharCase::Lower);
    // The mixed input shows that letters already in the wanted case pass unchanged while the
    // others are converted.
    QTest::keyClicks(&upper, "abC");
    QTest::keyClicks(&lower, "SeNHA");
    EXPECT_QEQ(upper.text(), "ABC");
    EXPECT_QEQ(lower.text(), "senha");
}
