#pragma once
// The weighing station opened as the list hands it over, on an order of line 1 and company 1 at
// the terminal BENCH, with the product 1010 typed (the weighing opens).
#include "production/station/PesagemDesossaDetalhe.h"

#include <memory>

inline std::unique_ptr<TF_PesagemDesossaDetalhe> abreEstacao(double dataDesossa, double ordem = 1, double tabela = 1) {
    auto f = std::make_unique<TF_PesagemDesossaDetalhe>();
    ContextoPesagem& c = f->Contexto;
    c.ID_LINHA_PRODUCAO = 1;
    c.CODIGO_EMPRESA = 1;
    c.dataDesossa = dataDesossa;
    c.terminal = QStringLiteral("BENCH");
    c.ordem.ID_ORDEM_PRODUCAO = ordem;
    c.ordem.ID_TABELA_PCP = tabela;
    c.ordem.SITUACAO = QStringLiteral("P");
    c.ordem.ORIGEM = QStringLiteral("P");
    c.ordem.NUMERO_LOTE = oradb::Variant(10);
    c.ordem.ID_PARAMETRO_LOTE = 1;
    f->show();
    f->Edit3->setText(QStringLiteral("1010"));
    f->Edit3Exit();
    return f;
}
