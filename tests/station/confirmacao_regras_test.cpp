// Rules of the box confirmation without a screen: piece split, piece count, weight limits, box
// numbering, the refused weighing's note, the movement day and the code cutting.
#include "platform/format/Format.h"
#include "production/station/rules/Confirmacao.h"
#include "production/station/rules/Modos.h"

#include <gtest/gtest.h>

using namespace station;

// DividePecas works in whole grams, not in kilos: every piece gets the integer quotient and the
// last one takes what is left. For 10.001 kg in 3 pieces, 10001 / 3 gives 3333 twice and 10001 -
// 6666 = 3335 at the end. With very small weights the last piece can be much heavier than the
// others, as in 5 g split into 1, 1 and 3. A count of zero or below gives an empty list.
TEST(DividePecas, GramasInteirasUltimaComOResto) {
    struct Caso {
        double peso;
        int pecas;
        std::vector<long long> esperado;
    } casos[] = {
        {10.001, 3, {3333, 3333, 3335}},
        {2.002, 2, {1001, 1001}},
        {12.5, 1, {12500}},
        {0.005, 3, {1, 1, 3}},
        {9.999, 0, {}},
        {7.0, -1, {}},
    };
    for (const Caso& c : casos) {
        const auto r = DividePecas(c.peso, c.pecas);
        EXPECT_EQ(r, c.esperado) << c.peso << " / " << c.pecas;
        long long soma = 0;
        for (long long g : r) soma += g;
        // The pieces must add up to the gram value of the typed weight, so no gram is lost or
        // invented. An empty result is left out because its sum of 0 would not match a weight such
        // as 9.999.
        if (!r.empty()) EXPECT_EQ(soma, Gramas(c.peso));
    }
}

// The gancheira count comes first: spin 3 beats a manual quantity of 5. Without it a manual
// quantity is truncated (2.9 gives 2) and raised to at least 1, so 0 and -2 still book one piece.
// When the quantity is not manual, the 5 is ignored and the result is 1.
TEST(QuantidadePecas, GancheiraQuantidadeManualOuUma) {
    struct Caso {
        bool gancheira;
        int spin;
        bool manual;
        double qtd;
        int esperado;
    } casos[] = {
        {true, 3, true, 5, 3}, {false, 3, true, 2.9, 2}, {false, 3, true, 0, 1},
        {false, 3, true, -2, 1}, {false, 3, false, 5, 1}, {false, 1, true, 1, 1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(QuantidadePecas(c.gancheira, c.spin, c.manual, c.qtd), c.esperado) << c.qtd;
}

TEST(LimitesPeso, BordasEmGramas) {
    // The two percentages work differently: the minimum is a share of the gross weight (90 % of 20
    // is 18), the maximum a margin on top of it (20 plus 10 % is 22).
    const LimitesPeso l = Limites(20, 90, 10);
    EXPECT_DOUBLE_EQ(l.minimo, 18);
    EXPECT_DOUBLE_EQ(l.maximo, 22);
    struct Caso {
        double peso;
        Limite esperado;
    } casos[] = {{17.99, Limite::Abaixo}, {18.0, Limite::Dentro}, {22.0, Limite::Dentro},
                 {22.01, Limite::Acima},  {0.0, Limite::Abaixo},  {20.0, Limite::Dentro}};
    // Both bounds belong to the accepted range; a hundredth beyond either one is refused.
    for (const Caso& c : casos) EXPECT_EQ(VerificaLimite(c.peso, l), c.esperado) << c.peso;
    // a product without gross weight accepts only 0
    EXPECT_EQ(VerificaLimite(0.001, Limites(0, 90, 10)), Limite::Acima);
}

// The station's texts use "." and "," whatever separators the process has.
TEST(LimitesPeso, TextoDaRecusa) {
    for (const QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        // These separators are global to the process, so both must be set on each pass to cover
        // the two conventions.
        platform::DecimalSeparator = decimal;
        platform::ThousandSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SCOPED_TRACE(QString(decimal).toStdString());
        const LimitesPeso l = Limites(20, 90, 10);
        EXPECT_EQ(TextoPesoInvalido(22.01, l), "Peso Inválido !!! 22.01 acima do peso máximo 22.00");
        EXPECT_EQ(TextoPesoInvalido(17.99, l), "Peso Inválido !!! 17.99 abaixo do peso mínimo 18.00");
        EXPECT_EQ(TextoPesoInvalido(1234.5, Limites(2000, 90, 10)), "Peso Inválido !!! 1,234.50 abaixo do peso mínimo 1,800.00");
        EXPECT_EQ(TextoMensagem(false, 41, 3, 3.333), " ID_PESAGEM: 41 NÚMERO: 3 PESO: 3.333 ");
        EXPECT_EQ(TextoMensagem(true, 41, 3, 22.01), "PESO INVÁLIDO - ID_PESAGEM: 41 NÚMERO: 3 PESO: 22.01 ");
    }
    // Without this reset the last pair of separators would leak into later tests of the same
    // process.
    platform::resetFormatSettings();
}

// The sequence is zero-padded to the length of the format, or to eight digits when the format is
// empty. With the company flag at 1 the last argument follows in three digits, so 12 becomes 012.
// A sequence longer than the padding is kept whole, never cut.
TEST(NumeroCaixaNovo, FormatoEEmpresa) {
    struct Caso {
        long long seq;
        const char* formato;
        int imprimeEmpresa;
        double linha;
        const char* esperado;
    } casos[] = {
        {123, "000000", 1, 7, "000123007"}, {123, "000000", 0, 7, "000123"},
        {123, "", 0, 7, "00000123"},        {123, "", 1, 12, "00000123012"},
        {123456789, "", 0, 1, "123456789"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NumeroCaixaNovo(c.seq, QString::fromLatin1(c.formato), c.imprimeEmpresa, c.linha), c.esperado);
}

// The answer is true only when the time is strictly before the start. As plain text "7:05" would
// sort after "10:00", hence the padding. An empty start never moves the day back.
TEST(MovimentoDiaAnterior, HorasComparadasComZeros) {
    struct Caso {
        const char* agora;
        const char* inicio;
        bool anterior;
    } casos[] = {
        {"05:59", "06:00", true}, {"06:00", "06:00", false}, {"23:10", "06:00", false},
        {"7:05", "10:00", true},  {"10:00", "7:05", false},  {"05:00", "", false},
        {"00:00", "6:0", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MovimentoDiaAnterior(QString::fromLatin1(c.agora), QString::fromLatin1(c.inicio)), c.anterior)
            << c.agora << " " << c.inicio;
}

TEST(CodigoDeBarras, NumeroDaCaixaETipoDePeca) {
    const QString vinte = QStringLiteral("AB1234567890123XYZ99");
    // The start position counts from 1: thirteen characters from the third give the box number. A
    // code too short for the full length gives an empty string, not a partial number, and
    // surrounding spaces are removed before counting.
    EXPECT_EQ(NumeroCaixaDoCodigo(vinte, 3, 13), "1234567890123");
    EXPECT_EQ(NumeroCaixaDoCodigo(QStringLiteral("AB123456789012"), 3, 13), "");  // 12 characters there
    EXPECT_EQ(NumeroCaixaDoCodigo(QStringLiteral("  00012345  "), 1, 8), "00012345");
    EXPECT_EQ(NumeroCaixaDoCodigo(QString(), 1, 8), "");

    const QString r = QStringLiteral("R00000000000000299");  // 16th character '2'
    struct Caso {
        QString codigo;
        int modo;
        int tipo;
    } casos[] = {{r, mLeitor, 2}, {r, mLeitorBalanca, 2}, {r, mBalanca, 0}, {r, mManual, 0},
                 {QStringLiteral("X00000000000000299"), mLeitor, 0}, {QStringLiteral("R0001"), mLeitor, 0}};
    // The piece type is read only in the two reader modes, and only from a code that starts with R
    // and reaches the 16th character; otherwise it is 0.
    for (const Caso& c : casos) EXPECT_EQ(TipoPecaDoCodigo(c.codigo, c.modo), c.tipo) << c.codigo.toStdString();
}
