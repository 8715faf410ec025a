/*
 * Registers a handful of package variables and C++ lambdas under VORKA names, so that SQL and
 * direct calls in the tests have server routines to reach. The routines share state through the
 * package variables of the session passed to them: the setters write there and the getters read it
 * back. Arguments arrive in a vector taken by reference, which also carries OUT values back. The
 * registration has to run before a test uses one of these names.
 */
#include "test_package.h"

#include "oradb/oradb.h"

#include <mutex>

namespace oradbtest {

using oradb::RoutineInfo;
using oradb::RoutineKind;
using oradb::Session;
using oradb::Variant;

void registerTestPackage()
{
    // Several callers may ask for the package; the flag makes the first call register it and turns
    // later ones into no-ops. If a registration throws, the flag stays unset and the next call
    // tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The value GET_VALOR gives until SET_VALOR replaces it.
        oradb::registerPackageVariable("VORKA.PKG_TESTE.V_VALOR", Variant(qint64(7)));
        oradb::registerPackageVariable("VORKA.PKG_TESTE.V_FLAG", Variant(qint64(0)));
        oradb::registerPackageVariable("VORKA.PKG_TESTE.V_MODO", Variant(qint64(0)));

        oradb::registerRoutine("VORKA.PKG_TESTE.DOBRO",
            RoutineInfo{RoutineKind::Function,
                [](Session&, std::vector<Variant>& a) {
                    // A null argument gives a null result instead of being converted to a number;
                    // 2.5 gives 5.
                    return a[0].isNull() ? Variant() : Variant(a[0].toDouble() * 2);
                },
                1, 1, oradb::DataType::Float});
        // a standalone function whose call, cut to a result name, reads like a table's name
        oradb::registerRoutine("VORKA.DOBRO_DO_VALOR_INFORMADO",
            RoutineInfo{RoutineKind::Function,
                [](Session&, std::vector<Variant>& a) {
                    return a[0].isNull() ? Variant() : Variant(a[0].toDouble() * 2);
                },
                1, 1, oradb::DataType::Float});
        oradb::registerRoutine("VORKA.PKG_TESTE.GET_VALOR",
            RoutineInfo{RoutineKind::Function,
                [](Session& s, std::vector<Variant>&) { return s.packageVariable("VORKA.PKG_TESTE.V_VALOR"); },
                0, 0, oradb::DataType::Float});
        oradb::registerRoutine("VORKA.PKG_TESTE.SET_VALOR",
            RoutineInfo{RoutineKind::Procedure,
                [](Session& s, std::vector<Variant>& a) {
                    // Stored as passed, without conversion, so a null argument makes the variable
                    // null.
                    s.setPackageVariable("VORKA.PKG_TESTE.V_VALOR", a[0]);
                    return Variant();
                },
                1, 1});
        oradb::registerRoutine("VORKA.PKG_TESTE.DIVIDE",
            RoutineInfo{RoutineKind::Procedure,
                [](Session&, std::vector<Variant>& a) {
                    // The third argument is the OUT parameter: writing into the vector hands the
                    // quotient to the caller, so 10 and 4 leave 2.5 in a[2]. The returned Variant
                    // is empty because a procedure has no result.
                    a[2] = Variant(a[0].toDouble() / a[1].toDouble());
                    return Variant();
                },
                3, 3});
        oradb::registerRoutine("VORKA.PKG_TESTE.FALHA",
            RoutineInfo{RoutineKind::Procedure,
                [](Session&, std::vector<Variant>& a) -> Variant {
                    // The lambda above spells out its return type because a body that just throws
                    // would be deduced as void, which does not fit a routine returning Variant.
                    throw oradb::Error::ora(20002, a[0].toString());
                },
                1, 1});
        oradb::registerRoutine("VORKA.PKG_TESTE.LIGA_MODO",
            RoutineInfo{RoutineKind::Procedure,
                [](Session& s, std::vector<Variant>&) {
                    s.setPackageVariable("VORKA.PKG_TESTE.V_MODO", Variant(qint64(1)));
                    return Variant();
                },
                0, 0});
        oradb::registerRoutine("VORKA.PKG_TESTE.DESLIGA_MODO",
            RoutineInfo{RoutineKind::Procedure,
                [](Session& s, std::vector<Variant>&) {
                    s.setPackageVariable("VORKA.PKG_TESTE.V_MODO", Variant(qint64(0)));
                    return Variant();
                },
                0, 0});
        // No routine of this package writes V_FLAG, so this gives 0 until a test sets the variable
        // through the session.
        oradb::registerRoutine("VORKA.PKG_TESTE.GET_FLAG",
            RoutineInfo{RoutineKind::Function,
                [](Session& s, std::vector<Variant>&) { return s.packageVariable("VORKA.PKG_TESTE.V_FLAG"); },
                0, 0, oradb::DataType::Float});
        oradb::registerRoutine("VORKA.PKG_TESTE.GET_MODO",
            RoutineInfo{RoutineKind::Function,
                [](Session& s, std::vector<Variant>&) { return s.packageVariable("VORKA.PKG_TESTE.V_MODO"); },
                0, 0, oradb::DataType::Float});
    });
}

}  // namespace oradbtest
