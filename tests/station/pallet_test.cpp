// Pallet feeding through the real station on a fresh database: a hanging-rail pallet weighed as a
// whole and shared among its boxes in whole grams, grouped-by-lot labels that consume one box or
// regroup several, the refusals that keep the list loaded, and failures that leave nothing behind.
#include "fixture.h"

#include "oradb/database.h"
#include "platform/ui/Modal.h"
#include "production/station/MensagensPesagemDesossa.h"

using namespace stationtest;

namespace {

class Pallet : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        contexto.FORMA_ENTRADA_PADRAO = QStringLiteral("A");
        db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"DESCRICAO", "Câmara"}, {"CODIGO_EMPRESA", 1}});
        db.insert("VORKA_VEN.LINHA", {{"CODIGO_LINHA", 1}, {"DESCRICAO", "Tendal"}, {"ORIGEM", "T"}});
        db.insert("VORKA_VEN.LINHA", {{"CODIGO_LINHA", 2}, {"DESCRICAO", "Cortes"}, {"ORIGEM", "C"}});
        db.exec("UPDATE VORKA_VEN.PRODUTO SET CODIGO_LINHA = 1");
        db.insert("VORKA_PCP.PALLET", {{"ID_PALLET", 1}, {"CODIGO_EMPRESA", 1}});
    }

    // A raw-material box of product 1010 in the company's storeroom.
    void caixa(int id, const char* numero, double peso, Row extra = {}) {
        Row r = {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", numero}, {"SEQUENCIAL_PRODUTO", 1}, {"PESO", peso},
                 {"CODIGO_ALMOXARIFADO", 1}, {"DATA_PRODUCAO", Variant::date(hoje - 1)}, {"QUANTIDADE", 1},
                 {"ID_LINHA_PRODUCAO", 1}};
        for (const auto& e : extra) {
            auto it = std::find_if(r.begin(), r.end(), [&](const auto& c) { return c.first == e.first; });
            if (it != r.end()) it->second = e.second;
            else r.push_back(e);
        }
        db.insert("VORKA_PCP.LOTE_ENTRADA", r);
    }
    void palletTendal() {
        caixa(11, "90000011", 10, {{"ID_PALLET", 1}});
        caixa(12, "90000012", 20, {{"ID_PALLET", 1}});
        caixa(13, "90000013", 30, {{"ID_PALLET", 1}});
    }
    // Boxes of production table 1: 12 and 15 kg on pallet 2, then 18 kg on none.
    void lotesAgrupados() {
        db.insert("VORKA_PCP.PALLET", {{"ID_PALLET", 2}, {"CODIGO_EMPRESA", 1}});
        caixa(21, "90000021", 12, {{"ID_TABELA_PCP", 1}, {"ID_PALLET", 2}});
        caixa(22, "90000022", 15, {{"ID_TABELA_PCP", 1}, {"ID_PALLET", 2}});
        caixa(23, "90000023", 18, {{"ID_TABELA_PCP", 1}, {"DATA_PRODUCAO", Variant::date(hoje)}});
    }
    static constexpr const char* kAgrupado = "OP00000000100001010";

    std::unique_ptr<TF_PesagemDesossaDetalhe> estacao() {
        auto f = abre();
        EXPECT_EQ(f->cxRadioGroup1->ItemIndex(), 3);
        return f;
    }
    // The label read as the reading hands it over: the code in the field, then the feeding.
    static bool le(TF_PesagemDesossaDetalhe& f, const char* codigo) {
        f.CodBarra = QString::fromLatin1(codigo);
        f.Edit6->setText(f.CodBarra);
        f.v_erro = false;
        if (codigo[0] == 'P') {
            f.ValidandoPallet = true;
            f.vLendoPalletTendal = f.alimentarPalletTendal();
            f.ValidandoPallet = false;
            return f.vLendoPalletTendal;
        }
        f.vLendoPalletAgrupadoPorLote = f.alimentarPalletAgrupadoPorLote();
        return f.vLendoPalletAgrupadoPorLote;
    }
    // A stable weight confirmed with F5.
    static void pesa(TF_PesagemDesossaDetalhe& f, double peso) {
        f.Peso_Gravar = peso;
        f.Nova_Pesagem = true;
        f.B_Confirma->setEnabled(true);  // as the acquisition does when it offers a weight
        f.B_ConfirmaClick(f.B_Confirma);
    }
    QStringList consulta(const QString& sql) {
        QStringList l;
        oradb::Query q(&db.owner());
        q.SQL.setText(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
        return l;
    }
    // Boxes as weight : cancelled : pallet, lightest first.
    QStringList caixas() {
        return consulta("SELECT PESO || ':' || CANCELADO || ':' || NVL(ID_PALLET, 0) FROM VORKA_PCP.LOTE_ENTRADA "
                        "ORDER BY PESO, ID_LOTE_ENTRADA");
    }
    // Production rows as consumed box's weight : booked weight.
    QStringList consumidas() {
        return consulta("SELECT L.PESO || ':' || D.PESO FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.LOTE_ENTRADA L "
                        "WHERE D.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA ORDER BY D.NUMERO");
    }
    QStringList linhas(const char* colunas = "ID_LOTE_ENTRADA || ':' || PESO") {
        return consulta(QStringLiteral("SELECT %1 FROM VORKA_PEC.PESAGEM_DESOSSA ORDER BY NUMERO").arg(QLatin1String(colunas)));
    }
    QString desmontado(int pallet) {
        return db.scalar(QStringLiteral("SELECT NVL2(DATA_DESMONTAGEM, 'S', 'N') FROM VORKA_PCP.PALLET WHERE ID_PALLET = %1").arg(pallet))
            .toString();
    }
};

}  // namespace

// 10, 20 and 30 kg weighed together at 59.900: shares rounded to the gram, the last box takes
// what is left; every box consumed and the emptied pallet taken apart, in one booking.
TEST_F(Pallet, TendalRepartePesoEDesmonta) {
    palletTendal();
    auto f = estacao();
    ASSERT_TRUE(le(*f, "P1")) << textos().join(" | ").toStdString();
    ASSERT_EQ(f->cdsPalletTendal.size(), 3u);
    EXPECT_EQ(f->Edit3->text(), "1010");
    pesa(*f, 59.9);
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    EXPECT_EQ(linhas(), QStringList({"11:9.983", "12:19.967", "13:29.95"}));
    EXPECT_EQ(consulta("SELECT DISTINCT FORMA_ENTRADA || ':' || ID_ORDEM_PRODUCAO FROM VORKA_PEC.PESAGEM_DESOSSA"), QStringList({"A:1"}));
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "CANCELADO = 1"), 3);
    EXPECT_EQ(desmontado(1), "S");
    EXPECT_FALSE(f->vLendoPalletTendal);
    EXPECT_TRUE(f->cdsPalletTendal.empty());
    EXPECT_FALSE(oradb::Database::find("Data_Base")->InTransaction());
}

// What the rail feeding refuses when the label is read: an unknown pallet and one that weighs
// nothing with their messages; boxes of another product line, or a mode other than
// "Leitor e Balança", are silently not a rail pallet.
TEST_F(Pallet, TendalRecusadoNaLeitura) {
    struct Caso {
        const char* nome;
        const char* codigo;
        const char* prepara;
        int modo;
        const char* mensagem;  // null: silent
    } casos[] = {
        {"pallet inexistente", "P9", "", 3, "Pallet não Encontrado!"},
        {"código que não é número", "PX1", "", 3, "Pallet não Encontrado!"},
        {"peso total zero", "P1", "UPDATE VORKA_PCP.LOTE_ENTRADA SET PESO = 0", 3,
         "Não Existe(m) mais Etiqueta(s) para ser(em) lida(s) nesta O.P. Por favor verifique!"},
        {"outra linha de produto", "P1", "UPDATE VORKA_VEN.PRODUTO SET CODIGO_LINHA = 2", 3, nullptr},
        {"modo Leitor", "P1", "", 2, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::resetSeams();
        db.exec("DELETE FROM VORKA_PCP.LOTE_ENTRADA");
        db.exec("UPDATE VORKA_VEN.PRODUTO SET CODIGO_LINHA = 1");
        palletTendal();
        if (*c.prepara) db.exec(QString::fromUtf8(c.prepara));
        auto f = estacao();
        if (c.modo != 3) f->cxRadioGroup1->Item(c.modo)->click();
        EXPECT_FALSE(le(*f, c.codigo));
        EXPECT_EQ(f->v_erro, c.mensagem != nullptr);
        if (c.mensagem) EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), 20)) << textos().join(" | ").toStdString();
        else EXPECT_TRUE(testsupport::messages().empty()) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->cdsPalletTendal.empty());
    }
}

// A grouped label: the exact weight of one box consumes that box alone; otherwise the boxes
// taken in order are regrouped into a consumed box of the weight and one with the rest, and a
// pallet whose boxes were all taken is dismantled.
TEST_F(Pallet, AgrupadoPorLote) {
    struct Caso {
        double peso;
        QStringList caixas;   // weight : cancelled : pallet, after the booking, by weight
        const char* pallet2;  // dismantled?
        int copias;           // current-account movements copied so far (the newest box taken has one)
    } casos[] = {
        {15, {"12:0:2", "15:1:2", "18:0:0"}, "N", 0},
        {20, {"7:0:0", "18:0:0", "20:1:0"}, "S", 2},
        {45, {"45:1:0"}, "S", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.peso);
        db.exec("DELETE FROM VORKA_PCP.LOTE_ENTRADA");
        db.exec("DELETE FROM VORKA_PEC.PESAGEM_DESOSSA");
        db.exec("DELETE FROM VORKA_PCP.PALLET WHERE ID_PALLET = 2");
        lotesAgrupados();
        auto f = estacao();
        ASSERT_TRUE(le(*f, kAgrupado)) << textos().join(" | ").toStdString();
        EXPECT_EQ(f->cdsPalletAgrupadoPorLote.size(), 3u);
        EXPECT_EQ(f->vTipoEtqAgrupadaPorLote, "OP");
        pesa(*f, c.peso);
        EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
        // one production row of the weight, consuming the box of that weight
        EXPECT_EQ(consumidas(), QStringList({QString::number(c.peso) + ":" + QString::number(c.peso)}));
        EXPECT_EQ(caixas(), c.caixas);
        EXPECT_EQ(desmontado(2), c.pallet2);
        EXPECT_EQ(db.count("VORKA_VEN.CONTA_CORRENTE_PRODUTO", "QUANTIDADE2 = 1 AND HISTORICO IS NOT NULL"), c.copias);
        EXPECT_FALSE(f->vLendoPalletAgrupadoPorLote);
        EXPECT_FALSE(f->B_Confirma->isEnabled());
    }
}

// A weight of zero and one above the boxes' total are refused with their messages, write
// nothing and keep the list for the next weighing, which books normally.
TEST_F(Pallet, AgrupadoRecusaPesoEMantemLista) {
    lotesAgrupados();
    auto f = estacao();
    ASSERT_TRUE(le(*f, kAgrupado));
    struct Caso {
        double peso;
        const char* mensagem;
        int tamanho;
    } casos[] = {
        {0, "O Peso deve ser maior que zero!", 20},
        {45.001, "O Peso da Etiqueta informada é menor do que o peso informadado na pesagem!", 16},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.peso);
        testsupport::clearMessages();
        f->Edit6->setText(kAgrupado);  // the label still shown
        pesa(*f, c.peso);
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), c.tamanho)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        EXPECT_TRUE(f->vLendoPalletAgrupadoPorLote);
        EXPECT_EQ(f->cdsPalletAgrupadoPorLote.size(), 3u);
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
        EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA"), 3);
    }
    // the refusal before does not cancel this weighing
    f->Edit6->setText(kAgrupado);
    pesa(*f, 18);
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    EXPECT_EQ(consumidas(), QStringList({"18:18"}));
}

// Any failure of a pallet booking leaves the database as it was: no production row, no box
// consumed or regrouped, no pallet dismantled; the reading is cleared.
TEST_F(Pallet, FalhaNaoDeixaNada) {
    // the identifier the station's n-th production row of the next booking will take
    auto proximaPesagem = [&](int n) {
        return db.scalar("SELECT VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL FROM DUAL").toInt() + n;
    };
    auto ocupa = [&](int id) {
        db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                "VALUES (:ID, 99, 1, 1)",
                {{"ID", id}});
    };
    struct Caso {
        const char* nome;
        const char* codigo;
        std::function<void(TF_PesagemDesossaDetalhe&)> prepara;  // after the label was read
        bool erro;             // reported as a failure
        const char* mensagem;  // shown (start of the text)
    } casos[] = {
        {"caixa consumida por outra estação", "P1",
         [&](TF_PesagemDesossaDetalhe&) {
             db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                     "ID_LOTE_ENTRADA) VALUES (900, 99, 1, 1, 13)");
         },
         true, "Etiqueta já lida na Desossa!"},
        {"erro do banco na segunda caixa", "P1", [&](TF_PesagemDesossaDetalhe&) { ocupa(proximaPesagem(2)); }, true,
         nullptr},
        {"parcela acima do limite", "P1", [](TF_PesagemDesossaDetalhe&) {}, true, nullptr},
        {"transação aberta por outro", "P1",
         [](TF_PesagemDesossaDetalhe&) { oradb::Database::find("Data_Base")->StartTransaction(); }, true, nullptr},
        {"erro do banco depois do reagrupamento", kAgrupado, [&](TF_PesagemDesossaDetalhe&) { ocupa(proximaPesagem(1)); },
         true, nullptr},
        {"sem nova pesagem", "P1", [](TF_PesagemDesossaDetalhe& f) { f.Nova_Pesagem = false; }, false, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::resetSeams();
        db.exec("DELETE FROM VORKA_PEC.PESAGEM_DESOSSA");
        db.exec("DELETE FROM VORKA_PCP.LOTE_ENTRADA");
        db.exec("DELETE FROM VORKA_PCP.PALLET WHERE ID_PALLET = 2");
        // 20 kg at most: the 30 kg box's share is out of limits
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET LIMITE_PESO_MAXIMO = %1")
                    .arg(QString::fromUtf8(c.nome).startsWith("parcela") ? 100 : 1000));
        palletTendal();
        lotesAgrupados();
        const QStringList antes = caixas();
        auto f = estacao();
        ASSERT_TRUE(le(*f, c.codigo)) << textos().join(" | ").toStdString();
        f->Peso_Gravar = c.codigo[0] == 'P' ? 59.9 : 20;
        f->Nova_Pesagem = true;
        f->B_Confirma->setEnabled(true);
        c.prepara(*f);
        const int linhasAntes = db.count("VORKA_PEC.PESAGEM_DESOSSA");
        f->B_ConfirmaClick(f->B_Confirma);
        oradb::Database* base = oradb::Database::find("Data_Base");
        const bool alheia = QString::fromUtf8(c.nome).startsWith("transação");
        EXPECT_EQ(base->InTransaction(), alheia);
        if (alheia) base->Rollback();
        EXPECT_EQ(f->v_erro, c.erro);
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), linhasAntes);
        EXPECT_EQ(caixas(), antes);
        EXPECT_EQ(desmontado(1), "N");
        EXPECT_EQ(desmontado(2), "N");
        EXPECT_FALSE(f->vLendoPalletTendal);
        EXPECT_FALSE(f->vLendoPalletAgrupadoPorLote);
        if (c.mensagem) EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem))) << textos().join(" | ").toStdString();
    }
}
