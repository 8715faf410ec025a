/*
 * Shows the device routines' warnings in the platform's modal message box; the kind of warning
 * changes just the caption, not the icon or button.
 */
#include "devices/Aviso.h"

#include "platform/ui/Modal.h"

namespace devices {

const QString TituloAdvertencia = QStringLiteral(".:: Advertência ::.");
const QString TituloAvisoPadrao = QStringLiteral("Aviso");

void MostraAviso(TipoAviso tipo, const QString& texto)
{
    platform::MessageBox(texto, tipo == TipoAviso::Advertencia ? TituloAdvertencia : TituloAvisoPadrao,
                         platform::MsgIcon::Warning, QMessageBox::Ok);
}

}  // namespace devices
