/*
 * Checks the helper functions of db:: against a test database, and the text, terminal-name and
 * widget helpers without one. Tests on the Rotinas fixture prepare rows through base, call the
 * helper, which takes no session argument, and then look at its result or at the tables left
 * behind. The plain TEST cases use no fixture, so what they call has to work with no database set
 * up. Expected error texts and codes are compared exactly, so rewording a message in the helpers
 * breaks the tests here.
 */
#include "db/Rotinas.h"

#include "platform/app/Exception.h"
#include "support/Support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {
class Rotinas : public ::testing::Test {
protected:
    TestDatabase base;
    // Declared after base because it is built from base's owner session; members are destroyed in
    // reverse order, so it also goes before that session does.
    SharedDatabase shared{base.owner()};
};
}  // namespace

// The rows are added out of order on purpose: the third argument decides the position, so LANGUAGE
// (1) comes out before DEFAULT COMPANY (2).
TEST_F(Rotinas, HandOverRowsAreReadInOrderWithThePrefixRemovedAndDeleted) {
    base.addHandOver("*BDE*DEFAULT COMPANY", "5", 2);
    base.addHandOver("*BDE*LANGUAGE", "3", 1);
    base.addHandOver("*BDE*SERVER*BDE* NAME*BDE*", "plant.db", 3);  // every occurrence goes
    base.addHandOver("*BDE*LANGUAGE", "2", 4);                     // duplicate key: two lines
    base.addHandOver("*bde*LOWER", "x", 0);                        // prefix is case-sensitive
    base.addHandOver("OTHER", "y", 0);
    EXPECT_QEQ(db::ParametrosSessaoBDE(),
              "LANGUAGE=3\r\nDEFAULT COMPANY=5\r\nSERVER NAME=plant.db\r\nLANGUAGE=2\r\n");
    // The two left are "*bde*LOWER" and "OTHER"; neither appears in the text above, although their
    // order number 0 would have put them first.
    EXPECT_EQ(base.count("VORKA.VORKA_SESSION"), 2);  // only the "*BDE*" rows were consumed
    // The first call deleted what it read, so the parameters can be fetched only once.
    EXPECT_QEQ(db::ParametrosSessaoBDE(), "");
}

TEST_F(Rotinas, ServerClockUserAndCompany) {
    // With the clock frozen the exact comparison cannot fail because time passed between the two
    // lines.
    base.owner().freezeClock(45000.5);
    EXPECT_DOUBLE_EQ(db::DataHoraServidor(), 45000.5);
    EXPECT_EQ(db::UsuarioBanco(), base.owner().user());
    base.addEmpresa(7, "Frigorífico Sul");
    base.exec("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(7); END;");
    EXPECT_EQ(db::EmpresaAtual(), 7);
    // The name was stored in mixed case and comes back in upper case, the accented letter
    // included; a company that does not exist gives an empty text, not an error.
    EXPECT_QEQ(db::NomeEmpresa(7), "FRIGORÍFICO SUL");
    EXPECT_QEQ(db::NomeEmpresa(8), "");
}

// Zero and negative codes must be answered before any query is tried, since no session is shared
// here.
TEST(RotinasSemBanco, NomeEmpresaOfZeroOrNegativeNeedsNoDatabase) {
    EXPECT_QEQ(db::NomeEmpresa(0), "<Todas>");
    EXPECT_QEQ(db::NomeEmpresa(-1), "<Todas>");
}

TEST_F(Rotinas, BuscaValorAndConfigGeral) {
    base.addEmpresa(1, "A");
    base.addEmpresa(2, "B");
    using V = oradb::Variant;
    EXPECT_QEQ(db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", V(2)).toString(), "B");
    EXPECT_TRUE(db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", V(3)).isNull());
    // The fourth argument is a further condition on top of the key: company 2 exists, but 2 > 5 is
    // false, so the result is null.
    EXPECT_TRUE(db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "CODIGO_EMPRESA > 5", V(2)).isNull());
    // several rows: the first column of the first row
    EXPECT_FALSE(db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "1", "", V(1)).isNull());
    // The key may be a function of a column: lower('A') equals the bound "a", and the stored "A"
    // is returned.
    EXPECT_QEQ(db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "lower(RAZAO_SOCIAL)", "", V("a")).toString(), "A");
    EXPECT_EQ(db::ConfigGeral("CTB_ONLINE").toInt(), 0);
    // An unknown configuration column raises an error, unlike a lookup without a matching row,
    // which gives null.
    EXPECT_THROW(db::ConfigGeral("NAO_EXISTE"), oradb::Error);
}

// Table and column names become part of the SQL text and cannot be bound as values, so each is
// checked by its form. A refused table name gives 903 and a refused column 904, Oracle's codes for
// an invalid table name and an invalid identifier; 0 in the table means the call went through.
TEST_F(Rotinas, SplicedNamesArePlainIdentifiersOnly) {
    base.addEmpresa(1, "A");
    using V = oradb::Variant;
    // Turns a call into its error code, 0 when nothing was thrown. Only oradb::Error is caught, so
    // another kind of exception fails the test instead of passing for a code.
    auto code = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const oradb::Error& e) {
            return e.code();
        }
        return 0;
    };
    const struct {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"table with a second statement", [&] { db::BuscaValor("VORKA_FIS.EMPRESA; DELETE VORKA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", V(1)); }, 903},
        {"table with a union", [&] { db::BuscaValor("VORKA_FIS.EMPRESA UNION SELECT NAME FROM ALL_USERS", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", V(1)); }, 903},
        {"column with a subquery", [&] { db::BuscaValor("VORKA_FIS.EMPRESA", "(SELECT USERNAME FROM ALL_USERS)", "CODIGO_EMPRESA", "", V(1)); }, 904},
        {"column with a comment", [&] { db::BuscaValor("VORKA_FIS.EMPRESA", "RAZAO_SOCIAL--", "CODIGO_EMPRESA", "", V(1)); }, 904},
        {"configuration column with a list", [&] { db::ConfigGeral("CTB_ONLINE, ARQUIVO_BALANCA_DESOSSA"); }, 904},
        {"quoted name", [&] { db::ConfigGeral("\"CTB_ONLINE\""); }, 904},
        {"function of a column passes", [&] { db::ConfigGeral("nvl(utiliza_rendimento, 0)"); }, 0},
        {"function hiding a clause", [&] { db::ConfigGeral("nvl(ctb_online,0) x from dual union select (1"); }, 904},
        {"plain names pass", [&] { db::BuscaValor("vorka_fis.empresa", "razao_social", "CODIGO_EMPRESA", "", V(1)); db::ConfigGeral("ctb_online"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(code(c.call), c.code);
    }
    // The first case carried a DELETE on this table; the row still being there shows that it did
    // not run.
    EXPECT_EQ(base.count("VORKA_FIS.EMPRESA"), 1);
    EXPECT_THROW(db::ProximoSequencial("VORKA_PEC.SQ_TESTE.NEXTVAL FROM DUAL UNION SELECT 1"), platform::Exception);
}

TEST_F(Rotinas, ProximoSequencialTrimsAndReplacesTheError) {
    base.owner().createSequence("VORKA_PEC.SQ_TESTE", 10);
    // The blanks around the name are dropped, and the first value handed out is the sequence's
    // start value, 10.
    EXPECT_DOUBLE_EQ(db::ProximoSequencial("  VORKA_PEC.SQ_TESTE "), 10);
    EXPECT_DOUBLE_EQ(db::ProximoSequencial("VORKA_PEC.SQ_TESTE"), 11);
    try {
        db::ProximoSequencial(" VORKA_PEC.SQ_NADA ");
        FAIL() << "no error";
    } catch (const platform::Exception& e) {
        // The message quotes the trimmed name, not the text that was passed in.
        EXPECT_QEQ(e.message(), "Sequence VORKA_PEC.SQ_NADA não existe!");
    }
}

TEST_F(Rotinas, ProximoSequencialOfABusyDatabaseSaysSoInsteadOfAMissingSequence) {
    base.owner().createSequence("VORKA_PEC.SQ_TESTE", 10);
    // another station in the middle of a booking holds the write lock
    auto outra = oradb::Session::openOwner(base.file(), "VORKA", false);
    outra->startTransaction();
    // Sets the column to itself: no data changes, but the open transaction now holds the write
    // lock until the rollback below.
    outra->execute("UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = CTB_ONLINE");
    const int espera = base.owner().lockTimeout();
    // Shortened so that the call gives up soon instead of sitting out the normal wait; the old
    // value is put back at the end.
    base.owner().setLockTimeout(100);
    try {
        db::ProximoSequencial("VORKA_PEC.SQ_TESTE");
        // ADD_FAILURE does not leave the test, so the rollback and the restored timeout are still
        // reached.
        ADD_FAILURE() << "no error";
    } catch (const db::BancoOcupado& e) {
        EXPECT_QEQ(QString::fromUtf8(e.what()), db::kTextoBancoOcupado);
        EXPECT_TRUE(db::BancoOcupado::eh(e));
    }
    // a missing sequence keeps its own text while the database is busy too
    try {
        db::ProximoSequencial("VORKA_PEC.SQ_NADA");
        ADD_FAILURE() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_QEQ(e.message(), "Sequence VORKA_PEC.SQ_NADA não existe!");
    }
    outra->rollback();
    // Still 10, the start value: the attempt that met the lock used up no number.
    EXPECT_DOUBLE_EQ(db::ProximoSequencial("VORKA_PEC.SQ_TESTE"), 10);
    base.owner().setLockTimeout(espera);
}

TEST_F(Rotinas, ClausulaInByValueType) {
    db::LimpaClausulaIn(99);
    db::InsereClausulaIn(99, 12);
    db::InsereClausulaIn(99, 2.5);
    db::InsereClausulaIn(99, int16_t(3));
    db::InsereClausulaIn(99, QString("abc"));
    db::InsereClausulaIn(99, db::DataHora{45000});
    db::InsereClausulaIn(33, 1);
    // The int, the double and the int16_t all land in NUMERO; the text and the date each have a
    // column of their own.
    EXPECT_EQ(base.count("VORKA.CLAUSULA_IN", "CHAVE = 99 AND NUMERO IS NOT NULL"), 3);
    EXPECT_QEQ(base.scalar("select caracter from vorka.clausula_in where chave = 99 and caracter is not null").toString(), "abc");
    EXPECT_DOUBLE_EQ(base.scalar("select data from vorka.clausula_in where chave = 99 and data is not null").toDateTime(), 45000);
    // Types that look close to the accepted ones are refused too: int and int16_t pass, but qint64
    // and uint16_t do not, nor do bool, nullptr and a null variant.
    for (auto bad : {db::ValorClausula(true), db::ValorClausula(qint64(5)), db::ValorClausula(uint16_t(5)),
                     db::ValorClausula(nullptr), db::ValorClausula::fromVariant(oradb::Variant())}) {
        try {
            db::InsereClausulaIn(99, bad);
            ADD_FAILURE() << "accepted";
        } catch (const platform::Exception& e) {
            EXPECT_QEQ(e.message(), "Tipo de dado inválido!");
        }
    }
    // Three numbers, one text and one date; the refused values added no row.
    EXPECT_EQ(base.count("VORKA.CLAUSULA_IN", "CHAVE = 99"), 5);
    db::LimpaClausulaIn(99);
    // Clearing key 99 leaves the row of key 33, so lists under different keys do not disturb each
    // other.
    EXPECT_EQ(base.count("VORKA.CLAUSULA_IN"), 1);
}

TEST(Texto, SubstituiTexto) {
    EXPECT_QEQ(db::SubstituiTexto("12,5", ",", "."), "12.5");
    EXPECT_QEQ(db::SubstituiTexto("aa", "a", "aa"), "aaaa");  // inserted text is not searched again
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_QEQ(db::SubstituiTexto("abc", "", "x"), "abc");
    EXPECT_QEQ(db::SubstituiTexto("Abc abc", "abc", "x"), "Abc x");
    oradb::Query q;
    q.SQL.Add("select * from t where x in (/* Claus");
    q.SQL.Add("ulaIN */) /* ClausulaIN */");
    // Each line is searched by itself, so only the complete marker on the second line is replaced.
    db::SubstituiTextoLinhas(q, "/* ClausulaIN */", "1,2");
    EXPECT_QEQ(q.SQL[0], "select * from t where x in (/* Claus");  // split occurrence is not found
    EXPECT_QEQ(q.SQL[1], "ulaIN */) 1,2");
}

TEST(Texto, HexParaTexto) {
    QString text = QString::fromUtf8("Açaí ^XA");
    // Two bytes a character in memory order, hence four hex digits each; "A" is 4100, as used
    // further down.
    QByteArray hex = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex();
    EXPECT_EQ(db::HexParaTexto(hex), text);
    EXPECT_EQ(db::HexParaTexto(hex.toUpper()), text);
    EXPECT_QEQ(db::HexParaTexto(hex + "4"), text);      // odd trailing digit
    EXPECT_QEQ(db::HexParaTexto(hex + "41"), text);     // odd trailing byte
    EXPECT_QEQ(db::HexParaTexto(QByteArray("4100") + "zz" + "4200"), "A");  // non-hex ends the text
    EXPECT_QEQ(db::HexParaTexto(QByteArray()), "");
}

TEST(Terminal, NomeTerminalFallsBackToTheComputerName) {
    // The expected fallback is the host name up to its first dot, cut to 15 characters and in
    // upper case.
    QString host = QSysInfo::machineHostName().section('.', 0, 0).left(15).toUpper();
    struct Case { const char* client; bool unset; QString expected; } cases[] = {
        {"", true, host},
        {"Console", false, host},
        {"MS Sans Serif", false, host},
        {"abc", false, host},
        {"   ", false, host},
        {" ab ", false, host},
        {"pc?01", false, host},
        {"balanca", false, "BALANCA"},
        {" est-01 ", false, " EST-01 "},  // returned as read, upper case
        {"console", false, "CONSOLE"},    // comparisons are case-sensitive
    };
    for (auto& c : cases) {
        if (c.unset) qunsetenv("ClientName");
        else qputenv("ClientName", c.client);
        EXPECT_EQ(db::NomeTerminal(), c.expected) << c.client;
    }
    // A character outside ASCII also makes the name unusable, although it is long enough.
    qputenv("ClientName", QString(QChar(0xFF)).append("abcd").toUtf8());
    EXPECT_EQ(db::NomeTerminal(), host);
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    qunsetenv("ClientName");
}

TEST(Controles, HabilitaControlesByKind) {
    QWidget root;
    auto* edit = new QLineEdit(&root);
    auto* button = new QPushButton(&root);
    auto* label = new QLabel(&root);
    auto* combo = new QComboBox(&root);
    auto* group = new QGroupBox(&root);  // a panel holding controls
    auto* inner = new QCheckBox(group);
    auto* innerEdit = new QLineEdit(group);
    auto* memo = new QPlainTextEdit(&root);
    auto* num = new QDoubleSpinBox(&root);
    auto* masked = new QLineEdit(&root);
    // The input mask alone changes the treatment: this edit is disabled, while a plain one stays
    // enabled and turns read-only.
    masked->setInputMask("99/99/9999");
    auto* dbEdit = new QLineEdit(&root);
    // The kind property lets a plain Qt widget stand for another control: a DBEdit is still made
    // read-only, but a LookupCombo is disabled where an ordinary combo box is left alone.
    dbEdit->setProperty(db::kKindProperty, "DBEdit");
    auto* lookup = new QComboBox(&root);
    lookup->setProperty(db::kKindProperty, "LookupCombo");
    auto* grid = new QTableView(&root);
    auto* speed = new QToolButton(&root);

    // One call on the root also reaches the controls nested in the group box.
    db::HabilitaControles(&root, false);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(innerEdit->isReadOnly());
    EXPECT_TRUE(dbEdit->isReadOnly() && dbEdit->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(speed->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_FALSE(num->isEnabled());
    EXPECT_FALSE(masked->isEnabled());
    EXPECT_FALSE(lookup->isEnabled());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(group->isEnabled());  // containers themselves are not changed
    EXPECT_TRUE(root.isEnabled());

    db::HabilitaControles(&root, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(button->isEnabled() && inner->isEnabled() && memo->isEnabled() && grid->isEnabled());
}

// A record counts as altered by comparing values, not by being in edit state: setting the field
// back to "A" makes it unaltered again, and a freshly appended record is unaltered until a field
// is filled.
TEST_F(Rotinas, RegistroAlteradoByDataSetState) {
    base.addEmpresa(1, "A");
    EXPECT_FALSE(db::RegistroAlterado(nullptr));
    oradb::Query q;
    q.setDatabaseName("Data_Base");
    q.SQL.Add("select codigo_empresa, razao_social from vorka_fis.empresa");
    EXPECT_FALSE(db::RegistroAlterado(&q));  // closed
    q.Open();
    EXPECT_FALSE(db::RegistroAlterado(&q));  // browsing
    q.Edit();
    q.FieldByName("RAZAO_SOCIAL").setAsString("B");
    EXPECT_TRUE(db::RegistroAlterado(&q));
    q.FieldByName("RAZAO_SOCIAL").setAsString("A");  // back to its old value
    EXPECT_FALSE(db::RegistroAlterado(&q));
    // Drops the pending edit, so that the appended record is judged on its own.
    q.Cancel();
    q.Append();
    EXPECT_FALSE(db::RegistroAlterado(&q));
    q.FieldByName("CODIGO_EMPRESA").setAsInteger(9);
    EXPECT_TRUE(db::RegistroAlterado(&q));
    q.Cancel();
}
