#pragma once
// Weighing station: the screen at which an operator books production against the order the
// production-entry list stands on. For now only its frame: the detail-grid tool bar without
// "&Novo" and "&Grava", and an empty save.
#include "ui/base/DetailGrid5.h"

class TCF_PesagemDesossaDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_PesagemDesossaDetalhe(QWidget* owner = nullptr);
};

class TF_PesagemDesossaDetalhe : public TCF_PesagemDesossaDetalhe {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaDetalhe(QWidget* owner = nullptr);
    ~TF_PesagemDesossaDetalhe() override;
    // The station books through its own transactions; the base save does nothing here.
    void Grava() override {}
};

extern TF_PesagemDesossaDetalhe* F_PesagemDesossaDetalhe;
