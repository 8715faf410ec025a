// The recording statement on a fresh database: the production row, the automatic quarter with
// its box, the consumed box, the composed box's current account, and values that must not carry
// over from one piece to the next.
#include "fixture.h"

#include "db/Rotinas.h"
#include "production/station/Gravacao.h"

using namespace stationtest;

namespace {

class Gravacao : public Estacao {
protected:
    oradb::Query q;
    void SetUp() override {
        Estacao::SetUp();
        q.setDatabaseName(db::kDataBase);
        q.SQL.assign(station::TextoGravacao());
        caixa(50, "00000050", 1);
        caixa(51, "00000051", 2);
    }
    void caixa(int id, const char* numero, int seq) {
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", numero}, {"SEQUENCIAL_PRODUTO", seq},
                                             {"PESO", 20}, {"ESPECIE_MOVIMENTO", "PRD"}, {"TIPO_MOVIMENTO", 1}});
    }
    station::ValoresGravacao peca(double id, double numero, double peso) {
        station::ValoresGravacao v;
        v.set("ID_PESAGEM_DESOSSA", id);
        v.set("NUMERO", numero);
        v.set("PESO", peso);
        v.set("ID_ORDEM_PRODUCAO", 1.0);
        v.set("SEQUENCIAL_PRODUTO", 1.0);
        v.set("USUARIO", usuario);
        v.set("FORMA_ENTRADA", "B");
        v.set("NOME_TERMINAL", "TERM01");
        v.set("DATA_MOVIMENTO", Variant::date(hoje + 0.5));
        v.set("PRODUTO_COMPOSTO", 0.0);
        v.set("INSERE_QUARTEIO", 0.0);
        v.set("ATUALIZA_TARA_GANCHEIRA", 0.0);
        return v;
    }
    void executa(const station::ValoresGravacao& v) {
        station::VinculaGravacao(q, v);
        q.ExecSQL();
    }
    Variant coluna(const char* tabela, const char* col, const QString& where) {
        return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(col), QLatin1String(tabela), where));
    }
};

}  // namespace

// A plain piece: the row with its defaults, the consumed box cancelled by the user, replication
// mode and the package flag switched off again.
TEST_F(Gravacao, PecaSimplesConsomeACaixa) {
    auto v = peca(10, 1, 3.333);
    v.set("ID_LOTE_ENTRADA", 50.0);
    v.set("BANDA", 1.0);
    executa(v);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 1);
    EXPECT_EQ(coluna("VORKA_PEC.PESAGEM_DESOSSA", "PESO", "ID_PESAGEM_DESOSSA = 10").toString(), "3.333");
    EXPECT_EQ(coluna("VORKA_PEC.PESAGEM_DESOSSA", "TARA_GANCHEIRA", "ID_PESAGEM_DESOSSA = 10").toDouble(), 0);
    EXPECT_EQ(coluna("VORKA_PEC.PESAGEM_DESOSSA", "BANDA", "ID_PESAGEM_DESOSSA = 10").toDouble(), 1);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "CANCELADO", "ID_LOTE_ENTRADA = 50").toInt(), 1);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "USUARIO_CANCELAMENTO", "ID_LOTE_ENTRADA = 50").toString(), usuario);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "CANCELADO", "ID_LOTE_ENTRADA = 51").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT VORKA.PKG_RPL.GET_REPLICATION_MODE FROM DUAL").toInt(), 0);

    // the next piece names neither side nor box: both are null, nothing carried over
    executa(peca(11, 2, 1.5));
    EXPECT_TRUE(coluna("VORKA_PEC.PESAGEM_DESOSSA", "BANDA", "ID_PESAGEM_DESOSSA = 11").isNull());
    EXPECT_TRUE(coluna("VORKA_PEC.PESAGEM_DESOSSA", "ID_LOTE_ENTRADA", "ID_PESAGEM_DESOSSA = 11").isNull());
    EXPECT_EQ(coluna("VORKA_PEC.PESAGEM_DESOSSA", "FORMA_ENTRADA", "ID_PESAGEM_DESOSSA = 11").toString(), "B");
}

// Automatic quartering: quarter row (origin 'D', form 'Q'), its box (origin 'QA', flags,
// not released), the production row pointing at that box, and the box cancelled as consumed.
TEST_F(Gravacao, QuarteioAutomatico) {
    auto v = peca(20, 1, 18.25);
    v.set("INSERE_QUARTEIO", 1.0);
    v.set("ID_QUARTEIO", 7.0);
    v.set("ID_LOTE_ENTRADA", 60.0);
    v.set("NUMERO_CAIXA", "000123007");
    v.set("TARA", 3.3);
    v.set("TARA_TOTAL", 0.8);
    v.set("TARA_EMBALAGEM", 0.5);
    v.set("TARA_CAIXA", 0.3);
    v.set("QUANTIDADE", 1.0);
    v.set("TIPO_EMBALAGEM", 1.0);
    v.set("FORMA_PESAGEM", "Q");
    v.set("ID_LINHA_PRODUCAO", 1.0);
    v.set("CODIGO_SIF", "1234");
    v.set("DATA_VALIDADE", Variant::date(hoje + 30.75));
    executa(v);
    EXPECT_EQ(coluna("VORKA_PCP.QUARTEIO", "ORIGEM || FORMA_PESAGEM", "ID_QUARTEIO = 7").toString(), "DQ");
    EXPECT_EQ(coluna("VORKA_PCP.QUARTEIO", "ID_LOTE_ENTRADA", "ID_QUARTEIO = 7").toDouble(), 60);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "ORIGEM || QUARTEIO || DESOSSA || LIBERADO || CANCELADO",
                     "ID_LOTE_ENTRADA = 60").toString(), "QA1101");
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "DATA_VALIDADE", "ID_LOTE_ENTRADA = 60").toDateTime(), hoje + 30);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "TARA_TOTAL", "ID_LOTE_ENTRADA = 60").toString(), "0.8");
    EXPECT_EQ(coluna("VORKA_PEC.PESAGEM_DESOSSA", "ID_LOTE_ENTRADA", "ID_PESAGEM_DESOSSA = 20").toDouble(), 60);
}

// A composed box from another company is cancelled and moved in the current account once; the
// next piece without it does not repeat the movement.
TEST_F(Gravacao, ProdutoCompostoUmaVez) {
    auto v = peca(30, 1, 5);
    v.set("PRODUTO_COMPOSTO", 1.0);
    v.set("ID_LOTE_ENTRADA_COMPOSTO", 51.0);
    v.set("ESPECIE_MOVIMENTO_COMPOSICAO", "PRD");
    v.set("NUMERO_CAIXA_COMPOSICAO", "00000051");
    v.set("PESO_COMPOSICAO", 20.0);
    executa(v);
    executa(peca(31, 2, 5));
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "CANCELADO", "ID_LOTE_ENTRADA = 51").toInt(), 1);
    EXPECT_EQ(db.count("VORKA_PCP.CONTA_CORRENTE_ESTOQUE"), 1);
    EXPECT_EQ(coluna("VORKA_PCP.CONTA_CORRENTE_ESTOQUE", "NUMERO_CAIXA", "ID_LOTE_ENTRADA = 51").toString(), "00000051");
}

// A rack label updates the consumed box's tare total; a failing statement leaves nothing of
// itself and the flags off; an unknown value name is refused before anything runs.
TEST_F(Gravacao, TaraDaGancheiraEFalha) {
    auto v = peca(40, 1, 5);
    v.set("ATUALIZA_TARA_GANCHEIRA", 1.0);
    v.set("TARA_GANCHEIRA", 1.25);
    v.set("ID_LOTE_ENTRADA", 50.0);
    executa(v);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "TARA_TOTAL", "ID_LOTE_ENTRADA = 50").toString(), "1.25");

    auto dup = peca(40, 2, 5);  // same identifier
    dup.set("ID_LOTE_ENTRADA", 51.0);
    EXPECT_THROW(executa(dup), oradb::Error);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 1);
    EXPECT_EQ(coluna("VORKA_PCP.LOTE_ENTRADA", "CANCELADO", "ID_LOTE_ENTRADA = 51").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT VORKA.PKG_RPL.GET_REPLICATION_MODE FROM DUAL").toInt(), 0);

    station::ValoresGravacao errado;
    errado.set("ID_PESAGEM", 1.0);
    EXPECT_THROW(station::VinculaGravacao(q, errado), std::invalid_argument);
}
