#pragma once
// What a code read at the station is, by its prefix, and the parts each kind carries: hook rack
// "G", pallet "P", grouped-by-lot "OP"/"RP", quarter "R" (16 characters) and the plain box label
// whose number sits where the barcode layout for the code's length says.
#include <QString>

namespace station {

enum class TipoEtiqueta { Vazia, Gancheira, Pallet, AgrupadoOP, AgrupadoRP, Quarteio, Caixa };

// The layout item "NUMERO_CAIXA" for the code's length; `existe` false when none is set up.
struct LayoutCaixa {
    bool existe = false;
    int posicao = 0;
    int digitos = 0;
};

struct Classificacao {
    TipoEtiqueta tipo = TipoEtiqueta::Vazia;
    QString codigo;             // the trimmed code
    QString erro;               // "Etiqueta inválida!" when a part read as a number does not convert
    long long idGancheira = 0;  // "G": characters 2 to 16, trimmed
    long long idPallet = 0;     // "P": the rest of the code
    long long idChave = 0;      // "OP"/"RP": characters 3 to 11 (table or receiving)
    long long codigoProduto = 0;  // "OP"/"RP": characters 12 to 19
    long long idRegistroAbate = 0;  // "R": characters 2 to 14
    int banda = 0;              // "R": character 15, "A"/"1" → 1, "B"/"2" → 2, "0" → 0 (a box, no quarter)
    int tipoPeca = 0;           // "R": character 16
    QString numeroCaixa;        // "R": the whole code; box label: cut by the layout (empty without one)
    bool valida() const { return erro.isEmpty() && tipo != TipoEtiqueta::Vazia; }
};

inline const QString kEtiquetaInvalida = QStringLiteral("Etiqueta inválida!");

Classificacao ClassificaEtiqueta(const QString& codigo, const LayoutCaixa& layout = {});

}  // namespace station
