// The box confirmation through the real station on a fresh database: weight limits, pieces
// split in grams, piece numbering, refusals that write nothing, rollback of a failed booking,
// automatic quartering and a box another station consumed meanwhile.
#include "fixture.h"

#include "platform/files/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include "platform/media/Sound.h"
#include "platform/ui/Modal.h"
#include "production/station/MensagensPesagemDesossa.h"

using namespace stationtest;
using testsupport::answerNext;

namespace {

class Confirmacao : public Estacao {
protected:
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        balancaSemRede();
        // the two sounds as files, so that the history tells them apart
        platform::files::setWorkFolder(trabalho.path());
        for (const char* som : {"Erro.wav", "ok.wav"}) {
            QFile arquivo(platform::files::inWorkFolder(QString::fromLatin1(som)));
            arquivo.open(QIODevice::WriteOnly);
        }
    }
    void TearDown() override {
        platform::files::setWorkFolder(QString());
        Estacao::TearDown();
    }
    QTemporaryDir trabalho;
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreManual() {
        auto f = abre();
        f->Edit3->setText("1010");
        f->Edit3Exit();
        f->cxRadioGroup1->Item(1)->click();
        return f;
    }
    // Weighs by hand: weight and quantity typed, F5.
    static void manual(TF_PesagemDesossaDetalhe& f, const char* peso, double qtd = 1) {
        f.Edit2->setText(QString::fromLatin1(peso));
        f.nEdtQtdManual->setValue(qtd);
        f.B_ConfirmaClick(f.B_Confirma);
    }
    QStringList linhas(const char* colunas = "NUMERO || ':' || PESO") {
        QStringList l;
        oradb::Query q(&db.owner());
        q.SQL.setText(QStringLiteral("SELECT %1 FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 1 ORDER BY NUMERO")
                          .arg(QLatin1String(colunas)));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
        return l;
    }
};

}  // namespace

// Pieces weighed by hand: whole grams, the last piece takes the remainder; the quantity is
// truncated; numbers follow on per order; the rows carry the mode and the user.
TEST_F(Confirmacao, ManualDivideEmPecasENumera) {
    auto f = abreManual();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 1);
    testsupport::JournalCapture journal;
    manual(*f, "10.001", 3);
    EXPECT_EQ(linhas(), QStringList({"1:3.333", "2:3.333", "3:3.335"}));
    // the booking in the system journal: order, the rows' ids, box numbers, weight, labels
    const auto booked = journal.entries("booking");
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked[0].value("DESOSSA_ORDER"), "1");
    EXPECT_EQ(booked[0].value("DESOSSA_BOX"), "1,2,3");
    EXPECT_EQ(booked[0].value("DESOSSA_WEIGHT_KG"), "10.001");
    EXPECT_EQ(booked[0].value("DESOSSA_IDS"), linhas("ID_PESAGEM_DESOSSA").join(','));
    EXPECT_EQ(booked[0].value("PRIORITY"), "6");
    EXPECT_EQ(booked[0].value("SYSLOG_IDENTIFIER"), "desossa");
    manual(*f, "5", 2);
    EXPECT_EQ(linhas(), QStringList({"1:3.333", "2:3.333", "3:3.335", "4:2.5", "5:2.5"}));
    manual(*f, "2.002", 0);
    EXPECT_EQ(linhas().mid(5), QStringList({"6:2.002"}));
    // every row (Oracle orders a DISTINCT query only by what it selects)
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT FORMA_ENTRADA || USUARIO || NOME_TERMINAL) || ':' || MIN(FORMA_ENTRADA || USUARIO || "
                        "NOME_TERMINAL) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 1").toString(),
              "1:M" + usuario + "TERM01");
    EXPECT_FALSE(f->v_erro);
    EXPECT_EQ(f->Peso_Gravar, 0);
    EXPECT_EQ(f->numero_carcaca, 7);
    EXPECT_TRUE(f->Nova_Pesagem);
    EXPECT_EQ(platform::sound::history().filter("ok.wav").size(), 3);
}

// Mode Balança: gross weight 20 kg, minimum 90 %, maximum 10 %: the bounds are booked, a
// hundredth outside is refused with its warning (the station's "." and ",", whatever the
// process's separators) and writes nothing; the cancelled warning's log row names the refused
// weighing, never a row of the grid.
TEST_F(Confirmacao, LimitesDePesoNaBalanca) {
    db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET PESO_BRUTO = 20 WHERE CODIGO_PRODUTO = '1010'"));
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET LIMITE_PESO_MINIMO = 90, LIMITE_PESO_MAXIMO = 10"));
    auto f = abre();
    f->Edit3->setText("1010");
    f->Edit3Exit();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 0);
    struct Caso {
        double peso;
        const char* aviso;  // null: booked
    } casos[] = {
        {17.99, "Peso Inválido !!! 17.99 abaixo do peso mínimo 18.00"},
        {18.00, nullptr},
        {22.00, nullptr},
        {22.01, "Peso Inválido !!! 22.01 acima do peso máximo 22.00"},
    };
    int gravadas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.peso);
        f->v_erro = false;
        f->Nova_Pesagem = true;
        f->Peso_Gravar = c.peso;
        f->B_Confirma->setEnabled(true);  // as the acquisition does when it offers a weight
        QString mostrado;
        if (c.aviso)
            answerNext([&](QWidget* w) {
                auto* m = qobject_cast<TF_MensagensPesagemDesossa*>(w);
                ASSERT_NE(m, nullptr);
                mostrado = m->Label1->text();
                m->B_Cancelar->click();
            });
        f->B_ConfirmaClick(f->B_Confirma);
        if (c.aviso) {
            EXPECT_EQ(mostrado, QString::fromUtf8(c.aviso));
            EXPECT_TRUE(f->v_erro);
            EXPECT_TRUE(f->Mensagem.startsWith("PESO INVÁLIDO - ID_PESAGEM: "));
        } else {
            ++gravadas;
            EXPECT_FALSE(f->v_erro);
        }
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), gravadas);
    }
    EXPECT_EQ(linhas("PESO || FORMA_ENTRADA"), QStringList({"18B", "22B"}));
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA_LOG"), 2);  // the cancelled warnings
    oradb::Query log(&db.owner());
    log.SQL.setText(QStringLiteral("SELECT ID_PESAGEM_DESOSSA, DESCRICAO FROM VORKA_PEC.PESAGEM_DESOSSA_LOG "
                                   "ORDER BY ID_PESAGEM_DESOSSA_LOG"));
    log.Open();
    QStringList pesos;
    for (log.First(); !log.Eof(); log.Next()) {
        const QString id = log.Fields(0).AsString();
        const QString descricao = log.Fields(1).AsString();
        EXPECT_FALSE(id.isEmpty());
        EXPECT_TRUE(descricao.startsWith("PESO INVÁLIDO - ID_PESAGEM: " + id + " NÚMERO: ")) << descricao.toStdString();
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_PESAGEM_DESOSSA = " + id), 0);
        pesos << descricao.section(QStringLiteral("PESO: "), 1);
    }
    EXPECT_EQ(pesos, QStringList({"17.99 ", "22.01 "}));
}

// Refusals before the booking: their message, the error sound, v_erro, nothing written.
TEST_F(Confirmacao, RecusasNaoGravam) {
    struct Caso {
        const char* nome;
        const char* prepara;
        const char* desfaz;
        const char* mensagem;
    } casos[] = {
        {"tabela concluída", "UPDATE VORKA_PCP.TABELA_PCP SET SITUACAO = 'C'", "UPDATE VORKA_PCP.TABELA_PCP SET SITUACAO = 'A'",
         "Operação não Permitida! Ordem de Produção já conclúida! "},
        {"fora da família", "UPDATE VORKA_PCP.FAMILIA_MATERIA_PRIMA SET ID_FAMILIA = 8",
         "UPDATE VORKA_PCP.FAMILIA_MATERIA_PRIMA SET ID_FAMILIA = 7", "O Produto 1010 não pertence à Família Bovinos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::resetSeams();
        db.exec(QString::fromUtf8(c.prepara));
        auto f = abreManual();
        platform::sound::clearHistory();
        manual(*f, "4.5");
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), 27)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
        db.exec(QString::fromUtf8(c.desfaz));
    }
    testsupport::resetSeams();
    contexto.ordem.ID_FAMILIA = 0;
    auto f = abreManual();
    f->Edit3->clear();
    manual(*f, "4.5");
    EXPECT_TRUE(mostrou(QStringLiteral("É necessário informar o produto!"), 27));
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
}

// A database error on the second piece rolls the first back; the station reports it, marks the
// failure with the error sound and re-arms.
TEST_F(Confirmacao, ErroNaSegundaPecaDesfazTudo) {
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                           "VALUES (2, 99, 1, 1)"));
    auto f = abreManual();
    platform::sound::clearHistory();
    testsupport::answerResult(platform::mrOk);
    manual(*f, "6", 2);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO = 1"), 0);
    EXPECT_TRUE(f->v_erro);
    EXPECT_TRUE(platform::sound::history().contains("Erro.wav"));
    EXPECT_TRUE(platform::sound::history().filter("ok.wav").isEmpty());
    bool achou = false;
    for (const auto& m : testsupport::messages())
        if (m.text.endsWith("\nProblemas ao confirmar processo. Processo cancelado!") && m.caption == ".:: Erro ::.") achou = true;
    EXPECT_TRUE(achou) << textos().join(" | ").toStdString();
    EXPECT_FALSE(db.owner().inTransaction());
    // the next weighing books normally (its first identifier was taken before the failed booking)
    db.exec(QStringLiteral("DELETE FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = 99"));
    f->v_erro = false;
    manual(*f, "6", 1);
    EXPECT_EQ(linhas(), QStringList({"1:6"}));
}

// A product quartered automatically: the quarter row, its numbered box, the production row
// pointing at it and the box consumed, all in one booking.
TEST_F(Confirmacao, QuarteioAutomatico) {
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET GERAR_ESTOQUE_ABATE = 'X'"));
    db.insert("VORKA_PCP.REGRA_QUARTEIO_AUTOMATICO", {{"SEQUENCIAL_PRODUTO", 1}, {"ATIVO", 1}});
    db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"FORMATO_NUMERO_CAIXA", "000000"}, {"IMPRIME_EMPRESA", 1}});
    db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET DIAS_VALIDADE = 30 WHERE SEQUENCIAL_PRODUTO = 1"));
    auto f = abreManual();
    manual(*f, "7.25");
    ASSERT_EQ(db.count("VORKA_PCP.QUARTEIO"), 1);
    EXPECT_EQ(db.scalar("SELECT ORIGEM || FORMA_PESAGEM || PESO FROM VORKA_PCP.QUARTEIO").toString(), "DQ7.25");
    EXPECT_EQ(db.scalar("SELECT L.NUMERO_CAIXA || ':' || L.ORIGEM || ':' || L.CANCELADO FROM VORKA_PCP.LOTE_ENTRADA L, "
                        "VORKA_PCP.QUARTEIO Q WHERE L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA").toString(),
              "000001001:QA:1");
    EXPECT_EQ(db.scalar("SELECT L.DATA_VALIDADE FROM VORKA_PCP.LOTE_ENTRADA L").toDateTime(), hoje + 30);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_PCP.QUARTEIO Q "
                        "WHERE D.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA").toInt(), 1);
}

// A raw-material box consumed by another station after this one read it is refused inside
// the booking: nothing of this confirmation stays.
TEST_F(Confirmacao, CaixaJaConsumidaPorOutraEstacao) {
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 50}, {"NUMERO_CAIXA", "00000050"}, {"SEQUENCIAL_PRODUTO", 2}, {"PESO", 20}});
    auto f = abreManual();
    f->id_lote_entrada = 50;
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "ID_LOTE_ENTRADA) VALUES (900, 99, 1, 20, 50)"));
    testsupport::answerResult(platform::mrOk);
    manual(*f, "3");
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO = 1"), 0);
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.scalar("SELECT CANCELADO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 50").toInt(), 0);
}

// While a piece is booked the grid's current row is in edit with the product on screen; the
// reopen after the booking shows the rows as written.
TEST_F(Confirmacao, GradeEmEdicaoComOProdutoDaTela) {
    auto f = abreManual();
    manual(*f, "4");
    f->Label13->setText(QStringLiteral("Picanha maturada"));
    std::vector<std::pair<oradb::DataSetState, QString>> fechamentos;
    f->Q_Principal.BeforeClose = [&](oradb::Query& q) {
        fechamentos.emplace_back(q.State(), q.FieldByName(QStringLiteral("DESCRICAO_PRODUTO")).AsString());
    };
    manual(*f, "5");
    f->Q_Principal.BeforeClose = nullptr;
    ASSERT_FALSE(fechamentos.empty());
    EXPECT_EQ(fechamentos.front().first, oradb::DataSetState::Edit);
    EXPECT_EQ(fechamentos.front().second, "Picanha maturada");
    EXPECT_EQ(f->Q_Principal.State(), oradb::DataSetState::Browse);
    EXPECT_EQ(f->Q_Principal.FieldByName(QStringLiteral("DESCRICAO_PRODUTO")).AsString(), "Picanha");
    EXPECT_EQ(linhas(), QStringList({"1:4", "2:5"}));
    // the grid holds the rows as written, the newest first
    ASSERT_EQ(f->DBGrid1->model()->rowCount(), 2);
    EXPECT_EQ(f->Q_Principal.FieldByName(QStringLiteral("NUMERO")).AsInteger(), 2);
}

// The RFID tag read is released by a booking when the reader is in use and a tag was read; the
// tag row is registered first when unknown; a booking rolled back keeps the link.
TEST_F(Confirmacao, LiberaTagRfidAoGravar) {
    const char* const vinculo = "NVL(ID_REGISTRO_ABATE, 0) || ':' || NVL(BANDA, 0) || ':' || NVL(ID_LOTE_ENTRADA, 0) || ':' || "
                                "NVL(ID_CARCACA_PESAGEM, 0) || ':' || CODIGO_EMPRESA";
    struct Caso {
        bool usaRfid;
        const char* tag;
        const char* esperado;  // the tag row after the booking, empty when none
        bool pesou;
    } casos[] = {
        {true, "E200A1", "0:0:0:0:1", true},   // linked tag released
        {true, "E200B2", "0:0:0:0:1", true},   // unknown tag: registered, unlinked
        {false, "E200A1", "5:1:7:9:1", false}, // reader not in use
        {true, "0", "", false},                // no tag read
        {true, "", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tag) + (c.usaRfid ? " rfid" : ""));
        db.exec(QStringLiteral("DELETE FROM VORKA_PCP.TAG_RFID"));
        db.insert("VORKA_PCP.TAG_RFID", {{"ID_TAG_RFID", 900}, {"CODIGO_EMPRESA", 1}, {"RFID", "E200A1"}, {"ID_REGISTRO_ABATE", 5},
                                         {"BANDA", 1}, {"ID_LOTE_ENTRADA", 7}, {"ID_CARCACA_PESAGEM", 9}});
        auto f = abreManual();
        f->utiliza_rfid = c.usaRfid;
        f->UltimaTag = QString::fromLatin1(c.tag);
        manual(*f, "4");
        EXPECT_FALSE(f->v_erro);
        EXPECT_EQ(f->pesouRFID, c.pesou);
        const QString tag = QString::fromLatin1(c.tag);
        const QString linha = tag.isEmpty() || tag == "0"
                                  ? QString()
                                  : db.scalar(QStringLiteral("SELECT %1 FROM VORKA_PCP.TAG_RFID WHERE RFID = :R").arg(QLatin1String(vinculo)),
                                              {{"R", tag}}).toString();
        EXPECT_EQ(linha, QString::fromLatin1(c.esperado));
        EXPECT_EQ(db.count("VORKA_PCP.TAG_RFID"), tag == "E200B2" ? 2 : 1);
        db.exec(QStringLiteral("DELETE FROM VORKA_PEC.PESAGEM_DESOSSA"));
    }
    // a booking that fails rolls the release back with it
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                           "SELECT VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL + 1, 99, 1, 1 FROM DUAL"));
    auto f = abreManual();
    f->utiliza_rfid = true;
    f->UltimaTag = QStringLiteral("E200A1");
    testsupport::answerResult(platform::mrOk);
    manual(*f, "6");
    EXPECT_TRUE(f->v_erro);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO = 1"), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT %1 FROM VORKA_PCP.TAG_RFID WHERE RFID = 'E200A1'").arg(QLatin1String(vinculo))).toString(),
              "5:1:7:9:1");
}
