// VORKA.PKG_VORKA: the company of the database session and the user's restrictions on the
// screen being opened (read by the detail-grid forms).
#include "erp/package.h"

namespace {

using oradb::RoutineKind;
using oradb::Session;
using oradb::Variant;

const char* const kEmpresa = "VORKA.PKG_VORKA.V_CODIGO_EMPRESA";

// A restriction flag is 1 when set to anything but 0 or null.
Variant flag(const Variant& v)
{
    if (v.isNull())
        return Variant(0);
    return Variant(v.toDouble() != 0 ? 1 : 0);
}

void restriction(const QString& name)
{
    const QString var = "VORKA.PKG_VORKA.V_" + name;
    oradb::registerPackageVariable(var, Variant(0));
    oradb::registerRoutine("VORKA.PKG_VORKA.GET_" + name,
                           {RoutineKind::Function,
                            [var](Session& s, std::vector<Variant>&) { return s.packageVariable(var); },
                            0, 0, oradb::DataType::Float});
    oradb::registerRoutine("VORKA.PKG_VORKA.SET_" + name,
                           {.kind = RoutineKind::Procedure,
                            .fn = [var](Session& s, std::vector<Variant>& a) {
                                s.setPackageVariable(var, flag(a[0]));
                                return Variant();
                            },
                            .minArgs = 1, .maxArgs = 1, .sessionOnly = true});
}

}  // namespace

ERP_PACKAGE(vorka_pkg_vorka)
{
    oradb::registerPackageVariable(kEmpresa, Variant());
    oradb::registerRoutine("VORKA.PKG_VORKA.SET_EMPRESA",
                           {.kind = RoutineKind::Procedure,
                            .fn = [](Session& s, std::vector<Variant>& a) {
                                // a text that is not a number raises, as Oracle's conversion does
                                s.setPackageVariable(kEmpresa, a[0].isNull() ? Variant() : Variant(a[0].toDouble()));
                                return Variant();
                            },
                            .minArgs = 1, .maxArgs = 1, .sessionOnly = true});
    oradb::registerRoutine("VORKA.PKG_VORKA.GET_EMPRESA",
                           {RoutineKind::Function,
                            [](Session& s, std::vector<Variant>&) { return s.packageVariable(kEmpresa); },
                            0, 0, oradb::DataType::Float});
    restriction("NO_INSERT");
    restriction("NO_UPDATE");
    restriction("NO_DELETE");
    // All three at once, as the ERP's menu sets them before opening a screen.
    oradb::registerRoutine("VORKA.PKG_VORKA.SET_RESTRICOES",
                           {.kind = RoutineKind::Procedure,
                            .fn = [](Session& s, std::vector<Variant>& a) {
                                s.setPackageVariable("VORKA.PKG_VORKA.V_NO_INSERT", flag(a[0]));
                                s.setPackageVariable("VORKA.PKG_VORKA.V_NO_UPDATE", flag(a[1]));
                                s.setPackageVariable("VORKA.PKG_VORKA.V_NO_DELETE", flag(a[2]));
                                return Variant();
                            },
                            .minArgs = 3, .maxArgs = 3, .sessionOnly = true});
}
