// Hook racks and pallets at the real station on a fresh database: the rack-label list of a rack
// weighed as one lot of quarters (counters, minimum rule, OK/close refusals, F12), the
// confirmation that books one piece per listed label, and the server booking of a pallet.
#include "fixture.h"

#include "erp/package.h"
#include "platform/ui/Modal.h"
#include "production/station/LeituraEtiqueta.h"

#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <sqlite3.h>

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
    EXPECT_FALSE(F_PesagemDesossaLeituraEtiqueta->isVisible());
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
    EXPECT_FALSE(lista->isVisible());
    // freed: a later confirmation never books the cancelled labels
    EXPECT_EQ(F_PesagemDesossaLeituraEtiqueta, nullptr);
    EXPECT_FALSE(f->LendoEtiquetasGancheira());
    EXPECT_FALSE(f->leituraRastreabilidadeAberta);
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

namespace {

// Labelled raw-material boxes in the company's storeroom, hung on racks and stacked on pallets.
class Lote : public Gancheira {
protected:
    void SetUp() override {
        Gancheira::SetUp();
        db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 1}, {"DESCRICAO", "Câmara"}, {"CODIGO_EMPRESA", 1}});
        produto(3, "3030", "Acém");
    }
    void caixa(int id, int seq, double peso, Row extra = {}) {
        Row r = {{"ID_LOTE_ENTRADA", id}, {"NUMERO_CAIXA", QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0'))},
                 {"SEQUENCIAL_PRODUTO", seq}, {"PESO", peso}, {"CODIGO_ALMOXARIFADO", 1}, {"QUANTIDADE", 1},
                 {"CANCELADO", 0}, {"EXPEDIDO", 0}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_PCP.LOTE_ENTRADA", r);
    }
    void gancheira(int id, std::initializer_list<int> caixas, Row extra = {}) {
        Row r = {{"ID_GANCHEIRA", id}, {"SEQUENCIAL_PRODUTO", 1}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_PCP.GANCHEIRA", r);
        for (int c : caixas) caixa(c, 1, 5 + c % 10, {{"ID_GANCHEIRA", id}});
    }
    void pallet(int id, const std::vector<std::pair<int, std::pair<int, double>>>& caixas) {
        db.insert("VORKA_PCP.PALLET", {{"ID_PALLET", id}, {"CODIGO_EMPRESA", 1}});
        for (const auto& [c, produtoPeso] : caixas) caixa(c, produtoPeso.first, produtoPeso.second, {{"ID_PALLET", id}});
    }
    // The station in mode Leitor with a label read.
    std::unique_ptr<TF_PesagemDesossaDetalhe> abreLeitor() {
        auto f = abre();
        f->cxRadioGroup1->Item(2)->click();
        EXPECT_EQ(f->cxRadioGroup1->ItemIndex(), 2);
        return f;
    }
    // A code read as the reader hands it over: through the station's dispatch by prefix.
    static void le(TF_PesagemDesossaDetalhe& f, const QString& codigo) { f.LerCodigoBarraAcumulado(codigo); }
    QStringList producao() {
        QStringList l;
        oradb::Query q(&db.owner());
        q.SQL.setText("SELECT NUMERO || ';' || PESO || ';' || ID_LOTE_ENTRADA || ';' || FORMA_ENTRADA FROM VORKA_PEC.PESAGEM_DESOSSA "
                      "WHERE ID_ORDEM_PRODUCAO = 1 ORDER BY NUMERO");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) l << q.Fields(0).AsString();
        return l;
    }
    qint64 canceladas() { return db.count("VORKA_PCP.LOTE_ENTRADA", "CANCELADO = 1"); }
};

}  // namespace

// Rack and pallet labels refused before anything is read: unknown or malformed ids, a dismantled
// rack with its date and user, a pallet outside mode Leitor.
TEST_F(Lote, EtiquetasRecusadas) {
    gancheira(5, {11, 12}, {{"DATA_DESMONTAGEM", Variant::date(hoje - 2)}, {"USUARIO_DESMONTAGEM", "FULANO"}});
    pallet(7, {{21, {1, 10}}});
    struct Caso {
        const char* codigo;
        int modo;
        const char* mensagem;
        int tamanho;
    } casos[] = {
        {"G999", 2, "A Etiqueta de Gancheira não Encontrada no Sistema! ", 20},
        {"GX1", 2, "Etiqueta inválida!", 27},
        {"G5", 2, "Etiqueta da Gancheira já foi desmontada em 08/03/2026 pelo usuário FULANO! ", 18},
        {"P999", 2, "Não foi encontrado o Pallet 999, verifique se o mesmo foi desmontado!", 16},
        {"P7A", 2, "Etiqueta inválida!", 27},
        {"P7", 0, "É Necessário informar a Forma de Entrada Leitor para a leitura de Pallet! ", 20},
    };
    auto f = abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        testsupport::clearMessages();
        f->cxRadioGroup1->setItemIndex(c.modo);
        le(*f, QString::fromLatin1(c.codigo));
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), c.tamanho)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        EXPECT_TRUE(f->Edit6->text().isEmpty());
        EXPECT_TRUE(f->CodBarra.isEmpty());
    }
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
    EXPECT_EQ(canceladas(), 0);
}

// A pallet with a product outside the order's family is refused naming only that product, before
// anything is written; the pallet stays as it was. Closing the station meanwhile is refused.
TEST_F(Lote, PalletForaDaFamilia) {
    db.exec("UPDATE VORKA.CONFIG_VORKA SET UTILIZA_RENDIMENTO = 1");
    db.exec("DELETE VORKA_PCP.FAMILIA_MATERIA_PRIMA WHERE CODIGO_MATERIAL = 300");
    pallet(7, {{21, {1, 10}}, {22, {3, 20}}, {23, {3, 30}}, {24, {1, 12}}});
    auto f = abreLeitor();
    bool fechou = true;
    testsupport::answerNext([&](QWidget* w) {
        f->close();
        fechou = !f->isVisible();
        static_cast<QDialog*>(w)->done(platform::mrOk);
    });
    le(*f, "P7");
    EXPECT_TRUE(mostrou("O(s) Produto(s) 3030 não pertence à Família Bovinos", 27)) << textos().join(" | ").toStdString();
    EXPECT_FALSE(fechou);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->v_erro);
    EXPECT_FALSE(f->ValidandoPallet);
    EXPECT_FALSE(f->pnlProgresso->isVisibleTo(f.get()));
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_PALLET = 7 AND CANCELADO = 0"), 4);
    EXPECT_TRUE(db.scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 7").isNull());
}

// A pallet read whole: one row per box with the box's weight, every box consumed, the pallet
// dismantled; a box consumed before is left out; reading it again finds nothing left.
TEST_F(Lote, PalletGravadoInteiro) {
    pallet(7, {{21, {1, 10}}, {22, {2, 20}}, {23, {1, 30}}, {24, {2, 5}}});
    db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, ID_LOTE_ENTRADA) "
            "VALUES (900, 99, 1, 5, 24)");
    auto f = abreLeitor();
    le(*f, "P7");
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    EXPECT_FALSE(f->lendo_pallet);
    EXPECT_FALSE(oradb::Database::find("Data_Base")->InTransaction());
    EXPECT_EQ(f->ProgressBarProgressoValidacao->maximum(), 3);
    EXPECT_FALSE(f->pnlProgresso->isVisibleTo(f.get()));
    // by product code, then box: 1010 (21, 23), 205 (22)
    EXPECT_EQ(producao(), (QStringList{"1;10;21;L", "2;30;23;L", "3;20;22;L"}));
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA IN (21, 22, 23) AND CANCELADO = 1"), 3);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ETIQUETA_RASTREABILIDADE = '00000022' AND SEQUENCIAL_PRODUTO = 2"), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE NOME_TERMINAL = 'TERM01'").toInt(), 3);
    EXPECT_FALSE(db.scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 7").isNull());

    le(*f, "P7");
    EXPECT_TRUE(mostrou("Não foi encontrado o Pallet 7, verifique se o mesmo foi desmontado!", 16));
    EXPECT_EQ(producao().size(), 3);
}

// The batch owns its transaction alone: with another transaction open on the session the pallet
// is refused, nothing is written and that transaction is neither committed nor rolled back.
TEST_F(Lote, TransacaoAlheiaNaoEAdotada) {
    pallet(7, {{21, {1, 10}}});
    gancheira(5, {11});
    auto f = abreLeitor();
    oradb::Database* base = oradb::Database::find("Data_Base");
    base->StartTransaction();
    db.owner().execute("UPDATE VORKA_PCP.PALLET SET USUARIO_CRIACAO = 'ALHEIO' WHERE ID_PALLET = 7");
    for (const char* codigo : {"P7", "G5"}) {
        SCOPED_TRACE(codigo);
        le(*f, codigo);
        EXPECT_TRUE(f->v_erro);
        EXPECT_TRUE(base->InTransaction());
        EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
    }
    base->Rollback();
    EXPECT_TRUE(db.scalar("SELECT USUARIO_CRIACAO FROM VORKA_PCP.PALLET WHERE ID_PALLET = 7").isNull());
}

// A station process for the test below: reads pallet 7 in mode Leitor on the database file
// GANCHEIRA_FILHO_DB; with GANCHEIRA_FILHO_MARCA it says when it is ready and waits for the go.
TEST(GancheiraProcesso, Filho) {
    const QString arquivo = qEnvironmentVariable("GANCHEIRA_FILHO_DB");
    if (arquivo.isEmpty()) GTEST_SKIP() << "a station process of the pallet test";
    erp::registerPackages();
    auto sessao = oradb::Session::openOwner(arquivo);
    testsupport::SharedDatabase compartilhada(*sessao);
    sessao->execute(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;"));
    TF_PesagemDesossaDetalhe f;
    f.Contexto = contextoDaOrdem(qEnvironmentVariable("GANCHEIRA_FILHO_DATA").toDouble());
    f.show();
    f.cxRadioGroup1->Item(2)->click();
    ASSERT_EQ(f.cxRadioGroup1->ItemIndex(), 2);
    const QString marca = qEnvironmentVariable("GANCHEIRA_FILHO_MARCA");
    if (!marca.isEmpty()) {
        QFile(marca + ".pronto").open(QIODevice::WriteOnly);
        ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(marca + ".vai"); }, 60000));
    }
    f.CodBarra = QStringLiteral("P7");
    f.Edit6->setText(f.CodBarra);
    f.LeEtiquetaPallet();
    EXPECT_FALSE(f.v_erro);
}

namespace {

// True while another connection holds the file's write lock: taking it without waiting fails.
bool escrevendo(const QString& arquivo) {
    sqlite3* h = nullptr;
    bool preso = false;
    if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 0);
        preso = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK;
        if (!preso) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(h);
    return preso;
}

QString integridade(const QString& arquivo) {
    sqlite3* h = nullptr;
    QString r;
    if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) r += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(h);
    return r;
}

}  // namespace

// A pallet booking killed with SIGKILL while it holds the write lock leaves the pallet whole and
// no rows; read again to the end, it is booked whole.
TEST_F(Lote, PalletMortoNoMeioNaoDeixaNada) {
    std::vector<std::pair<int, std::pair<int, double>>> caixas;
    for (int i = 0; i < 300; ++i) caixas.push_back({1000 + i, {1 + i % 2, 10 + i % 7}});
    pallet(7, caixas);
    QTemporaryDir marcas;
    auto posto = [&](bool comMarca) {
        auto* p = new QProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ClientName", "TERM01");
        env.insert("GANCHEIRA_FILHO_DB", db.file());
        env.insert("GANCHEIRA_FILHO_DATA", QString::number(hoje));
        if (comMarca) env.insert("GANCHEIRA_FILHO_MARCA", marcas.filePath("m"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=GancheiraProcesso.Filho"});
        return std::unique_ptr<QProcess>(p);
    };
    auto morto = posto(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(marcas.filePath("m.pronto")); }, 60000));
    QFile(marcas.filePath("m.vai")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(testsupport::waitFor([&] { return escrevendo(db.file()); }, 60000));
    morto->kill();
    ASSERT_TRUE(morto->waitForFinished(10000));
    EXPECT_EQ(morto->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA"), 0);
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_PALLET = 7 AND CANCELADO = 0"), 300);
    EXPECT_TRUE(db.scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 7").isNull());
    EXPECT_EQ(integridade(db.file()), "ok");

    auto inteiro = posto(false);
    ASSERT_TRUE(inteiro->waitForFinished(120000));
    EXPECT_EQ(inteiro->exitCode(), 0);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA", "ID_ORDEM_PRODUCAO = 1"), 300);
    // the dismantled pallet lets its boxes go
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA BETWEEN 1000 AND 1299 AND CANCELADO = 1"), 300);
    EXPECT_FALSE(db.scalar("SELECT DATA_DESMONTAGEM FROM VORKA_PCP.PALLET WHERE ID_PALLET = 7").isNull());
}

// A rack read in mode Leitor books each of its boxes at once, all in one transaction.
TEST_F(Lote, GancheiraGravadaInteira) {
    gancheira(5, {11, 12, 13});
    auto f = abreLeitor();
    le(*f, "G5");
    EXPECT_FALSE(f->v_erro) << textos().join(" | ").toStdString();
    EXPECT_FALSE(f->lendo_gancheira);
    EXPECT_FALSE(oradb::Database::find("Data_Base")->InTransaction());
    EXPECT_EQ(producao(), (QStringList{"1;6;11;L", "2;7;12;L", "3;8;13;L"}));
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_GANCHEIRA = 5 AND CANCELADO = 1"), 3);
}

// A rack whose second box was consumed meanwhile books nothing: the first box's row is undone
// and the other boxes stay unconsumed.
TEST_F(Lote, GancheiraComCaixaConsumidaNaoGravaNada) {
    gancheira(5, {11, 12, 13});
    db.exec("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, ID_LOTE_ENTRADA) "
            "VALUES (900, 99, 1, 7, 12)");
    auto f = abreLeitor();
    le(*f, "G5");
    EXPECT_TRUE(mostrou("Etiqueta já lida na Desossa!")) << textos().join(" | ").toStdString();
    EXPECT_TRUE(f->v_erro);
    EXPECT_TRUE(f->erroEtqGancheira);
    EXPECT_FALSE(f->lendo_gancheira);
    EXPECT_FALSE(oradb::Database::find("Data_Base")->InTransaction());
    EXPECT_TRUE(producao().isEmpty());
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "ID_GANCHEIRA = 5 AND CANCELADO = 0"), 3);
}
