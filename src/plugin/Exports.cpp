// The plug-in's three entry points, called by the host with the platform C calling convention.
// Errors of DBSync reach the caller as exceptions (the host catches them).
#include "plugin/Library.h"

#include "oradb/session.h"

#include <cstdint>

#define DESOSSA_EXPORT extern "C" __attribute__((visibility("default")))

DESOSSA_EXPORT void DBSync(int32_t, void* hdbidb, int32_t) {
    plugin::DBSync(static_cast<oradb::Session*>(hdbidb));
}

DESOSSA_EXPORT void Ex_F_PesagemDesossa(int32_t, uint8_t modal) { plugin::Ex_F_PesagemDesossa(modal != 0); }

DESOSSA_EXPORT void LibExit() { plugin::LibExit(); }

// Load step, run by the dynamic loader once every library this one needs is initialised.
__attribute__((constructor)) static void desossaLoad() { plugin::Load(); }
