#pragma once
// Demo plant generator: writes a small, deterministic plant into a new ERP database.
// Areas add their own rows with ERP_DEMO_STEP; steps run in the order of their keys
// ("10_base" first), each after the schema exists.
//
//   ERP_DEMO_STEP(40_balancas) { ctx.s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA ..."); }
#include "oradb/session.h"

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace erp {

// Installation settings of the demo; never built into the code.
struct DemoSettings {
    QString userPassword;  // of the demo users OPERADOR and SUPERVISOR
    QString rolePassword;  // of the role VORKA_USER
};

struct DemoContext {
    oradb::Session& s;
    const DemoSettings& settings;
    double today;  // server date (day number, no time)
};

using DemoStep = void (*)(DemoContext& ctx);
struct DemoStepRegistrar {
    DemoStepRegistrar(const char* key, DemoStep step);
};

// Schema (with the settings' role password) plus every demo step, in one transaction.
void createDemoPlant(oradb::Session& s, const DemoSettings& settings);

// One row into a table, its values bound by column name.
void insere(oradb::Session& s, const QString& table, const std::vector<std::pair<QString, oradb::Variant>>& row);

// A small PNG logo drawn for a company (deterministic bytes).
QByteArray demoLogoPng(int codigoEmpresa);

inline const char* const kDemoOperador = "OPERADOR";
inline const char* const kDemoSupervisor = "SUPERVISOR";

}  // namespace erp

#define ERP_DEMO_STEP(key)                                                        \
    static void erp_demo_step_##key(::erp::DemoContext& ctx);                       \
    static ::erp::DemoStepRegistrar erp_demo_reg_##key(#key, &erp_demo_step_##key); \
    static void erp_demo_step_##key(::erp::DemoContext& ctx)
