// Code classification by prefix and the pallet feeding rules, without a screen.
#include "production/station/rules/Classificacao.h"
#include "production/station/rules/Modos.h"
#include "production/station/rules/Pallet.h"

#include <gtest/gtest.h>

using namespace station;

TEST(ClassificaEtiqueta, PrefixoEPartes) {
    const LayoutCaixa layout12{true, 3, 6};
    struct Caso {
        const char* codigo;
        LayoutCaixa layout;
        TipoEtiqueta tipo;
        long long id;         // rack, pallet, table/receiving or slaughter record
        long long produto;    // grouped label product
        int banda, tipoPeca;
        const char* numero;   // box number cut out of the code
    } casos[] = {
        {"  G000000000000123 ", {}, TipoEtiqueta::Gancheira, 123, 0, 0, 0, ""},
        {"G   45", {}, TipoEtiqueta::Gancheira, 45, 0, 0, 0, ""},
        {"P987", {}, TipoEtiqueta::Pallet, 987, 0, 0, 0, ""},
        {"OP00000004200001234", {}, TipoEtiqueta::AgrupadoOP, 42, 1234, 0, 0, ""},
        {"RP00000000700000009", {}, TipoEtiqueta::AgrupadoRP, 7, 9, 0, 0, ""},
        {"R0000000012345A2", {}, TipoEtiqueta::Quarteio, 12345, 0, 1, 2, "R0000000012345A2"},
        {"R0000000012345B1", {}, TipoEtiqueta::Quarteio, 12345, 0, 2, 1, "R0000000012345B1"},
        {"R000000001234521", {}, TipoEtiqueta::Quarteio, 12345, 0, 2, 1, "R000000001234521"},
        {"R000000001234503", {}, TipoEtiqueta::Quarteio, 12345, 0, 0, 3, "R000000001234503"},
        {"AB0012345678", layout12, TipoEtiqueta::Caixa, 0, 0, 0, 0, "001234"},
        {"AB0012345678", {}, TipoEtiqueta::Caixa, 0, 0, 0, 0, ""},
        {"AB0012", layout12, TipoEtiqueta::Caixa, 0, 0, 0, 0, ""},  // too short for the layout
        {"12345", {true, 1, 5}, TipoEtiqueta::Caixa, 0, 0, 0, 0, "12345"},
    };
    for (const Caso& c : casos) {
        const Classificacao r = ClassificaEtiqueta(QString::fromUtf8(c.codigo), c.layout);
        SCOPED_TRACE(c.codigo);
        EXPECT_TRUE(r.valida()) << r.erro.toStdString();
        EXPECT_EQ(r.tipo, c.tipo);
        const long long id = r.tipo == TipoEtiqueta::Gancheira ? r.idGancheira
                             : r.tipo == TipoEtiqueta::Pallet  ? r.idPallet
                             : r.tipo == TipoEtiqueta::Quarteio ? r.idRegistroAbate
                                                                : r.idChave;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(r.codigoProduto, c.produto);
        EXPECT_EQ(r.banda, c.banda);
        EXPECT_EQ(r.tipoPeca, c.tipoPeca);
        EXPECT_EQ(r.numeroCaixa, QString::fromUtf8(c.numero));
    }
}

TEST(ClassificaEtiqueta, CaracteresQueNaoConvertemTornamAEtiquetaInvalida) {
    struct Caso {
        const char* codigo;
        TipoEtiqueta tipo;
    } casos[] = {
        {"G12X", TipoEtiqueta::Gancheira},
        {"G", TipoEtiqueta::Gancheira},
        {"P", TipoEtiqueta::Pallet},
        {"P12.5", TipoEtiqueta::Pallet},
        {"P-3", TipoEtiqueta::Pallet},
        {"OP00000004200001X34", TipoEtiqueta::AgrupadoOP},
        {"OP0000000420000123", TipoEtiqueta::AgrupadoOP},     // product one digit short
        {"RP0000 000700000009", TipoEtiqueta::AgrupadoRP},
        {"R00000000123X5A2", TipoEtiqueta::Quarteio},
        {"R0000000012345C2", TipoEtiqueta::Quarteio},         // no such side
        {"R0000000012345AX", TipoEtiqueta::Quarteio},
        {"R0000000012345A", TipoEtiqueta::Quarteio},          // 15 characters
        {"R0000000012345A23", TipoEtiqueta::Quarteio},
    };
    for (const Caso& c : casos) {
        const Classificacao r = ClassificaEtiqueta(QString::fromUtf8(c.codigo));
        EXPECT_EQ(r.tipo, c.tipo) << c.codigo;
        EXPECT_EQ(r.erro, QStringLiteral("Etiqueta inválida!")) << c.codigo;
        EXPECT_FALSE(r.valida()) << c.codigo;
    }
    EXPECT_EQ(ClassificaEtiqueta(QStringLiteral("   ")).tipo, TipoEtiqueta::Vazia);
    EXPECT_FALSE(ClassificaEtiqueta(QString()).valida());
}

TEST(ParcelasPalletTendal, ProporcionaisEmGramasSomandoOPesado) {
    struct Caso {
        std::vector<double> caixas;
        double peso;
        std::vector<long long> esperado;
    } casos[] = {
        {{10, 20, 30}, 59.9, {9983, 19967, 29950}},
        {{10, 20, 30}, 60, {10000, 20000, 30000}},
        {{1, 1, 1}, 1, {333, 333, 334}},
        {{1, 1}, 0.001, {0, 1}},            // 0.5 g rounds to the even 0
        {{1, 1, 1, 1}, 0.006, {2, 2, 2, 0}},  // 1.5 g rounds to 2 each time, the last takes the rest
        {{0, 5}, 4.321, {0, 4321}},
        {{7.5}, 7.123, {7123}},
    };
    for (const Caso& c : casos) {
        const ParcelasPallet r = ParcelasPalletTendal(c.caixas, c.peso);
        EXPECT_TRUE(r.erro.isEmpty());
        EXPECT_EQ(r.gramas, c.esperado) << c.peso;
        long long soma = 0;
        for (long long g : r.gramas) soma += g;
        EXPECT_EQ(soma, Gramas(c.peso));
    }
    for (const std::vector<double>& vazio : {std::vector<double>{}, {0, 0}, {0.0004}}) {
        const ParcelasPallet r = ParcelasPalletTendal(vazio, 10);
        EXPECT_EQ(r.erro, kSemEtiquetasNaOP);
        EXPECT_TRUE(r.gramas.empty());
    }
}

TEST(SelecionaAgrupado, CaixasTomadasReagrupamentoEPalletsEsvaziados) {
    const std::vector<CaixaAgrupada> lote = {{1, 12, 0, 0}, {2, 15, 0, 0}, {3, 18, 0, 0}};
    struct Caso {
        std::vector<CaixaAgrupada> caixas;
        double peso;
        int exata;
        std::vector<double> etiquetas, pallets;
        long long novo, resto;
    } casos[] = {
        {lote, 20, -1, {1, 2}, {}, 20000, 7000},
        {lote, 15, 1, {}, {}, 15000, 0},
        {lote, 27, -1, {1, 2}, {}, 27000, 0},
        {lote, 45, -1, {1, 2, 3}, {}, 45000, 0},
        {lote, 5.5, -1, {1}, {}, 5500, 6500},
        // pallet 7 holds 12 + 15, pallet 8 holds 18 + 7: 30 kg empties 7 and only starts 8
        {{{1, 12, 7, 27}, {2, 15, 7, 27}, {3, 18, 8, 25}, {4, 7, 8, 25}}, 30, -1, {1, 2, 3}, {7}, 30000, 15000},
        {{{1, 12, 7, 27}, {2, 15, 7, 27}, {3, 18, 8, 25}, {4, 7, 8, 25}}, 51.999, -1, {1, 2, 3, 4}, {7, 8}, 51999, 1},
        {{{1, 12, 7, 27}, {2, 15, 7, 27}}, 20, -1, {1, 2}, {7}, 20000, 7000},
        {{{1, 12, 7, 27}, {2, 15, 7, 27}}, 10, -1, {1}, {}, 10000, 2000},
    };
    for (const Caso& c : casos) {
        const SelecaoAgrupada r = SelecionaAgrupado(c.caixas, c.peso);
        SCOPED_TRACE(c.peso);
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(r.caixaExata, c.exata);
        EXPECT_EQ(r.etiquetas, c.etiquetas);
        EXPECT_EQ(r.palletsVazios, c.pallets);
        EXPECT_EQ(r.novoPesoGramas, c.novo);
        EXPECT_EQ(r.restoGramas, c.resto);
    }
    struct Recusa {
        double peso;
        QString erro;
    } recusas[] = {{0, kPesoMaiorQueZero}, {-1, kPesoMaiorQueZero}, {0.0004, kPesoMaiorQueZero},
                   {45.001, kPesoAcimaDoTotal}, {100, kPesoAcimaDoTotal}};
    for (const Recusa& c : recusas) {
        const SelecaoAgrupada r = SelecionaAgrupado(lote, c.peso);
        EXPECT_EQ(r.erro, c.erro) << c.peso;
        EXPECT_TRUE(r.etiquetas.empty());
        EXPECT_EQ(r.caixaExata, -1);
    }
    EXPECT_EQ(SelecionaAgrupado({}, 1).erro, kPesoAcimaDoTotal);
}
