#pragma once
// Pallet feeding rules in whole grams: the shares of a weighed hanging-rail pallet among its
// boxes, and which boxes a grouped-by-lot weighing takes and how they are regrouped.
#include <QString>
#include <vector>

namespace station {

inline const QString kSemEtiquetasNaOP =
    QStringLiteral("Não Existe(m) mais Etiqueta(s) para ser(em) lida(s) nesta O.P. Por favor verifique!");
inline const QString kPesoMaiorQueZero = QStringLiteral("O Peso deve ser maior que zero!");
inline const QString kPesoAcimaDoTotal =
    QStringLiteral("O Peso da Etiqueta informada é menor do que o peso informadado na pesagem!");

struct ParcelasPallet {
    QString erro;                  // set when the pallet cannot be shared (total weight 0 or less)
    std::vector<long long> gramas;  // one share per box, in the list's order
};

// Shares of `pesoKg` in proportion to the boxes' weights (kg).
ParcelasPallet ParcelasPalletTendal(const std::vector<double>& pesosCaixasKg, double pesoKg);

struct CaixaAgrupada {
    double idEtiqueta = 0;      // ID_LOTE_ENTRADA
    double pesoKg = 0;          // PESO_LOTE_ENTRADA
    double idPallet = 0;        // 0 when the box is on no pallet
    double pesoTotalPalletKg = 0;  // PESO_TOTAL_PALLET
};

struct SelecaoAgrupada {
    QString erro;                      // weight zero or less, or above the total of the list
    int caixaExata = -1;               // index of the box weighing exactly the amount (taken alone)
    std::vector<double> etiquetas;     // boxes taken for regrouping (in list order)
    std::vector<double> palletsVazios;  // pallets whose boxes were all taken, in the order emptied
    long long novoPesoGramas = 0;      // new box, consumed
    long long restoGramas = 0;         // new box with the rest, stays in stock (0: none)
};

// Boxes of a grouped-by-lot list taken by a weighing of `pesoKg`.
SelecaoAgrupada SelecionaAgrupado(const std::vector<CaixaAgrupada>& caixas, double pesoKg);

}  // namespace station
