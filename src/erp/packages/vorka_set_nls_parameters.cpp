// VORKA.SET_NLS_PARAMETERS: the ERP's session date format. Implicit text <-> date conversions
// (for example a date bound as text into a DATE column) read day, month, year and an optional
// time of day.
#include "erp/package.h"

ERP_PACKAGE(vorka_set_nls_parameters)
{
    oradb::registerRoutine("VORKA.SET_NLS_PARAMETERS",
                           {.kind = oradb::RoutineKind::Procedure,
                            .fn = [](oradb::Session& s, std::vector<oradb::Variant>&) {
                                s.setNlsDateFormat("DD/MM/YYYY HH24:MI:SS");
                                return oradb::Variant();
                            },
                            .minArgs = 0, .maxArgs = 0, .sessionOnly = true});
}
