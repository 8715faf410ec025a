#pragma once
// Rules of the raw-material return without widgets: completion of a typed label number and the
// remaining-weight check in whole grams.
#include "platform/format/Format.h"

#include <QString>

namespace retorno {

// A typed text shorter than 16 characters for which no barcode layout has its length: "R" and
// zeros before a text that begins with neither "R" nor "A"; otherwise zeros after its first letter.
// "PA", texts of 16 or more characters and lengths with a layout (qtdDigitos == length) stay.
QString CompletaEtiqueta(const QString& texto, int qtdDigitos);

// The return screens' numbers: "." for decimals and "," for thousands, given to each call (the
// rest of the program keeps its own separators).
inline platform::FormatSettings Separadores() { return {QLatin1Char('.'), QLatin1Char(',')}; }
inline QString Formata(const QString& mascara, double v) { return platform::FormatFloat(mascara, v, Separadores()); }

// Kilograms to whole grams (three decimals, rounded half away from zero).
qint64 Gramas(double kg);

// The message when the returns of a label (already returned + this net) exceed what entered
// the order; empty when the return fits (reaching the entry weight exactly is accepted).
QString ExcessoRetorno(double pesoEntrada, double jaRetornado, double liquido);

}  // namespace retorno
