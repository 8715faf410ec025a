#pragma once
// Rules of the raw-material return without widgets: completion of a typed label number and the
// remaining-weight check in whole grams.
#include <QString>

namespace retorno {

// A typed text shorter than 16 characters for which no barcode layout has its length: "R" and
// zeros before a text that begins with neither "R" nor "A"; otherwise zeros after its first letter.
// "PA", texts of 16 or more characters and lengths with a layout (qtdDigitos == length) stay.
QString CompletaEtiqueta(const QString& texto, int qtdDigitos);

// Kilograms to whole grams (three decimals, rounded half away from zero).
qint64 Gramas(double kg);

// The message when the returns of a label (already returned + this net) exceed what entered
// the order; empty when the return fits (reaching the entry weight exactly is accepted).
QString ExcessoRetorno(double pesoEntrada, double jaRetornado, double liquido);

}  // namespace retorno
