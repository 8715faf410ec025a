// VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP: situation of a production table and of its working
// hours, and the switch that activates or deactivates it.
//   situacao_tabela_pcp(id)  "Programada" / "Iniciada" / "Concluída" from TABELA_PCP.SITUACAO
//   situacao_historico(id)   SITUACAO of the newest history row, null without history
//   ativa_desativa(id, motivo, tipo)  an active table ('A'/'E') is deactivated ('D', with the
//                            reason); any other is activated with the given type
#include "erp/package.h"

#include "oradb/error.h"

namespace {

using oradb::RoutineKind;
using oradb::Session;
using oradb::Variant;

Variant situacaoTabela(Session& s, std::vector<Variant>& a)
{
    if (a[0].isNull())
        return Variant();
    const Variant sit = s.scalar("SELECT SITUACAO FROM VORKA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = :ID",
                                 {{"ID", Variant(a[0].toDouble())}});
    if (sit.isNull())
        return Variant();
    const QString c = sit.toString();
    if (c == "A")
        return Variant("Iniciada");
    if (c == "C")
        return Variant("Concluída");
    return Variant("Programada");
}

Variant situacaoHistorico(Session& s, std::vector<Variant>& a)
{
    if (a[0].isNull())
        return Variant();
    return s.scalar("SELECT SITUACAO FROM VORKA_PCP.HISTORICO_HORAS_TABELA_PCP "
                    "WHERE ID_TABELA_PCP = :ID AND ID_HISTORICO_HORAS_TABELA_PCP = "
                    "(SELECT MAX(ID_HISTORICO_HORAS_TABELA_PCP) FROM VORKA_PCP.HISTORICO_HORAS_TABELA_PCP "
                    "WHERE ID_TABELA_PCP = :ID)",
                    {{"ID", Variant(a[0].toDouble())}});
}

Variant ativaDesativa(Session& s, std::vector<Variant>& a)
{
    if (a[0].isNull())
        throw oradb::Error::ora(20001, "Tabela PCP não informada.");
    const Variant id(a[0].toDouble());
    const QString atual = situacaoHistorico(s, a).toString();
    const bool ativa = atual == "A" || atual == "E";
    s.execute("UPDATE VORKA_PCP.HISTORICO_HORAS_TABELA_PCP SET DATA_FIM = SYSDATE "
              "WHERE ID_TABELA_PCP = :ID AND DATA_FIM IS NULL",
              {{"ID", id}});
    const QString tipo = a[2].isNull() ? QString("A") : a[2].toString().left(1).toUpper();
    s.execute("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP "
              "(ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, SITUACAO, DATA_INICIO, MOTIVO, USUARIO) "
              "VALUES (VORKA_PCP.SQ_HISTORICO_HORAS_TABELA_PCP.NEXTVAL, :ID, :SITUACAO, SYSDATE, :MOTIVO, USER)",
              {{"ID", id}, {"SITUACAO", ativa ? QString("D") : tipo}, {"MOTIVO", a[1]}});
    return Variant();
}

}  // namespace

ERP_PACKAGE(vorka_pcp_pkg_historico_horas_tabela_pcp)
{
    const QString pkg = "VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.";
    oradb::registerRoutine(pkg + "SITUACAO_TABELA_PCP",
                           {RoutineKind::Function, situacaoTabela, 1, 1, oradb::DataType::String});
    oradb::registerRoutine(pkg + "SITUACAO_HISTORICO",
                           {RoutineKind::Function, situacaoHistorico, 1, 1, oradb::DataType::String});
    oradb::registerRoutine(pkg + "ATIVA_DESATIVA", {RoutineKind::Procedure, ativaDesativa, 3, 3});
}
