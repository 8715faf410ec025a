#pragma once
// Rules of the box confirmation that need no widget: how a weight is split into pieces, the piece
// count, the product's weight limits, the number of a new box, the note of a refused weighing,
// the movement day, and the box number and piece type cut out of a label code.
#include <QString>
#include <vector>

namespace station {

// Pieces in whole grams: g = round(kg × 1000), each piece g div n, the last the remainder.
std::vector<long long> DividePecas(double pesoKg, int pecas);

// Pieces weighed together: the rack's count when a rack is weighed, the manual quantity
// (truncated, 1 when 0 or less) in mode Manual with the quantity shown, else 1.
int QuantidadePecas(bool gancheira, int spinGancheira, bool quantidadeManual, double quantidade);

// Weight limits from the product's gross weight and the two percentages.
struct LimitesPeso {
    double minimo = 0;
    double maximo = 0;
};
LimitesPeso Limites(double pesoBruto, double percentualMinimo, double percentualMaximo);
enum class Limite { Dentro, Abaixo, Acima };
// Compared in whole grams: 18.000 is not below 18.
Limite VerificaLimite(double peso, const LimitesPeso& l);
// "Peso Inválido !!! …" of a weight outside its limits (weights "##,##0.00").
QString TextoPesoInvalido(double peso, const LimitesPeso& l);

// Number of a new box from the numbering sequence and the company's numbering.
QString NumeroCaixaNovo(long long sequencia, const QString& formato, int imprimeEmpresa, double idLinha);

// Note of a refused weighing, cut to 250 characters.
QString TextoMensagem(bool pesoInvalido, double idPesagem, double numero, double pesoPorPeca);

// The movement belongs to the day before when the server time sorts before the day's start
// time; both 'HH24:MI', compared zero-padded ("7:05" is "07:05").
bool MovimentoDiaAnterior(const QString& horaTransacao, const QString& horaInicioDia);

// Box number cut out of a label code: `digitos` characters from `posicao` (from 1) of the
// trimmed code; empty when the code holds fewer than `digitos` characters there.
QString NumeroCaixaDoCodigo(const QString& codigo, int posicao, int digitos);
// Piece type of a code read in a reader mode: the 16th character of an "R" code, else 0.
int TipoPecaDoCodigo(const QString& codigo, int modo);

}  // namespace station
