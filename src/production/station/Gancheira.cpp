// Hook-rack and pallet labels: whole racks and pallets read and booked in one transaction.
#include "production/station/PesagemDesossaDetalhe.h"

void TF_PesagemDesossaDetalhe::LeEtiquetaGancheira() {}
void TF_PesagemDesossaDetalhe::LeEtiquetaPallet() {}
void TF_PesagemDesossaDetalhe::SpinGancheiraChange() {}
