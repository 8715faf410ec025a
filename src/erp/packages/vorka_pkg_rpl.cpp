// VORKA.PKG_RPL: replication mode of the session. While it is on, the ERP's triggers treat the
// changes as replicated (no re-replication, no audit side effects); callers switch it on
// around a change and always switch it off again.
#include "erp/package.h"

namespace {
const char* const kModo = "VORKA.PKG_RPL.V_REPLICATION_MODE";
}

ERP_PACKAGE(vorka_pkg_rpl)
{
    using oradb::Variant;
    oradb::registerPackageVariable(kModo, Variant(0));
    oradb::registerRoutine("VORKA.PKG_RPL.ENABLE_REPLICATION_MODE",
                           {.kind = oradb::RoutineKind::Procedure,
                            .fn = [](oradb::Session& s, std::vector<Variant>&) {
                                s.setPackageVariable(kModo, Variant(1));
                                return Variant();
                            },
                            .minArgs = 0, .maxArgs = 0, .sessionOnly = true});
    oradb::registerRoutine("VORKA.PKG_RPL.DISABLE_REPLICATION_MODE",
                           {.kind = oradb::RoutineKind::Procedure,
                            .fn = [](oradb::Session& s, std::vector<Variant>&) {
                                s.setPackageVariable(kModo, Variant(0));
                                return Variant();
                            },
                            .minArgs = 0, .maxArgs = 0, .sessionOnly = true});
    oradb::registerRoutine("VORKA.PKG_RPL.GET_REPLICATION_MODE",
                           {oradb::RoutineKind::Function,
                            [](oradb::Session& s, std::vector<Variant>&) { return s.packageVariable(kModo); },
                            0, 0, oradb::DataType::Float});
}
