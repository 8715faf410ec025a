// The session desossa-host lends carries a company, as an ERP session does: the demo plant's list
// opens on the company's deboning line, and the workstation's stop control finds the company's
// idle interval and the workstation's name. The plug-in is loaded as the host loads it.
#include "EmpresaSessao.h"
#include "erp/demo.h"
#include "erp/package.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "support/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const char* const kSenha = "senha-demo";
const char* const kSenhaPapel = "PAPELDEMO2024";

class SessaoDoHost : public ::testing::Test {
protected:
    void SetUp() override {
        resetSeams();
        ASSERT_TRUE(dir.isValid());
        qputenv("ClientName", "DESOSSA01");
        erp::registerPackages();
        arquivo = dir.filePath("plant.db");
        dono = oradb::Session::openOwner(arquivo);
        erp::createDemoPlant(*dono, {kSenha, kSenhaPapel});
        sessao = oradb::Session::open(arquivo, "OPERADOR", kSenha);
        sessao->setRole("VORKA_USER", kSenhaPapel);
    }
    void TearDown() override {
        plugin.LibExit();
        platform::timers::setManual(false);
        qunsetenv("ClientName");
    }
    oradb::Variant empresa() { return sessao->scalar("SELECT VORKA.PKG_VORKA.GET_EMPRESA FROM DUAL"); }

    QTemporaryDir dir;
    QString arquivo;
    std::unique_ptr<oradb::Session> dono;
    std::unique_ptr<oradb::Session> sessao;
    Plugin plugin;
};

}  // namespace

// The company handed over as DEFAULT COMPANY, else the user's first; one the user may not work
// on, or a value that is no company, is refused and leaves the session without one.
TEST_F(SessaoDoHost, EmpresaDaSessao) {
    dono->execute("DELETE FROM VORKA.USUARIO_EMPRESA WHERE USUARIO = 'OPERADOR' AND CODIGO_EMPRESA = 1");
    const struct {
        const char* caso;
        host::LinhasEntrega linhas;
        QVariant empresa;
        const char* recusa;
    } casos[] = {
        {"the user's company", {{"LANGUAGE", "1"}}, 2, ""},
        {"handed over", {{"DEFAULT COMPANY", " 2"}, {"DEFAULT COMPANY", "1"}}, 2, ""},
        {"not the user's", {{"DEFAULT COMPANY", "1"}}, QVariant(), "the user OPERADOR may not work on company 1"},
        {"not a company", {{"default company", "dois"}}, QVariant(), "DEFAULT COMPANY \"dois\" is not a company code"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        sessao->execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(NULL); END;");
        EXPECT_QEQ(host::DefineEmpresaSessao(*sessao, c.linhas), c.recusa);
        EXPECT_EQ(empresa().isNull(), c.empresa.isNull());
        if (!c.empresa.isNull()) EXPECT_EQ(empresa().toInt(), c.empresa.toInt());
    }
}

// On the lent session the list opens on the company's default line and an idle stop shows the
// company's interval, the workstation's name and the line.
TEST_F(SessaoDoHost, ListaEParadaDaEmpresa) {
    // the workstation weighed for order 1 (table 101, line 1) today: its order is active
    dono->execute("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, NOME_TERMINAL,"
                  " DATA_MOVIMENTO) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, 1, 10, 'DESOSSA01', SYSDATE)");
    ASSERT_QEQ(host::DefineEmpresaSessao(*sessao, {{"LANGUAGE", "1"}, {"DEFAULT COMPANY", "1"}}), "");
    platform::timers::setManual(true);
    plugin.DBSync(sessao.get());
    plugin.Ex_F_PesagemDesossa(false);
    QWidget* lista = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_PesagemDesossa" && w->isVisible()) lista = w;
    ASSERT_NE(lista, nullptr);
    EXPECT_QEQ(lista->findChild<QComboBox*>("DBLookupComboBox2")->currentText(), "Desossa Bovinos");
    auto* ocioso = lista->findChild<platform::TTimer*>("TimerOcioso");
    ASSERT_NE(ocioso, nullptr);
    EXPECT_EQ(ocioso->Interval(), 300000);

    QString estacao, linha;
    answerNext([&](QWidget* parada) {
        estacao = parada->findChild<QLabel*>("DBTextEstacao")->text();
        linha = parada->findChild<QLabel*>("DBTextLinha")->text();
        for (const char* grade : {"DBCtrlGrid1", "DBCtrlGrid2"})
            QTest::mouseClick(parada->findChild<QWidget*>(grade)->findChild<QLabel*>("Label0"), Qt::LeftButton);
        parada->findChild<QToolButton*>("SpeedButton1")->click();
    });
    runIdle();
    platform::timers::advance(299000);
    EXPECT_EQ(dono->scalar("SELECT COUNT(*) FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toInt(), 0);
    platform::timers::advance(1000);
    EXPECT_EQ(platform::modal::pendingAnswers(), 0);
    EXPECT_QEQ(estacao, "Desossa - Balança 01");
    EXPECT_QEQ(linha, "Desossa Bovinos");
    EXPECT_EQ(dono->scalar("SELECT COUNT(*) FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO WHERE ID_TABELA_PCP = 101"
                           " AND DATA_HORA_FINAL IS NOT NULL").toInt(),
              1);
    lista->close();
}
