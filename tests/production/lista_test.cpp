// The production-entry list on a real embedded database, through the real screen.
#include "fixture.h"

#include "production/ControleParadaProducao.h"
#include "production/LoginLiberacaoPesagemDesossa.h"

#include <QTest>

using namespace prodtest;
using testsupport::answerNext;

namespace {

bool mostrou(const QString& texto) {
    for (const auto& m : testsupport::messages())
        if (m.text == texto) return true;
    return false;
}

// Answers the release login with a user and password.
void respondeLogin(const QString& usuario, const QString& senha) {
    answerNext([usuario, senha](QWidget* w) {
        auto* f = qobject_cast<TF_LoginLiberacaoPesagemDesossa*>(w);
        ASSERT_NE(f, nullptr) << w->objectName().toStdString();
        f->Edit1->setText(usuario);
        f->Edit2->setText(senha);
        f->SpeedButton2->click();
    });
}

}  // namespace

using Lista = Planta;

// Derived situations: a started table whose history is neither 'A' nor 'E' is "Programada".
TEST_F(Lista, SituacoesDerivadasDaTabelaEDoHistorico) {
    struct Caso {
        const char* tabela;
        const char* historico;
        const char* situacaoTabela;
        const char* situacaoOp;
    } casos[] = {
        {"A", "A", "Iniciada", "Ativa"},      {"A", "E", "Iniciada", "Ativa"},
        {"A", "S", "Programada", "Desativada"}, {"A", "D", "Programada", "Desativada"},
        {"A", "", "Iniciada", "Iniciada"},    {"P", "", "Programada", "Programada"},
        {"P", "S", "Programada", "Desativada"},
    };
    linha(1, "D");
    int id = 1;
    for (const auto& c : casos) {
        tabela(id, 1, c.tabela, c.historico);
        ordem(id, id);
        ++id;
    }
    auto f = abre();
    ASSERT_EQ(f->Q_PesagemDesossa.RecordCount(), int(std::size(casos)));
    id = 1;
    for (const auto& c : casos) {
        ASSERT_TRUE(localiza(*f, id)) << id;
        EXPECT_EQ(f->Q_PesagemDesossa.FieldByName("SITUACAO_TABELA_PCP").AsString(), c.situacaoTabela) << id;
        EXPECT_EQ(f->Q_PesagemDesossa.FieldByName("SITUACAO_OP").AsString(), c.situacaoOp) << id;
        ++id;
    }
}

// The station opens only for an order whose table is started; the list searches again after it.
TEST_F(Lista, EstacaoRecusaOrdemNaoIniciada) {
    linha(1, "D");
    tabela(1, 1, "A", "D");  // started, but its history deactivated: shows "Programada"
    ordem(1, 1);
    tabela(2, 1, "A", "A");
    ordem(2, 2);
    auto f = abre();
    ASSERT_TRUE(localiza(*f, 1));
    f->b_detalhe->click();
    EXPECT_TRUE(mostrou(TF_PesagemDesossa::MsgNaoIniciada()));
    EXPECT_TRUE(testsupport::unanswered().filter("F_PesagemDesossaDetalhe").isEmpty());

    ASSERT_TRUE(localiza(*f, 2));
    QString aberta;
    QString aviso;
    // no scale is configured for this terminal: the station warns while it is being shown
    answerNext([&](QWidget* w) {
        aviso = w->objectName();
        static_cast<QDialog*>(w)->done(platform::mrOk);
    });
    answerNext([&](QWidget* w) {
        aberta = w->objectName();
        // the list stays positioned on the order being weighed
        EXPECT_EQ(F_PesagemDesossa->Q_PesagemDesossa.FieldByName("ID_ORDEM_PRODUCAO").AsInteger(), 2);
        static_cast<QDialog*>(w)->done(platform::mrCancel);
    });
    f->btnIniciar->click();
    EXPECT_EQ(aberta, "F_PesagemDesossaDetalhe");
    EXPECT_EQ(aviso, "MessageBox");
    EXPECT_TRUE(f->Q_PesagemDesossa.Active());
    EXPECT_EQ(f->Q_PesagemDesossa.RecordCount(), 2);
}

// Line type and operation: 'T' lists 'R' only, 'M' lists 'R' and 'C', others list everything.
TEST_F(Lista, TipoDaLinhaFiltraOperacoes) {
    struct Caso {
        const char* tipo;
        QStringList ordens;
    } casos[] = {{"T", {"1"}}, {"M", {"1", "2"}}, {"D", {"1", "2", "3"}}};
    int linhaId = 1;
    for (const auto& c : casos) {
        linha(linhaId, c.tipo);
        const char* ops[] = {"R", "C", "X"};
        for (int i = 0; i < 3; ++i) {
            const int id = linhaId * 10 + i + 1;
            tabela(id, linhaId, "A", "A", ops[i]);
            ordem(id, id);
        }
        ++linhaId;
    }
    // only one default line ('D'); the others are chosen in the box
    auto f = abre();
    linhaId = 1;
    for (const auto& c : casos) {
        f->DBLookupComboBox2->setCurrentIndex(f->DBLookupComboBox2->findData(double(linhaId)));
        f->DBLookupComboBox2Click();
        QStringList esperado;
        for (const QString& o : c.ordens) esperado << QString::number(linhaId * 10 + o.toInt());
        EXPECT_EQ(coluna(*f, "ID_ORDEM_PRODUCAO"), esperado) << c.tipo;
        ++linhaId;
    }
}

// Terminal control: on, only orders assigned to this terminal; off, every order. The scale row
// gives the decimals and the alias; without it the decimals are 2.
TEST_F(Lista, ControleDeTerminalEBalanca) {
    linha(1, "D");
    for (int id = 1; id <= 3; ++id) {
        tabela(id, 1, "A", "A");
        ordem(id, id);
    }
    auto f0 = abre();
    EXPECT_EQ(f0->Q_PesagemDesossa.RecordCount(), 3);
    EXPECT_FALSE(f0->parametro_balanca);
    EXPECT_EQ(f0->numero_decimais, 2);
    EXPECT_FALSE(f0->txtTerminal->isVisibleTo(f0.get()));
    f0.reset();

    db.insert("VORKA_PCP.PARAMETRO_BALANCA", {{"ID_PARAMETRO_BALANCA", 1}, {"ESTACAO", "TERM01"}, {"CODIGO_EMPRESA", 1},
                                              {"NOME_ALIAS", "Balança 1"}, {"NUMERO_DECIMAIS", 3}});
    db.insert("VORKA_PCP.PARAMETRO_BALANCA", {{"ID_PARAMETRO_BALANCA", 2}, {"ESTACAO", "OUTRO"}, {"CODIGO_EMPRESA", 1}});
    db.insert("VORKA_PCP.ORDEM_PRODUCAO_TERMINAL", {{"ID_ORDEM_PRODUCAO_TERMINAL", 1}, {"ID_ORDEM_PRODUCAO", 1}, {"ID_PARAMETRO_BALANCA", 1}});
    db.insert("VORKA_PCP.ORDEM_PRODUCAO_TERMINAL", {{"ID_ORDEM_PRODUCAO_TERMINAL", 2}, {"ID_ORDEM_PRODUCAO", 2}, {"ID_PARAMETRO_BALANCA", 2}});
    auto f1 = abre();
    EXPECT_EQ(f1->Q_PesagemDesossa.RecordCount(), 3);  // control still off
    EXPECT_TRUE(f1->parametro_balanca);
    EXPECT_EQ(f1->numero_decimais, 3);
    f1.reset();

    db.exec("UPDATE VORKA_PCP.PARAMETROS SET CONTROLA_PRODUCAO_TERMINAL = 1");
    auto f2 = abre();
    EXPECT_EQ(coluna(*f2, "ID_ORDEM_PRODUCAO"), QStringList{"1"});
    EXPECT_TRUE(f2->txtTerminal->isVisibleTo(f2.get()));
    EXPECT_EQ(f2->txtTerminal->text(), "Balança 1");
    EXPECT_EQ(f2->AliasTerminal, "Balança 1");
}

// Industrialised lines filter by situation (all unticked: nothing), group by order and offer "Finalizar".
TEST_F(Lista, FiltroDeSituacaoEAgrupamento) {
    linha(1, "I");
    tabela(1, 1, "A", "A");  // Ativa
    ordem(1, 1);
    ordem(2, 1, 2, "P", "UN");
    tabela(2, 1, "A", "D");  // Desativada
    ordem(3, 2);
    tabela(3, 1, "P", "");  // Programada
    ordem(4, 3);
    auto f = abre();
    EXPECT_TRUE(f->pnlFiltraSituacao->isVisibleTo(f.get()));
    // Ativa + Desativada ticked; by priority, table, then product code as a number (205 before 1010)
    EXPECT_EQ(coluna(*f, "ID_ORDEM_PRODUCAO"), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(f->cxGrid1->groupField(), "DESC_QUEBRA");
    EXPECT_EQ(f->cxGrid1->model()->rowCount(), 3 + 2);  // two groups, expanded
    EXPECT_TRUE(f->cxGrid1->columnVisible("SITUACAO_OP"));
    EXPECT_FALSE(f->cxGrid1->columnVisible("ID_TABELA_PCP"));
    EXPECT_TRUE(f->B_EncerrarOP->isVisibleTo(f.get()));

    f->chkProgramada->click();
    EXPECT_EQ(f->Q_PesagemDesossa.RecordCount(), 4);
    for (QCheckBox* c : {f->chkProgramada, f->chkIniciado, f->chkEncerrada}) c->click();
    EXPECT_TRUE(f->Q_PesagemDesossa.Active());
    EXPECT_EQ(f->Q_PesagemDesossa.RecordCount(), 0);
    EXPECT_FALSE(f->btnIniciar->isEnabled());
}

// PESADAS: weight sum for KG, number of weighings otherwise; footer sums.
TEST_F(Lista, PesadasPorUnidade) {
    linha(1, "D", {{"EXIBIR_QNTD_PROG_ENT_PROD", 1}});
    tabela(1, 1, "A", "A");
    ordem(1, 1, 1, "P", "KG");
    ordem(2, 1, 2, "P", "UN");
    ordem(3, 1, 2, "P", "");  // no unit counts as units
    pesagem(1, 10.5);
    pesagem(1, 20.25);
    for (int i = 0; i < 3; ++i) pesagem(2, 7.0);
    auto f = abre();
    ASSERT_TRUE(localiza(*f, 1));
    EXPECT_DOUBLE_EQ(f->Q_PesagemDesossa.FieldByName("PESADAS").AsFloat(), 30.75);
    ASSERT_TRUE(localiza(*f, 2));
    EXPECT_DOUBLE_EQ(f->Q_PesagemDesossa.FieldByName("PESADAS").AsFloat(), 3);
    ASSERT_TRUE(localiza(*f, 3));
    EXPECT_DOUBLE_EQ(f->Q_PesagemDesossa.FieldByName("PESADAS").AsFloat(), 0);
    EXPECT_EQ(f->cxGrid1->footerText("PESADAS"), "34");
    EXPECT_EQ(f->cxGrid1->footerText("QUANTIDADE"), "300");
    EXPECT_TRUE(f->cxGrid1->columnVisible("QUANTIDADE"));
    EXPECT_TRUE(f->cxGrid1->columnVisible("DATA_ABATE"));
}

// A future date is refused with its message and the list is not searched.
TEST_F(Lista, DataFuturaRecusada) {
    linha(1, "D");
    tabela(1, 1, "A", "A");
    ordem(1, 1);
    tabela(2, 1, "A", "A", "R", hoje + 1);
    ordem(2, 2);
    auto f = abre();
    EXPECT_EQ(f->Q_PesagemDesossa.RecordCount(), 1);
    testsupport::clearMessages();
    f->setDataDesossa(hoje + 1);
    EXPECT_TRUE(mostrou(TF_PesagemDesossa::MsgDataFutura()));
    int vezes = 0;
    for (const auto& m : testsupport::messages()) vezes += m.text == TF_PesagemDesossa::MsgDataFutura();
    EXPECT_EQ(vezes, 1);
    EXPECT_NE(coluna(*f, "ID_ORDEM_PRODUCAO"), QStringList{"2"});
}

// Production per location without a location for the user: the list stays empty, with the message.
TEST_F(Lista, SemLocalDeProducao) {
    db.exec("UPDATE VORKA_PCP.PARAMETROS SET PRODUCAO_POR_LOCAL = 1");
    linha(1, "D");
    tabela(1, 1, "A", "A");
    ordem(1, 1);
    auto f = abre();
    EXPECT_TRUE(f->UsandoLocalProducao);
    EXPECT_EQ(f->LocalProducao, -1);
    EXPECT_FALSE(f->Q_PesagemDesossa.Active());
    EXPECT_TRUE(mostrou(f->MsgSemLocal()));
}

class ListaLiberacao : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        db.addUser("SUPERVISOR", "senha-sup", {"VORKA_USER", "VORKA_LIBERACAO"});
        db.addUser("OPERADOR", "senha-op", {"VORKA_USER"});
        linha(1, "D");
        tabela(1, 1, "A", "A");
        ordem(1, 1, 1, "P");
        ordem(2, 1, 2, "A");
    }
    qint64 logs() { return db.count("VORKA_PEC.PESAGEM_DESOSSA_LOG"); }
};

// Manual close: a released close of a pending order logs it and closes it; an order already
// closed writes nothing; without a release nothing happens.
TEST_F(ListaLiberacao, EncerramentoManual) {
    auto f = abre();
    ASSERT_TRUE(f->B_Encerra->isVisibleTo(f.get()));

    ASSERT_TRUE(localiza(*f, 2));
    respondeLogin("SUPERVISOR", "senha-sup");
    f->B_Encerra->click();
    EXPECT_TRUE(mostrou("Ordem Já Encerrada ou Finalizada Automaticamente!"));
    EXPECT_EQ(logs(), 0);

    ASSERT_TRUE(localiza(*f, 1));
    respondeLogin("OPERADOR", "senha-op");  // a valid password without the release right
    f->B_Encerra->click();
    EXPECT_EQ(logs(), 0);
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_ORDEM_PRODUCAO = 1").toString(), "P");

    respondeLogin("SUPERVISOR", "senha-sup");
    f->B_Encerra->click();
    EXPECT_EQ(logs(), 1);
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_ORDEM_PRODUCAO = 1").toString(), "A");
    EXPECT_EQ(db.scalar("SELECT DESCRICAO || '|' || USERNAME || '|' || LIBERACAO || '|' || ID_PESAGEM_DESOSSA || '|' || "
                        "ID_ORDEM_PRODUCAO FROM VORKA_PEC.PESAGEM_DESOSSA_LOG")
                  .toString(),
              "ENCERRAMENTO MANUAL - SITUACAO ANTERIOR: P |VORKA|0|0|1");
}

// The release login: only a password the database accepts, of a user holding the release right;
// the password appears in no message, log line or parameter list.
TEST_F(ListaLiberacao, LoginDeLiberacao) {
    QStringList logados;
    static QStringList* sink = nullptr;
    sink = &logados;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (sink) *sink << m;
    });
    struct Caso {
        const char* usuario;
        const char* senha;
        bool conecta;
    } casos[] = {{"SUPERVISOR", "errada", false}, {"OPERADOR", "senha-op", false}, {"NINGUEM", "senha-de-ninguem", false},
                 {"supervisor", "senha-sup", true}};
    for (const auto& c : casos) {
        TF_LoginLiberacaoPesagemDesossa login;
        respondeLogin(c.usuario, c.senha);
        login.ShowModal();
        EXPECT_EQ(login.Conected, c.conecta) << c.usuario;
        if (c.conecta) {
            EXPECT_EQ(login.Username, "SUPERVISOR");
            EXPECT_GT(login.UserCode, 0);
        }
        EXPECT_TRUE(login.Edit2->text().isEmpty());
        EXPECT_FALSE(login.Database_Login.Params.join("\n").contains(c.senha));
    }
    qInstallMessageHandler(previous);
    sink = nullptr;
    for (const char* senha : {"senha-sup", "senha-op", "errada"}) {
        for (const auto& m : testsupport::messages()) EXPECT_FALSE(m.text.contains(senha));
        for (const auto& l : logados) EXPECT_FALSE(l.contains(senha));
        for (const auto& e : erros) EXPECT_FALSE(e.contains(senha));
    }
}

// "Finalizar": deactivates the entry of a started table; a table changed meanwhile is refused.
TEST_F(Planta, FinalizarEntradaDaOP) {
    linha(1, "I");
    tabela(1, 1, "A", "A");
    ordem(1, 1);
    tabela(2, 1, "A", "A");
    ordem(2, 2);
    auto f = abre();
    ASSERT_TRUE(localiza(*f, 1));
    testsupport::answerClick("Yes");
    f->B_EncerrarOP->click();
    EXPECT_EQ(db.scalar("SELECT VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(1) FROM DUAL").toString(), "D");
    EXPECT_EQ(db.scalar("SELECT MOTIVO FROM VORKA_PCP.HISTORICO_HORAS_TABELA_PCP WHERE SITUACAO = 'D'").toString(),
              "Produção Finalizada");
    ASSERT_TRUE(localiza(*f, 1));
    EXPECT_EQ(f->Q_PesagemDesossa.FieldByName("SITUACAO_OP").AsString(), "Desativada");

    ASSERT_TRUE(localiza(*f, 2));
    historico(2, "S");  // another program stopped it
    testsupport::answerClick("Yes");
    testsupport::clearMessages();
    f->B_EncerrarOP->click();
    bool avisou = false;
    for (const auto& m : testsupport::messages())
        avisou |= m.text.startsWith("Atenção!A OP 2 pode ter sido alterada por outro programa");
    EXPECT_TRUE(avisou);
    EXPECT_EQ(db.scalar("SELECT VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(2) FROM DUAL").toString(), "S");
}

// Stop control started with the list's line; "&Parar" opens a stop for the current order (none
// without a weighing of this workstation); "&Imprime" enabled for closed orders only.
TEST_F(Planta, ParadaEImpressao) {
    db.exec("UPDATE VORKA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PARADAS = 1");
    linha(7, "D");
    tabela(1, 7, "A", "A");
    ordem(1, 1, 1, "P");
    ordem(2, 1, 2, "A");
    db.insert("VORKA_PCP.CATEGORIA_PARADA", {{"ID_CATEGORIA_PARADA", 1}, {"DESCRICAO", "Mecânica"}});
    db.insert("VORKA_PCP.CATEGORIA_PARADA_MOTIVO",
              {{"ID_CATEGORIA_PARADA_MOTIVO", 11}, {"ID_CATEGORIA_PARADA", 1}, {"DESCRICAO", "Quebra da serra"}});
    auto f = abre();
    auto* parada = f->F_ControleParadaProducao;
    EXPECT_TRUE(f->pnlParar->isVisibleTo(f.get()));
    EXPECT_EQ(parada->parent(), f.get());
    EXPECT_EQ(parada->vIdLinhaProducaoAtiva, 7);
    EXPECT_EQ(parada->nomeTerminal, "TERM01");
    ASSERT_TRUE(localiza(*f, 1));
    EXPECT_FALSE(f->b_imprime->isEnabled());
    f->btnParar->click();
    EXPECT_EQ(parada->vIdTabelaPCP, 1);
    EXPECT_TRUE(mostrou("ATENÇÃO! Não existe Ordem de Produção Ativa."));

    db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, NOME_TERMINAL, "
            "DATA_MOVIMENTO) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, 1, 10, 'TERM01', SYSDATE)");
    answerNext([&](QWidget* w) {
        EXPECT_EQ(w, parada);
        QTest::mouseClick(parada->DBCtrlGrid1->Label(0), Qt::LeftButton);
        QTest::mouseClick(parada->DBCtrlGrid2->Label(0), Qt::LeftButton);
        parada->SpeedButton1->click();
    });
    f->btnParar->click();
    EXPECT_EQ(db.count("VORKA_PCP.CONTROLE_PARADA_PRODUCAO", "ID_TABELA_PCP = 1 AND ID_CATEGORIA_PARADA_MOTIVO = 11"), 1);
    // the station opened from the list tells the same control which table it weighs
    f->ContextoDaOrdem().tabelaParada(2);
    EXPECT_EQ(parada->vIdTabelaPCP, 2);

    ASSERT_TRUE(localiza(*f, 2));
    EXPECT_TRUE(f->b_imprime->isEnabled());
    int impressa = 0;
    f->onImprime = [&](TF_PesagemDesossa& l) { impressa = int(l.Q_PesagemDesossa.FieldByName("ID_ORDEM_PRODUCAO").AsInteger()); };
    f->b_imprime->click();
    EXPECT_EQ(impressa, 2);
}

// Row colours: closed gray, pending by the table's situation with yield control, selection navy.
TEST_F(Planta, CoresDasLinhas) {
    db.exec("UPDATE VORKA.CONFIG_VORKA SET UTILIZA_RENDIMENTO = 1");
    linha(1, "D");
    tabela(1, 1, "A", "A");
    ordem(1, 1, 1, "P");  // Iniciada
    ordem(2, 1, 2, "A");
    tabela(2, 1, "P", "");
    ordem(3, 2, 1, "P");  // Programada
    auto f = abre();
    auto cor = [&](int ordemId, bool selecionada) {
        const int row = f->Q_PesagemDesossa.Locate("ID_ORDEM_PRODUCAO", {Variant(ordemId)}) ? f->Q_PesagemDesossa.currentRow() : -1;
        return f->cxGrid1->cellStyle(row, f->cxGrid1->model()->columns()[0], selecionada).textColor;
    };
    EXPECT_EQ(cor(1, false), QColor(0, 128, 0));
    EXPECT_EQ(cor(2, false), QColor(Qt::gray));
    EXPECT_EQ(cor(3, false), QColor(Qt::black));
    EXPECT_EQ(cor(3, true), QColor(Qt::white));
    EXPECT_FALSE(f->B_Encerra->isVisibleTo(f.get()));
    EXPECT_EQ(f->lblProgramada->text(), "Programado");
}

// Shown modally (as the plug-in opens it), the list answers and closes like any form.
TEST_F(Planta, ListaModal) {
    linha(1, "D");
    TF_PesagemDesossa f;
    bool respondida = false;
    answerNext([&](QWidget* w) {
        respondida = w == &f && f.isVisible();
        static_cast<QDialog*>(w)->done(platform::mrCancel);
    });
    EXPECT_EQ(f.ShowModal(), platform::mrCancel);
    EXPECT_TRUE(respondida);
}
