// Station processes (desossa-host with its demo operator) on one database file: killed with
// SIGKILL at random moments of their bookings, and two of them booking into one order at once.
// Every box is a rack of three pieces of an automatically quartered cap-off product, so that a
// wholly booked box is three production rows, three quarter rows with their consumed boxes and
// three cap-off rows.
#include "fixture.h"

#include <QFile>
#include <random>
#include <sqlite3.h>

using namespace acceptance;
using testsupport::waitFor;

namespace {

class AceiteProcessos : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        if (!HasFatalFailure()) quarteioAutomatico();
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
