// Detail-grid base: the close question only after a change, Cancel keeps the screen, the
// read-only view without the right to change, a failing save keeps the record, RFID tags.
#include "base.h"

#include "ui/base/DetailGrid5.h"

#include <QTest>

namespace {

struct Mestre {
    oradb::Query q;
    Mestre() {
        q.setDatabaseName("Data_Base");
        q.SQL.setText("SELECT ID_PROCEDENCIA, DESCRICAO FROM VORKA_PCP.PROCEDENCIA ORDER BY ID_PROCEDENCIA");
        q.CachedUpdates = true;
        q.ModifySQL = QStringList{"UPDATE VORKA_PCP.PROCEDENCIA SET DESCRICAO = :DESCRICAO WHERE ID_PROCEDENCIA = :OLD_ID_PROCEDENCIA"};
        q.InsertSQL = QStringList{"INSERT INTO VORKA_PCP.PROCEDENCIA (ID_PROCEDENCIA, DESCRICAO) VALUES (:ID_PROCEDENCIA, :DESCRICAO)"};
        q.Open();
    }
};

int perguntas() {
    int n = 0;
    for (const auto& m : testsupport::messages()) n += m.text == "Dados alterados. Deseja gravar o registro?";
    return n;
}

}  // namespace

TEST_F(BaseDados, PerguntaAoFecharSoDepoisDeAlterar) {
    Mestre m;
    TF_DetailGrid5 f;
    testsupport::answerClick("B_Sair");
    f.AlteraRegistro(m.q);
    EXPECT_EQ(perguntas(), 0);
    EXPECT_EQ(m.q.State(), oradb::DataSetState::Browse);

    bool continuaAberto = false;
    testsupport::answerNext([&](QWidget*) {
        m.q.FieldByName("DESCRICAO").setAsString("NOVA");
        testsupport::answerResult(platform::mrCancel);  // the question: Cancel
        f.B_Sair->click();
        continuaAberto = f.isVisible();
        testsupport::answerClick("No");
        f.B_Sair->click();
    });
    f.AlteraRegistro(m.q);
    EXPECT_TRUE(continuaAberto);
    EXPECT_EQ(perguntas(), 2);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM VORKA_PCP.PROCEDENCIA WHERE ID_PROCEDENCIA = 1").toString(), "D'AVILA CARNES");

    testsupport::answerNext([&](QWidget*) {
        m.q.FieldByName("DESCRICAO").setAsString("GRAVADA");
        testsupport::answerClick("Yes");
        f.B_Sair->click();
    });
    f.AlteraRegistro(m.q);
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM VORKA_PCP.PROCEDENCIA WHERE ID_PROCEDENCIA = 1").toString(), "GRAVADA");
    EXPECT_TRUE(erros.isEmpty()) << erros.join("|").toStdString();
}

TEST_F(BaseDados, SemDireitoDeAlterarAbreSomenteLeitura) {
    Mestre m;
    TF_DetailGrid5 f;
    db.owner().setPackageVariable("VORKA.PKG_VORKA.V_NO_UPDATE", 1);
    bool grava = true, novo = true, novo1 = true, sair = false, sair1 = false;
    testsupport::answerNext([&](QWidget*) {
        grava = f.B_Grava->isEnabled();
        novo = f.B_Novo->isEnabled();
        novo1 = f.Novo1->isEnabled();
        sair = f.B_Sair->isEnabled();
        sair1 = f.Sair1->isEnabled();
        m.q.FieldByName("DESCRICAO").setAsString("IGNORADA");
        f.B_Sair->click();  // no question with the read-only view
    });
    f.AlteraRegistro(m.q);
    EXPECT_TRUE(f.NO_Update);
    EXPECT_FALSE(grava);
    EXPECT_FALSE(novo);
    EXPECT_FALSE(novo1);
    EXPECT_TRUE(sair);
    EXPECT_TRUE(sair1);
    EXPECT_EQ(perguntas(), 0);
    EXPECT_EQ(m.q.State(), oradb::DataSetState::Browse);  // left in edit: cancelled

    db.owner().setPackageVariable("VORKA.PKG_VORKA.V_NO_UPDATE", 0);
    testsupport::answerNext([&](QWidget*) {
        grava = f.B_Grava->isEnabled();
        f.Cancela();
        m.q.Cancel();
        f.B_Sair->click();
    });
    f.NovoRegistro(m.q);  // undoes the read-only view
    EXPECT_TRUE(grava);
}

TEST_F(BaseDados, GravacaoQueFalhaMantemORegistro) {
    Mestre m;
    TF_DetailGrid5 f;
    oradb::DataSetState estado{};
    QString descricao;
    bool aberto = false;
    testsupport::answerNext([&](QWidget*) {
        m.q.FieldByName("ID_PROCEDENCIA").setAsInteger(1);  // duplicate key
        m.q.FieldByName("DESCRICAO").setAsString("DUPLICADA");
        f.B_Novo->click();  // save fails: no new record
        estado = m.q.State();
        descricao = m.q.FieldByName("DESCRICAO").AsString();
        aberto = f.isVisible();
        testsupport::answerClick("No");  // the record is still changed: leave without saving
        f.B_Sair->click();
    });
    f.NovoRegistro(m.q);
    EXPECT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.value(0).contains("ORA-00001")) << erros.value(0).toStdString();
    EXPECT_EQ(estado, oradb::DataSetState::Edit);
    EXPECT_EQ(descricao, "DUPLICADA");
    EXPECT_TRUE(aberto);
    EXPECT_EQ(db.count("VORKA_PCP.PROCEDENCIA"), 5);
    erros.clear();
}

TEST_F(BaseDados, ExcluiRegistroSemPergunta) {
    Mestre m;
    m.q.DeleteSQL = QStringList{"DELETE FROM VORKA_PCP.PROCEDENCIA WHERE ID_PROCEDENCIA = :OLD_ID_PROCEDENCIA"};
    TF_DetailGrid5 f;
    f.ExcluiRegistro(m.q, false, platform::mrNo);
    EXPECT_EQ(db.count("VORKA_PCP.PROCEDENCIA"), 5);
    f.ExcluiRegistro(m.q, false, platform::mrYes);
    EXPECT_EQ(db.count("VORKA_PCP.PROCEDENCIA"), 4);
}

TEST_F(BaseDados, EtiquetasRFID) {
    TF_DetailGrid5 f;
    auto linha = [&] {
        return db.scalar("SELECT ID_TAG_RFID || '|' || IDENTIFICACAO || '|' || ID_REGISTRO_ABATE || '|' || BANDA "
                         "FROM VORKA_PCP.TAG_RFID WHERE RFID = 'E200-01'")
            .toString();
    };
    f.AtualizaTagRFID("E200-01", 0, 0, 0, 0, 1);  // unknown: registered, unlinked
    EXPECT_EQ(linha(), "1|TAG1||");
    f.AtualizaTagRFID("E200-01", 55, 0, 0, 2, 1);
    EXPECT_EQ(linha(), "1|TAG1|55|2");
    f.AtualizaTagRFID("E200-01", 66, 0, 0, 2, 1);  // already linked: untouched
    EXPECT_EQ(linha(), "1|TAG1|55|2");
    f.AtualizaTagRFID("E200-01", 0, 0, 0, 0, 1);  // released
    EXPECT_EQ(linha(), "1|TAG1||");
    EXPECT_EQ(db.count("VORKA_PCP.TAG_RFID"), 1);
}

TEST_F(BaseDados, TextosTraduzidos) {
    TF_DetailGrid5 f;
    struct Caso {
        int idioma;
        const char* novo;
        const char* sair;
        const char* pergunta;
    } casos[] = {{3, "&New", "E&xit", "Do you save record?"},
                 {2, "&Nuevo", "&Salir", "Desea gravar el registro?"},
                 {1, "&Novo", "&Sair", "Dados alterados. Deseja gravar o registro?"}};
    for (const auto& c : casos) {
        platform::LangDispatcher::instance().setActiveLanguage(c.idioma);
        EXPECT_EQ(f.B_Novo->text(), c.novo);
        EXPECT_EQ(f.Sair1->text(), c.sair);
        EXPECT_EQ(f.IDS_1(), c.pergunta);
        EXPECT_EQ(f.B_Grava->text(), "&Grava");  // no translation: the Portuguese text stays
    }
}
