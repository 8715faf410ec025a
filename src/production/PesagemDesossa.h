#pragma once
// Production-entry list (frame only until the list itself is in place).
#include "ui/base/BaseForms.h"

class TCF_PesagemDesossa : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TCF_PesagemDesossa(QWidget* owner = nullptr);
};

class TF_PesagemDesossa : public TCF_PesagemDesossa {
    Q_OBJECT
public:
    explicit TF_PesagemDesossa(QWidget* owner = nullptr);
    ~TF_PesagemDesossa() override;
};

// The list's single process-wide instance (the last one created).
extern TF_PesagemDesossa* F_PesagemDesossa;
