#include "production/station/PesagemDesossaDetalhe.h"

TF_PesagemDesossaDetalhe* F_PesagemDesossaDetalhe = nullptr;

TCF_PesagemDesossaDetalhe::TCF_PesagemDesossaDetalhe(QWidget* owner) : TF_DetailGrid5(owner) {
    setWindowTitle(QStringLiteral("Detalhes Entrada Produção"));
    B_Novo->hide();
    B_Grava->hide();
    Novo1->setVisible(false);
    Grava1->setVisible(false);
}

TF_PesagemDesossaDetalhe::TF_PesagemDesossaDetalhe(QWidget* owner) : TCF_PesagemDesossaDetalhe(owner) {
    setObjectName(QStringLiteral("F_PesagemDesossaDetalhe"));
    resize(1024, 700);
    F_PesagemDesossaDetalhe = this;
}

TF_PesagemDesossaDetalhe::~TF_PesagemDesossaDetalhe() {
    if (F_PesagemDesossaDetalhe == this) F_PesagemDesossaDetalhe = nullptr;
}
