// Raw-material label reading: the reader and the label field, the dispatch of a code by its
// prefix, one box, one quarter label.
#include "production/station/PesagemDesossaDetalhe.h"

void TF_PesagemDesossaDetalhe::DataPacketLeitorPacket(QObject*, const QString&) {}
void TF_PesagemDesossaDetalhe::LerCodigoBarraAcumulado(const QString& StringLida) { DataPacketLeitorPacket(nullptr, StringLida); }
void TF_PesagemDesossaDetalhe::ProcessaEtiqueta() {}
void TF_PesagemDesossaDetalhe::LeEtiquetaCaixa() {}
void TF_PesagemDesossaDetalhe::LeEtiquetaQuarteio() {}
void TF_PesagemDesossaDetalhe::ConcluiLeituraGancheira() {}
void TF_PesagemDesossaDetalhe::DesmontarPallet(double) {}
