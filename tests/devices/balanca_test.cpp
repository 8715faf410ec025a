// Frame decoders: the generic routine (TBalanca), frame assembly and the fixed-position layouts.
#include "devices/U_RotinaBalanca.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using devices::TBalanca;

namespace {

// The defaults decode a frame such as P001250E: positions count from 1, so the weight is the six
// characters from position 2 and the stability letter sits at position 8. With two decimal places
// 001250 reads as 12.50. Changing a default changes the meaning of the cases below that override
// only some fields.
struct Config {
    int16_t posPeso = 2, tamPeso = 6, casas = 2;
    int16_t posEstab = 8;
    QString carEstab = QStringLiteral("E");
    // usaEstab 1 selects the stability character and 0 selects counting equal readings, with
    // qtdVerif as the count. Other values, such as the 2 used in one case, select neither rule.
    int16_t usaEstab = 1, qtdVerif = 0;
    bool prt1 = false;
    int16_t protocolo = 0, tamBuffer = 0, formaEnvio = 0, posIndicador = 0;
};

void configura(TBalanca& b, const Config& c)
{
    b.setPosicaoInicioPeso(c.posPeso);
    b.setTamanhoPeso(c.tamPeso);
    b.setCasasDecimaisPeso(c.casas);
    b.setPosicaoCaracterEstabilizacao(c.posEstab);
    b.setCaracterPesoEstavel(c.carEstab);
    b.setUtilizaEstabilizacaoBalanca(c.usaEstab);
    b.setQuantidadeVerificacoesPeso(c.qtdVerif);
    b.setUtilizaProtocoloPrt1(c.prt1);
    b.setProtocoloCapturaPeso(c.protocolo);
    b.setTamanhoBuffer(c.tamBuffer);
    b.setFormaEnvioPeso(c.formaEnvio);
    b.setPosicaoInicioIndicadorPesagem(c.posIndicador);
}

// Expected state after one frame. A weight survives a refused frame, so peso may be a value set by
// an earlier step.
struct Passo {
    QString frame;
    double peso;
    bool estavel;
    // Left unset, the step does not check StringProcessada.
    std::optional<bool> processada = std::nullopt;
};

struct Caso {
    const char* nome;
    Config config;
    std::vector<Passo> passos;
};

// The character rule stays on at position 8, so these frames read as unstable unless an E stands
// there.
Config posicional(int16_t pos, int16_t tam, int16_t casas)
{
    Config c;
    c.posPeso = pos;
    c.tamPeso = tam;
    c.casas = casas;
    return c;
}

// With usa at 0 the letter in the frame is ignored. qtd is the number of repeats needed after the
// first reading: with 3, the fourth equal reading is the first stable one.
Config repeticao(int16_t qtd, int16_t usa = 0)
{
    Config c;
    c.usaEstab = usa;
    c.qtdVerif = qtd;
    return c;
}

// Protocol 2 takes the weight from between brackets, with its own decimal point, so the position
// and decimal defaults play no part: [7] gives 7. A weight is accepted at the third equal frame in
// a row.
Config colchetes(int16_t usa = 1, int16_t qtd = 0)
{
    Config c;
    c.protocolo = 2;
    c.usaEstab = usa;
    c.qtdVerif = qtd;
    return c;
}

// A nonzero length cuts longer frames to their first tam characters and drops shorter ones without
// touching weight or stability. With 8, P0013E leaves 12.5 in place and StringProcessada false.
Config comTamanho(int16_t tam)
{
    Config c;
    c.tamBuffer = tam;
    return c;
}

// The indicator runs from position 1 up to the weight, which is the last six characters: "0001
// 001250" splits into "0001 " and 001250. A changed indicator sets the weight to 0 for that frame,
// and the next frame with the same indicator gives 12.5.
Config comIndicador()
{
    Config c;
    c.formaEnvio = 1;
    c.posIndicador = 1;
    return c;
}

// This flag makes each accepted reading stable, even where the character rule is on and the frame
// carries M.
Config prt1(int16_t usa, int16_t qtd)
{
    // The two helpers take their arguments in opposite order: usa comes first here, qtd first in
    // repeticao.
    Config c = repeticao(qtd, usa);
    c.prt1 = true;
    return c;
}

// Steps within a case share one decoder, so their order matters. Line breaks are stripped before
// the weight field is located, but a line feed still counts for the stability position: in
// "\nP001250E" the weight starts at 2 while the E is at 9. A refused weight field keeps the old
// weight and still counts as a repeat: with qtd 3, two readings of 10, a refused one and another
// 10 end up stable.
const Caso kCasos[] = {
    {"weight field at position 2", posicional(2, 6, 2), {{"P001250 ", 12.5, false}}},
    {"comma and full stop are dropped", posicional(1, 7, 3), {{"012,345", 12.345, false}}},
    {"second full stop is the decimal point", posicional(1, 6, 0), {{"1.2.34", 12.34, false}}},
    {"blanks around the number", posicional(1, 6, 2), {{"  1250", 12.5, false}}},
    {"minus sign keeps previous weight",
     posicional(1, 6, 2),
     {{"001000", 10.0, false}, {"-01234", 10.0, false, true}}},
    {"letter keeps previous weight", posicional(1, 6, 2), {{"001000", 10.0, false}, {"0A1234", 10.0, false}}},
    {"third full stop keeps previous weight", posicional(1, 7, 0), {{"000010", 10.0, false}, {"1.2.3.4", 10.0, false}}},
    {"blank inside the number keeps previous weight",
     posicional(1, 6, 0),
     {{"000010", 10.0, false}, {"12 345", 10.0, false}}},
    {"field beyond the frame keeps previous weight", posicional(20, 6, 0), {{"P001250E", 0.0, true, true}}},
    {"line breaks are removed before the weight field",
     posicional(2, 6, 2),
     {{"\r\nP00\r12\n50", 12.5, false}}},
    {"stability character",
     Config{},
     {{"P001250E", 12.5, true}, {"P001250M", 12.5, false}, {"P001300E", 13.0, true}}},
    {"line feed counts for the stability position only",
     [] { Config c; c.posEstab = 9; return c; }(),
     {{"\nP001250E", 12.5, true}}},
    {"line feed shifts the stability character",
     Config{},
     {{"\nP001250E", 12.5, false}}},
    {"fourth equal reading is the first stable one",
     repeticao(3),
     {{"P001000 ", 10, false}, {"P001000 ", 10, false}, {"P001000 ", 10, false}, {"P001000 ", 10, true},
      {"P001000 ", 10, true}, {"P001100 ", 11, false}, {"P001100 ", 11, false}, {"P001100 ", 11, false},
      {"P001100 ", 11, true}}},
    {"a different reading restarts the count",
     repeticao(2),
     {{"P001000 ", 10, false}, {"P001000 ", 10, false}, {"P001010 ", 10.1, false}, {"P001000 ", 10, false},
      {"P001000 ", 10, false}, {"P001000 ", 10, true}}},
    {"a rejected field does not restart the count",
     repeticao(3),
     {{"P001000 ", 10, false}, {"P001000 ", 10, false}, {"P-01000 ", 10, false}, {"P001000 ", 10, true}}},
    {"neither rule: never stable",
     repeticao(0),
     {{"P001000E", 10, false}, {"P001000E", 10, false}, {"P001000E", 10, false}}},
    {"other stabilisation value: never stable",
     repeticao(1, 2),
     {{"P001000E", 10, false}, {"P001000E", 10, false}, {"P001000E", 10, false}}},
    {"request-driven protocol: every reading stable", prt1(0, 0), {{"P001000 ", 10, true}, {"P002000 ", 20, true}}},
    {"request-driven protocol overrides the character", prt1(1, 0), {{"P001000M", 10, true}}},
    {"fixed length cuts longer frames",
     [] { Config c = comTamanho(8); c.posEstab = 9; c.carEstab = QString(); return c; }(),
     {{"P001250E9", 12.5, true}}},
    {"fixed length ignores shorter frames",
     comTamanho(8),
     {{"P001250E", 12.5, true}, {"P0013E", 12.5, true, false}, {"P001300M", 13.0, false}}},
    {"sequence indicator starts a new weighing",
     comIndicador(),
     {{"0001 001250", 0, true, true}, {"0001 001250", 12.5, true, true}, {"0002 001300", 0, true, true},
      {"0002 001300", 13.0, true, true}}},
    {"bracketed: three equal frames",
     colchetes(),
     {{"[12.50]", 0, true, false}, {"[12.50]", 0, true, false}, {"[12.50]", 12.5, true, true},
      {"[12.50]", 12.5, true, true}}},
    {"bracketed: leading U means unstable",
     colchetes(),
     {{"[U12.50]", 0, false, false}, {"[U12.50]", 0, false, false}, {"[U12.50]\r\n", 12.5, false, true}}},
    {"bracketed: a different frame restarts the three",
     colchetes(),
     {{"[12.50]", 0, true, false}, {"[12.50]", 0, true, false}, {"[12.60]", 0, true, false},
      {"[12.60]", 0, true, false}, {"[12.60]", 12.6, true, true}}},
    {"bracketed: refused frames keep the weight",
     colchetes(),
     {{"[7]", 0, true}, {"[7]", 0, true}, {"[7]", 7, true, true}, {"[7]", 7, true, true},
      {"[12.5.0]", 7, true, false},
      {"[[12.50]", 7, true, false}, {"[1U2.50]", 7, true, false}, {"[U12U50]", 7, true, false},
      {"[12.50]]", 7, true, false}}},
    {"bracketed: negative weight is stable",
     colchetes(),
     {{"[-1.5]", 0, true}, {"[-1.5]", 0, true}, {"[-1.5]", -1.5, true, true}}},
    {"bracketed: neither rule gives unstable",
     colchetes(0, 0),
     {{"[3]", 0, false}, {"[3]", 0, false}, {"[3]", 3, false, true}}},
    {"bracketed: repetition rule",
     colchetes(0, 3),
     {{"[3]", 0, false}, {"[3]", 0, false}, {"[3]", 3, false, true}, {"[3]", 3, false}, {"[3]", 3, false},
      {"[3]", 3, false}, {"[3]", 3, true, true}}},
    {"bracketed: not a number keeps the weight",
     colchetes(),
     {{"[5]", 0, true}, {"[5]", 0, true}, {"[5]", 5, true}, {"[5]", 5, true}, {"[abc]", 5, false}}},
};

class ProcessarString : public ::testing::TestWithParam<Caso> {};

TEST_P(ProcessarString, Sequencia)
{
    const Caso& c = GetParam();
    // A fresh decoder for each case, so no weight, repeat count or indicator leaks from one case
    // to the next.
    TBalanca b;
    configura(b, c.config);
    int i = 0;
    for (const Passo& p : c.passos) {
        // The index and text of the frame tell which step failed, since the same frame often
        // appears several times in a case.
        SCOPED_TRACE(testing::Message() << "frame " << i++ << " " << p.frame.toStdString());
        b.processarString(QVariant(p.frame));
        EXPECT_DOUBLE_EQ(double(b.Peso()), p.peso);
        EXPECT_EQ(b.PesoEstavel(), p.estavel);
        if (p.processada) {
            EXPECT_EQ(b.StringProcessada(), *p.processada);
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so blanks and
// punctuation become underscores. Two cases whose names differ only in punctuation would collide,
// and names must be unique.
INSTANTIATE_TEST_SUITE_P(Casos, ProcessarString, ::testing::ValuesIn(kCasos),
                         [](const auto& info) {
                             std::string n = info.param.nome;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// The sequences above start from this state: a case whose first frames yield no weight expects 0.
TEST(TBalancaCriacao, ValoresIniciais)
{
    TBalanca b;
    EXPECT_EQ(b.ProtocoloCapturaPeso(), 0);
    EXPECT_EQ(b.TamanhoBuffer(), 0);
    EXPECT_EQ(b.Peso(), 0);
    EXPECT_FALSE(b.PesoEstavel());
    EXPECT_FALSE(b.StringProcessada());
    EXPECT_TRUE(b.CaracterPesoEstavel().isEmpty());
}

// Both results are worked out while the frame is processed, from its length. "AB17 001250" has 11
// characters and the weight takes the last 6, so it starts at 6; the indicator starts at 3 and
// fills positions 3 to 5, giving a size of 3.
TEST(TBalancaCriacao, IndicadorDefineTamanhoEPosicaoDoPeso)
{
    TBalanca b;
    b.setFormaEnvioPeso(1);
    b.setPosicaoInicioIndicadorPesagem(3);
    b.setTamanhoPeso(6);
    b.processarString(QStringLiteral("AB17 001250"));
    EXPECT_EQ(b.TamanhoIndicadorPesagem(), 3);
    EXPECT_EQ(b.PosicaoInicioPeso(), 6);
}

// --- frame assembly ----------------------------------------------------------------------------

TEST(GeraStringLeitura, QuadroAposOCaracterInicial)
{
    TBalanca b;
    // The start character is given by its code; no frame length is set in this test.
    b.setCaracterInicioString(2);
    const QString corpo = QStringLiteral("0123456789012345678901234");  // 25
    // Junk before the start character is skipped, and ten characters after it are not yet a frame.
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("lixo\x02") + corpo.left(10)), QString());
    // The second piece completes the 25 characters. The frame comes back without its start
    // character, and what follows it stays buffered as the beginning of the next one.
    EXPECT_EQ(b.geraStringLeitura(corpo.mid(10) + QStringLiteral("\x02X")), corpo);
    EXPECT_EQ(b.BufferMontagem(), QStringLiteral("\x02X"));
}

TEST(GeraStringLeitura, TamanhoConfiguradoEQuadrosSeguidos)
{
    TBalanca b;
    b.setCaracterInicioString('[');
    b.setTamanhoBuffer(4);
    // One call returns at most one frame, even when the data holds two.
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("[1234[5678[9")), QStringLiteral("1234"));
    // An empty piece adds nothing but still takes the next complete frame out of the buffer, which
    // is how a caller drains it.
    EXPECT_EQ(b.geraStringLeitura(QString()), QStringLiteral("5678"));
    EXPECT_EQ(b.geraStringLeitura(QString()), QString());
    EXPECT_EQ(b.BufferMontagem(), QStringLiteral("[9"));
}

TEST(GeraStringLeitura, InicioIncompletoDescartaOQueVemAntes)
{
    TBalanca b;
    b.setCaracterInicioString(2);
    b.setTamanhoBuffer(5);
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("abcdef\x02xy")), QString());
    // The six letters before the start character are dropped at once; the start character itself
    // stays, so the next piece can complete the frame.
    EXPECT_EQ(b.BufferMontagem(), QStringLiteral("\x02xy"));
    EXPECT_EQ(b.geraStringLeitura(QStringLiteral("zwv")), QStringLiteral("xyzwv"));
}

// The junk is made of letters only, so code 2 never occurs in it. The first 150 characters fit and
// are kept whole; at 300 the buffer is cut to the last 200.
TEST(GeraStringLeitura, SemCaracterInicialGuardaOsUltimos200)
{
    TBalanca b;
    b.setCaracterInicioString(2);
    QString lixo;
    for (int i = 0; i < 300; ++i)
        lixo += QChar('a' + i % 26);
    EXPECT_EQ(b.geraStringLeitura(lixo.left(150)), QString());
    EXPECT_EQ(b.BufferMontagem().size(), 150);
    EXPECT_EQ(b.geraStringLeitura(lixo.mid(150)), QString());
    EXPECT_EQ(b.BufferMontagem(), lixo.right(200));
}

TEST(GeraStringLeitura, CorteDe200PodePerderOInicio)
{
    // With a frame longer than the kept tail, a start character near the front is trimmed away.
    TBalanca b;
    b.setCaracterInicioString(2);
    b.setTamanhoBuffer(250);
    // The frame needs 250 characters after the start and has 200. The start character is the 201st
    // from the end, one place outside the kept tail, so only the k characters remain.
    EXPECT_EQ(b.geraStringLeitura(QString(100, 'j') + QChar(2) + QString(200, 'k')), QString());
    EXPECT_EQ(b.BufferMontagem(), QString(200, 'k'));
}

// --- fixed-position routine --------------------------------------------------------------------

devices::TConfiguracaoLeituraFixa fixa(const char* nome, int inicio, int fim, int decimais = 2)
{
    // inicio and fim are character codes. Letter at 1 and weight at 2 with length 6 fit the
    // DIGITRON frame E001250; in the TOLEDO frames below the letter is the second character after
    // the start and the weight begins at the fourth.
    devices::TConfiguracaoLeituraFixa c;
    c.Balanca = QString::fromLatin1(nome);
    c.InicioString = inicio;
    c.FimString = fim;
    c.CaracterEstab = QStringLiteral("E");
    c.NumeroDecimais = decimais;
    c.PosicoesEstab = 1;
    c.PosicoesPeso = 2;
    c.TamanhoString = 6;
    return c;
}

// When qualifica is false the remaining expectations are not compared, and valor counts only when
// valido is true.
struct CasoFixo {
    const char* nome;
    devices::TConfiguracaoLeituraFixa config;
    QString frame;
    bool qualifica;
    QString peso;
    QString estab;
    bool valido;
    double valor;
};

// The start byte is a separate literal because a hex escape swallows following hex digits:
// "\x02AEC" would be read as one oversized character. Implied decimals turn 001250 into 12.5,
// while the LIDER rows pass 0 because their frames carry a comma. M0012.5 loses its point, becomes
// 00125 and so gives 1.25. Frames can qualify and still hold no valid weight, as 00A250 does.
const CasoFixo kCasosFixos[] = {
    {"toledo start at 1", fixa("TOLEDO", 2, 13), QStringLiteral("\x02" "AEC001250000000\r"), true, "001250", "E", true, 12.5},
    {"toledo after junk", fixa("TOLEDO", 2, 13), QStringLiteral("zz\x02" "AMC000990000000\r"), true, "000990", "M", true, 9.9},
    {"toledo without start", fixa("TOLEDO", 2, 13), QStringLiteral("AEC001250000000\r"), false, "", "", false, 0},
    {"toledo end before start", fixa("TOLEDO", 2, 13), QStringLiteral("\r\x02" "AEC001250"), false, "", "", false, 0},
    {"toledo letters in weight", fixa("TOLEDO", 2, 13), QStringLiteral("\x02" "AEC00A250000000\r"), true, "00A250", "E", false, 0},
    {"toledo lower-case name", fixa("toledo", 2, 13), QStringLiteral("\x02" "AEC001250000000\r"), true, "001250", "E", true, 12.5},
    {"lider last complete pair", fixa("LIDER", 2, 3, 0),
     QStringLiteral("\x02 12,40E\x03\x02 12,50E\x03\x02 99"), true, "12.50", "E", true, 12.5},
    {"lider unstable", fixa("LIDER", 2, 3, 0), QStringLiteral("\x02 3,25M\x03"), true, "3.25", "M", true, 3.25},
    {"lider end before start", fixa("LIDER", 2, 3, 0), QStringLiteral("\x03\x02 3,25M\x03"), false, "", "", false, 0},
    {"digitron without start", fixa("DIGITRON", 2, 13), QStringLiteral("E001250\r"), true, "001250", "E", true, 12.5},
    {"digitron keeps digits only", fixa("DIGITRON", 2, 13), QStringLiteral("M0012.5\r"), true, "00125", "M", true, 1.25},
    {"digitron without end", fixa("DIGITRON", 2, 13), QStringLiteral("E001250"), false, "", "", false, 0},
    {"other name never gives a weight", fixa("FILIZOLA", 2, 3), QStringLiteral("\x02" "001250E\x03"), true, "", "", false, 0},
};

class LeituraFixa : public ::testing::TestWithParam<CasoFixo> {};

TEST_P(LeituraFixa, Decodifica)
{
    const CasoFixo& c = GetParam();
    const auto r = devices::DecodificaLeituraFixa(c.frame, c.config);
    EXPECT_EQ(r.Qualifica, c.qualifica);
    // A frame that does not qualify has no decoded fields worth comparing.
    if (!c.qualifica)
        return;
    EXPECT_EQ(r.Peso, c.peso);
    EXPECT_EQ(r.Estabilidade, c.estab);
    EXPECT_EQ(r.PesoValido, c.valido);
    if (c.valido) {
        EXPECT_DOUBLE_EQ(r.Valor, c.valor);
    }
    // The literal matches the CaracterEstab that fixa sets; change both together. A missing letter
    // must never count as stable.
    EXPECT_EQ(r.Estavel, !c.estab.isEmpty() && c.estab == QStringLiteral("E"));
}

INSTANTIATE_TEST_SUITE_P(Casos, LeituraFixa, ::testing::ValuesIn(kCasosFixos),
                         [](const auto& info) {
                             std::string n = info.param.nome;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A pair runs from the first start character after the previous pair to the next end character, so
// "<<a>" yields "<a". Stray end characters and an unfinished last pair are ignored: "<a><b" still
// yields a.
TEST(UltimoParCompleto, Varredura)
{
    const QChar i(u'<'), f(u'>');
    struct { const char* entrada; const char* esperado; } casos[] = {
        {"<a><b>", "b"},
        {"<a><b", "a"},
        {">x<a>", "a"},
        {"<a>>>", "a"},
        {"<<a>", "<a"},
        {"abc", ""},
        {"<abc", ""},
        {"abc>", ""},
        {"<>", ""},
        {"<a>x>", "a"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(devices::UltimoParCompleto(QString::fromLatin1(c.entrada), i, f), QString::fromLatin1(c.esperado))
            << c.entrada;
}

}  // namespace
