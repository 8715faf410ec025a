// Production stop control through the real screen on a fresh database, with the server clock
// and the screen timers moved by the test.
#include "fixture.h"

#include "platform/app/Timer.h"
#include "production/ControleParadaProducao.h"

#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/types.h>
#include <unistd.h>

using namespace prodtest;
using testsupport::answerNext;

namespace {

constexpr double kMs = 1.0 / 86400000.0;

bool mostrou(const QString& texto) {
    for (const auto& m : testsupport::messages())
        if (m.text == texto) return true;
    return false;
}

void clica(QLabel* label) {
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
}

QColor corDe(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

class Parada : public Planta {
protected:
    std::unique_ptr<TF_ControleParadaProducao> f;
    double agora = hoje + 0.5;

    void SetUp() override {
        Planta::SetUp();
        platform::timers::setManual(true);
        linha(7, "D");
        tabela(1, 7, "A", "A");
        ordem(1, 1);
        db.insert("VORKA_PCP.PARAMETRO_BALANCA",
                  {{"ID_PARAMETRO_BALANCA", 1}, {"ESTACAO", "TERM01"}, {"CODIGO_EMPRESA", 1}, {"NOME_ALIAS", "Balança 01"}});
        const struct {
            int id;
            const char* descricao;
        } categorias[] = {{1, "Mecânica"}, {2, "Falta de matéria-prima"}, {3, "Pessoal"}};
        for (const auto& c : categorias)
            db.insert("VORKA_PCP.CATEGORIA_PARADA", {{"ID_CATEGORIA_PARADA", c.id}, {"DESCRICAO", c.descricao}});
        motivo(11, 1, "Quebra da serra");
        motivo(12, 1, "Esteira parada");
        motivo(21, 2, "Câmara vazia");
        f = std::make_unique<TF_ControleParadaProducao>();
    }
    void TearDown() override {
        f.reset();
        platform::timers::setManual(false);
        Planta::TearDown();
    }

    void motivo(int id, int categoria, const QString& descricao) {
        db.insert("VORKA_PCP.CATEGORIA_PARADA_MOTIVO",
                  {{"ID_CATEGORIA_PARADA_MOTIVO", id}, {"ID_CATEGORIA_PARADA", categoria}, {"DESCRICAO", descricao}});
    }
    // A weighing of an order made by a terminal at a moment.
    void pesagemNoTerminal(int ordemId, const char* terminal, double quando) {
        db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, NOME_TERMINAL,"
                " DATA_MOVIMENTO) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :O, 10, :T, :D)",
                {{"O", ordemId}, {"T", terminal}, {"D", Variant::date(quando)}});
    }
    void tempoOcioso(const Variant& minutos) {
        db.exec("UPDATE VORKA_PCP.PARAMETROS SET TEMPO_OCIOSO_CTRL_PARADAS = :M", {{"M", minutos}});
    }
    // Time passes: the server clock and the screen timers move together.
    void avanca(qint64 ms) {
        agora += ms * kMs;
        db.owner().freezeClock(agora);
        platform::timers::advance(ms);
    }
    qint64 paradas(const QString& where = QString()) { return db.count("VORKA_PCP.CONTROLE_PARADA_PRODUCAO", where); }

    // Answers the stop screen: checks run inside, then category and reason tiles are chosen
    // (by position on the page) and "&Voltar" closes it.
    void respondeParada(std::function<void()> dentro = {}, int categoria = 0, int motivoTile = 0) {
        answerNext([this, dentro, categoria, motivoTile](QWidget* w) {
            EXPECT_EQ(w, f.get());
            if (dentro) dentro();
            clica(f->DBCtrlGrid1->Label(categoria));
            clica(f->DBCtrlGrid2->Label(motivoTile));
            f->SpeedButton1->click();
            EXPECT_FALSE(f->isVisible());
        });
    }
};

}  // namespace

// The idle interval comes from the company's parameter in minutes; none, zero or less: 30 s.
TEST_F(Parada, IntervaloOciosoDoParametro) {
    const struct {
        Variant minutos;
        int ms;
    } casos[] = {{Variant(), 30000}, {Variant(0), 30000}, {Variant(-2), 30000}, {Variant(5), 300000}, {Variant(1.5), 90000}};
    for (const auto& c : casos) {
        tempoOcioso(c.minutos);
        f->gerenciarParada(EntradaProducao, 7);
        EXPECT_EQ(f->IntervaloOcioso(), c.ms) << c.minutos.toString().toStdString();
    }
    EXPECT_EQ(f->nomeTerminal, "TERM01");
    EXPECT_EQ(f->vIdLinhaProducaoAtiva, 7);
    EXPECT_FALSE(f->TimerOcioso->Enabled());
    EXPECT_FALSE(f->isVisible());
}

// Which weighings make an order active for this workstation and line.
TEST_F(Parada, OrdemAtivaDaEstacao) {
    linha(8, "D");
    tabela(2, 7, "A", "A");
    ordem(2, 2);
    tabela(3, 8, "A", "A");
    ordem(3, 3);
    const struct {
        const char* nome;
        int ordem;
        const char* terminal;
        double quando;
        double tabelaPedida;
        bool encerrada;
        int tabelaAchada;  // 0: no active order
    } casos[] = {
        {"today on this terminal", 1, "TERM01", 0, 0, false, 1},
        {"yesterday", 1, "TERM01", -1, 0, false, 0},
        {"another terminal", 1, "TERM02", 0, 0, false, 0},
        {"another line", 3, "TERM01", 0, 0, false, 0},
        {"table asked, weighed yesterday", 1, "TERM01", -1, 1, false, 1},
        {"other table asked", 1, "TERM01", 0, 2, false, 0},
        {"closed table", 1, "TERM01", 0, 0, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db.exec("DELETE FROM VORKA_PEC.PESAGEM_DESOSSA");
        db.exec("DELETE FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO");
        db.exec("UPDATE VORKA_PCP.TABELA_PCP SET DATA_ENCERRAMENTO = :D", {{"D", c.encerrada ? Variant::date(hoje) : Variant()}});
        pesagemNoTerminal(c.ordem, c.terminal, agora + c.quando - 0.1);
        testsupport::clearMessages();
        f->gerenciarParada(EntradaProducao, 7);
        f->setIdTabelaPCP(c.tabelaPedida);
        if (c.tabelaAchada) respondeParada();
        f->ativaParadaProducao();
        EXPECT_EQ(mostrou(TF_ControleParadaProducao::MsgSemOrdemAtiva()), c.tabelaAchada == 0);
        EXPECT_EQ(paradas(), c.tabelaAchada ? 1 : 0);
        if (c.tabelaAchada) {
            EXPECT_EQ(db.scalar("SELECT ID_TABELA_PCP FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toInt(), c.tabelaAchada);
        }
    }
}

// No active order: the operator's request tells so; an idle firing shows nothing at all.
TEST_F(Parada, SemOrdemAtivaNadaAbre) {
    f->gerenciarParada(EntradaProducao, 7);
    f->ativaParadaProducao();
    EXPECT_TRUE(mostrou("ATENÇÃO! Não existe Ordem de Produção Ativa."));
    testsupport::clearMessages();
    testsupport::runIdle();
    avanca(30000);
    EXPECT_TRUE(testsupport::messages().empty());
    EXPECT_FALSE(testsupport::unanswered().join(' ').contains("F_ControleParadaProducao"));
    EXPECT_EQ(paradas(), 0);
    EXPECT_FALSE(f->TimerOcioso->Enabled());
}

// A stop on request: one row with the server time, user, terminal, table and line while the
// modal screen shows; "&Voltar" needs a category and a reason, then ends the stop.
TEST_F(Parada, ParadaSolicitadaExigeMotivoEEncerra) {
    pesagemNoTerminal(1, "TERM01", agora - 0.01);
    f->gerenciarParada(EntradaProducao, 7);
    f->setIdTabelaPCP(1);
    const double inicio = agora;
    answerNext([&](QWidget* w) {
        ASSERT_EQ(w, f.get());
        EXPECT_EQ(platform::modal::current(), f.get());
        EXPECT_EQ(f->windowModality(), Qt::ApplicationModal);
        const auto valor = [&](const char* col) {
            return db.scalar(QStringLiteral("SELECT %1 FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").arg(col));
        };
        EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 1);
        EXPECT_NEAR(valor("DATA_HORA_INICIO").toDateTime(), inicio, 1e-8);
        EXPECT_EQ(valor("OPERADOR").toString(), "VORKA");
        EXPECT_EQ(valor("ESTACAO_TRABALHO").toString(), "TERM01");
        EXPECT_EQ(valor("ID_TABELA_PCP").toInt(), 1);
        EXPECT_EQ(valor("ID_LINHA_PRODUCAO").toInt(), 7);
        EXPECT_EQ(valor("ORIGEM_PARADA").toInt(), 0);
        EXPECT_QEQ(f->DBTextOperador->text(), "VORKA");
        EXPECT_QEQ(f->DBTextEstacao->text(), "Balança 01");
        EXPECT_QEQ(f->DBTextLinha->text(), "Linha 7");
        EXPECT_QEQ(f->lblCronometro->text(), "00:00:00");
        avanca(90000);
        EXPECT_QEQ(f->lblCronometro->text(), "00:01:30");

        const struct {
            int categoria, motivo;  // tile to click, -1 none
        } recusas[] = {{-1, -1}, {0, -1}};
        for (const auto& r : recusas) {
            testsupport::clearMessages();
            if (r.categoria >= 0) clica(f->DBCtrlGrid1->Label(r.categoria));
            f->SpeedButton1->click();
            EXPECT_TRUE(mostrou("ATENÇÃO! É obrigatório informar o motivo da parada!"));
            EXPECT_TRUE(f->isVisible());
        }
        // categories by description: "Falta de matéria-prima", "Mecânica", "Pessoal"
        clica(f->DBCtrlGrid1->Label(1));
        EXPECT_QEQ(f->DBCtrlGrid2->Label(0)->text(), "Esteira parada");
        clica(f->DBCtrlGrid2->Label(1));
        EXPECT_EQ(f->vUltimaCategoriaParadaSelecionada, 1);
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 11);
        f->SpeedButton1->click();
        EXPECT_FALSE(f->isVisible());
    });
    f->ativaParadaProducao();
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 0);
    EXPECT_NEAR(db.scalar("SELECT DATA_HORA_FINAL FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toDateTime(),
                inicio + 90000 * kMs, 1e-8);
    EXPECT_EQ(db.scalar("SELECT ID_CATEGORIA_PARADA_MOTIVO FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toInt(), 11);
    EXPECT_FALSE(f->cronoTimer->Enabled());
}

// Idleness: keys and button presses restart the count, mouse moves and repeated idle hooks do
// not; the stop starts where the idleness began; a firing while the screen shows does nothing.
TEST_F(Parada, ParadaPorOciosidade) {
    tempoOcioso(5);
    pesagemNoTerminal(1, "TERM01", agora - 0.01);
    f->gerenciarParada(EntradaProducao, 7);
    QWidget alvo;
    alvo.show();

    testsupport::runIdle();
    avanca(200000);
    QTest::keyClick(&alvo, Qt::Key_A);  // activity: the count stops
    EXPECT_FALSE(f->TimerOcioso->Enabled());
    testsupport::runIdle();
    avanca(200000);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&alvo, &move);
    testsupport::runIdle();  // already counting: keeps its count
    EXPECT_EQ(paradas(), 0);

    const double idleInicio = agora - 200000 * kMs;
    answerNext([&](QWidget* w) {
        ASSERT_EQ(w, f.get());
        EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 1);
        EXPECT_NEAR(db.scalar("SELECT DATA_HORA_INICIO FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toDateTime(), idleInicio,
                    1e-9);
        EXPECT_QEQ(f->lblCronometro->text(), "00:05:00");
        testsupport::runIdle();
        avanca(300000);  // another idle interval while the screen shows
        EXPECT_EQ(paradas(), 1);
        clica(f->DBCtrlGrid1->Label(0));
        clica(f->DBCtrlGrid2->Label(0));
        f->SpeedButton1->click();
    });
    avanca(100000);
    EXPECT_EQ(paradas(), 1);
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 0);
    EXPECT_TRUE(testsupport::unanswered().isEmpty());

    // a right button press counts, a line change stops the count
    testsupport::runIdle();
    QTest::mouseClick(&alvo, Qt::RightButton);
    EXPECT_FALSE(f->TimerOcioso->Enabled());
    testsupport::runIdle();
    f->atualizaLinhaProducao(8);
    EXPECT_FALSE(f->TimerOcioso->Enabled());
    EXPECT_EQ(f->vIdLinhaProducaoAtiva, 8);
}

// A stop left open comes back at the next start with the current user and its elapsed time.
TEST_F(Parada, ParadaAbertaReapareceNoInicio) {
    const double inicio = agora - (2 * 3600 + 5 * 60 + 7) / 86400.0;
    db.insert("VORKA_PCP.CONTROLE_PARADA_PRODUCAO",
              {{"ID_CONTROLE_PARADA_PRODUCAO", 40}, {"ID_LINHA_PRODUCAO", 7}, {"ID_TABELA_PCP", 1},
               {"ESTACAO_TRABALHO", "TERM01"}, {"DATA_HORA_INICIO", Variant::date(inicio)}, {"OPERADOR", "OUTRO"},
               {"ORIGEM_PARADA", 0}});
    respondeParada([&] {
        EXPECT_EQ(db.scalar("SELECT OPERADOR FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toString(), "VORKA");
        EXPECT_QEQ(f->lblCronometro->text(), "02:05:07");
        EXPECT_QEQ(f->DBTextInicio->text(), "10/03/2026 09:54:53");
        avanca(1000);
        EXPECT_QEQ(f->lblCronometro->text(), "02:05:08");
    });
    f->gerenciarParada(EntradaProducao, 7);
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 0);
    EXPECT_EQ(db.scalar("SELECT ID_CATEGORIA_PARADA_MOTIVO FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toInt(), 21);
}

TEST(Cronometro, HorasAlemDeUmDiaContinuamContando) {
    const struct {
        double segundos;
        const char* texto;
    } casos[] = {{0, "00:00:00"}, {-5, "00:00:00"}, {59.9996, "00:00:59"}, {3600 + 61, "01:01:01"}, {26 * 3600, "26:00:00"}};
    for (const auto& c : casos) EXPECT_QEQ(TF_ControleParadaProducao::FormataCronometro(c.segundos / 86400.0), c.texto);
}

// Tiles: a choice flashes and turns yellow; repainting keeps it, scrolling or another category
// clears it; a second choice during a flash ends the first one.
TEST_F(Parada, EscolhaDosTiles) {
    for (int i = 0; i < 20; ++i) motivo(100 + i, 3, QStringLiteral("Motivo %1").arg(i, 2, 10, QChar('0')));
    pesagemNoTerminal(1, "TERM01", agora - 0.01);
    f->gerenciarParada(EntradaProducao, 7);
    answerNext([&](QWidget*) {
        auto* g1 = f->DBCtrlGrid1;
        auto* g2 = f->DBCtrlGrid2;
        clica(g1->Label(2));  // "Pessoal": 20 reasons, 15 per page
        EXPECT_EQ(f->vUltimaCategoriaParadaSelecionada, 3);
        EXPECT_EQ(corDe(g1->Label(2)), QColor(171, 171, 171));
        avanca(200);
        EXPECT_EQ(corDe(g1->Label(2)), QColor(Qt::yellow));
        EXPECT_EQ(corDe(g1->Label(0)), QColor(255, 206, 206));

        clica(g2->Label(4));
        clica(g2->Label(5));  // during the first flash
        EXPECT_EQ(corDe(g2->Label(4)), QColor(255, 206, 206));
        EXPECT_EQ(corDe(g2->Label(5)), QColor(171, 171, 171));
        avanca(200);
        EXPECT_EQ(corDe(g2->Label(5)), QColor(Qt::yellow));
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 105);

        g2->Repaint();
        g2->repaint();
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 105);
        EXPECT_EQ(corDe(g2->Label(5)), QColor(Qt::yellow));

        g2->ScrollBar()->setValue(1);
        EXPECT_EQ(g2->TopRecord(), 3);
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 0);
        EXPECT_EQ(corDe(g2->Label(2)), QColor(255, 206, 206));  // "Motivo 05" moved up a row
        f->SpeedButton1->click();
        EXPECT_TRUE(f->isVisible());

        clica(g2->Label(0));
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 103);
        clica(g1->Label(1));  // another category: its own reasons
        EXPECT_EQ(f->vUltimoMotivoParadaSelecioado, 0);
        EXPECT_QEQ(g2->Label(0)->text(), "Esteira parada");
        clica(g2->Label(0));
        f->SpeedButton1->click();
        EXPECT_FALSE(f->isVisible());
    });
    f->ativaParadaProducao();
    EXPECT_EQ(db.scalar("SELECT ID_CATEGORIA_PARADA_MOTIVO FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO").toInt(), 12);
}

// Failures: the insert refused by the database, and the end of the stop refused.
TEST_F(Parada, FalhasAoGravar) {
    pesagemNoTerminal(1, "TERM01", agora - 0.01);
    // a stop already holds the next number
    db.insert("VORKA_PCP.CONTROLE_PARADA_PRODUCAO",
              {{"ID_CONTROLE_PARADA_PRODUCAO", 1}, {"ESTACAO_TRABALHO", "TERM09"}, {"DATA_HORA_INICIO", Variant::date(hoje)},
               {"DATA_HORA_FINAL", Variant::date(hoje)}});
    f->gerenciarParada(EntradaProducao, 7);
    f->ativaParadaProducao();
    EXPECT_TRUE(mostrou("Erro na inserção da Parada!"));
    EXPECT_EQ(paradas(), 1);
    EXPECT_FALSE(testsupport::unanswered().join(' ').contains("F_ControleParadaProducao"));

    // the chosen reason disappears before the stop ends: the screen closes, the stop stays open
    testsupport::clearMessages();
    answerNext([&](QWidget*) {
        clica(f->DBCtrlGrid1->Label(0));
        clica(f->DBCtrlGrid2->Label(0));
        db.exec("DELETE FROM VORKA_PCP.CATEGORIA_PARADA_MOTIVO WHERE ID_CATEGORIA_PARADA_MOTIVO = 21");
        f->SpeedButton1->click();
        EXPECT_FALSE(f->isVisible());
    });
    f->ativaParadaProducao();
    EXPECT_TRUE(mostrou("Erro ao gravar o motivo da parada!"));
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 1);

    respondeParada({}, 1, 0);  // shown again at the next start, and ended
    f->gerenciarParada(EntradaProducao, 7);
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 0);
}

// "&Logoff": asks first; on yes the host quits through its own quit and the stop stays open.
TEST_F(Parada, LogoffEncerraAAplicacao) {
    int encerrou = 0;
    platform::Application::instance().onTerminate = [&] { ++encerrou; };
    QTemporaryDir dir;
    f->ExecutavelHost = dir.filePath("host-inexistente");  // no other instance to end here
    pesagemNoTerminal(1, "TERM01", agora - 0.01);
    f->gerenciarParada(EntradaProducao, 7);
    answerNext([&](QWidget*) {
        testsupport::answerClick("No");
        f->B_Logoff->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(encerrou, 0);
        testsupport::answerClick("Yes");
        f->B_Logoff->click();
    });
    f->ativaParadaProducao();
    platform::Application::instance().onTerminate = nullptr;
    EXPECT_TRUE(mostrou("Confirma o Logoff da Aplicação?"));
    EXPECT_EQ(encerrou, 1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(paradas("DATA_HORA_FINAL IS NULL"), 1);
}

// Ending the host's other instances: only this user's processes of that very executable file;
// another program that shares the name, and another user's instance, keep running.
TEST(EncerraProcessos, SoAsInstanciasDoMesmoExecutavelEUsuario) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString host = dir.filePath("a/desossa-host");
    const QString homonimo = dir.filePath("b/desossa-host");
    ASSERT_TRUE(QFile::copy("/bin/sleep", host));
    ASSERT_TRUE(QFile::copy("/bin/sleep", homonimo));
    for (const QString& p : {host, homonimo}) QFile::setPermissions(p, QFile::permissions("/bin/sleep"));

    struct Processo {
        const char* nome;
        QString programa;
        bool outroUsuario;
        bool deveTerminar;
    } casos[] = {
        {"instance", host, false, true},
        {"second instance", host, false, true},
        {"other program, same name", homonimo, false, false},
        {"other user's instance", host, true, false},
    };
    const bool root = ::getuid() == 0;
    std::vector<std::unique_ptr<QProcess>> processos;
    for (const auto& c : casos) {
        auto p = std::make_unique<QProcess>();
        if (c.outroUsuario) {
            if (!root) {
                processos.push_back(nullptr);
                continue;
            }
            p->setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            });
        }
        p->start(c.programa, {"60"});
        ASSERT_TRUE(p->waitForStarted()) << c.nome;
        processos.push_back(std::move(p));
    }
    TF_ControleParadaProducao::EncerraProcessos(host);
    for (size_t i = 0; i < processos.size(); ++i) {
        auto& p = processos[i];
        if (!p) continue;
        SCOPED_TRACE(casos[i].nome);
        if (casos[i].deveTerminar) {
            EXPECT_TRUE(p->waitForFinished(10000));
            EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);  // ended by the signal
        } else {
            EXPECT_EQ(p->state(), QProcess::Running);  // never signalled
        }
    }
    for (auto& p : processos)
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
}

// Production output: the active order comes from the workstation's box labels of today and
// the stop is marked as coming from production output.
TEST_F(Parada, ModoSaidaProducao) {
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 1}, {"NUMERO_CAIXA", "0001"}, {"ID_TABELA_PCP", 1},
                                         {"ID_LINHA_PRODUCAO", 7}, {"NOME_TERMINAL", "TERM01"},
                                         {"DATA_PRODUCAO", Variant::date(hoje)}});
    f->gerenciarParada(SaidaProducao, 7);
    respondeParada();
    f->ativaParadaProducao();
    EXPECT_EQ(paradas("ORIGEM_PARADA = 1 AND ID_TABELA_PCP = 1 AND DATA_HORA_FINAL IS NOT NULL"), 1);
}
