// Production booked through the plug-in as the host runs it: boxes weighed on the simulated scale
// and booked by the automatic weighing, checked in the database.
#include "fixture.h"

#include "oradb/database.h"
#include "oradb/query.h"

#include <QLabel>
#include <QWidget>

using namespace acceptance;
using testsupport::Row;

namespace {

// Rows of a query as "a|b|c" lines, read on the schema owner's session.
QStringList linhas(oradb::Session& s, const QString& sql, const Row& binds = {}) {
    oradb::Database base(QStringLiteral("Verificacao"));
    base.attach(&s);
    QStringList r;
    {
        oradb::Query q;
        q.setDatabaseName(QStringLiteral("Verificacao"));
        q.SQL.setText(sql);
        for (const auto& [nome, valor] : binds) q.ParamByName(nome).setValue(valor);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList c;
            for (int i = 0; i < q.FieldCount(); ++i) c << q.Fields(i).AsString();
            r << c.join(QLatin1Char('|'));
        }
    }
    base.detach();
    return r;
}

}  // namespace

// Three boxes on the scale, the last a rack of three pieces: one row a piece, numbered on from
// the order's last row, the rack's net weight split in whole grams with the remainder on the
// last piece; the order is marked in production; each booking prints the line's label (the
// order's last piece, weight with a decimal comma) at the virtual printer.
TEST_F(Aceite, CaixasPesadasNaBalanca) {
    const bool ok = naEstacao(kLinhaBalanca, [&](QWidget* estacao) {
        ASSERT_TRUE(produto(estacao, QStringLiteral("1010")));
        EXPECT_TRUE(caixa(estacao, 21.64));
        EXPECT_TRUE(caixa(estacao, 16.2));
        EXPECT_TRUE(caixa(estacao, 10, 3));  // the trolley's 3.3 kg once (the rack adds none): 6.7 kg net
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(linhas(*dono, QStringLiteral(
                  "SELECT D.NUMERO, D.PESO, P.CODIGO_PRODUTO, D.FORMA_ENTRADA, D.USUARIO, D.NOME_TERMINAL,"
                  " TRUNC(D.DATA_MOVIMENTO) - TRUNC(SYSDATE) FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_VEN.PRODUTO P"
                  " WHERE P.SEQUENCIAL_PRODUTO = D.SEQUENCIAL_PRODUTO AND D.ID_ORDEM_PRODUCAO = :O ORDER BY D.NUMERO"),
                     {{"O", kOrdem}}),
              QStringList({"1|18.34|1010|B|OPERADOR|ACEITE01|0", "2|12.9|1010|B|OPERADOR|ACEITE01|0",
                           "3|2.233|1010|B|OPERADOR|ACEITE01|0", "4|2.233|1010|B|OPERADOR|ACEITE01|0",
                           "5|2.234|1010|B|OPERADOR|ACEITE01|0"}));
    EXPECT_EQ(dono->scalar("SELECT SUM(PESO) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31").toString(), "37.94");
    EXPECT_EQ(dono->scalar("SELECT COUNT(DISTINCT ID_PESAGEM_DESOSSA) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31").toInt(), 5);
    EXPECT_EQ(dono->scalar("SELECT SITUACAO FROM VORKA_PCP.ORDEM_PRODUCAO WHERE ID_ORDEM_PRODUCAO = 31").toString(), "P");
    auto etiqueta = [](const char* peso, const char* numero) {
        return QByteArray("^XA^CI27\r\n^FO40,40^A0N,40,40^FDPicanha resfriada^FS\r\n^FO40,100^A0N,60,60^FD") + peso +
               " KG^FS\r\n^FO40,180^BCN,80,Y,N,N^FD" + numero + "^FS^XZ\r\n";
    };
    EXPECT_EQ(etiquetas(3), QList<QByteArray>({etiqueta("18,340", "000001"), etiqueta("12,900", "000002"),
                                               etiqueta("2,234", "000005")}));
    EXPECT_TRUE(testsupport::unanswered().isEmpty()) << testsupport::unanswered().join(" | ").toStdString();
}

// The label printer switched off: the box is not booked (its label goes out inside the booking)
// and the operator is told; once the printer is back, the same box is booked and labelled.
TEST_F(Aceite, ImpressoraDesligadaNadaGravado) {
    const QString endereco = impressora.endereco;
    const QString porta = endereco.section(QLatin1Char(':'), -1);
    const QString linhas = QStringLiteral("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 31");
    const bool ok = naEstacao(kLinhaBalanca, [&](QWidget* estacao) {
        ASSERT_TRUE(produto(estacao, QStringLiteral("1010")));
        impressora.para();
        pesa(21.64);
        ASSERT_TRUE(testsupport::waitFor([] {
            for (const auto& m : testsupport::messages())
                if (m.text.endsWith(QStringLiteral("\nProblemas ao confirmar processo. Processo cancelado!"))) return true;
            return false;
        }, 10000));
        EXPECT_EQ(conta(linhas), 0);
        // the box leaves the scale, and the station sees it leave before it comes back: a load
        // is offered again only after an empty scale
        pesa(0);
        auto* bruto = estacao->findChild<QLabel*>(QStringLiteral("Label8"));
        ASSERT_TRUE(bruto);
        ASSERT_TRUE(testsupport::waitFor([&] { return bruto->text() == QLatin1String("0.000"); }));
        ASSERT_TRUE(impressora.inicia(QStringLiteral(LABEL_PRINTER_PATH),
                                      {"--port", porta, "--folder", pasta(QStringLiteral("etiquetas"))}));
        EXPECT_TRUE(caixa(estacao, 21.64));
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(conta(linhas), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA_LOG WHERE ID_ORDEM_PRODUCAO = 31"), 0);
    const auto jobs = etiquetas(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs[0].contains("^FD18,340 KG^FS")) << jobs[0].toStdString();
}
