// Pallet feeding: hanging-rail pallets shared out by weight, grouped-by-lot pallets regrouped.
#include "production/station/PesagemDesossaDetalhe.h"

bool TF_PesagemDesossaDetalhe::alimentarPalletTendal() { return false; }
bool TF_PesagemDesossaDetalhe::alimentarPalletAgrupadoPorLote() { return false; }
void TF_PesagemDesossaDetalhe::ConfirmaPalletTendal(const QString&, double) {}
void TF_PesagemDesossaDetalhe::ConfirmaPalletAgrupadoPorLote(const QString&, double) {}
void TF_PesagemDesossaDetalhe::LiberaMemoria() {}
