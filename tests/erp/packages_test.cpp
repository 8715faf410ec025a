// Contracts of the stand-in's server packages, called with the statements the plug-in sends.
#include "fixture.h"

#include "oradb/query.h"

using erp_test::ErpFile;
using erp_test::memoryErp;
using oradb::Variant;

namespace {

// Calls the server packages through SQL on a freshly created schema and checks what they leave in
// tables, session variables and errors. Tests that need one session use a database in memory;
// those that compare two sessions or log in as a user take ErpFile, whose file can be opened
// again. Within a test the order of calls matters, as later checks build on the session state and
// rows left by earlier ones. This helper reads the current company and gives null until one has
// been set.
Variant empresa(oradb::Session& s)
{
    return s.scalar("select VORKA.PKG_VORKA.Get_Empresa EMPRESA from dual");
}

TEST_F(ErpFile, EmpresaIsAVariableOfEachSession)
{
    auto outra = oradb::Session::openOwner(file);
    EXPECT_TRUE(empresa(*owner).isNull());

    oradb::Query q(owner.get());
    q.SQL.setText("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:empresa); END;");
    // Bound as a float although a company is a whole number; it must read back as 5.
    q.ParamByName("empresa").setAsFloat(5);
    q.ExecSQL();
    EXPECT_EQ(empresa(*owner).toInt(), 5);
    // The other session still has no company, so the value is not shared through the file.
    EXPECT_TRUE(empresa(*outra).isNull());

    outra->execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(2); END;");
    EXPECT_EQ(empresa(*outra).toInt(), 2);
    EXPECT_EQ(empresa(*owner).toInt(), 5);

    // the company filter of the logo statement uses the argument-less call
    owner->execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (5, 'Cinco')");
    // Relies on the 5 set in this session above; with another company the inserted row would not
    // match.
    EXPECT_EQ(owner->scalar("SELECT RAZAO_SOCIAL FROM VORKA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = VORKA.PKG_VORKA.GET_EMPRESA")
                  .toString(),
              "Cinco");
}

TEST(Packages, RestrictionsDefaultToNoneAndFollowTheSession)
{
    auto s = memoryErp();
    // NVL turns a restriction without a value into 0, so the statement gives a number in each
    // column.
    const QString sql = "SELECT NVL(vorka.pkg_vorka.get_NO_INSERT,0) NO_INSERT, NVL(vorka.pkg_vorka.get_NO_UPDATE,0) "
                        "NO_UPDATE, NVL(vorka.pkg_vorka.get_NO_DELETE,0) NO_DELETE from DUAL";
    auto read = [&] {
        oradb::Query q(s.get());
        q.SQL.setText(sql);
        q.Open();
        return std::vector<qint64>{q.FieldByName("NO_INSERT").AsInteger(), q.FieldByName("NO_UPDATE").AsInteger(),
                                   q.FieldByName("NO_DELETE").AsInteger()};
    };
    EXPECT_EQ(read(), (std::vector<qint64>{0, 0, 0}));
    // The arguments stand for insert, update and delete in that order. The 7 is read back as 1.
    s->execute("BEGIN VORKA.PKG_VORKA.SET_RESTRICOES(1, 0, 7); END;");
    EXPECT_EQ(read(), (std::vector<qint64>{1, 0, 1}));
    // NULL lifts the restriction on inserts, and the one on updates is set. The one on deletes is
    // not mentioned and keeps its 1 from the call before.
    s->execute("BEGIN VORKA.PKG_VORKA.SET_NO_INSERT(NULL); VORKA.PKG_VORKA.SET_NO_UPDATE(1); END;");
    EXPECT_EQ(read(), (std::vector<qint64>{0, 1, 1}));
}

TEST(Packages, HandOverRowsRoundTrip)
{
    auto s = memoryErp();
    struct Row {
        const char* name;
        const char* value;
        int order;
    };
    // The rows go in with the orders 2, 1, 0 and 3, so the sorted result cannot come from the
    // order of insertion. OUTRO lacks the marker and must be left out.
    const Row rows[] = {{"*BDE*DEFAULT COMPANY", "5", 2}, {"*BDE*LANGUAGE", "3", 1}, {"OUTRO", "x", 0},
                        {"*BDE*SERVER NAME*BDE*", "/dados/erp.db", 3}};
    for (const auto& r : rows)
        s->execute("INSERT INTO VORKA.VORKA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:N, :C, :V)",
                   {{"N", r.name}, {"C", r.value}, {"V", r.order}});

    oradb::Query q(s.get());
    // In LIKE the asterisks are ordinary characters; the percent sign is the wildcard.
    q.SQL.setText("select * from vorka.vorka_session where name like '*BDE*%' order by n_value");
    q.Open();
    QStringList lines;
    for (q.First(); !q.Eof(); q.Next())
        lines << q.FieldByName("name").AsString().remove("*BDE*") + "=" + q.FieldByName("c_value").AsString();
    // remove takes out each marker and not just the leading one, so *BDE*SERVER NAME*BDE* becomes
    // SERVER NAME.
    EXPECT_EQ(lines, (QStringList{"LANGUAGE=3", "DEFAULT COMPANY=5", "SERVER NAME=/dados/erp.db"}));

    // DELETE without FROM is valid Oracle syntax and must be accepted. The row without the marker
    // stays.
    s->execute("delete vorka.vorka_session where name like '*BDE*%'");
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.VORKA_SESSION").toInt(), 1);
    EXPECT_EQ(s->scalar("SELECT NAME FROM VORKA.VORKA_SESSION").toString(), "OUTRO");
}

TEST(Packages, ClausulaInTakesTextConvertedByTheSessionFormats)
{
    auto s = memoryErp();
    // Has to come before the inserts, because the session's date format decides how their texts
    // become dates.
    s->execute("BEGIN VORKA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(s->nlsDateFormat(), "DD/MM/YYYY HH24:MI:SS");
    // as the plug-in inserts: key as an integer, the value as text converted by the server
    auto insere = [&](int chave, const char* coluna, const QString& dados) {
        oradb::Query q(s.get());
        q.SQL.Add("INSERT INTO VORKA.CLAUSULA_IN ( CHAVE , ");
        // The caller's text brings the column together with the closing bracket, so the pieces
        // join to ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS ).
        q.SQL.Add(coluna);
        q.SQL.Add("VALUES ( :CHAVE , :DADOS )");
        q.ParamByName("CHAVE").setAsInteger(chave);
        q.ParamByName("DADOS").setAsString(dados);
        q.ExecSQL();
    };
    insere(99, "NUMERO ) ", "10");
    insere(99, "NUMERO ) ", "2.5");
    insere(98, "DATA )", "25/12/2024");
    insere(98, "DATA )", "26/12/2024 13:30:00");
    // 10 + 2.5 = 12.5, so the point was taken as the decimal sign.
    EXPECT_DOUBLE_EQ(s->scalar("SELECT SUM(NUMERO) FROM VORKA.CLAUSULA_IN WHERE CHAVE = 99").toDouble(), 12.5);
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM DUAL WHERE 2.5 IN (SELECT NUMERO FROM VORKA.CLAUSULA_IN WHERE CHAVE = 99)").toInt(), 1);
    // The text 25/12/2024 has no time although the session format includes one; it must be
    // accepted and mean midnight.
    const Variant menor = s->scalar("SELECT MIN(DATA) FROM VORKA.CLAUSULA_IN WHERE CHAVE = 98");
    // Fatal, because the comparison below presumes a date value.
    ASSERT_EQ(menor.kind(), Variant::Date);
    EXPECT_DOUBLE_EQ(menor.toDateTime(), oradb::encodeDate(2024, 12, 25));
    // Dates count in days, so 13:30 is 13.5 / 24 = 0.5625 of a day. The tolerance of 1e-6 is just
    // under a tenth of a second and absorbs rounding.
    EXPECT_NEAR(s->scalar("SELECT MAX(DATA) FROM VORKA.CLAUSULA_IN WHERE CHAVE = 98").toDateTime(),
                oradb::encodeDate(2024, 12, 26) + 13.5 / 24, 1e-6);
    s->execute("DELETE VORKA.CLAUSULA_IN WHERE CHAVE = :Chave", {{"Chave", 99}});
    // The two numbers under key 99 are gone and the two dates under key 98 remain.
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.CLAUSULA_IN").toInt(), 2);
}

TEST(Packages, MensagemErroTranslatesTheDataLayersOwnErrors)
{
    auto s = memoryErp();
    auto traduz = [&](const QString& erro) {
        oradb::Query q(s.get());
        q.SQL.setText("select vorka.pkg_erro.mensagem_erro(:1) mensagem from dual");
        // The placeholder :1 is addressed by its digit as a name.
        q.ParamByName("1").setAsString(erro);
        q.Open();
        return q.FieldByName("mensagem").AsString();
    };
    // Runs a statement that must fail and returns the error's message. If it succeeds, ADD_FAILURE
    // marks the test and an empty text is returned; FAIL would not compile here, since it returns
    // without a value.
    auto erroDe = [&](const QString& sql) {
        try {
            s->execute(sql);
        } catch (const oradb::Error& e) {
            return e.message();
        }
        ADD_FAILURE() << "no error: " << sql.toStdString();
        return QString();
    };
    // Company 1 must exist first, so that the next insert repeats its key.
    s->execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Um')");
    const QString dup = erroDe("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Outro')");
    EXPECT_TRUE(traduz(dup).startsWith("Registro já cadastrado.")) << dup.toStdString();
    const QString nulo = erroDe("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (2)");
    EXPECT_TRUE(traduz(nulo).startsWith("Campo obrigatório não informado: RAZAO_SOCIAL")) << nulo.toStdString();
    // A SELECT INTO without a matching row raises an error, where a plain select would just return
    // no rows. Company 9 was never inserted.
    const QString semDados = erroDe("DECLARE X NUMBER; BEGIN SELECT CODIGO_EMPRESA INTO X FROM VORKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 9; END;");
    EXPECT_EQ(traduz(semDados), "Nenhum registro encontrado.") << semDados.toStdString();
    // The application's text must come back bare, without the ORA prefix that carries its number.
    const QString aplicacao = erroDe("BEGIN RAISE_APPLICATION_ERROR(-20001, 'Caixa já consumida!'); END;");
    EXPECT_EQ(traduz(aplicacao), "Caixa já consumida!") << aplicacao.toStdString();
    // Needs the row that createSchema puts into CONFIG_VORKA; an update that touches no row would
    // raise nothing.
    const QString anulado = erroDe("UPDATE VORKA.CONFIG_VORKA SET CTB_ONLINE = NULL");
    EXPECT_EQ(traduz(anulado), "Campo obrigatório não informado: CTB_ONLINE (VORKA.CONFIG_VORKA).") << anulado.toStdString();
    EXPECT_EQ(traduz("ORA-01722: invalid number"), "ORA-01722: invalid number");
    EXPECT_TRUE(s->scalar("select vorka.pkg_erro.mensagem_erro(NULL) mensagem from dual").isNull());
}

TEST_F(ErpFile, PermissaoEmpresaFollowsTheUsersCompanies)
{
    owner->createUser("OPERADOR", "senha de teste", {"VORKA_USER"});
    owner->execute("INSERT INTO VORKA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('OPERADOR', 1)");
    // The name in lower case must find the user created as OPERADOR.
    auto op = oradb::Session::open(file, "operador", "senha de teste");
    const QString sql = "SELECT VORKA.PERMISSAO_EMPRESA(:E) P FROM DUAL";
    EXPECT_EQ(op->scalar(sql, {{"E", 1.0}}).toInt(), 1);
    EXPECT_EQ(op->scalar(sql, {{"E", 2.0}}).toInt(), 0);
    // A null company is answered with 0, not with null.
    EXPECT_EQ(op->scalar(sql, {{"E", Variant()}}).toInt(), 0);
    EXPECT_EQ(owner->scalar(sql, {{"E", 2.0}}).toInt(), 1);  // the schema owner sees every company
}

TEST_F(ErpFile, ReplicationModeIsPerSession)
{
    auto outra = oradb::Session::openOwner(file);
    const QString modo = "SELECT VORKA.PKG_RPL.GET_REPLICATION_MODE M FROM DUAL";
    EXPECT_EQ(owner->scalar(modo).toInt(), 0);
    owner->execute("BEGIN VORKA.PKG_RPL.enable_replication_mode; END;");
    EXPECT_EQ(owner->scalar(modo).toInt(), 1);
    // The switch made in one session must not reach the other, though both use the same file.
    EXPECT_EQ(outra->scalar(modo).toInt(), 0);
    // switched off again on the error path, as the recording block does
    EXPECT_THROW(owner->execute("BEGIN\n"
                                "  BEGIN\n"
                                "    VORKA.PKG_RPL.enable_replication_mode;\n"
                                "    RAISE_APPLICATION_ERROR(-20001, 'falha');\n"
                                "  EXCEPTION WHEN OTHERS THEN\n"
                                "    VORKA.PKG_RPL.disable_replication_mode;\n"
                                "    RAISE;\n"
                                "  END;\n"
                                "END;"),
                 oradb::Error);
    // The mode was still 1 when the block began. The inner handler switched it off and raised the
    // error again, so the change must last although the block failed.
    EXPECT_EQ(owner->scalar(modo).toInt(), 0);
}

TEST(Packages, SetarDataUtilizacaoStampsTheServerClock)
{
    auto s = memoryErp();
    // encodeDate gives midnight, so adding 0.5 means noon on 14 March 2025. With the clock frozen
    // there, the stamp can be compared exactly.
    const double agora = oradb::encodeDate(2025, 3, 14) + 0.5;
    s->freezeClock(agora);
    s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (7, 'Caixa')");
    s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (8, 'Outra')");
    oradb::Query q(s.get());
    q.SQL.Add(" begin ");
    q.SQL.Add("   vorka_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); ");
    q.SQL.Add(" end; ");
    // The statement writes this bind in lower case; the lookup must not depend on case.
    q.ParamByName("ID_LAYOUT_EXP").setAsFloat(7);
    q.ExecSQL();
    EXPECT_DOUBLE_EQ(s->scalar("SELECT DATA_UTILIZACAO FROM VORKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 7").toDateTime(), agora);
    // Layout 8 was not named in the call and must stay without a date.
    EXPECT_TRUE(s->scalar("SELECT DATA_UTILIZACAO FROM VORKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 8").isNull());
    // The same query runs again with a new value; its text need not be set anew.
    q.ParamByName("ID_LAYOUT_EXP").setAsFloat(99);
    EXPECT_NO_THROW(q.ExecSQL());  // an unknown layout is not an error
}

TEST(Packages, InconsistenciasSurviveTheFailedRunUntilCleared)
{
    auto s = memoryErp();
    // Notes two inconsistencies, makes an ordinary insert and then calls VERIFICA_INCONSISTENCIA,
    // which raises an error because something was noted. The insert shows whether the tables are
    // rolled back.
    const QString contabiliza =
        "BEGIN\n"
        "  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, TO_DATE('02/01/2025','DD/MM/YYYY'), 'NF-10', 'NFE', '10', 'Conta contábil não parametrizada');\n"
        "  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, TO_DATE('01/01/2025','DD/MM/YYYY'), 'NF-11', 'NFE', '11', 'Centro de custo inativo');\n"
        "  INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1);\n"
        "  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.VERIFICA_INCONSISTENCIA;\n"
        "END;";
    try {
        s->execute(contabiliza);
        FAIL() << "no error";
    } catch (const oradb::Error& e) {
        EXPECT_TRUE(e.message().contains("CTB_ONLINE")) << e.message().toStdString();
    }
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA.CLAUSULA_IN").toInt(), 0);  // the run was undone

    // The noted entries are not lost with the undone block, so this later call can still write
    // them to the table.
    s->execute(QString("BEGIN") + "  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;");
    oradb::Query q(s.get());
    q.SQL.setText("select i.*, substr(i.descricao_erro, 1, 250) descricao from vorka_fis.inconsistencia_contabilizacao i order by DATA, ESPECIE");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    // NF-11 was noted second but is dated 1 January, a day before NF-10, so the sort by DATA puts
    // it first.
    EXPECT_EQ(q.FieldByName("CHAVE").AsString(), "NF-11");
    EXPECT_DOUBLE_EQ(q.FieldByName("DATA").AsDateTime(), oradb::encodeDate(2025, 1, 1));
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Centro de custo inativo");
    EXPECT_EQ(q.FieldByName("CODIGO_EMPRESA").AsInteger(), 1);

    // Empties both places, the entries held by the package and the rows already written; the next
    // two checks look at one each.
    s->execute(QString("BEGIN") + "  VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;" +
               "  DELETE VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;");
    EXPECT_EQ(s->scalar("SELECT COUNT(*) FROM VORKA_FIS.INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);
    EXPECT_EQ(s->scalar("SELECT VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.QTDE_INCONSISTENCIA N FROM DUAL").toInt(), 0);
    // With nothing noted, the call that raised an error above must pass.
    EXPECT_NO_THROW(s->execute("BEGIN VORKA_FIS.PKG_INCONSISTENCIA_CONTABIL.VERIFICA_INCONSISTENCIA; END;"));
}

}  // namespace

namespace {

TEST_F(ErpFile, HandOverRowsAndInListsBelongToTheirSession)
{
    // Two stations on one file: neither sees nor deletes the other's hand-over rows or IN lists.
    auto outra = oradb::Session::openOwner(file);
    // Both tables keep their rows per session: what owner inserts here is in the same file and yet
    // not visible to outra.
    owner->execute("INSERT INTO VORKA.VORKA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '3', 1)");
    owner->execute("INSERT INTO VORKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (33, 7)");
    EXPECT_EQ(outra->scalar("SELECT COUNT(*) FROM VORKA.VORKA_SESSION").toInt(), 0);
    // execute returns the number of rows affected, so 0 means the other session found nothing to
    // delete under the same key.
    EXPECT_EQ(outra->execute("DELETE VORKA.CLAUSULA_IN WHERE CHAVE = 33"), 0);
    EXPECT_EQ(owner->scalar("SELECT COUNT(*) FROM VORKA.CLAUSULA_IN WHERE CHAVE = 33").toInt(), 1);
    EXPECT_EQ(owner->scalar("SELECT C_VALUE FROM VORKA.VORKA_SESSION").toString(), "3");
}

}  // namespace

namespace {

TEST(Packages, DesmontarPalletMarcaOPalletESoltaAsCaixasPedidas)
{
    auto s = memoryErp();
    s->execute("INSERT INTO VORKA_PCP.PALLET (ID_PALLET) VALUES (7)");
    s->execute("INSERT INTO VORKA_PCP.PALLET (ID_PALLET) VALUES (8)");
    // Boxes 1 and 2 go on pallet 7 and box 3 on pallet 8. The first arg fills both places marked
    // %1, so box 1 also gets the number C1.
    for (int i = 1; i <= 3; ++i)
        s->execute(QString("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, ID_PALLET) "
                           "VALUES (%1, 'C%1', %2)").arg(i).arg(i < 3 ? 7 : 8));
    auto caixas = [&](int pallet) {
        return s->scalar(QString("SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_PALLET = %1").arg(pallet)).toInt();
    };
    // Gives 1 when both the date and the user of the dismantling are filled in, and 0 if either is
    // missing.
    auto desmontado = [&](int pallet) {
        return s->scalar(QString("SELECT COUNT(*) FROM VORKA_PCP.PALLET WHERE ID_PALLET = %1 "
                                 "AND DATA_DESMONTAGEM IS NOT NULL AND USUARIO_DESMONTAGEM IS NOT NULL").arg(pallet)).toInt();
    };
    oradb::Query q(s.get());
    // The second argument decides about the boxes: 1 takes them off the pallet, 0 leaves them on
    // it.
    q.SQL.setText("BEGIN\nVORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(:ID_PALLET , 1);\nEND;");
    q.ParamByName("ID_PALLET").setAsFloat(7);
    q.ExecSQL();
    EXPECT_EQ(desmontado(7), 1);
    EXPECT_EQ(caixas(7), 0);
    // Pallet 8 was not named in the call, so it must be neither marked nor emptied.
    EXPECT_EQ(desmontado(8), 0);
    EXPECT_EQ(caixas(8), 1);
    // without releasing the boxes they stay on the pallet; a second call changes nothing
    s->execute("BEGIN VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(8, 0); END;");
    // Keeps the first stamp to compare it after the repeated call.
    const Variant data = s->scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 8");
    s->execute("BEGIN VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(8, 0); END;");
    EXPECT_EQ(desmontado(8), 1);
    EXPECT_EQ(caixas(8), 1);
    EXPECT_DOUBLE_EQ(s->scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 8").toDouble(),
                     data.toDouble());
    // Unlike an unknown layout in the test above, an unknown pallet must raise an error. code()
    // gives its number without sign or prefix.
    try {
        s->execute("BEGIN VORKA_PCP.PKG_PALLET.DESMONTAR_PALLET(99, 1); END;");
        ADD_FAILURE() << "an unknown pallet was taken apart";
    } catch (const oradb::Error& e) {
        EXPECT_EQ(e.code(), 20103);
    }
}

TEST(Packages, HistoricoDeBloqueioListaSoOsBloqueiosEmVigor)
{
    auto s = memoryErp();
    // This block has an unblocking date, so it is over; the next row leaves that date null and is
    // still in force. Both belong to lot 10, so the filter on the lot alone would find two rows.
    s->execute("INSERT INTO VORKA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_HIST_BLOQUEIO_LOTE_ENTRADA, ID_LOTE_ENTRADA, "
               "CODIGO_SETOR, DESCRICAO_SETOR, CODIGO_MOTIVO, DESCRICAO_MOTIVO, DATA_DESBLOQUEIO) "
               "VALUES (1, 10, 3, 'Qualidade', 9, 'pH', SYSDATE)");
    s->execute("INSERT INTO VORKA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_HIST_BLOQUEIO_LOTE_ENTRADA, ID_LOTE_ENTRADA, "
               "CODIGO_SETOR, DESCRICAO_SETOR, CODIGO_MOTIVO, DESCRICAO_MOTIVO) VALUES (2, 10, 4, 'SIF', 5, 'Amostra')");
    oradb::Query q(s.get());
    q.SQL.setText("SELECT CODIGO_SETOR, DESCRICAO_MOTIVO FROM VORKA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID");
    q.ParamByName("ID").setAsFloat(10);
    q.Open();
    // Fatal, because the fields below are read from that single row, the one of sector 4.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CODIGO_SETOR").AsInteger(), 4);
    EXPECT_EQ(q.FieldByName("DESCRICAO_MOTIVO").AsString(), "Amostra");
}

}  // namespace
