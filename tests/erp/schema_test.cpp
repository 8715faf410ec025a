// Schema creation of the stand-in on fresh databases.
#include "fixture.h"

#include "oradb/query.h"

using erp_test::memoryErp;

namespace {

TEST(Schema, FreshDatabaseHasEveryObjectAndTheConfigRow)
{
    auto s = oradb::Session::openOwner(":memory:");
    EXPECT_FALSE(erp::hasSchema(*s));
    erp::createSchema(*s);
    EXPECT_TRUE(erp::hasSchema(*s));
    ASSERT_FALSE(erp::schemaFiles().isEmpty());
    EXPECT_EQ(erp::schemaFiles().first(), "10_vorka.sql");

    // the columns the screens and packages read, one statement per table
    const char* selects[] = {
        "SELECT NAME, C_VALUE, N_VALUE FROM VORKA.VORKA_SESSION",
        "SELECT CHAVE, NUMERO, DATA, CARACTER FROM VORKA.CLAUSULA_IN",
        "SELECT CTB_ONLINE, VERSAO_CONTROLE_ESTOQUE, UTILIZA_RENDIMENTO, IMPRIMIR_ETQ_QUARTEIO, "
        "GERAR_ESTOQUE_ABATE, ARQUIVO_BALANCA_DESOSSA FROM VORKA.CONFIG_VORKA",
        "SELECT USUARIO, CODIGO_EMPRESA FROM VORKA.USUARIO_EMPRESA",
        "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO FROM VORKA_FIS.EMPRESA",
        "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO FROM VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO",
        "SELECT ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, "
        "LAYOUT_ETIQUETA_600dpi, DATA_UTILIZACAO FROM VORKA_VEN.LAYOUT_EXP",
        "SELECT ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, TARA_TOTAL, SEGUNDA_VIA, "
        "CANCELADO, EXPEDIDO, ID_ITEM_PEDIDO_LOTE, ID_PALLET, ID_GANCHEIRA, NOME_TERMINAL FROM VORKA_PCP.LOTE_ENTRADA",
        "SELECT P.FORMATO_NUMERO_CAIXA, P.IMPRIME_EMPRESA, E.SIF FROM VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA P, "
        "VORKA_FIS.EMPRESA E WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA",
        "SELECT ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO FROM VORKA_PCP.SEGUNDA_VIA",
        "SELECT R.ORDEM, R.FIXO, C.TIPO, C.CONTEUDO, C.FORMATO, C.TAMANHO, C.ELIMINA_ESPACO_VAZIO, C.NOME "
        "FROM VORKA_VEN.LAYOUT_EXP_REGISTRO R, VORKA_VEN.LAYOUT_EXP_CAMPO C "
        "WHERE R.ID_LAYOUT_EXP_REGISTRO = C.ID_LAYOUT_EXP_REGISTRO",
        "SELECT G.ID_ARQUIVOS_GRF, G.NOME_ARQUIVO, G.ARQUIVO, P.DESCRICAO, L.ID_LAYOUT_EXP FROM VORKA_PCP.ARQUIVOS_GRF G, "
        "VORKA_PCP.PACOTE_GRF P, VORKA_VEN.LAYOUT_EXP_GRF L WHERE G.ID_PACOTE_GRF = P.ID_PACOTE_GRF "
        "AND L.ID_PACOTE_GRF = P.ID_PACOTE_GRF",
        "SELECT VORKA_PCP.SQ_LOTE_ENTRADA.NEXTVAL, VORKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL, "
        "VORKA_PCP.SQ_ARQUIVOS_GRF_IMPRESSAO.NEXTVAL FROM DUAL",
        "SELECT ID_ARQUIVOS_GRF_IMPRESSAO, DESCRICAO_PACOTE, DATA_IMPRESSAO, USUARIO_IMPRESSAO, ESTACAO_TRABALHO, "
        "PORTA_IMPRESSAO FROM VORKA_PCP.ARQUIVOS_GRF_IMPRESSAO",
    };
    for (const char* sql : selects) {
        oradb::Query q(s.get());
        q.SQL.setText(sql);
        EXPECT_NO_THROW(q.Open()) << sql;
    }

    // one configuration row with the defaults the screens expect
    oradb::Query q(s.get());
    q.SQL.setText("SELECT CTB_ONLINE, VERSAO_CONTROLE_ESTOQUE, NVL(UTILIZA_RENDIMENTO,0) UR, IMPRIMIR_ETQ_QUARTEIO FROM VORKA.CONFIG_VORKA");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CTB_ONLINE").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("VERSAO_CONTROLE_ESTOQUE").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("UR").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("IMPRIMIR_ETQ_QUARTEIO").AsInteger(), 1);
}

TEST(Schema, SecondRunIsHarmless)
{
    auto s = memoryErp();
    s->execute("INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 1)");
    EXPECT_NO_THROW(erp::createSchema(*s));
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.CONFIG_VORKA").toInt(), 1);
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.CLAUSULA_IN").toInt(), 1);
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.SCHEMA_ARQUIVO").toInt(), erp::schemaFiles().size());
}

TEST(Schema, ConfigTableKeepsOneRow)
{
    auto s = memoryErp();
    EXPECT_THROW(s->execute("INSERT INTO VORKA.CONFIG_VORKA (ID_CONFIG_VORKA) VALUES (2)"), oradb::Error);
    EXPECT_THROW(s->execute("INSERT INTO VORKA.CONFIG_VORKA (ID_CONFIG_VORKA) VALUES (1)"), oradb::Error);
}

TEST(Schema, ScriptSequencesRolesAndTriggers)
{
    auto s = memoryErp();
    erp::runSchemaScript(*s,
                         "-- test area\n"
                         "CREATE TABLE \"VORKA.T_TESTE\" (\n"
                         "  ID NUMBER NOT NULL,\n"
                         "  NOME VARCHAR2(10)\n"
                         ");\n"
                         "CREATE TABLE \"VORKA.T_TESTE_LOG\" (ID NUMBER);\n"
                         "CREATE TRIGGER \"VORKA.TG_TESTE\" AFTER INSERT ON \"VORKA.T_TESTE\"\n"
                         "BEGIN\n"
                         "  INSERT INTO \"VORKA.T_TESTE_LOG\" (ID) VALUES (NEW.ID);\n"
                         "  INSERT INTO \"VORKA.T_TESTE_LOG\" (ID) VALUES (NEW.ID * 10);\n"
                         "END;\n"
                         "CREATE SEQUENCE VORKA.SQ_TESTE START WITH 100\n"
                         "  INCREMENT BY 5 NOCACHE;\n"
                         "CREATE ROLE VORKA_TESTE;\n",
                         "teste.sql");
    s->execute("INSERT INTO VORKA.T_TESTE (ID, NOME) VALUES (VORKA.SQ_TESTE.NEXTVAL, 'a')");
    s->execute("INSERT INTO VORKA.T_TESTE (ID, NOME) VALUES (VORKA.SQ_TESTE.NEXTVAL, 'b')");
    EXPECT_EQ(s->scalar("SELECT MAX(ID) FROM VORKA.T_TESTE").toInt(), 105);
    EXPECT_EQ(s->scalar("SELECT SUM(ID) FROM VORKA.T_TESTE_LOG").toInt(), 11 * 205);
    EXPECT_NO_THROW(s->grantRole("VORKA", "VORKA_TESTE"));
}

TEST(Schema, ScriptErrorNamesFileAndLine)
{
    auto s = memoryErp();
    try {
        erp::runSchemaScript(*s, "\nCREATE TABLE \"VORKA.OK\" (ID NUMBER);\nCREATE TABLOID X;\n", "50_x.sql");
        FAIL() << "no error";
    } catch (const oradb::Error& e) {
        EXPECT_TRUE(e.message().startsWith("50_x.sql:3: ")) << e.message().toStdString();
    }
    EXPECT_THROW(erp::runSchemaScript(*s, "CREATE TABLE \"VORKA.Y\" (ID NUMBER)\n", "y.sql"), oradb::Error);
    EXPECT_THROW(erp::runSchemaScript(*s, "CREATE ROLE R IDENTIFIED BY segredo;\n", "r.sql"), oradb::Error);
}

TEST(Schema, RolePasswordIsTheInstallationSetting)
{
    auto s = oradb::Session::openOwner(":memory:");
    erp::createSchema(*s, {{"VORKA_USER", "ROLEPASSWORDFORTHETEST1234567"}});
    s->grantRole("VORKA", "VORKA_USER");
    EXPECT_THROW(s->setRole("VORKA_USER", "WRONG"), oradb::Error);
    EXPECT_NO_THROW(s->setRole("VORKA_USER", "ROLEPASSWORDFORTHETEST1234567"));
    EXPECT_TRUE(s->roleEnabled("VORKA_USER"));
}

}  // namespace
