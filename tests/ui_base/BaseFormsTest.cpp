// Base forms: Enter as Tab, title-click sorting, the filter dialogs and the password check.
#include "ui/base/BaseForms.h"

#include "platform/app/Application.h"
#include "support/Support.h"

#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Creation order is also Qt's default tab order, so Enter is expected to walk a, b, memo and grid
// in that sequence.
struct Screen : TF_Single_Form5 {
    QLineEdit* a = new QLineEdit(ClientArea);
    QLineEdit* b = new QLineEdit(ClientArea);
    QPlainTextEdit* memo = new QPlainTextEdit(ClientArea);
    QTableView* grid = new QTableView(ClientArea);
    QStandardItemModel model{2, 3};
    Screen() {
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(grid)})
            ClientLayout->addWidget(w);
        grid->setModel(&model);
    }
};

// The memo sits between the two edits, so leaving it with Enter has to land on b.
struct Dialog : TFilter5 {
    QLineEdit* a = new QLineEdit(ClientArea);
    QPlainTextEdit* memo = new QPlainTextEdit(ClientArea);
    QLineEdit* b = new QLineEdit(ClientArea);
    Dialog() {
        ClientLayout->addWidget(a);
        ClientLayout->addWidget(memo);
        ClientLayout->addWidget(b);
    }
};

void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    // QApplication::focusWidget() is null without an active window, so the focus checks depend on
    // this wait. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

}  // namespace

TEST(BaseForms, EnterMovesOnWrapsAndLeavesMemosAndGridsAlone) {
    resetSeams();
    Screen s;
    activate(&s);
    s.a->setFocus();
    QTest::keyClick(s.a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.b);
    QTest::keyClick(s.b, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.memo);
    QTest::keyClicks(s.memo, "x");
    QTest::keyClick(s.memo, Qt::Key_Return);  // a line break in a memo
    EXPECT_EQ(QApplication::focusWidget(), s.memo);
    EXPECT_EQ(s.memo->toPlainText().toStdString(), "x\n");
    // The focus is set by hand because Enter does not leave the memo.
    s.grid->setFocus();
    // The model has 2 rows and 3 columns, so this is the very last cell. Enter goes back to column
    // 0 of the same row, and the next Enter moves to column 1.
    s.grid->setCurrentIndex(s.model.index(1, 2));  // last column
    ASSERT_EQ(s.grid->currentIndex().column(), 2);
    QTest::keyClick(s.grid, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.grid);
    EXPECT_EQ(s.grid->currentIndex().column(), 0);
    EXPECT_EQ(s.grid->currentIndex().row(), 1);
    QTest::keyClick(s.grid, Qt::Key_Return);
    EXPECT_EQ(s.grid->currentIndex().column(), 1);
}

TEST(BaseForms, EnterInTheLastFieldWrapsToTheFirstControl) {
    Screen s;
    activate(&s);
    // With grid and memo hidden, b is the last visible stop, so Enter has to wrap round to a.
    s.grid->hide();
    s.memo->hide();
    s.b->setFocus();
    QTest::keyClick(s.b, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s.a);
}

TEST(BaseForms, FilterEnterLeavesMemosToo) {
    Dialog d;
    activate(&d);
    d.memo->setFocus();
    // Unlike on the screen form, Enter in a filter's memo moves on and must not leave a line break
    // behind.
    QTest::keyClick(d.memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.b);
    EXPECT_TRUE(d.memo->toPlainText().isEmpty());
}

TEST(BaseForms, SairAndEscCloseWithCancelAndFilterButtonsAnswer) {
    resetSeams();
    Screen s;
    // ShowModal returns only when the form closes, so each answer is queued beforehand. Both forms
    // are shown twice, which also checks that a closed form can open again.
    answerClick("B_Sair");
    EXPECT_EQ(s.ShowModal(), platform::mrCancel);
    answerKey(Qt::Key_Escape);
    EXPECT_EQ(s.ShowModal(), platform::mrCancel);
    Dialog d;
    answerClick("SpeedButton2");
    EXPECT_EQ(d.ShowModal(), platform::mrOk);
    answerClick("SpeedButton1");
    EXPECT_EQ(d.ShowModal(), platform::mrCancel);
    EXPECT_TRUE(unanswered().isEmpty());
}

// The first case has no marker comments, so both are appended with the order line behind them. The
// second already has them, and everything after the ORDER BY marker, including "nulls last", is
// replaced.
TEST(BaseForms, TitleClickRewritesTheOrderOnce) {
    struct Case {
        QStringList sql;
        QStringList expected;
    } cases[] = {
        {{"select a, b from t", "where a > 0"},
         {"select a, b from t", "where a > 0", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"B\""}},
        {{"select a from t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "order by a desc", "nulls last"},
         {"select a from t", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"B\""}},
    };
    for (auto& c : cases) {
        oradb::Query q;
        q.SQL.assign(c.sql);
        TF_Consult_Form5::OrdenaSQL(q.SQL, "A");
        // Sorting by B after A must leave no trace of A, which is why both cases end in a single
        // ORDER BY "B" line.
        TF_Consult_Form5::OrdenaSQL(q.SQL, "B");
        EXPECT_EQ(q.SQL.lines().join('|').toStdString(), c.expected.join('|').toStdString());
    }
}

TEST(BaseForms, TitleClickReopensTheQuerySorted) {
    TestDatabase base;
    // Declared after base, so it detaches before the owner session is destroyed.
    SharedDatabase shared(base.owner());
    // The codes go in as 2, 1, 3, so a first row of 1 cannot come from insertion order.
    base.addEmpresa(2, "Beta");
    base.addEmpresa(1, "Alfa");
    base.addEmpresa(3, "Ágil");
    TF_Consult_Form5 f;
    oradb::Query q;
    q.setDatabaseName("Data_Base");
    // The quoted alias is the column title that the click passes on, so the order has to work on
    // an alias with an accent.
    q.SQL.Add("select codigo_empresa \"Código\", razao_social from vorka_fis.empresa");
    f.CliqueTitulo(q, "Código");
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.Fields(0).AsInteger(), 1) << q.SQL.Text().toStdString();
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    f.CliqueTitulo(q, "RAZAO_SOCIAL");  // another title replaces the order
    // The accented capital sorts after the plain letters here, so Alfa comes first and not Ágil,
    // as a dictionary would have it.
    EXPECT_QEQ(q.Fields(1).AsString(), "Alfa");
    // Two clicks must still leave one order line and one WHERE marker.
    EXPECT_EQ(q.SQL.lines().filter("ORDER BY \"").size(), 1);
    EXPECT_EQ(q.SQL.lines().filter("/* Clausula WHERE */").size(), 1);
}

TEST(BaseForms, VerificaSenhaSendsLowerCaseAndLetsTheDatabaseDecide) {
    resetSeams();
    TestDatabase base;
    base.addUser("SUPERVISOR", "segredo1");
    auto op = base.openAs("SUPERVISOR", "segredo1");  // the host's session, same user for the check
    SharedDatabase shared(*op);

    TF_VerificaSenha f;
    // wrong password: message, the dialog stays; then the right one typed in capitals
    answerNext([&](QWidget* w) {
        // These checks run inside the modal loop: the user name is already filled in and the focus
        // waits in the password field.
        EXPECT_QEQ(f.Usuario->text(), "SUPERVISOR");
        EXPECT_EQ(f.focusWidget(), f.Senha);
        QTest::keyClicks(f.Senha, "ERRADA");
        // The error box opens during the next key press, while the password dialog is still open,
        // so its answer is queued from within this one.
        answerClick("OK");  // the error box
        QTest::keyClick(f.Senha, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.Conectou);
        // Without clearing, the new keys would be added to the wrong password.
        f.Senha->clear();
        QTest::keyClicks(f.Senha, "SEGREDO1");
        // The field already holds lower case while capitals are typed, which matches the password
        // the user was created with.
        EXPECT_QEQ(f.Senha->text(), "segredo1");
        QTest::keyClick(f.Senha, Qt::Key_Return);
    });
    EXPECT_EQ(f.ShowModal(), platform::mrOk);
    EXPECT_TRUE(f.Conectou);
    EXPECT_TRUE(f.Database_Login.Connected());
    auto m = messages();
    // Only the wrong password produced a message; the successful login adds none.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_QEQ(m[0].text, "Senha e usuário não combinam !");
    EXPECT_EQ(m[0].icon, platform::MsgIcon::Error);
    // The password must not remain in the connection parameters after the login.
    EXPECT_FALSE(f.Database_Login.Params.join(';').contains("segredo1"));
}

TEST(BaseForms, VerificaSenhaEscNeverConnects) {
    resetSeams();
    TestDatabase base;
    base.addUser("SUPERVISOR", "segredo1");
    auto op = base.openAs("SUPERVISOR", "segredo1");
    SharedDatabase shared(*op);
    // Esc is tried from both fields, each time on a new form.
    for (const char* box : {"Usuario", "Senha"}) {
        TF_VerificaSenha f;
        answerNext([&, box](QWidget*) {
            // The correct password is filled in, so a login attempt on Esc would succeed and show
            // up in Conectou.
            f.Senha->setText("segredo1");
            auto* e = f.findChild<QLineEdit*>(box);
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Escape);
        });
        EXPECT_EQ(f.ShowModal(), platform::mrCancel);
        EXPECT_FALSE(f.Conectou);
        EXPECT_FALSE(f.Database_Login.Connected());
    }
    // An attempted login that failed would have left an error message here.
    EXPECT_TRUE(messages().empty());
}
