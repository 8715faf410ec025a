// Station processes (desossa-host with its demo operator) on one database file: killed with
// SIGKILL at random moments of their bookings, and two of them booking into one order at once.
// Every box is a rack of three pieces of an automatically quartered cap-off product, so that a
// wholly booked box is three production rows, three quarter rows with their consumed boxes and
// three cap-off rows.
#include "fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sqlite3.h>

using namespace acceptance;
using testsupport::waitFor;

namespace {

constexpr double kTaras = 6.6;  // trolley and rack tares of the station, 3.3 kg each

long long gramas(double kg) { return std::llround(kg * 1000); }

// A station process weighing the boxes written to its scale.
class Posto {
public:
    void inicia(const QString& arquivo, const QString& senha, const QString& senhaPapel, const Balanca& balanca, const QString& trabalho,
                const QString& foto, const std::vector<double>& liquidos) {
        QStringList caixas;
        for (double l : liquidos) caixas << QString::number(l + kTaras, 'f', 2) + QStringLiteral("/3");
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DESOSSA_SERIAL_ALIASES", "COM1=" + balanca.simulador.endereco);
        env.insert("DESOSSA_WORK", trabalho);
        env.insert("DESOSSA_PASSWORD", senha);
        env.insert("DESOSSA_ROLE_PASSWORD", senhaPapel);
        processo.setProcessEnvironment(env);
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QStringLiteral(DESOSSA_HOST_PATH),
                       {"--db", arquivo, "--user", "OPERADOR", "--language", "1", "--company", "1", "--station-screenshot", foto,
                        "--station-line", "3", "--station-product", "1010", "--station-boxes", caixas.join(','),
                        "--scale-control", balanca.fifo});
    }
    QProcess processo;
};

class AceiteProcessos : public Planta {
protected:
    std::map<QString, qint64> inicial;

    void SetUp() override {
        Planta::SetUp();
        if (HasFatalFailure()) return;
        // product 1010: quartered automatically into numbered boxes, and a cap-off
        dono->execute("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'");
        dono->execute("INSERT INTO VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO (SEQUENCIAL_PRODUTO, ATIVO) VALUES (1, 1)");
        if (conta("SELECT COUNT(*) FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA WHERE CODIGO_EMPRESA = 1") == 0)
            dono->execute("INSERT INTO VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, IMPRIME_EMPRESA)"
                          " VALUES (1, '000000', 1)");
        dono->execute("UPDATE VORKA_VEN.PRODUTO SET DIAS_VALIDADE = 30, CAPOTE = 1 WHERE SEQUENCIAL_PRODUTO = 1");
        for (const char* t : {"VORKA_PEC.PESAGEM_DESOSSA", "VORKA_PCP.QUARTEIO", "VORKA_PCP.LOTE_ENTRADA", "VORKA_PEC.REGISTRO_CAPOTE"})
            inicial[t] = conta(QStringLiteral("SELECT COUNT(*) FROM ") + t);
    }

    // What the file holds: every box wholly booked. Returns the nets booked, in piece-number order.
    std::vector<long long> verificaCaixas(const std::set<long long>& possiveis) {
        std::vector<long long> caixas;
        const qint64 n = conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31");
        EXPECT_EQ(n % 3, 0);
        for (const char* t : {"VORKA_PEC.PESAGEM_DESOSSA", "VORKA_PCP.QUARTEIO", "VORKA_PCP.LOTE_ENTRADA", "VORKA_PEC.REGISTRO_CAPOTE"})
            EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ") + t) - inicial[t], n) << t;
        // each row's quarter box exists, consumed; its cap-off row exists
        EXPECT_EQ(conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA L,"
                        " VORKA_PEC.REGISTRO_CAPOTE C WHERE D.ID_ORDEM_PRODUCAO = 31 AND Q.ID_LOTE_ENTRADA = D.ID_LOTE_ENTRADA"
                        " AND L.ID_LOTE_ENTRADA = D.ID_LOTE_ENTRADA AND L.CANCELADO = 1"
                        " AND C.ID_PESAGEM_DESOSSA = D.ID_PESAGEM_DESOSSA"),
                  n);
        // numbers 1..n, each three in a row one box
        EXPECT_EQ(conta("SELECT COUNT(DISTINCT NUMERO) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31"), n);
        EXPECT_EQ(conta("SELECT NVL(MAX(NUMERO), 0) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31"), n);
        for (qint64 primeiro = 1; primeiro + 2 <= n; primeiro += 3) {
            long long g[3];
            for (int i = 0; i < 3; ++i)
                g[i] = gramas(dono->scalar("SELECT PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31 AND NUMERO = :N",
                                           {{"N", primeiro + i}})
                                  .toDouble());
            const long long total = g[0] + g[1] + g[2];
            EXPECT_TRUE(possiveis.count(total)) << "pieces " << primeiro << ".." << primeiro + 2 << " weigh " << total << " g";
            EXPECT_TRUE(g[0] == total / 3 && g[1] == total / 3) << "pieces " << primeiro << ".." << primeiro + 2;
            caixas.push_back(total);
        }
        return caixas;
    }

    QString integridade() {
        sqlite3* db = nullptr;
        QString r;
        if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) r += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                sqlite3_finalize(st);
            }
        }
        sqlite3_close(db);
        return r;
    }

    // True while another connection holds the file's write lock (a booking between its BEGIN
    // IMMEDIATE and its COMMIT): taking the lock without waiting fails.
    bool escrevendo() {
        if (!leitor_) {
            sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &leitor_, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(leitor_, 0);
        }
        if (sqlite3_exec(leitor_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return true;
        sqlite3_exec(leitor_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    void TearDown() override {
        sqlite3_close(leitor_);
        Planta::TearDown();
    }

private:
    sqlite3* leitor_ = nullptr;
};

}  // namespace

// Killed at random moments of a run of bookings, again and again, every other time while it holds
// the write lock (inside a booking): after each kill the file is sound and holds whole boxes only;
// a last run books on, numbering from where the others stopped.
TEST_F(AceiteProcessos, MortoNoMeioDasPesagens) {
    const unsigned semente = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(semente));
    std::mt19937 aleatorio(semente);
    std::vector<double> liquidos;
    std::set<long long> possiveis;
    for (int i = 0; i < 12; ++i) {
        liquidos.push_back(6.7 + i * 0.31);
        possiveis.insert(gramas(6.7 + i * 0.31));
    }
    int mortos = 0, mortosEscrevendo = 0;
    size_t caixasAntes = 0;
    for (int rodada = 0; rodada < 6; ++rodada) {
        Posto posto;
        posto.inicia(arquivo, senha, senhaPapel, balanca, pasta("work"), pasta(QStringLiteral("posto%1.png").arg(rodada)), liquidos);
        ASSERT_TRUE(posto.processo.waitForStarted(10000));
        const int ms = std::uniform_int_distribution<int>(800, 4000)(aleatorio);
        auto terminou = [&] { return posto.processo.state() == QProcess::NotRunning; };
        waitFor(terminou, ms);
        const bool dentro = rodada % 2 == 1 && waitFor([&] { return terminou() || escrevendo(); }, 10000) && !terminou();
        if (!terminou()) {
            posto.processo.kill();
            ++mortos;
            mortosEscrevendo += dentro;
        }
        ASSERT_TRUE(posto.processo.waitForFinished(10000));
        pesa(0);
        ASSERT_EQ(integridade(), "ok") << "after " << ms << " ms";
        const auto caixas = verificaCaixas(possiveis);
        EXPECT_GE(caixas.size(), caixasAntes);
        EXPECT_GE(size_t(etiquetas(int(caixas.size())).size()), caixas.size()) << "a booked box without its label";
        std::printf("[   INFO   ] run %d: killed after %d ms%s, %zu boxes booked in all\n", rodada, ms,
                    dentro ? " inside a booking" : "", caixas.size());
        caixasAntes = caixas.size();
    }
    EXPECT_GT(mortos, 0);
    EXPECT_GT(mortosEscrevendo, 0);
    // a run that is left to finish books two more boxes on top
    Posto ultimo;
    ultimo.inicia(arquivo, senha, senhaPapel, balanca, pasta("work"), pasta("ultimo.png"), {liquidos[0], liquidos[1]});
    ASSERT_TRUE(ultimo.processo.waitForFinished(60000));
    EXPECT_EQ(ultimo.processo.exitCode(), 0);
    EXPECT_EQ(verificaCaixas(possiveis).size(), caixasAntes + 2);
    EXPECT_EQ(integridade(), "ok");
}

// Two stations booking into one order at the same time: no box lost or doubled, the piece numbers
// run on without gaps or repeats and the pieces of each box stay together.
TEST_F(AceiteProcessos, DuasEstacoesNaMesmaOrdem) {
    Balanca segunda;
    ASSERT_TRUE(segunda.inicia(pasta("balanca2")));
    std::vector<double> a, b;
    std::set<long long> possiveis;
    for (int i = 0; i < 6; ++i) {
        a.push_back(6.7 + i * 0.5);
        b.push_back(6.95 + i * 0.5);
        possiveis.insert(gramas(a.back()));
        possiveis.insert(gramas(b.back()));
    }
    Posto p1, p2;
    p1.inicia(arquivo, senha, senhaPapel, balanca, pasta("work"), pasta("p1.png"), a);
    p2.inicia(arquivo, senha, senhaPapel, segunda, pasta("work"), pasta("p2.png"), b);
    ASSERT_TRUE(p1.processo.waitForFinished(60000));
    ASSERT_TRUE(p2.processo.waitForFinished(60000));
    EXPECT_EQ(p1.processo.exitCode(), 0);
    EXPECT_EQ(p2.processo.exitCode(), 0);
    const auto caixas = verificaCaixas(possiveis);
    EXPECT_EQ(std::set<long long>(caixas.begin(), caixas.end()), possiveis);
    EXPECT_EQ(caixas.size(), possiveis.size());
    EXPECT_EQ(integridade(), "ok");
}
