// Box labels after a booking, through the real station and the virtual label printer on a
// loopback port: the destination's label and the line's label byte for byte, a missing or
// inactive layout (message, booking kept), a printer that refuses (booking rolled back).
#include "fixture.h"

#include "label-printer/VirtualPrinter.h"
#include "labels/QuarteioImpressora.h"
#include "platform/format/Format.h"

using namespace stationtest;

namespace {

// Adds to the plant a chain from the order to destination 10, the layouts 70 (destination) and 80
// (line), and a virtual printer. A test switches on the label it wants, then abreManual() opens
// the station, manual() books a weight and trabalhos() collects what reached the printer. The
// station is pointed at that printer by its address, so the bytes compared have gone over a real
// socket.
class EtiquetaCaixa : public Estacao {
protected:
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the port
    // actually taken is part of impressora.address(). The printer starts with the fixture object,
    // before SetUp(), which is why SetUp() has to check ok().
    labelprinter::PrinterThread impressora{[] {
        labelprinter::Options o;
        o.port = 0;
        return o;
    }()};

    void SetUp() override {
        Estacao::SetUp();
        ASSERT_TRUE(impressora.ok());
        produtosPesaveis();
        balancaSemRede();
        // Three days before hoje (10/03/2026) gives 07/03/2026, the date the destination's label
        // must print. A date different from the production day shows that the label takes the
        // right one.
        db.exec("UPDATE VORKA_PCP.ORDEM_PRODUCAO SET DATA_ABATE = :D", {{"D", Variant::date(hoje - 3)}});
        // The context carries its own copy of the order, which the update of the table does not
        // reach.
        contexto.ordem.DATA_ABATE = Variant::date(hoje - 3);
        // the order's sales order goes to a market that prints layout 70
        db.insert("VORKA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", 10}, {"DESCRICAO", "Exportação"}, {"SIGLA", "EX"},
                                              {"IMPRIME_ETIQUETA", 1}, {"LAYOUT_ETIQUETA", 70}});
        // Sales order 1 names destination 10, and the item below ties it to table 1 and product 1,
        // the pair the plant's order has. Without either row nothing leads from the order to the
        // destination.
        db.insert("VORKA_VEN.ORDEM_VENDA", {{"ID_ORDEM_VENDA", 1}, {"CODIGO_EMPRESA", 1}, {"ID_DESTINO_ABATE", 10}});
        db.insert("VORKA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", 1}, {"ID_TABELA_PCP", 1}, {"SEQUENCIAL_PRODUTO", 1},
                                                {"ID_ORDEM_VENDA", 1}});
        // Record 2 is the fixed-width one: its constant fills 11 characters exactly, the date of
        // 10 is padded to 12 and "^FS" to 5. The padding after the date stays in the line, while
        // the two blanks after "^FS" are trimmed.
        layout(70, "SELECT D.PESO, O.DATA_ABATE FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.ORDEM_PRODUCAO O "
                   "WHERE O.ID_ORDEM_PRODUCAO = D.ID_ORDEM_PRODUCAO AND O.DATA_ABATE = :DATA_ABATE "
                   "AND TRUNC(D.DATA_MOVIMENTO) = :DATA_PRODUCAO ORDER BY D.NUMERO",
               {{1, 0, {{"C", "^XA^FO20,20^A0N,40^FD", "", 0}, {"V", "PESO", "FM999G990D000", 0}, {"C", "^FS", "", 0}}},
                {2, 1, {{"C", "^FO20,80^FD", "", 11}, {"V", "DATA_ABATE", "DD/MM/YYYY", 12}, {"C", "^FS", "", 5}}},
                {3, 0, {{"C", "^XZ", "", 0}}}});
        // the line's label, one per piece of the order, weights in fixed-width fields
        layout(80, "SELECT NUMERO, PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO ORDER BY NUMERO",
               {{1, 1, {{"C", "^XA^FD", "", 6}, {"V", "NUMERO", "FM0000", 4}, {"V", "PESO", "9G990D00", 10}, {"C", "^FS", "", 3}}},
                {2, 0, {{"C", "^XZ", "", 0}}}});
        // Both layouts now exist but the destination prints nothing, so a test of the line's label
        // gets a single job.
        db.exec("UPDATE VORKA_PEC.DESTINO_ABATE SET IMPRIME_ETIQUETA = 0");
    }

    // With tipo "C" conteudo is literal text; with "V" it names a column of the layout's
    // statement, written with formato. tamanho is the field's width and is left 0 in records that
    // are not fixed.
    struct Campo {
        const char* tipo;
        const char* conteudo;
        const char* formato;
        int tamanho;
    };
    // One output line of the label, ended by CR LF; fixo 1 makes its fields take their tamanho.
    struct Registro {
        int ordem;
        int fixo;
        std::vector<Campo> campos;
    };
    // Stores a layout as active, with its records and their fields. Ids are derived from the
    // parent's id, so a record's ordem and its number of fields must stay below 10 or ids could
    // collide.
    void layout(int id, const char* sql, const std::vector<Registro>& registros) {
        db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", id}, {"DESCRICAO", QStringLiteral("Layout %1").arg(id)},
                                           {"SQL", sql}, {"ATIVO", 1}});
        for (const Registro& r : registros) {
            // Layout 70, record 2 gives 702; that record's first field then gets 7021.
            const int idRegistro = id * 10 + r.ordem;
            db.insert("VORKA_VEN.LAYOUT_EXP_REGISTRO", {{"ID_LAYOUT_EXP_REGISTRO", idRegistro}, {"ID_LAYOUT_EXP", id},
                                                        {"ORDEM", r.ordem}, {"FIXO", r.fixo}});
            // Restarts for each record, so field order is counted from 1 within its own record.
            int ordem = 0;
            for (const Campo& c : r.campos) {
                ++ordem;
                db.insert("VORKA_VEN.LAYOUT_EXP_CAMPO", {{"ID_LAYOUT_EXP_CAMPO", idRegistro * 10 + ordem},
                                                         {"ID_LAYOUT_EXP_REGISTRO", idRegistro}, {"ORDEM", ordem},
                                                         {"TIPO", c.tipo}, {"CONTEUDO", c.conteudo},
                                                         {"FORMATO", c.formato}, {"TAMANHO", c.tamanho}});
            }
        }
    }
    // Opens the station ready for a typed weight: product, entry mode, then printer. Edit3Exit()
    // is called by hand because setting the text does not make the field lose focus.
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreManual() {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        f->cxRadioGroup1->Item(1)->click();
        f->F_PesagemQuarteioImpressora->ComboBox1->setCurrentText(impressora.address());
        return f;
    }
    // peso is the total for all pieces: 2469 with qtd 2 is booked as two pieces of 1234.5. The
    // handler runs inside this call, so callers can check v_erro and the tables right after it.
    static void manual(TF_PesagemDesossaDetalhe& f, const char* peso, double qtd = 1) {
        f.Edit2->setText(QString::fromLatin1(peso));
        f.nEdtQtdManual->setValue(qtd);
        f.B_ConfirmaClick(f.B_Confirma);
    }
    // The printer works on its own thread, so a job may arrive after the booking returns. The list
    // is handed back even when the 5 seconds run out, so callers check its size before indexing.
    QList<QByteArray> trabalhos(int n) {
        impressora.printer()->waitForJobs(n, 5000);
        return impressora.printer()->jobs();
    }
};

}  // namespace

// The destination's label: a record of constants around a weight with a decimal comma, a
// fixed-width record trimmed at its end, a closing record.
TEST_F(EtiquetaCaixa, DestinoByteAByte) {
    db.exec("UPDATE VORKA_PEC.DESTINO_ABATE SET IMPRIME_ETIQUETA = 1");
    auto f = abreManual();
    manual(*f, "12.5");
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 1);
    const auto jobs = trabalhos(1);
    ASSERT_EQ(jobs.size(), 1);
    // FM999G990D000 turns 12.5 into 12,500 without leading blanks, and the date is followed by its
    // two padding blanks.
    EXPECT_EQ(jobs[0], QByteArray("^XA^FO20,20^A0N,40^FD12,500^FS\r\n^FO20,80^FD07/03/2026  ^FS\r\n^XZ\r\n"));
}

// The line's label: one set of lines per row of its statement, fixed-width weights padded inside
// the line; both labels go out when both are configured.
TEST_F(EtiquetaCaixa, LinhaByteAByte) {
    // The line's label is configured through the context, not through the destination's row, which
    // stays switched off here.
    contexto.LOCALIZA_OP_SAID_PROD_CODBARRA = 1;
    contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 80;
    contexto.ETIQUETA_ATIVA = Variant(1);
    contexto.DESCRICAO_ETIQUETA = "Layout 80";
    auto f = abreManual();
    manual(*f, "2469", 2);
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    const auto jobs = trabalhos(1);
    ASSERT_EQ(jobs.size(), 1);
    // Each row runs through both records, yet all of it is one job. NUMERO 1 becomes 0001, and
    // 1.234,50 has 8 characters, so two blanks fill its width of 10 before "^FS".
    EXPECT_EQ(jobs[0], QByteArray("^XA^FD00011.234,50  ^FS\r\n^XZ\r\n^XA^FD00021.234,50  ^FS\r\n^XZ\r\n"));
}

// Missing or inactive layouts: the message at font 15, the failure marked, no label, the
// booking kept.
TEST_F(EtiquetaCaixa, LayoutAusenteOuInativoMantemAGravacao) {
    // sql damages the setup for one case; layoutLinha 0 means the line has no layout. The start of
    // nome decides whether the line's or the destination's label is under test.
    struct Caso {
        const char* nome;
        const char* sql;
        double layoutLinha;
        Variant ativaLinha;
        const char* mensagem;
    } casos[] = {
        {"destino sem layout", "UPDATE VORKA_PEC.DESTINO_ABATE SET LAYOUT_ETIQUETA = NULL", 0, Variant(),
         "É necessário configurar o Layout de Etiqueta no cadastro Destino do Abate!!!"},
        {"destino com layout inexistente", "UPDATE VORKA_PEC.DESTINO_ABATE SET LAYOUT_ETIQUETA = 99", 0,
         Variant(), "O Layout (99) encontra-se inativo! Por favor, verifique! "},
        {"destino com layout inativo", "UPDATE VORKA_VEN.LAYOUT_EXP SET ATIVO = 0 WHERE ID_LAYOUT_EXP = 70", 0, Variant(),
         "O Layout (70) encontra-se inativo! Por favor, verifique! "},
        {"linha sem layout", "UPDATE VORKA_VEN.LAYOUT_EXP SET ATIVO = 1", 0, Variant(),
         "É necessário configurar o Layout de Etiqueta no Cadastro de Linha de Produção!!!"},
        {"linha com layout inativo", "UPDATE VORKA_VEN.LAYOUT_EXP SET ATIVO = 1", 80, Variant(0),
         "O Layout (Layout 80) encontra-se inativo! Por favor, verifique! "},
    };
    // All cases share one database, so the bookings add up from case to case, 1 to 5.
    int gravadas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::resetSeams();
        const bool linha = QString::fromUtf8(c.nome).startsWith("linha");
        // Undoes what the previous case did to the destination and the layouts. It has to come
        // before c.sql, or the damage under test would be wiped out.
        db.exec(QStringLiteral("UPDATE VORKA_PEC.DESTINO_ABATE SET IMPRIME_ETIQUETA = %1, LAYOUT_ETIQUETA = 70").arg(linha ? 0 : 1));
        db.exec("UPDATE VORKA_VEN.LAYOUT_EXP SET ATIVO = 1");
        db.exec(c.sql);
        contexto.LOCALIZA_OP_SAID_PROD_CODBARRA = linha ? 1 : 0;
        contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = c.layoutLinha;
        contexto.ETIQUETA_ATIVA = c.ativaLinha;
        contexto.DESCRICAO_ETIQUETA = "Layout 80";
        auto f = abreManual();
        manual(*f, "3");
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), 15)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        // The count must grow by one even though v_erro is set: here the error concerns the label,
        // not the booking.
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), ++gravadas);
    }
    EXPECT_EQ(impressora.printer()->jobCount(), 0);
}

// A printer that refuses the connection cancels the booking: nothing of it stays, the operator
// reads why.
TEST_F(EtiquetaCaixa, ImpressoraRecusaDesfazAGravacao) {
    db.exec("UPDATE VORKA_PEC.DESTINO_ABATE SET IMPRIME_ETIQUETA = 1");
    // Changes a copy of the current options, so that everything but the refusal stays as it was.
    labelprinter::Options o = impressora.printer()->options();
    o.refuse = true;
    impressora.printer()->setOptions(o);
    auto f = abreManual();
    // Prepared beforehand, because the message comes up inside manual().
    testsupport::answerResult(platform::mrOk);
    // Two pieces, so that a count of 0 also covers a rollback that would leave one of them behind.
    manual(*f, "12.5", 2);
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
    // mostrou() compares whole texts; here the beginning comes from the connection error, so only
    // the ending, the caption and the printer's address are checked.
    bool achou = false;
    for (const auto& m : testsupport::messages())
        if (m.text.endsWith("\nProblemas ao confirmar processo. Processo cancelado!") && m.caption == ".:: Erro ::." &&
            m.text.contains("impressora " + impressora.address()))  // which of the line's printers
            achou = true;
    EXPECT_TRUE(achou) << textos().join(" | ").toStdString();
    EXPECT_EQ(impressora.printer()->jobCount(), 0);
}
