// Hook racks and pallets at the real station on a fresh database: the rack-label list of a rack
// weighed as one lot of quarters (counters, minimum rule, OK/close refusals, F12), the
// confirmation that books one piece per listed label, and the server booking of a pallet.
#include "fixture.h"

#include "platform/ui/Modal.h"
#include "production/station/LeituraEtiqueta.h"

#include <QKeyEvent>
#include <QTest>
#include <QSignalBlocker>

using namespace stationtest;

namespace {

class Gancheira : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
    }
    void TearDown() override {
        delete F_PesagemDesossaLeituraEtiqueta;
        Estacao::TearDown();
    }
    // The station in mode Leitor e Balança with a checked rack of `pecas` pieces.
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreGancheira(int pecas) {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        f->cxRadioGroup1->setItemIndex(3);
        f->cbGancheira->setChecked(true);
        f->cbGancheiraClick();
        const QSignalBlocker semEvento(f->SpinGancheira);
        f->SpinGancheira->setValue(pecas);
        return f;
    }
    // One quarter label as the quarter reading leaves the station before it joins the list.
    static void quarto(TF_PesagemDesossaDetalhe& f, const QString& codigo, double registro, double banda, int peca) {
        f.CodBarra = codigo;
        f.id_registro_abate = registro;
        f.banda = banda;
        f.tipo_peca = peca;
        f.id_carcaca_pesagem = registro * 10;
        f.id_endereco_almoxarifado = 0;
        f.IncluiEtiquetaGancheira(1, 2, 3);
    }
    static QStringList contadores() {
        auto* l = F_PesagemDesossaLeituraEtiqueta;
        return {l->lblLidas->text(), l->lblGancheira->text(), l->lblRestantes->text()};
    }
};

const QString kMinimo2 = QStringLiteral("Existem 2 Etiquetas da Rastreabilidade lidas!\nA quantidade mínima deve ser 2!");

}  // namespace

// The list opens with the first label, counts what was read against the rack's pieces and
// refuses a label beyond them.
TEST_F(Gancheira, ListaContaAsEtiquetas) {
    auto f = abreGancheira(3);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    ASSERT_NE(F_PesagemDesossaLeituraEtiqueta, nullptr);
    EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta->windowTitle(), "Etiquetas Lidas");
    EXPECT_TRUE(F_PesagemDesossaLeituraEtiqueta->isVisible());
    EXPECT_EQ(contadores(), (QStringList{"001", "003", "002"}));
    quarto(*f, "R000000000012B1", 12, 2, 1);
    quarto(*f, "R000000000013A2", 13, 1, 2);
    EXPECT_EQ(contadores(), (QStringList{"003", "003", "000"}));
    oradb::Query& q = F_PesagemDesossaLeituraEtiqueta->qEtq;
    ASSERT_TRUE(q.Locate("ID_ETIQUETA", {Variant(2)}));
    EXPECT_EQ(q.FieldByName("CODBAR_ETIQUETA").AsString(), "R000000000012B1");
    EXPECT_EQ(q.FieldByName("BANDA").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("ID_CARCACA_PESAGEM").AsInteger(), 120);
    EXPECT_EQ(q.FieldByName("ID_ORDEM_PRODUCAO").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("SEQUENCIAL_PRODUTO").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("ID_QUALIDADE").AsInteger(), 3);
    EXPECT_TRUE(F_PesagemDesossaLeituraEtiqueta->ContemEtiqueta("R000000000013A2"));
    EXPECT_FALSE(F_PesagemDesossaLeituraEtiqueta->ContemEtiqueta("R000000000013B2"));

    f->v_erro = false;
    quarto(*f, "R000000000013B2", 13, 2, 2);
    EXPECT_TRUE(mostrou("Já foram lidas todas as 3 etiquetas informadas na Gancheira!\n"
                        "Pese o Produto ou aumente a quantidade de Peças da Gancheira.",
                        20));
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta->Lidas(), 3);
}

// The rack's spin never goes below the labels read: lowering it is refused and it returns to the
// list's count; raising it widens the list; only while the list exists.
TEST_F(Gancheira, MinimoDaGancheira) {
    auto f = abreGancheira(4);
    f->SpinGancheira->setValue(2);  // no list yet: nothing to check
    EXPECT_TRUE(testsupport::messages().empty());
    f->SpinGancheira->setValue(4);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    quarto(*f, "R000000000012B1", 12, 2, 1);
    struct Caso {
        int valor;
        bool recusa;
        int espinho;
        QStringList contadores;
    } casos[] = {
        {1, true, 4, {"002", "004", "002"}},
        {3, false, 3, {"002", "003", "001"}},
        {1, true, 3, {"002", "003", "001"}},
        {4, false, 4, {"002", "004", "002"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        testsupport::clearMessages();
        f->SpinGancheira->setValue(c.valor);
        EXPECT_EQ(mostrou(kMinimo2, 25), c.recusa);
        EXPECT_EQ(f->SpinGancheira->value(), c.espinho);
        EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta->qtd_registros, c.espinho);
        EXPECT_EQ(contadores(), c.contadores);
    }
}

// Lowering the spin to exactly the labels read completes the rack at once: no refusal, the list
// is hidden by the completion and waits for the weighing.
TEST_F(Gancheira, EspinhoIgualAsLidasConclui) {
    auto f = abreGancheira(3);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    quarto(*f, "R000000000012B1", 12, 2, 1);
    f->SpinGancheira->setValue(2);
    EXPECT_FALSE(mostrou(kMinimo2));
    ASSERT_NE(F_PesagemDesossaLeituraEtiqueta, nullptr);
    EXPECT_EQ(contadores(), (QStringList{"002", "002", "000"}));
}

// OK with fewer labels than pieces is refused with its message; the window's close button is
// refused; Cancel closes the list with its result.
TEST_F(Gancheira, OkFecharECancelar) {
    auto f = abreGancheira(3);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    auto* lista = F_PesagemDesossaLeituraEtiqueta;
    lista->SpeedButton2->click();
    EXPECT_TRUE(mostrou("Foram lidas 1 etiquetas. Porém foi informado 3 peças na gancheira!\n"
                        "Cancele a operação ou complete a leitura!",
                        20));
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->ModalResult(), platform::mrNone);

    testsupport::clearMessages();
    lista->close();
    EXPECT_TRUE(mostrou("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão \"Cancela\" para sair desse tela!"));
    EXPECT_TRUE(lista->isVisible());

    lista->SpeedButton1->click();
    EXPECT_EQ(lista->ModalResult(), platform::mrCancel);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta, lista);  // the next reading frees it
}

// F12 switches the manual label field on and off; a keyboard-wedge reader keeps it on.
TEST_F(Gancheira, F12EtiquetaManual) {
    auto f = abreGancheira(3);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    auto* lista = F_PesagemDesossaLeituraEtiqueta;
    EXPECT_FALSE(lista->edtCodBarManual->isEnabled());
    QTest::keyClick(lista, Qt::Key_F12);
    EXPECT_TRUE(lista->cbCodBarManual->isChecked());
    EXPECT_TRUE(lista->edtCodBarManual->isEnabled());
    lista->edtCodBarManual->setText("ABC");
    QTest::keyClick(lista, Qt::Key_F12);
    EXPECT_FALSE(lista->cbCodBarManual->isChecked());
    EXPECT_FALSE(lista->edtCodBarManual->isEnabled());
    EXPECT_TRUE(lista->edtCodBarManual->text().isEmpty());

    // keyboard wedge in a reader mode: checked and locked when the list shows
    lista->hide();
    f->parametroPeriferico.TipoLeitor = "L";
    f->CheckBox2->setChecked(true);
    lista->show();
    EXPECT_TRUE(lista->cbCodBarManual->isChecked());
    EXPECT_FALSE(lista->cbCodBarManual->isEnabled());
    EXPECT_TRUE(lista->edtCodBarManual->isEnabled());
}

// The confirmation of a complete rack books one piece per listed label with that label's raw
// material and a share of the rack tare, then frees the list.
TEST_F(Gancheira, ConfirmacaoGravaUmaPecaPorEtiqueta) {
    auto f = abreGancheira(2);
    f->edtTaraGancheira->setValue(1.001);
    quarto(*f, "R000000000012A1", 12, 1, 1);
    quarto(*f, "R000000000013B2", 13, 2, 2);
    ASSERT_NE(F_PesagemDesossaLeituraEtiqueta, nullptr);
    // the station's own raw material differs from both rows
    f->id_registro_abate = 99;
    f->banda = 1;
    f->CodBarra = "R000000000099A1";
    f->Edit6->setText(f->CodBarra);
    f->LeuEtiquetaRastreabilidade = true;
    f->ChkPesagemManual->setChecked(true);
    f->Nova_Pesagem = true;
    f->Edit2->setText("10.001");
    f->B_Confirma->setEnabled(true);
    f->B_ConfirmaClick(f->B_Confirma);
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    oradb::Query q(&db.owner());
    q.SQL.setText("SELECT NUMERO, PESO, ETIQUETA_RASTREABILIDADE, ID_REGISTRO_ABATE, BANDA, TARA_GANCHEIRA, ID_ORDEM_PRODUCAO "
                  "FROM VORKA_PEC.PESAGEM_DESOSSA ORDER BY NUMERO");
    q.Open();
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList c;
        for (int i = 0; i < q.FieldCount(); ++i) c << q.Fields(i).AsString();
        linhas << c.join(';');
    }
    EXPECT_EQ(linhas, (QStringList{"1;5;R000000000012A1;12;1;0.5;1", "2;5.001;R000000000013B2;13;2;0.5;1"}));
    EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta, nullptr);
    EXPECT_FALSE(f->leituraRastreabilidadeAberta);
}
