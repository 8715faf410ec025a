/*
 * Turns a weight reading into the bytes of one scale frame, and parses the text that picks a
 * format or changes the reading. The caller owns the Estado: aplicaComando edits it in place and
 * quadro reads it, taking fixed-width digits from campo. Nothing is kept between calls, so a
 * changed reading shows in the next frame built.
 */
#include "frames.h"

#include <QStringList>
#include <cmath>

namespace scalesim {

namespace {

// Weight as a fixed-width field of digits with implied decimals ("001250"); negative weights
// carry a leading minus sign, as some indicators send them.
QByteArray campo(double peso, int decimais, int largura)
{
    // The sign is dropped here and later overwrites the first digit, which keeps the width: -12.5
    // with 2 decimals gives 1250, 001250, then -01250.
    const long long n = std::llround(std::fabs(peso) * std::pow(10.0, decimais));
    QByteArray digitos = QByteArray::number(n).rightJustified(largura, '0');
    // Too many digits keep the low ones, so later positions don't shift: 1234567 becomes 234567.
    if (digitos.size() > largura)
        digitos = digitos.right(largura);
    if (peso < 0)
        digitos[0] = '-';
    return digitos;
}

}  // namespace

// An unknown name leaves f untouched, so test the result before using it.
bool formatoDeNome(const QString& nome, Formato& f)
{
    const QString n = nome.trimmed().toLower();
    if (n == "generic" || n == "generico" || n == "g")
        f = Formato::Generico;
    else if (n == "bracket" || n == "colchetes")
        f = Formato::Colchetes;
    else if (n == "toledo")
        f = Formato::Toledo;
    else if (n == "lider")
        f = Formato::Lider;
    else if (n == "digitron")
        f = Formato::Digitron;
    else
        return false;
    return true;
}

QByteArray quadro(Formato f, const Estado& e)
{
    const char s = e.estavel ? e.caracterEstavel : e.caracterInstavel;
    switch (f) {
    case Formato::Generico:
        return QByteArray("\x02") + campo(e.peso, e.decimais, 6) + s + '\x03';
    case Formato::Colchetes:
        // Ignores both configured stability characters; an unstable 12.5 with 2 decimals gives
        // [U12.50].
        return QByteArray("[") + (e.estavel ? "" : "U") + QByteArray::number(e.peso, 'f', e.decimais) + "]\r\n";
    case Formato::Toledo:
        return QByteArray("\x02") + 'A' + s + 'C' + campo(e.peso, e.decimais, 6) + "000000\r";
    case Formato::Lider:
        return QByteArray("\x02 ") + QByteArray::number(e.peso, 'f', e.decimais).replace('.', ',') + s + '\x03';
    case Formato::Digitron:
        return QByteArray(1, s) + campo(e.peso, e.decimais, 6) + '\r';
    }
    return QByteArray();
}

bool aplicaComando(const QString& linha, Estado& e)
{
    const QStringList partes = linha.simplified().split(' ', Qt::SkipEmptyParts);
    if (partes.isEmpty())
        return false;
    // A weight without a flag is a settled reading: "15.2 U" while the box settles, then "15.2".
    // A flag alone changes only the stability.
    bool ok = true, temPeso = false, temFlag = false;
    for (const QString& p : partes) {
        const QString u = p.toUpper();
        if (u == "U" || u == "UNSTABLE") {
            e.estavel = false;
            temFlag = true;
        } else if (u == "S" || u == "STABLE") {
            e.estavel = true;
            temFlag = true;
        } else {
            bool numero = false;
            // A decimal comma is accepted too: "12,5" reads as 12.5.
            const double v = QString(p).replace(',', '.').toDouble(&numero);
            if (numero) {
                e.peso = v;
                temPeso = true;
            } else {
                ok = false;
            }
        }
    }
    // Runs after the loop so that a flag counts wherever it stands: "U 12.5" equals "12.5 U".
    if (ok && temPeso && !temFlag)
        e.estavel = true;
    return ok;
}

}  // namespace scalesim
