// VORKA.PERMISSAO_EMPRESA(codigo_empresa): 1 when the session's user may work on the company
// (a row of VORKA.USUARIO_EMPRESA; the schema owner may work on every company), else 0.
#include "erp/package.h"

ERP_PACKAGE(vorka_permissao_empresa)
{
    oradb::registerRoutine(
        "VORKA.PERMISSAO_EMPRESA",
        {oradb::RoutineKind::Function,
         [](oradb::Session& s, std::vector<oradb::Variant>& a) {
             if (a[0].isNull())
                 return oradb::Variant(0);
             if (s.user().compare("VORKA", Qt::CaseInsensitive) == 0)
                 return oradb::Variant(1);
             const auto n = s.scalar("SELECT COUNT(*) FROM VORKA.USUARIO_EMPRESA "
                                     "WHERE USUARIO = UPPER(TRIM(USER)) AND CODIGO_EMPRESA = :CODIGO_EMPRESA",
                                     {{"CODIGO_EMPRESA", oradb::Variant(a[0].toDouble())}});
             return oradb::Variant(n.toInt() > 0 ? 1 : 0);
         },
         1, 1, oradb::DataType::Float});
}
