#pragma once
// Server packages of the stand-in register their routines with the data layer by qualified
// name. Each package file defines one registration body with ERP_PACKAGE; erp::registerPackages()
// runs all of them once per process.
//
//   ERP_PACKAGE(vorka_pkg_vorka) {
//       oradb::registerRoutine("VORKA.PKG_VORKA.GET_EMPRESA", {oradb::RoutineKind::Function, fn, 0, 0});
//   }
#include "oradb/session.h"

namespace erp {

using PackageInit = void (*)();
struct PackageRegistrar {
    PackageRegistrar(const char* name, PackageInit init);
};
void registerPackages();

}  // namespace erp

#define ERP_PACKAGE(id)                                                   \
    static void erp_package_init_##id();                                  \
    static ::erp::PackageRegistrar erp_package_reg_##id(#id, &erp_package_init_##id); \
    static void erp_package_init_##id()
