// Rules of the station without a screen: starting mode, what each mode enables, tares, and the
// frame → display / offer decision of both routines.
#include "production/station/rules/Leitura.h"
#include "production/station/rules/Modos.h"

#include <gtest/gtest.h>

using namespace station;

TEST(ModoInicial, PadraoDaLinhaDataDeAbateEPermissao) {
    struct Caso {
        const char* forma;
        bool dataAbate;
        bool permiteManual;
        int esperado;
    } casos[] = {
        {"", false, true, mBalanca},         {"B", false, true, mBalanca},
        {"M", false, true, mManual},         {"L", false, true, mLeitor},
        {"A", false, true, mLeitorBalanca},  {"", true, true, mLeitor},
        {"B", true, true, mLeitor},          {"M", true, true, mLeitor},
        {"A", true, true, mLeitorBalanca},   {"L", true, false, mLeitor},
        {"M", false, false, mBalanca},       {"X", false, true, mBalanca},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ModoInicial(QString::fromLatin1(c.forma), c.dataAbate, c.permiteManual), c.esperado)
            << c.forma << " data " << c.dataAbate << " manual " << c.permiteManual;
}

TEST(Habilitacao, PorModo) {
    struct Caso {
        int modo;
        bool requisicao;
        bool etiqueta, qtdManual, tara, botaoPesagem, peso, confirma, verifica;
    } casos[] = {
        {mBalanca, false, false, false, true, true, true, false, true},
        {mBalanca, true, false, false, true, true, true, true, true},
        {mManual, false, false, true, false, true, false, true, false},
        {mLeitor, false, true, false, false, false, false, false, true},
        {mLeitorBalanca, false, true, false, true, false, true, false, true},
        {mLeitorBalanca, true, true, false, true, false, true, true, true},
    };
    for (const Caso& c : casos) {
        EntradaModo e;
        e.modo = c.modo;
        e.permiteManual = true;
        e.requisicao = c.requisicao;
        const HabilitacaoModo h = Habilitacao(e);
        SCOPED_TRACE(testing::Message() << "modo " << c.modo << " requisicao " << c.requisicao);
        EXPECT_EQ(h.painelEtiqueta, c.etiqueta);
        EXPECT_EQ(h.qtdManual, c.qtdManual);
        EXPECT_EQ(h.painelTara, c.tara);
        EXPECT_EQ(h.botaoPesagem, c.botaoPesagem);
        EXPECT_EQ(h.painelPeso, c.peso);
        EXPECT_EQ(h.confirma, c.confirma);
        EXPECT_EQ(h.verificaFormaEntrada, c.verifica);
    }
}

TEST(Habilitacao, PesagemManualDentroDoModoBalanca) {
    struct Caso {
        int modo;
        bool leitor;
        int versao;
        int esperado;
    } casos[] = {
        {mBalanca, true, 1, -1}, {mLeitor, true, 1, -1},       {mLeitorBalanca, true, 1, 1},
        {mLeitorBalanca, true, 2, 0}, {mLeitorBalanca, false, 1, -1}, {mManual, true, 1, 0},
    };
    for (const Caso& c : casos) {
        EntradaModo e;
        e.modo = c.modo;
        e.permiteManual = true;
        e.pesagemLeitor = c.leitor;
        e.versao = c.versao;
        EXPECT_EQ(Habilitacao(e).pesagemManual, c.esperado) << c.modo << " " << c.leitor << " " << c.versao;
    }
    EntradaModo semDireito;
    semDireito.modo = mLeitorBalanca;
    semDireito.pesagemLeitor = true;
    EXPECT_EQ(Habilitacao(semDireito).pesagemManual, 0);
}

TEST(Tara, SomasExatasEmGramas) {
    EXPECT_EQ(Kg3(TaraRecipiente(12.5, 4, 0.8)), "15.700");
    EXPECT_EQ(Kg3(TaraRecipiente(0, 3, 0.1)), "0.300");
    EXPECT_EQ(Kg3(TaraTotal(3.3, 1.2, 0, 0.45)), "4.950");
    EXPECT_EQ(Kg3(TaraTotal(0.1, 0.2, 0, 0)), "0.300");
    EXPECT_EQ(Kg3(-0.0), "0.000");
    EXPECT_EQ(CodigoModo(mLeitorBalanca), QChar('A'));
}

namespace {

SituacaoPesagem aberta(double tara = 0) {
    SituacaoPesagem s;
    s.pesando = true;
    s.novaPesagem = true;
    s.automatica = true;
    s.tara = tara;
    return s;
}

Quadro quadro(double bruto, bool estavel) { return Quadro{true, bruto, estavel}; }

}  // namespace

TEST(LeituraGenerica, MostraOfereceERearma) {
    struct Caso {
        const char* nome;
        SituacaoPesagem s;
        Quadro q;
        bool mostra;
        Cor cor;
        bool oferece, confirma, nova;
    };
    SituacaoPesagem fechada = aberta();
    fechada.pesando = false;
    fechada.novaPesagem = false;
    SituacaoPesagem jaConfirmada = aberta();
    jaConfirmada.novaPesagem = false;
    SituacaoPesagem semAutomatica = aberta();
    semAutomatica.automatica = false;
    SituacaoPesagem versao2 = aberta();
    versao2.podeOferecer = false;
    SituacaoPesagem minimo = aberta();
    minimo.pesoMinimo = 2;
    minimo.novaPesagem = false;
    const Caso casos[] = {
        {"fechada: nada mostrado, carga saiu rearma", fechada, quadro(0, true), false, Cor::Nenhuma, false, false, true},
        {"fechada: carga ainda na balança", fechada, quadro(12, true), false, Cor::Nenhuma, false, false, false},
        {"instável acima do mínimo: amarelo", aberta(), quadro(12, false), true, Cor::Amarelo, false, false, true},
        {"instável abaixo do mínimo: vermelho", minimo, quadro(1.5, false), true, Cor::Vermelho, false, false, true},
        {"estável: verde e confirma", aberta(3.3), quadro(12.5, true), true, Cor::Verde, true, true, true},
        {"estável sem automática: só oferece", semAutomatica, quadro(12.5, true), true, Cor::Verde, true, false, true},
        {"já confirmada: não oferece de novo", jaConfirmada, quadro(12.5, true), true, Cor::Verde, false, false, false},
        {"líquido negativo: vermelho, nada oferecido", aberta(3.3), quadro(2, true), true, Cor::Vermelho, false, false, true},
        {"versão 2 sem mensagem: mostra, não confirma", versao2, quadro(12.5, true), true, Cor::Verde, false, false, true},
        {"estável zero depois de confirmar rearma", jaConfirmada, quadro(0, true), true, Cor::Verde, false, false, true},
    };
    for (const Caso& c : casos) {
        const Decisao d = DecideGenerica(c.q, c.s);
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(d.mostra, c.mostra);
        if (c.mostra) EXPECT_EQ(d.cor, c.cor);
        EXPECT_EQ(d.oferece, c.oferece);
        EXPECT_EQ(d.confirma, c.confirma);
        EXPECT_EQ(d.novaPesagem, c.nova);
    }
    const Decisao d = DecideGenerica(quadro(12.5, true), aberta(3.3));
    EXPECT_EQ(Kg3(d.liquido), "9.200");
    EXPECT_EQ(Kg3(d.pesoGravar), "9.200");
}

TEST(LeituraGenerica, ValidarNovaPesagemComparaComOGrid) {
    SituacaoPesagem s = aberta();
    s.validarNovaPesagem = true;
    s.pesoGrid = 12.5;
    Decisao igual = DecideGenerica(quadro(12.504, true), s);
    EXPECT_FALSE(igual.novaPesagem);
    EXPECT_FALSE(igual.confirma);
    EXPECT_FALSE(igual.validarNovaPesagem);
    Decisao outro = DecideGenerica(quadro(13, true), s);
    EXPECT_TRUE(outro.confirma);
}

TEST(Requisicao, SoConfirmaPesoDecodificadoAcimaDeZero) {
    EXPECT_TRUE(ConfirmaRequisicao(Quadro{true, 12.5, false}));
    EXPECT_FALSE(ConfirmaRequisicao(Quadro{true, 0, true}));
    EXPECT_FALSE(ConfirmaRequisicao(Quadro{false, 12.5, true}));
}

TEST(LeituraFixa, ConfirmaNaSegundaLeituraEstavelIgual) {
    devices::TLeituraFixa estavel{true, "001250", "E", true, 12.5, true};
    devices::TLeituraFixa outra{true, "001300", "E", true, 13.0, true};
    devices::TLeituraFixa instavel{true, "001250", "M", true, 12.5, false};
    MemoriaFixa m;
    SituacaoPesagem s = aberta();
    struct Passo {
        devices::TLeituraFixa l;
        bool confirma;
        Cor cor;
    } passos[] = {
        {instavel, false, Cor::Amarelo}, {estavel, false, Cor::Verde}, {outra, false, Cor::Verde},
        {outra, true, Cor::Verde},
    };
    int i = 0;
    for (const Passo& p : passos) {
        const Decisao d = DecideFixa(p.l, s, m);
        EXPECT_EQ(d.confirma, p.confirma) << "passo " << i;
        EXPECT_EQ(d.cor, p.cor) << "passo " << i;
        s.novaPesagem = d.novaPesagem;
        if (d.confirma) s.novaPesagem = false;  // the confirmation clears it
        ++i;
    }
    // the next equal readings do not confirm again; an unstable one re-arms
    EXPECT_FALSE(DecideFixa(outra, s, m).confirma);
    EXPECT_FALSE(DecideFixa(outra, s, m).confirma);
    EXPECT_TRUE(DecideFixa(instavel, s, m).novaPesagem);
    // a closed weighing ignores frames; a frame that does not qualify changes nothing
    SituacaoPesagem fechada = s;
    fechada.pesando = false;
    EXPECT_FALSE(DecideFixa(estavel, fechada, m).mostra);
    EXPECT_FALSE(DecideFixa(devices::TLeituraFixa{}, aberta(), m).mostra);
}
