// Eight station processes (desossa-host with its demo operator), each on its own connection as
// separate machines would be, booking into one order on a PostgreSQL server at once; some are
// killed with SIGKILL at random moments, some while they hold a booking open, and started again
// with the boxes they had not booked. Every box is a rack of three pieces of an automatically
// quartered cap-off product, with a net weight of its own, so that each booked box is known.
#include "fixture.h"
#include "oradb/query.h"
#include "pg/pg_test_server.h"

#include <QProcess>
#include <algorithm>
#include <random>
#include <utility>

using namespace acceptance;
using testsupport::waitFor;

namespace {

constexpr int kPostos = 8;
constexpr int kCaixas = 6;  // boxes of each station
constexpr int kMortes = 10;  // kills, every other one inside a booking

// The scratch database exists before the plant is built on it and is dropped after.
struct BancoServidor {
    pgtest::ScratchDatabase banco{"postos"};
};

class PostosNoServidor : private BancoServidor, public Planta {
protected:
    PostosNoServidor() : Planta(QString::fromStdString(banco.url())) {}
    void SetUp() override {
        Planta::SetUp();
        if (!HasFatalFailure()) quarteioAutomatico();
    }

    // The station's connection, named so that the server's activity tells the stations apart.
    QString urlPosto(int i) const { return arquivo + QStringLiteral("?application_name=posto%1").arg(i); }

    // The station whose booking holds the write lock now, or -1.
    int postoGravando() {
        const std::string nome = catalogo("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                                          " WHERE l.locktype = 'advisory' AND l.granted AND a.application_name LIKE 'posto%' LIMIT 1");
        return nome.empty() ? -1 : std::stoi(nome.substr(5));
    }
    // The server has ended the killed station's session: what it committed is all there is.
    bool sessaoEncerrada(int i) {
        return catalogo("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'posto" + std::to_string(i) + "'") == "0";
    }
    // Nets booked so far (grams), read in one statement: the pieces in number order, three a box.
    std::multiset<long long> gravadas() {
        oradb::Query q(dono.get());
        q.SQL.setText(QStringLiteral("SELECT PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31 ORDER BY NUMERO"));
        q.Open();
        std::multiset<long long> r;
        long long soma = 0;
        int pecas = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            soma += gramas(q.Fields(0).AsFloat());
            if (++pecas % 3 == 0) r.insert(std::exchange(soma, 0));
        }
        return r;
    }

private:
    // The first value of a query on the server's catalogue ("" when there is no row).
    std::string catalogo(const std::string& sql) {
        if (!admin_) admin_ = std::make_unique<pgtest::Connection>(banco.url());
        PGresult* r = PQexec(admin_->get(), sql.c_str());
        const std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }
    std::unique_ptr<pgtest::Connection> admin_;
};

struct Estacao {
    std::unique_ptr<Balanca> balanca;
    std::unique_ptr<Posto> posto;
    std::vector<double> liquidos;  // its boxes
    int rodadas = 0;
    bool morto = false;  // its last run was killed
};

}  // namespace

TEST_F(PostosNoServidor, OitoPostosAlgunsMortos) {
    const unsigned semente = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(semente));
    std::mt19937 aleatorio(semente);
    std::set<long long> possiveis;
    Estacao estacoes[kPostos];
    int enviadas = 0;
    auto inicia = [&](int i, const std::vector<double>& liquidos) {
        Estacao& e = estacoes[i];
        e.posto = std::make_unique<Posto>();
        e.morto = false;
        e.posto->inicia(urlPosto(i), senha, senhaPapel, *e.balanca, pasta("work"), pasta(QStringLiteral("posto%1-%2.png").arg(i).arg(e.rodadas++)),
                        liquidos);
        enviadas += int(liquidos.size());
        return e.posto->processo.waitForStarted(10000);
    };
    for (int i = 0; i < kPostos; ++i) {
        Estacao& e = estacoes[i];
        e.balanca = std::make_unique<Balanca>();
        ASSERT_TRUE(e.balanca->inicia(pasta(QStringLiteral("balanca%1").arg(i))));
        for (int k = 0; k < kCaixas; ++k) {
            e.liquidos.push_back(7.0 + 0.01 * (i * kCaixas + k));  // the scale weighs in 10 g steps
            possiveis.insert(gramas(e.liquidos.back()));
        }
        ASSERT_TRUE(inicia(i, e.liquidos));
    }
    auto rodando = [&](int i) { return estacoes[i].posto->processo.state() != QProcess::NotRunning; };
    auto algumRodando = [&] {
        for (int i = 0; i < kPostos; ++i)
            if (rodando(i)) return true;
        return false;
    };

    int mortos = 0, mortosGravando = 0;
    for (int m = 0; m < kMortes && algumRodando(); ++m) {
        waitFor([] { return false; }, std::uniform_int_distribution<int>(300, 1500)(aleatorio));
        int vitima = -1;
        if (m % 2 == 1) waitFor([&] { return (vitima = postoGravando()) >= 0 && rodando(vitima); }, 10000);
        const bool gravando = vitima >= 0 && rodando(vitima);
        if (!gravando) {
            std::vector<int> vivos;
            for (int i = 0; i < kPostos; ++i)
                if (rodando(i)) vivos.push_back(i);
            if (vivos.empty()) break;
            vitima = vivos[std::uniform_int_distribution<size_t>(0, vivos.size() - 1)(aleatorio)];
        }
        Estacao& e = estacoes[vitima];
        e.posto->processo.kill();
        ASSERT_TRUE(e.posto->processo.waitForFinished(10000));
        e.morto = true;
        ++mortos;
        mortosGravando += gravando;
        ASSERT_TRUE(waitFor([&] { return sessaoEncerrada(vitima); }, 10000)) << "the server kept the killed station's session";
        e.balanca->pesa(0);
        // started again with the boxes of its own that are not booked
        const auto feitas = gravadas();
        std::vector<double> resto;
        for (double l : e.liquidos)
            if (!feitas.count(gramas(l))) resto.push_back(l);
        std::printf("[   INFO   ] kill %d: station %d%s, %zu of its boxes left\n", m + 1, vitima, gravando ? " inside a booking" : "",
                    resto.size());
        if (!resto.empty()) ASSERT_TRUE(inicia(vitima, resto));
    }
    // the last runs are left to finish
    for (int i = 0; i < kPostos; ++i) {
        QProcess& p = estacoes[i].posto->processo;
        if (p.state() != QProcess::NotRunning) ASSERT_TRUE(p.waitForFinished(120000)) << "station " << i;
        if (estacoes[i].morto) continue;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "station " << i;
        EXPECT_EQ(p.exitCode(), 0) << "station " << i;
    }

    // every box booked once, wholly, its pieces numbered together
    const auto caixas = verificaCaixas(possiveis);
    const std::multiset<long long> todas(caixas.begin(), caixas.end());
    EXPECT_EQ(todas, std::multiset<long long>(possiveis.begin(), possiveis.end()));
    // each sequence value used once, and the sequences run on above every value used
    const struct {
        const char* tabela;
        const char* coluna;
        const char* sequencia;
    } ids[] = {{"VORKA_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA", "VORKA_PEC.SQ_PESAGEM_DESOSSA"},
               {"VORKA_PCP.QUARTEIO", "ID_QUARTEIO", "VORKA_PCP.SQ_QUARTEIO"},
               {"VORKA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA", "VORKA_PCP.SQ_LOTE_ENTRADA"},
               {"VORKA_PCP.LOTE_ENTRADA", "NUMERO_CAIXA", nullptr}};
    for (const auto& c : ids) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
        const QString de = QStringLiteral(" FROM ") + c.tabela;
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT %1)").arg(c.coluna) + de), conta("SELECT COUNT(*)" + de));
        if (c.sequencia)
            EXPECT_GT(conta(QStringLiteral("SELECT %1.NEXTVAL FROM DUAL").arg(c.sequencia)),
                      conta(QStringLiteral("SELECT NVL(MAX(%1), 0)").arg(c.coluna) + de));
    }
    const int rotulos = int(etiquetas(int(caixas.size())).size());
    EXPECT_GE(rotulos, int(caixas.size())) << "a booked box without its label";
    EXPECT_GT(mortos, 0);
    EXPECT_GT(mortosGravando, 0);
    std::printf("[   INFO   ] %d stations, %d boxes sent (%zu distinct), %zu booked, %d stations killed (%d inside a booking), "
                "%lld production rows, %lld quarter rows, %lld labels printed\n",
                kPostos, enviadas, possiveis.size(), caixas.size(), mortos, mortosGravando,
                conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31"),
                conta("SELECT COUNT(*) FROM VORKA_PCP.QUARTEIO"), static_cast<long long>(rotulos));
}

namespace {

// The station in this process, as the host runs it, on the server of the tests' data folder,
// which the test stops and starts again on the same address.
class EstacaoServidorReiniciado : private BancoServidor, public Aceite {
protected:
    EstacaoServidorReiniciado() : Aceite(QString::fromStdString(banco.url())) {}
    void SetUp() override {
        Aceite::SetUp();
        if (HasFatalFailure()) return;
        quarteioAutomatico();
        // the wait for the server would count as a stop of the line
        dono->execute("UPDATE VORKA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PARADAS = 0");
    }
    // What the station showed, for a failure's report.
    static std::string mostradas() {
        QStringList t;
        for (const auto& m : testsupport::messages()) t << m.text;
        return t.join(QLatin1String(" | ")).toStdString();
    }
    static bool servidor(const char* comando) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral(DESOSSA_PG_SCRIPT), {comando, QString::fromStdString(pgtest::serverDir())});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

}  // namespace

// The server stopped under a station: the box on the scale is refused with the lost connection's
// error and leaves nothing behind; once the server is back the next box books on the same
// session, without a restart of the station.
TEST_F(EstacaoServidorReiniciado, ErroClaroENadaPelaMetade) {
    const double a = 7.0, b = 7.5, c = 8.0;
    QString erro;
    ASSERT_TRUE(naEstacao(kLinhaBalanca, [&](QWidget* estacao) {
        ASSERT_TRUE(produto(estacao, QStringLiteral("1010")));
        ASSERT_TRUE(caixa(estacao, a + Posto::kTaras, 3)) << mostradas();
        ASSERT_TRUE(servidor("stop"));
        erros.expect(10);  // the screens' own queries may meet the stopped server too
        testsupport::clearMessages();
        pesa(b + Posto::kTaras);
        waitFor([&] { return !(erro = QString::fromStdString(mostradas())).isEmpty(); }, 15000);
        pesa(0);
        ASSERT_TRUE(servidor("start"));
        // the checking session meets the lost connection once too, then reconnects by itself
        try {
            conta("SELECT COUNT(*) FROM DUAL");
        } catch (const oradb::Error&) {
        }
        EXPECT_TRUE(caixa(estacao, c + Posto::kTaras, 3)) << mostradas();
    }));
    EXPECT_TRUE(erro.contains(QLatin1String("ORA-03113: end-of-file on communication channel"))) << erro.toStdString();
    for (const QString& e : erros.errors())
        EXPECT_TRUE(e.startsWith(QLatin1String("Conexão com o banco de dados perdida"))) << e.toStdString();
    EXPECT_EQ(verificaCaixas({gramas(a), gramas(b), gramas(c)}), (std::vector<long long>{gramas(a), gramas(c)}));
}
