#pragma once
// Frames the simulator sends, one per format. Weights are in kilograms; positional formats
// carry the weight as digits with `decimais` implied decimal places.
//
//   generic   STX  W6  S  ETX             weight at 2 (6 chars), stability at 8
//   bracket   "[" ["U"] weight "]" CR LF   U = unstable, weight with a full stop
//   toledo    STX  'A' S 'C'  W6  T6  CR  stability at 3, weight at 5..10, tare 000000
//   lider     STX  ' ' weight S  ETX      weight with a comma, stability last
//   digitron  S  W6  CR                   no start character; stability at 1, weight at 2
#include <QByteArray>
#include <QString>

namespace scalesim {

enum class Formato { Generico, Colchetes, Toledo, Lider, Digitron };

struct Estado {
    double peso = 0;
    bool estavel = true;
    int decimais = 2;
    char caracterEstavel = 'E';
    char caracterInstavel = 'M';
};

bool formatoDeNome(const QString& nome, Formato& f);
QByteArray quadro(Formato f, const Estado& e);
// A command line from standard input: "12.5", "12.5 U", "12.5 S", "U", "S".
bool aplicaComando(const QString& linha, Estado& e);

}  // namespace scalesim
