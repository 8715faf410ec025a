#pragma once
// Warnings of the device routines: one function, shown through the platform's modal message box
// (so tests observe them with platform::modal::messages()).
#include <QString>

namespace devices {

enum class TipoAviso {
    Advertencia,  // caption ".:: Advertência ::.", warning icon
    Padrao        // standard warning dialog: caption "Aviso", warning icon, OK button
};

void MostraAviso(TipoAviso tipo, const QString& texto);

extern const QString TituloAdvertencia;  // ".:: Advertência ::."
extern const QString TituloAvisoPadrao;  // "Aviso"

}  // namespace devices
