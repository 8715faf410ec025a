// Destination requirement rules without a screen: side letter, pH bounds, chronology.
#include "platform/format/Format.h"
#include "production/station/rules/Destino.h"

#include <gtest/gtest.h>

using namespace station;

TEST(Destino, LadoDaBanda) {
    // Only "1" and "2" are translated to a letter. Anything else, the empty string included, comes
    // back unchanged.
    const char* casos[][2] = {{"1", "A"}, {"2", "B"}, {"AB", "AB"}, {"0", "0"}, {"", ""}};
    for (const auto& c : casos) EXPECT_EQ(LadoBanda(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST(Destino, PhNasBordasPassa) {
    // The flag chooses between two pairs of bounds: the first pair is the normal range, the second
    // the matured one. That is why 5.49 fails against 5.5 to 5.8 but passes against 5.4 to 6.0.
    const FaixaPh normal = FaixaDePh(false, 5.5, 5.8, 5.4, 6.0);
    const FaixaPh maturado = FaixaDePh(true, 5.5, 5.8, 5.4, 6.0);
    struct Caso {
        double ph;
        bool normal, maturado;
    } casos[] = {{5.5, true, true}, {5.8, true, true}, {5.49, false, true}, {5.81, false, true},
                 {5.39, false, false}, {6.01, false, false}, {6.0, false, true}};
    for (const Caso& c : casos) {
        EXPECT_EQ(PhDentro(c.ph, normal), c.normal) << c.ph;
        EXPECT_EQ(PhDentro(c.ph, maturado), c.maturado) << c.ph;
    }
    // "." whatever the process's decimal separator
    for (const QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        platform::DecimalSeparator = decimal;
        EXPECT_EQ(TextoPhForaDaFaixa(5.81, normal),
                  "Esta carcaça não está classificada por PH!\nPH Carcaça = 5.81\nPH Mercado Destino = 5.5 a 5.8");
    }
    platform::resetFormatSettings();
}

// The carcass's age range must lie wholly inside the destination's; an overlap is not enough. 12
// to 24 fails against 18 to 30 because 12 is below 18, and 12 to 36 fails against 0 to 30 because
// 36 is above 30. Equal ranges pass.
TEST(Destino, Cronologia) {
    EXPECT_TRUE(CronologiaValida(12, 24, 0, 30));
    EXPECT_FALSE(CronologiaValida(12, 24, 18, 30));
    EXPECT_FALSE(CronologiaValida(12, 36, 0, 30));
    EXPECT_TRUE(CronologiaValida(18, 30, 18, 30));
    EXPECT_EQ(TextoCronologia(12, 24, 18, 30),
              "Esta carcaça possui uma cronologia(12 - 24) não válida para o Destino da Ordem de Venda que prevê "
              "Cronologia de \"18 à 30\". \nO destino informado na Ordem de Venda exige que a Cronologia seja válida!!");
}
