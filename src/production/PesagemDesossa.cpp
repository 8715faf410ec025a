#include "production/PesagemDesossa.h"

TF_PesagemDesossa* F_PesagemDesossa = nullptr;

TCF_PesagemDesossa::TCF_PesagemDesossa(QWidget* owner) : TF_Consult_Form5(owner) {
    FormCreate();
    setWindowTitle(QStringLiteral("Pesagem da Carcaça"));
}

TF_PesagemDesossa::TF_PesagemDesossa(QWidget* owner) : TCF_PesagemDesossa(owner) {
    setObjectName(QStringLiteral("F_PesagemDesossa"));
    setWindowTitle(QStringLiteral("Entrada Produção"));
    resize(1000, 650);
    auto* titulo = new QLabel(windowTitle(), ClientArea);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setPointSize(16);
    f.setBold(true);
    titulo->setFont(f);
    ClientLayout->addWidget(titulo);
    ClientLayout->addStretch(1);
}

TF_PesagemDesossa::~TF_PesagemDesossa() {
    if (F_PesagemDesossa == this) F_PesagemDesossa = nullptr;
}
