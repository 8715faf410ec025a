// The production recording block as the weighing station sends it, on a minimal schema with
// our own stand-ins for the server packages it calls: every branch, the re-raise that switches
// replication off, and repeated execution on one query.
#include "oradb_test_util.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace oradbtest;
using oradb::Query;
using oradb::Variant;

namespace {

const char* const kBlock = R"(BEGIN
  IF :PRODUTO_COMPOSTO = 1 THEN
    UPDATE VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA_COMPOSTO;
    vorka_pcp.pkg_lote_entrada.incluir_conta_corrente(SYSDATE, :especie_movimento_composicao, :ID_LOTE_ENTRADA_COMPOSTO,
      :peso_composicao, :sequencial_produto, :tipo_movimento_composicao, :numero_caixa_composicao, 0, 0, 0,
      vorka.pkg_vorka.get_empresa, :id_parametro_lote_composicao, :quantidade_composicao, :id_linha_producao_composicao,
      :codigo_almoxarifado_composicao, 0, 0, 'S', null);
  END IF;
  IF :INSERE_QUARTEIO = 1 THEN
    INSERT INTO Vorka_Pcp.Quarteio (id_quarteio, codigo_almoxarifado, id_endereco_almoxarifado, sequencial_produto,
      id_carcaca_pesagem, data_movimentacao, peso, tara, usuario_criacao, id_linha_producao, forma_pesagem, tipo_peca,
      id_registro_abate, banda, origem, nome_terminal, id_tabela_pcp)
    VALUES (:id_quarteio, :codigo_almoxarifado, nvl(:id_endereco_almoxarifado_abate, :id_endereco_almoxarifado),
      :sequencial_produto, :id_carcaca_pesagem, SYSDATE, :peso, :tara, TRIM(USER), :id_linha_producao, :forma_pesagem,
      :tipo_peca, :id_registro_abate, :banda, 'D', :nome_terminal, :id_tabela_pcp_tendal);
    INSERT INTO vorka_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,
      tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total, reimpressao, producao,
      reprocessamento, tara_embalagem, tara_caixa, data_impressa, codigo_sif, codigo_almoxarifado,
      id_endereco_almoxarifado, quarteio, desossa, origem, data_etiqueta, nome_terminal, id_tabela_pcp, liberado)
    VALUES (:id_lote_entrada, :numero_caixa, trunc(SYSDATE), :sequencial_produto, :peso, :tipo_movimento,
      :especie_movimento, trunc(:data_validade), :quantidade, :tipo_embalagem, :tara_total, 0, 1, 0, :tara_embalagem,
      :tara_caixa, trunc(SYSDATE), :codigo_sif, :codigo_almoxarifado,
      nvl(:id_endereco_almoxarifado_abate, :id_endereco_almoxarifado), 1, 1, 'QA', sysdate, :nome_terminal,
      :id_tabela_pcp_tendal, 0);
    UPDATE vorka_pcp.quarteio SET id_lote_entrada = :id_lote_entrada WHERE id_quarteio = :id_quarteio;
    VORKA_PCP.PKG_QUARTEIO.gerar_quarteio_automatico(:id_registro_abate, :banda, :id_quarteio, :sequencial_produto);
  ELSE
    IF :ATUALIZA_TARA_GANCHEIRA = 1 THEN
      UPDATE VORKA_PCP.LOTE_ENTRADA SET TARA_TOTAL = NVL(:TARA_GANCHEIRA, 0) WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;
    END IF;
  END IF;
  INSERT /*PRG#5107*/ INTO VORKA_PEC.PESAGEM_DESOSSA (NUMERO, PESO, ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO,
    ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_ESPECIE_GADO, USUARIO, SEQUENCIAL_PRODUTO, ID_PARAMETRO_LOTE,
    DATA_MOVIMENTO, ID_LOCAL_PRODUCAO, FORMA_ENTRADA, ID_LOTE_ENTRADA, ID_ENDERECO_ALMOXARIFADO, ID_REGISTRO_ABATE,
    ETIQUETA_RASTREABILIDADE, BANDA, TARA_GANCHEIRA, TARA_CARRETILHA, TARA_GANCHEIRA_PRODUTO, TARA_CARRETILHA_PRODUTO,
    NOME_TERMINAL, ID_RECIPIENTE_INDUSTRIAL, PESO_RECIPIENTE, QTDE_VARA, TARA_TOTAL_VARA, TARA_BALANCIM)
  VALUES (:NUMERO, :PESO, :ID_PESAGEM_DESOSSA, :ID_ORDEM_PRODUCAO, :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO,
    :ID_ESPECIE_GADO, :USUARIO, :SEQUENCIAL_PRODUTO, :ID_PARAMETRO_LOTE, :DATA_MOVIMENTO, :ID_LOCAL_PRODUCAO,
    NVL(:FORMA_ENTRADA, 'B'), :ID_LOTE_ENTRADA, :ID_ENDERECO_ALMOXARIFADO, :ID_REGISTRO_ABATE,
    :ETIQUETA_RASTREABILIDADE, :BANDA, NVL(:TARA_GANCHEIRA, 0), NVL(:TARA_CARRETILHA, 0),
    NVL(:TARA_GANCHEIRA_PRODUTO, 0), NVL(:TARA_CARRETILHA_PRODUTO, 0), :NOME_TERMINAL, :ID_RECIPIENTE_INDUSTRIAL,
    :PESO_RECIPIENTE, :QTDE_VARA, :TARA_TOTAL_VARA, :TARA_BALANCIM);
  BEGIN
    VORKA.PKG_RPL.enable_replication_mode;
    vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 1;
    UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET DATA_CANCELAMENTO = TRUNC(SYSDATE), USUARIO_CANCELAMENTO = TRIM(USER),
      CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;
    VORKA.PKG_RPL.disable_replication_mode;
    vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 0;
  EXCEPTION
    WHEN OTHERS THEN
      VORKA.PKG_RPL.disable_replication_mode;
      vorka_pcp.pkg_lote_entrada.v_setando_expedido_cancelado ::= 0;
      RAISE;
  END;
END;)";

// Calls the stand-in packages saw, as text.
QStringList g_calls;
std::mutex g_callsMutex;

void registerPackages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using oradb::RoutineInfo;
        using oradb::RoutineKind;
        auto record = [](const QString& name, const std::vector<Variant>& args) {
            QStringList vals;
            for (const Variant& v : args) vals << (v.isNull() ? QStringLiteral("null") : valueText(v));
            std::lock_guard<std::mutex> lock(g_callsMutex);
            g_calls << name + "(" + vals.join(',') + ")";
        };
        oradb::registerPackageVariable("VORKA_PCP.PKG_LOTE_ENTRADA.V_SETANDO_EXPEDIDO_CANCELADO", Variant(qint64(0)));
        oradb::registerPackageVariable("VORKA.PKG_RPL.V_MODO", Variant(qint64(0)));
        oradb::registerRoutine("VORKA.PKG_VORKA.GET_EMPRESA",
            RoutineInfo{RoutineKind::Function, [](oradb::Session&, std::vector<Variant>&) { return Variant(qint64(1)); }, 0, 0,
                        oradb::DataType::Float});
        oradb::registerRoutine("VORKA_PCP.PKG_LOTE_ENTRADA.INCLUIR_CONTA_CORRENTE",
            RoutineInfo{RoutineKind::Procedure,
                        [record](oradb::Session&, std::vector<Variant>& a) { record("incluir_conta_corrente", a); return Variant(); },
                        19, 19});
        oradb::registerRoutine("VORKA_PCP.PKG_QUARTEIO.GERAR_QUARTEIO_AUTOMATICO",
            RoutineInfo{RoutineKind::Procedure,
                        [record](oradb::Session&, std::vector<Variant>& a) { record("gerar_quarteio_automatico", a); return Variant(); },
                        4, 4});
        oradb::registerRoutine("VORKA.PKG_RPL.ENABLE_REPLICATION_MODE",
            RoutineInfo{RoutineKind::Procedure,
                        [](oradb::Session& s, std::vector<Variant>&) {
                            s.setPackageVariable("VORKA.PKG_RPL.V_MODO", Variant(qint64(1)));
                            return Variant();
                        },
                        0, 0});
        oradb::registerRoutine("VORKA.PKG_RPL.DISABLE_REPLICATION_MODE",
            RoutineInfo{RoutineKind::Procedure,
                        [](oradb::Session& s, std::vector<Variant>&) {
                            s.setPackageVariable("VORKA.PKG_RPL.V_MODO", Variant(qint64(0)));
                            return Variant();
                        },
                        0, 0});
    });
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPackages();
        {
            std::lock_guard<std::mutex> lock(g_callsMutex);
            g_calls.clear();
        }
        s = oradb::Session::openOwner(":memory:");
        s->freezeClock(fixtureNow());
        // A box that the database refuses to cancel, to make the last step fail.
        s->execNative(
            "CREATE TABLE \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA NUMBER NOT NULL, NUMERO_CAIXA VARCHAR2(20), DATA_PRODUCAO DATE, "
            "SEQUENCIAL_PRODUTO NUMBER, PESO NUMBER, TIPO_MOVIMENTO VARCHAR2(5), ESPECIE_MOVIMENTO VARCHAR2(5), DATA_VALIDADE DATE, "
            "QUANTIDADE NUMBER, TIPO_EMBALAGEM NUMBER, TARA_TOTAL NUMBER, REIMPRESSAO NUMBER, PRODUCAO NUMBER, REPROCESSAMENTO NUMBER, "
            "TARA_EMBALAGEM NUMBER, TARA_CAIXA NUMBER, DATA_IMPRESSA DATE, CODIGO_SIF NUMBER, CODIGO_ALMOXARIFADO NUMBER, "
            "ID_ENDERECO_ALMOXARIFADO NUMBER, QUARTEIO NUMBER, DESOSSA NUMBER, ORIGEM VARCHAR2(5), DATA_ETIQUETA DATE, "
            "NOME_TERMINAL VARCHAR2(30), ID_TABELA_PCP NUMBER, LIBERADO NUMBER, CANCELADO NUMBER, DATA_CANCELAMENTO DATE, "
            "USUARIO_CANCELAMENTO VARCHAR2(30), CONSTRAINT PK_LOTE_ENTRADA PRIMARY KEY (ID_LOTE_ENTRADA), "
            "CONSTRAINT CK_LOTE_BLOQUEADO CHECK (NOT (ID_LOTE_ENTRADA = 777 AND CANCELADO = 1)))");
        s->execNative(
            "CREATE TABLE \"VORKA_PCP.QUARTEIO\" (ID_QUARTEIO NUMBER NOT NULL, CODIGO_ALMOXARIFADO NUMBER, ID_ENDERECO_ALMOXARIFADO NUMBER, "
            "SEQUENCIAL_PRODUTO NUMBER, ID_CARCACA_PESAGEM NUMBER, DATA_MOVIMENTACAO DATE, PESO NUMBER, TARA NUMBER, "
            "USUARIO_CRIACAO VARCHAR2(30), ID_LINHA_PRODUCAO NUMBER, FORMA_PESAGEM VARCHAR2(1), TIPO_PECA NUMBER, "
            "ID_REGISTRO_ABATE NUMBER, BANDA NUMBER, ORIGEM VARCHAR2(1), NOME_TERMINAL VARCHAR2(30), ID_TABELA_PCP NUMBER, "
            "ID_LOTE_ENTRADA NUMBER, CONSTRAINT PK_QUARTEIO PRIMARY KEY (ID_QUARTEIO))");
        s->execNative(
            "CREATE TABLE \"VORKA_PEC.PESAGEM_DESOSSA\" (NUMERO NUMBER, PESO NUMBER, ID_PESAGEM_DESOSSA NUMBER NOT NULL, "
            "ID_ORDEM_PRODUCAO NUMBER, ID_QUALIDADE_CARCACA NUMBER, ID_TIPIFICACAO_GADO NUMBER, ID_ESPECIE_GADO NUMBER, "
            "USUARIO VARCHAR2(30), SEQUENCIAL_PRODUTO NUMBER, ID_PARAMETRO_LOTE NUMBER, DATA_MOVIMENTO DATE, ID_LOCAL_PRODUCAO NUMBER, "
            "FORMA_ENTRADA VARCHAR2(1), ID_LOTE_ENTRADA NUMBER, ID_ENDERECO_ALMOXARIFADO NUMBER, ID_REGISTRO_ABATE NUMBER, "
            "ETIQUETA_RASTREABILIDADE VARCHAR2(60), BANDA NUMBER, TARA_GANCHEIRA NUMBER, TARA_CARRETILHA NUMBER, "
            "TARA_GANCHEIRA_PRODUTO NUMBER, TARA_CARRETILHA_PRODUTO NUMBER, NOME_TERMINAL VARCHAR2(30), "
            "ID_RECIPIENTE_INDUSTRIAL NUMBER, PESO_RECIPIENTE NUMBER, QTDE_VARA NUMBER, TARA_TOTAL_VARA NUMBER, TARA_BALANCIM NUMBER, "
            "CONSTRAINT PK_PESAGEM_DESOSSA PRIMARY KEY (ID_PESAGEM_DESOSSA))");
        s->execNative("INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, CANCELADO) VALUES (100, '00000100', 25, 0)");
        s->execNative("INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, CANCELADO) VALUES (200, '00000200', 30, 0)");
        s->execNative("INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, CANCELADO) VALUES (777, '00000777', 30, 0)");
        q = std::make_unique<Query>(s.get());
        q->SQL.setText(QString::fromUtf8(kBlock));
    }

    // Every parameter gets a value or null, as the station does for each piece.
    void setPiece(double idPesagem, const Variant& idLoteEntrada, const Variant& banda)
    {
        for (oradb::Param& p : q->Params().items()) {
            p.dataType = oradb::DataType::Float;
            p.Value = Variant();
        }
        auto f = [&](const char* n, double v) { q->ParamByName(n).setAsFloat(v); };
        auto t = [&](const char* n, const char* v) { q->ParamByName(n).setAsString(v); };
        f("PRODUTO_COMPOSTO", 0);
        f("INSERE_QUARTEIO", 0);
        f("ATUALIZA_TARA_GANCHEIRA", 0);
        f("SEQUENCIAL_PRODUTO", 55);
        f("NUMERO", 7);
        f("PESO", 12.345);
        f("ID_PESAGEM_DESOSSA", idPesagem);
        f("ID_ORDEM_PRODUCAO", 3001);
        t("USUARIO", "VORKA");
        q->ParamByName("DATA_MOVIMENTO").setAsDateTime(fixtureNow());
        q->ParamByName("ID_LOCAL_PRODUCAO").dataType = oradb::DataType::Integer;
        q->ParamByName("FORMA_ENTRADA").dataType = oradb::DataType::String;  // null: defaults to 'B'
        q->ParamByName("ID_LOTE_ENTRADA").setValue(idLoteEntrada);
        q->ParamByName("BANDA").setValue(banda);
        t("NOME_TERMINAL", "BALANCA01");
        f("TARA_CARRETILHA", 1.5);
        f("QTDE_VARA", 0);
        f("TARA_TOTAL_VARA", 0);
        f("TARA_BALANCIM", 0);
    }
    QString rows(const char* sql)
    {
        Query c(s.get());
        c.SQL.setText(sql);
        c.Open();
        return rowsText(c);
    }
    QString packageState()
    {
        return valueText(s->packageVariable("VORKA.PKG_RPL.V_MODO")) + "/" +
               valueText(s->packageVariable("VORKA_PCP.PKG_LOTE_ENTRADA.V_SETANDO_EXPEDIDO_CANCELADO"));
    }
    std::unique_ptr<oradb::Session> s;
    std::unique_ptr<Query> q;
};

TEST_F(Recording, NamesDifferingOnlyInCaseAreOneParameter)
{
    for (const char* n : {"PESO", "SEQUENCIAL_PRODUTO", "ID_LOTE_ENTRADA", "BANDA", "NOME_TERMINAL", "ID_REGISTRO_ABATE"}) {
        int count = 0;
        for (const oradb::Param& p : q->Params().items()) count += p.Name.compare(n, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(count, 1) << n;
    }
    EXPECT_FALSE(q->Params().FindParam("V_SETANDO_EXPEDIDO_CANCELADO")) << "'::=' is an assignment, not a parameter";
}

TEST_F(Recording, QuarteredPieceWeighedOnTheScale)
{
    setPiece(1, Variant(500.0), Variant(1.0));
    q->ParamByName("INSERE_QUARTEIO").setAsFloat(1);
    q->ParamByName("id_quarteio").setAsFloat(900);
    q->ParamByName("numero_caixa").setAsString("000123007");
    q->ParamByName("codigo_almoxarifado").setAsFloat(4);
    q->ParamByName("id_endereco_almoxarifado").setAsFloat(41);
    q->ParamByName("tara").setAsFloat(0.5);
    q->ParamByName("id_linha_producao").setAsFloat(7);
    q->ParamByName("forma_pesagem").setAsString("Q");
    q->ParamByName("tipo_peca").setAsFloat(2);
    q->ParamByName("id_registro_abate").setAsFloat(8000);
    q->ParamByName("tipo_movimento").setAsString("E");
    q->ParamByName("especie_movimento").setAsString("QA");
    q->ParamByName("data_validade").setAsDateTime(dayNum(2024, 4, 14, 16, 0));
    q->ParamByName("quantidade").setAsFloat(1);
    q->ParamByName("tipo_embalagem").setAsFloat(1);
    q->ParamByName("tara_total").setAsFloat(0.8);
    q->ParamByName("tara_embalagem").setAsFloat(0.3);
    q->ParamByName("tara_caixa").setAsFloat(0.5);
    q->ParamByName("codigo_sif").setAsFloat(1234);

    s->startTransaction();
    q->ExecSQL();
    s->commit();

    EXPECT_EQ(rows("SELECT ID_QUARTEIO, ID_ENDERECO_ALMOXARIFADO, PESO, TARA, USUARIO_CRIACAO, FORMA_PESAGEM, ORIGEM, BANDA, "
                   "ID_LOTE_ENTRADA, DATA_MOVIMENTACAO FROM VORKA_PCP.QUARTEIO"),
              "900\t41\t12.345\t0.5\tVORKA\tQ\tD\t1\t500\t15/03/2024 14:30:00");
    EXPECT_EQ(rows("SELECT NUMERO_CAIXA, DATA_PRODUCAO, DATA_VALIDADE, ORIGEM, QUARTEIO, DESOSSA, LIBERADO, PRODUCAO, "
                   "REIMPRESSAO, CANCELADO, DATA_CANCELAMENTO, USUARIO_CANCELAMENTO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 500"),
              "000123007\t15/03/2024\t14/04/2024\tQA\t1\t1\t0\t1\t0\t1\t15/03/2024\tVORKA");
    EXPECT_EQ(rows("SELECT ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, FORMA_ENTRADA, TARA_GANCHEIRA, TARA_CARRETILHA, BANDA, "
                   "ID_LOCAL_PRODUCAO FROM VORKA_PEC.PESAGEM_DESOSSA"),
              "1\t500\tB\t0\t1.5\t1\t");
    EXPECT_EQ(g_calls.join('\n'), "gerar_quarteio_automatico(8000,1,900,55)");
    EXPECT_EQ(packageState(), "0/0");
}

TEST_F(Recording, ComposedProductThenPlainPieceOnTheSameQuery)
{
    setPiece(1, Variant(100.0), Variant(1.0));
    q->ParamByName("PRODUTO_COMPOSTO").setAsFloat(1);
    q->ParamByName("ID_LOTE_ENTRADA_COMPOSTO").setAsFloat(200);
    q->ParamByName("especie_movimento_composicao").setAsString("CP");
    q->ParamByName("peso_composicao").setAsFloat(30);
    q->ParamByName("tipo_movimento_composicao").setAsString("S");
    q->ParamByName("numero_caixa_composicao").setAsString("00000200");
    q->ParamByName("quantidade_composicao").setAsFloat(1);
    q->ParamByName("codigo_almoxarifado_composicao").setAsFloat(4);
    q->ExecSQL();

    // The next piece: no composed product, no side.
    setPiece(2, Variant(), Variant());
    q->ExecSQL();

    ASSERT_EQ(g_calls.size(), 1) << g_calls.join('\n').toStdString();
    EXPECT_EQ(g_calls[0], "incluir_conta_corrente(15/03/2024 14:30:00,CP,200,30,55,S,00000200,0,0,0,1,null,1,null,4,0,0,S,null)");
    EXPECT_EQ(rows("SELECT ID_LOTE_ENTRADA, CANCELADO FROM VORKA_PCP.LOTE_ENTRADA ORDER BY 1"), "100\t1\n200\t1\n777\t0");
    EXPECT_EQ(rows("SELECT ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, BANDA FROM VORKA_PEC.PESAGEM_DESOSSA ORDER BY 1"), "1\t100\t1\n2\t\t");
    EXPECT_EQ(packageState(), "0/0");
}

TEST_F(Recording, FailureInTheLastStepSwitchesReplicationOffAndLeavesNothing)
{
    setPiece(1, Variant(777.0), Variant(2.0));
    q->ParamByName("ATUALIZA_TARA_GANCHEIRA").setAsFloat(1);
    q->ParamByName("TARA_GANCHEIRA").setAsFloat(0.75);
    s->startTransaction();
    try {
        q->ExecSQL();
        ADD_FAILURE() << "cancelling the blocked box should fail";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 2290) << e.what();
        EXPECT_TRUE(e.message().contains("CK_LOTE_BLOQUEADO")) << e.what();
    }
    EXPECT_TRUE(s->inTransaction()) << "the caller owns the transaction and rolls it back";
    EXPECT_EQ(packageState(), "0/0");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA"), "0");
    EXPECT_EQ(rows("SELECT TARA_TOTAL, CANCELADO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 777"), "\t0");
    s->rollback();
}

}  // namespace
