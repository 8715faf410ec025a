// What the station says about its scale when the readings do not come or make no sense: a silent
// serial scale, noise, a frame of thousands of digits, a weight that never settles, and a
// terminal without scales. Scales on pseudo-terminals; the periods run on the virtual clock.
#include "balanca_serial.h"

#include "platform/ui/Modal.h"

#include <QRandomGenerator>

using namespace stationtest;
using testsupport::waitFor;

class SinalBalanca : public EstacaoSerial {
protected:
    std::unique_ptr<TF_PesagemDesossaDetalhe> abrePesando() {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        EXPECT_TRUE(f->Pesando);
        return f;
    }
    static bool aviso(TF_PesagemDesossaDetalhe& f) { return f.lblSinalBalanca->isVisibleTo(&f); }
    // One period of the signal check with the given frames received in it.
    static void periodo(TF_PesagemDesossaDetalhe& f, const QByteArray& frame) {
        if (!frame.isEmpty()) f.ComDataPacketBalancaPacket(QString::fromLatin1(frame));
        platform::timers::advance(TF_PesagemDesossaDetalhe::kPeriodoSinalBalanca);
    }
};

// A serial scale that sends nothing is not an empty scale: after a period without a frame the
// station says there is no signal; the next frame takes the notice away. A closed weighing and a
// request/response scale (silent between requests) are not judged.
TEST_F(SinalBalanca, SerialSemQuadrosMostraSemSinal) {
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abrePesando();
    ASSERT_TRUE(f->ComPortBalanca && f->ComPortBalanca->Connected());
    platform::timers::advance(TF_PesagemDesossaDetalhe::kPeriodoSinalBalanca - 1);
    EXPECT_FALSE(aviso(*f));
    platform::timers::advance(1);
    ASSERT_TRUE(aviso(*f));
    EXPECT_EQ(f->lblSinalBalanca->text(), "Balança sem sinal");
    EXPECT_EQ(f->Label8->text(), "0.000");
    EXPECT_TRUE(testsupport::messages().empty());  // beside the weight, never a box

    pty->write(generico(2.5, false));
    EXPECT_TRUE(waitFor([&] { return f->Label8->text() == "2.500"; }));
    EXPECT_FALSE(aviso(*f));

    // the weighing closed (F1): nothing to say
    f->SpeedButton10Click();
    ASSERT_FALSE(f->Pesando);
    platform::timers::advance(3 * TF_PesagemDesossaDetalhe::kPeriodoSinalBalanca);
    EXPECT_FALSE(aviso(*f));
}

TEST_F(SinalBalanca, RequisicaoNaoEJulgada) {
    balanca(1, "S", QStringLiteral("COM7"), 0, {{"PROTOCOLO_CAPTURA_PESO", 1}});
    auto f = abrePesando();
    platform::timers::advance(10 * TF_PesagemDesossaDetalhe::kPeriodoSinalBalanca);
    EXPECT_FALSE(aviso(*f));
}

// Frames that never give a stable weight: after a few periods the station says the scale's
// readings are not recognised, with a short escaped excerpt of the last frame; a stable weight
// takes the notice away. A weight settling within the periods says nothing.
TEST_F(SinalBalanca, LeiturasNaoReconhecidas) {
    balanca(1, "S", QStringLiteral("COM7"));
    const QByteArray digitos = "\x02" + QByteArray(5000, '7') + "\x03";
    struct Caso {
        const char* nome;
        QByteArray quadro;
        const char* trecho;  // start of the excerpt shown
    } casos[] = {
        {"5000 digits", digitos, "\\x0277777777777777777777777... (5002 caracteres)"},
        {"only unstable", generico(12.5, false), "\\x02001250M\\x03"},
        {"letters", QByteArray("\x02" "ABCDEFGH" "\x03"), "\\x02ABCDEFGH\\x03"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::clearMessages();
        auto f = abrePesando();
        const int periodos = TF_PesagemDesossaDetalhe::kPeriodosNaoReconhecida;
        for (int i = 0; i < periodos - 1; ++i) periodo(*f, c.quadro);
        EXPECT_FALSE(aviso(*f));
        periodo(*f, c.quadro);
        ASSERT_TRUE(aviso(*f));
        EXPECT_EQ(f->lblSinalBalanca->text(),
                  QStringLiteral("Leituras da balança não reconhecidas: \"%1\"").arg(QLatin1String(c.trecho)));
        EXPECT_LE(f->lblSinalBalanca->text().size(), 120);
        // the stable weight comes: the notice goes at once
        f->ComDataPacketBalancaPacket(QString::fromLatin1(generico(0, true)));
        EXPECT_FALSE(aviso(*f));
        // at most one box: the letters' error, short and escaped
        for (const auto& m : testsupport::messages()) {
            EXPECT_LE(m.text.size(), 200) << m.text.toStdString();
            EXPECT_FALSE(m.text.contains(QChar(2)));
        }
        f->close();
    }

    // a load that settles within the periods is not "not recognised"
    auto f = abrePesando();
    for (int i = 0; i < 10; ++i) periodo(*f, generico(12.5 + i, i % 3 == 2));
    EXPECT_FALSE(aviso(*f));
}

// Noise on the line (random bytes, cut into frames at the start and end characters by the port's
// splitter): one error box whose excerpt is short and escaped, not the bytes received.
TEST_F(SinalBalanca, RuidoMostraTrechoCurtoEscapado) {
    balanca(1, "S", QStringLiteral("COM7"));
    auto f = abrePesando();
    QRandomGenerator aleatorio(28);
    QByteArray ruido(4096, '\0');
    for (char& c : ruido) c = char(aleatorio.bounded(256));
    ruido[10] = '\x02';
    ruido[1500] = '\x03';  // at least one frame of well over 1 kB
    pty->write(ruido);
    ASSERT_TRUE(waitFor([&] { return !testsupport::messages().empty(); }));
    const QString texto = testsupport::messages().front().text;
    EXPECT_TRUE(texto.startsWith("Erro na Rotina de Pesagem Genérica. Erro: leitura da balança não reconhecida: \"")) << texto.toStdString();
    EXPECT_LE(texto.size(), 200) << texto.toStdString();
    for (QChar c : texto) EXPECT_TRUE(c.unicode() >= 0x20 || c == QLatin1Char('\n')) << int(c.unicode());
    EXPECT_TRUE(texto.contains("caracteres)"));
    EXPECT_EQ(f->confirmacoes, 0);
}

// No scale for the terminal: the warning names the terminal looked up.
TEST_F(SinalBalanca, SemBalancasNomeiaOTerminal) {
    auto f = abre();
    EXPECT_TRUE(mostrou("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.\nTerminal: TERM01"))
        << textos().join(" | ").toStdString();
}
