// The weighing station through the real screen on a fresh database: starting mode, per-mode
// enabling, totals, tares, product / lot / species refusals and the weighing warning.
#include "fixture.h"

#include "labels/PortaImpressao.h"
#include "labels/QuarteioImpressora.h"
#include "platform/files/IniFile.h"
#include "production/station/MensagensPesagemDesossa.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace stationtest;
using testsupport::answerNext;

// Line default, slaughter date and the user's manual rights decide the starting mode.
TEST_F(Estacao, ModoInicial) {
    balancaSemRede();
    struct Caso {
        const char* forma;
        bool dataAbate;
        bool manual;
        int modo;
    } casos[] = {
        {"", false, true, 0}, {"B", true, true, 2}, {"M", false, true, 1}, {"M", true, true, 2},
        {"M", false, false, 0}, {"L", false, true, 2}, {"A", true, true, 3},
    };
    for (const Caso& c : casos) {
        permissoes(1, 1, c.manual ? 1 : 0, 1);
        contexto.FORMA_ENTRADA_PADRAO = QString::fromLatin1(c.forma);
        contexto.ordem.DATA_ABATE = c.dataAbate ? Variant::date(hoje - 1) : Variant();
        auto f = abre();
        SCOPED_TRACE(testing::Message() << c.forma << " abate " << c.dataAbate << " manual " << c.manual);
        EXPECT_EQ(f->cxRadioGroup1->ItemIndex(), c.modo);
        EXPECT_EQ(f->cxRadioGroup1->Item(1)->isEnabled(), c.manual);
    }
}

// What each mode shows and enables on the screen; a request/response scale hides automatic
// weighing and keeps the confirmation enabled.
TEST_F(Estacao, HabilitacaoPorModo) {
    balancaSemRede();
    struct Caso {
        const char* forma;
        bool requisicao;
        bool etiqueta, qtdManual, tara, f1, peso, confirma, automatica;
    } casos[] = {
        {"B", false, false, false, true, true, true, false, true},
        {"B", true, false, false, true, true, true, true, false},
        {"M", false, false, true, false, false, false, true, true},
        {"L", false, true, false, false, false, false, false, true},
        {"A", false, true, false, true, false, true, false, true},
    };
    for (const Caso& c : casos) {
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA_ITEM SET PROTOCOLO_CAPTURA_PESO = :P"),
                {{"P", c.requisicao ? 1 : 0}});
        contexto.FORMA_ENTRADA_PADRAO = QString::fromLatin1(c.forma);
        auto f = abre();
        SCOPED_TRACE(testing::Message() << c.forma << " requisicao " << c.requisicao);
        EXPECT_EQ(f->Panel_Etiqueta->isVisibleTo(f.get()), c.etiqueta);
        EXPECT_EQ(f->pnlQtdManual->isVisibleTo(f.get()), c.qtdManual);
        EXPECT_EQ(f->Panel3->isVisibleTo(f.get()), c.tara);
        EXPECT_EQ(f->pnlPeso->isVisibleTo(f.get()), c.peso);
        EXPECT_EQ(f->SpeedButton10->isEnabled(), c.f1);
        EXPECT_EQ(f->B_Confirma->isEnabled(), c.confirma);
        EXPECT_EQ(f->CheckBox1->isVisibleTo(f.get()), c.automatica);
        EXPECT_FALSE(f->Pesando);
        // Leitor e Balança: the switch stays disabled; the label reading opens the weighing
        EXPECT_EQ(f->SpeedButton10->text(), QLatin1String(c.forma) == QLatin1String("A") ? "F1-E&ncerrar" : "F1-&Abrir");
        EXPECT_EQ(f->verifica_forma_entrada, QLatin1String(c.forma) != QLatin1String("M"));
    }
}

// An order whose product moves by lot ("L") opens with that product in the field, validated, and
// the lot search shown, in the modes without label reading alone; other products leave it empty.
TEST_F(Estacao, ProdutoDaOrdemMovimentadoPorLote) {
    balancaSemRede();
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET EXIGE_PRODUTO_MATERIA_PRIMA_OP = 1"));
    struct Caso {
        const char* forma;           // line default
        const char* movimentacao;    // of the order's product
        const char* produto;         // Edit3 after the station opened
        const char* descricao;       // Label13
    } casos[] = {
        {"B", "L", "1010", "Picanha"}, {"M", "L", "1010", "Picanha"}, {"A", "L", "1010", "Picanha"},
        {"L", "L", "", "-"},           {"B", "S", "", "-"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + " " + c.movimentacao);
        db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = :F WHERE CODIGO_PRODUTO = '1010'"),
                {{"F", c.movimentacao}});
        testsupport::clearMessages();
        contexto.FORMA_ENTRADA_PADRAO = QString::fromLatin1(c.forma);
        auto f = abre();
        EXPECT_EQ(f->Edit3->text(), c.produto);
        EXPECT_EQ(f->Label13->text(), c.descricao);
        EXPECT_FALSE(f->v_erro);
        EXPECT_EQ(!f->btnOp->isHidden(), *c.produto != 0);
        EXPECT_TRUE(textos().isEmpty()) << textos().join(" | ").toStdString();
    }
}

// "&Impressora" shows the quartering printer's port choice.
TEST_F(Estacao, ImpressoraDoQuarteio) {
    balancaSemRede();
    auto f = abre();
    QString aberta;
    answerNext([&](QWidget* w) {
        aberta = w->objectName();
        static_cast<QDialog*>(w)->done(platform::mrOk);
    });
    f->b_Impressora->click();
    EXPECT_EQ(aberta, f->F_PesagemQuarteioImpressora->objectName());
    EXPECT_FALSE(aberta.isEmpty());
}

// The quartering printer's port when the station opens: the first of the list, the choice kept by
// the port dialog, and above both the station's own workstation setting.
TEST_F(Estacao, PortaDaImpressoraDoQuarteio) {
    balancaSemRede();
    struct Caso {
        const char* nome;
        const char* portIni;         // PORT.INI, the dialog's key ("" = none)
        const char* portaImpressora; // PORTIMPRESSORA.INI, the station's key ("" = none)
        const char* outraTela;       // PORTIMPRESSORA.INI, another screen's key
        const char* porta;
    } casos[] = {
        {"nada guardado", "", "", "", "PRN"},
        {"escolha do diálogo", "LPT2", "", "", "LPT2"},
        {"ajuste da estação", "", "127.0.0.1:9100", "", "127.0.0.1:9100"},
        {"ajuste vence a escolha", "LPT2", "COM3", "", "COM3"},
        {"ajuste de outra tela", "", "", "LPT3", "PRN"},
    };
    for (const Caso& c : casos) {
        QFile::remove(trabalho.filePath(QStringLiteral("PORT.INI")));
        QFile::remove(ArquivoPortaImpressora());
        if (*c.portIni)
            platform::files::TIniFile(trabalho.filePath(QStringLiteral("PORT.INI")))
                .WriteString(QStringLiteral("F_PesagemQuarteioImpressora"), QStringLiteral("PORT"), QString::fromUtf8(c.portIni));
        if (*c.portaImpressora) GravaPortaImpressora(QStringLiteral("F_PesagemDesossaDetalhe"), QString::fromUtf8(c.portaImpressora));
        if (*c.outraTela) GravaPortaImpressora(QStringLiteral("F_PesagemDesossaRetorno"), QString::fromUtf8(c.outraTela));
        auto f = abre();
        EXPECT_EQ(f->F_PesagemQuarteioImpressora->ComboBox1->currentText(), QString::fromUtf8(c.porta)) << c.nome;
    }
}

// The order's destinations merge into one row where the strictest requirement wins; the label
// layouts in use (destination, produced materials, the line's entry label) select the graphic
// packages, for the station and for the graphics dialog.
TEST_F(Estacao, DestinoEGraficosDaOrdem) {
    balancaSemRede();
    contexto.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 701;
    struct Destino {
        int id, layout, ph;
        double minimo, limite;
        int dataAbate, imprime, cronologia, mesMaximo;
        const char* tipo;
        int interno;
    } destinos[] = {
        {1, 501, 1, 5.4, 5.8, 1, 0, 0, 0, "E", 0},
        {2, 502, 1, 5.5, 6.0, 0, 1, 0, 0, "E", 0},
        {3, 503, 0, 0, 0, 0, 0, 1, 30, "D", 1},
        {4, 999, 1, 6.0, 6.1, 1, 1, 0, 0, "D", 0},  // neither a sales order's nor home market
    };
    for (const Destino& d : destinos)
        db.insert("VORKA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", d.id}, {"LAYOUT_ETIQUETA", d.layout}, {"PH", d.ph},
                                              {"MINIMO_PH", d.minimo}, {"LIMITE_PH", d.limite}, {"DATA_ABATE", d.dataAbate},
                                              {"IMPRIME_ETIQUETA", d.imprime}, {"EXIGENCIA_CRONOLOGIA", d.cronologia},
                                              {"MES_MINIMO_CRONOLOGIA", 0}, {"MES_MAXIMO_CRONOLOGIA", d.mesMaximo},
                                              {"TIPO_DESTINO", d.tipo}, {"MERCADO_INTERNO", d.interno}});
    for (int ov : {1, 2}) db.insert("VORKA_VEN.ORDEM_VENDA", {{"ID_ORDEM_VENDA", ov}, {"ID_DESTINO_ABATE", ov}});
    db.insert("VORKA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", 1}, {"ID_TABELA_PCP", 1}, {"ID_ORDEM_VENDA", 1}});
    db.insert("VORKA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", 2}, {"ID_TABELA_PCP", 1}, {"ID_ORDEM_VENDA", 2}});
    db.insert("VORKA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", 3}, {"ID_TABELA_PCP", 1}});
    // a box the order produced, whose material prints with layout 601
    db.insert("VORKA_MAT.MATERIAL", {{"CODIGO_MATERIAL", 100}, {"ID_LAYOUT_EXP", 601}});
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 5}, {"NUMERO_CAIXA", "0005"}, {"SEQUENCIAL_PRODUTO", 1}});
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "ID_LOTE_ENTRADA) VALUES (41, 1, 1, 10, 5)"));
    // packages: one per layout, one of a layout nobody uses
    const int layouts[][2] = {{501, 11}, {503, 13}, {601, 16}, {701, 17}, {999, 19}};
    for (const auto& l : layouts) {
        db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", l[0]}, {"DESCRICAO", QStringLiteral("Layout %1").arg(l[0])}});
        db.insert("VORKA_PCP.PACOTE_GRF", {{"ID_PACOTE_GRF", l[1]}, {"DESCRICAO", QStringLiteral("Pacote %1").arg(l[1])}});
        db.insert("VORKA_VEN.LAYOUT_EXP_GRF", {{"ID_LAYOUT_EXP", l[0]}, {"ID_PACOTE_GRF", l[1]}});
    }
    auto coluna = [](oradb::Query& q, const char* nome) {
        QList<double> v;
        for (int r = 0; r < q.rowCount(); ++r) v << q.cell(r, q.FieldByName(QString::fromLatin1(nome)).Index).toDouble();
        return v;
    };

    auto f = abre();
    auto& d = f->Q_VerificaDestino;
    struct Esperado {
        const char* campo;
        double valor;
    } esperados[] = {{"DATA_ABATE", 1}, {"PH", 1}, {"IMPRIME_ETIQUETA", 1}, {"MINIMO_PH", 5.5}, {"MAXIMO_PH", 5.8},
                     {"EXIGENCIA_CRONOLOGIA", 1}, {"MES_MAXIMO_CRONOLOGIA", 30}, {"ORDEM_EXPORTACAO", 1}, {"LAYOUT", 503}};
    for (const Esperado& e : esperados) EXPECT_DOUBLE_EQ(d.FieldByName(QString::fromLatin1(e.campo)).AsFloat(), e.valor) << e.campo;
    EXPECT_EQ(f->FpLayout, 503);
    // layout 501's package is not in use: the merged row names one layout (the highest)
    EXPECT_EQ(coluna(f->Q_Grf, "ID_PACOTE_GRF"), (QList<double>{13, 16, 17}));

    QList<double> layoutsDoDialogo;
    answerNext([&](QWidget* w) {
        auto* g = qobject_cast<TF_ImpressaoEtiquetaInternaGRF*>(w);
        ASSERT_NE(g, nullptr);
        layoutsDoDialogo = coluna(*g->Q_Layout, "ID_LAYOUT_EXP");
        g->done(platform::mrCancel);
    });
    f->B_CarregarGRF->click();
    EXPECT_EQ(layoutsDoDialogo, (QList<double>{503, 601, 701}));

    // the layout of the selected order's own item
    db.exec(QStringLiteral("UPDATE VORKA_PCP.ITEM_TABELA_PCP SET ID_LAYOUT_EXP = 800 + ID_ITEM_TABELA_PCP"));
    db.exec(QStringLiteral("UPDATE VORKA_PCP.ORDEM_PRODUCAO SET ID_ITEM_TABELA_PCP = 2"));
    f->Q_BuscaLayout.Close();
    f->Q_BuscaLayout.Open();
    EXPECT_EQ(coluna(f->Q_BuscaLayout, "ID_LAYOUT_EXP"), QList<double>{802});
}

// Company parameters read when the station opens, and the barcode layout items of a code length.
TEST_F(Estacao, ParametrosELayoutDeCodigoDeBarras) {
    balancaSemRede();
    db.insert("VORKA_MAT.ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 40}, {"DESCRICAO", "Devolução"}, {"DEVOLUCAO", 1}});
    db.insert("VORKA_VEN.PARAMETROS", {{"CODIGO_EMPRESA", 1}, {"ALMOXARIFADO_DEVOLUCAO", 40}});
    db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"FORMATO_NUMERO_CAIXA", "000000"}});
    db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", 1}, {"CAMPO_CHAVE", 16}});
    db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", 2}, {"CAMPO_CHAVE", 12}});
    const struct {
        int id, parametro;
        const char* coluna;
        int posicao, digitos;
    } itens[] = {{1, 1, "NUMERO_CAIXA", 5, 12}, {2, 1, "CODIGO_FABRICA", 1, 4}, {3, 2, "NUMERO_CAIXA", 1, 12}};
    for (const auto& i : itens)
        db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", i.id},
                                                             {"ID_PARAMETRO_CODIGO_BARRAS", i.parametro},
                                                             {"COLUNA_RELACIONADA", i.coluna}, {"POSICAO", i.posicao},
                                                             {"QTD_DIGITOS", i.digitos}});
    auto f = abre();
    EXPECT_EQ(f->Q_ParametrosVendas.FieldByName("ALMOXARIFADO_DEVOLUCAO").AsFloat(), 40);
    EXPECT_EQ(f->Q_ParametrosVendas.FieldByName("DESCRICAO").AsString(), "Devolução");
    EXPECT_EQ(f->Q_ParametrosVendas.FieldByName("DEVOLUCAO").AsFloat(), 1);
    EXPECT_EQ(f->Q_ParametroNumeroEtiqueta.FieldByName("FORMATO_NUMERO_CAIXA").AsString(), "000000");

    struct Caso {
        const char* coluna;
        int tamanho;
        QList<int> posicoes;
    } casos[] = {{"NUMERO_CAIXA", 16, {5}}, {"CODIGO_FABRICA", 16, {1}}, {"", 16, {1, 5}}, {"NUMERO_CAIXA", 12, {1}},
                 {"NUMERO_CAIXA", 13, {}}};
    for (const Caso& c : casos) {
        f->LocalizaParametros(QString::fromLatin1(c.coluna), c.tamanho);
        QList<int> posicoes;
        auto& q = f->Q_ParametoCodigoBarras;
        for (q.First(); !q.Eof(); q.Next()) posicoes << int(q.FieldByName("POSICAO").AsInteger());
        EXPECT_EQ(posicoes, c.posicoes) << c.coluna << " " << c.tamanho;
    }
}

// Alt+F12 closes an open weighing and starts the list's production-stop control for the order's
// table; the control follows the table shown. Without stop control the key does nothing.
TEST_F(Estacao, ParadaDeProducao) {
    balancaSemRede();
    for (int controle : {1, 0}) {
        SCOPED_TRACE(controle);
        QList<double> informadas, paradas;
        bool pesandoAoParar = true;
        contexto.UTILIZA_CONTROLE_PARADAS = controle;
        contexto.tabelaParada = [&](double t) { informadas << t; };
        auto f = abre();
        f->Contexto.ativaParada = [&](double t) {
            paradas << t;
            pesandoAoParar = f->Pesando;
        };
        f->SpeedButton10Click();
        ASSERT_TRUE(f->Pesando);
        QTest::keyClick(f.get(), Qt::Key_F12, Qt::AltModifier);
        EXPECT_FALSE(informadas.isEmpty());
        EXPECT_TRUE(std::all_of(informadas.begin(), informadas.end(), [](double t) { return t == 1; }));
        EXPECT_EQ(paradas, controle ? QList<double>{1} : QList<double>{});
        EXPECT_EQ(f->Pesando, !controle);
        if (controle) EXPECT_FALSE(pesandoAoParar);
    }
}

// Switching the reading on removes the scale file only when it is a regular file of the work folder.
TEST_F(Estacao, ArquivoDaBalancaSoDentroDaPastaDeTrabalho) {
    balancaSemRede();
    QTemporaryDir fora;
    const QString externo = fora.filePath(QStringLiteral("balanca.txt"));
    struct Caso {
        QString configurado;
        QString arquivo;
        bool apagado;
    } casos[] = {
        {QStringLiteral("balanca.txt"), trabalho.filePath(QStringLiteral("balanca.txt")), true},
        {QStringLiteral("C:\\Work\\peso.txt"), trabalho.filePath(QStringLiteral("peso.txt")), true},
        {externo, externo, false},
        {QStringLiteral("../") + QFileInfo(fora.path()).fileName() + QStringLiteral("/balanca.txt"), externo, false},
    };
    for (const Caso& c : casos) {
        QFile arquivo(c.arquivo);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET ARQUIVO_BALANCA_DESOSSA = :A"), {{"A", c.configurado}});
        auto f = abre();
        EXPECT_TRUE(f->b_Liga->isVisibleTo(f.get()));
        f->b_LigaOn();
        EXPECT_EQ(!QFile::exists(c.arquivo), c.apagado) << c.configurado.toStdString();
    }
    QDir(trabalho.path()).mkdir(QStringLiteral("pasta"));
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET ARQUIVO_BALANCA_DESOSSA = 'pasta'"));
    abre()->b_LigaOn();
    EXPECT_TRUE(QFileInfo(trabalho.filePath(QStringLiteral("pasta"))).isDir());
}

// Switching from a scale mode to Manual closes the weighing and opens the weight for typing.
TEST_F(Estacao, TrocaParaManual) {
    balancaSemRede();
    auto f = abre();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 0);
    f->cxRadioGroup1->Item(1)->click();
    EXPECT_EQ(f->cxRadioGroup1->ItemIndex(), 1);
    EXPECT_FALSE(f->Pesando);
    EXPECT_FALSE(f->Edit2->isReadOnly());
    EXPECT_TRUE(f->B_Confirma->isEnabled());
    EXPECT_FALSE(f->pnlPeso->isVisibleTo(f.get()));
}

// Manual weighing inside "Leitor e Balança": the typed weight goes to the confirmation.
TEST_F(Estacao, PesagemManualNoModoLeitorEBalanca) {
    balancaSemRede();
    contexto.FORMA_ENTRADA_PADRAO = QStringLiteral("A");
    auto f = abre();
    ASSERT_EQ(f->cxRadioGroup1->ItemIndex(), 3);
    ASSERT_TRUE(f->ChkPesagemManual->isVisibleTo(f.get()));
    EXPECT_FALSE(f->B_Confirma->isEnabled());
    f->ChkPesagemManual->click();
    EXPECT_FALSE(f->Edit2->isReadOnly());
    EXPECT_TRUE(f->B_Confirma->isEnabled());
    EXPECT_FALSE(f->pnlPeso->isVisibleTo(f.get()));
    EXPECT_FALSE(f->Pesando);
    f->Edit2->setText("7.5");
    f->Edit2Exit();
    ASSERT_EQ(f->confirmacoes, 1);
    EXPECT_DOUBLE_EQ(f->pesosConfirmados.front(), 7.5);
    // without the reader right the box stays hidden
    permissoes(1, 1, 1, 0);
    auto g = abre();
    EXPECT_FALSE(g->ChkPesagemManual->isVisibleTo(g.get()));
}

// Stock-control version 2 hides the mode group; the product is fixed unless the order allows it.
TEST_F(Estacao, Versao2) {
    balancaSemRede();
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET VERSAO_CONTROLE_ESTOQUE = 2"));
    struct Caso {
        const char* operacao;
        int reclassifica;
        bool editavel;
    } casos[] = {{"C", 0, false}, {"R", 0, true}, {"C", 1, true}};
    for (const Caso& c : casos) {
        contexto.ordem.OPERACAO = QString::fromLatin1(c.operacao);
        contexto.RECLAS_PRODUTOS_ENTR_DESOSSA = c.reclassifica;
        auto f = abre();
        SCOPED_TRACE(c.operacao);
        EXPECT_FALSE(f->cxRadioGroup1->isVisibleTo(f.get()));
        EXPECT_FALSE(f->lblFormaEntrada->isVisibleTo(f.get()));
        EXPECT_TRUE(f->Edit4->isReadOnly());
        EXPECT_EQ(!f->Edit3->isReadOnly(), c.editavel);
        EXPECT_EQ(f->SpeedButton1->isEnabled(), c.editavel);
    }
}

// Totals of the order, the product and the day: registered and remaining.
TEST_F(Estacao, Totais) {
    balancaSemRede();
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "SEQUENCIAL_PRODUTO) VALUES (1, 1, 1, 10.5, 1)"));
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "SEQUENCIAL_PRODUTO) VALUES (2, 1, 2, 20.25, 1)"));
    // a second order of another product in the same table, in units of 2 kg boxes
    db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET PESO_BRUTO = 2 WHERE SEQUENCIAL_PRODUTO = 2"));
    db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                           {"SEQUENCIAL_PRODUTO", 2}, {"QUANTIDADE", 5}, {"SITUACAO", "P"},
                                           {"CODIGO_UNIDADE_MEDIDA", "UN"}});
    auto f = abre();
    EXPECT_EQ(f->Edit1->text(), "3");
    EXPECT_EQ(f->lblQtdeRegistradaOrdem->text(), "0002");
    EXPECT_EQ(f->lblPesoRegistradoOrdem->text(), "30.75");
    EXPECT_EQ(f->lblQtdeRestanteOrdem->text(), "0103");  // 100 kg / 1 + 5 boxes - 2
    EXPECT_EQ(f->lblPesoRestanteOrdem->text(), "79.25");  // 100 + 5 × 2 - 30.75
    EXPECT_EQ(f->lblQtdeRegistradaProduto->text(), "0002");
    EXPECT_EQ(f->lblPesoRestanteProduto->text(), "69.25");
    EXPECT_EQ(f->lblPesoRegistradoDia->text(), "30.75");
    EXPECT_TRUE(f->pnlTotalDia->isVisibleTo(f.get()));
    EXPECT_EQ(f->Q_Principal.RecordCount(), 2);
    EXPECT_TRUE(f->SpeedButton11->isEnabled());

    contexto.ordem.ORIGEM = QStringLiteral("X");
    auto g = abre();
    EXPECT_FALSE(g->pnlTotalDia->isVisibleTo(g.get()));
}

// The grid's weights and the totals use "." for decimals and "," for thousands whatever separators
// the process has, and the station changes none of them.
TEST_F(Estacao, NumerosComOsSeparadoresDaEstacao) {
    balancaSemRede();
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "SEQUENCIAL_PRODUTO) VALUES (1, 1, 1, 2.234, 1)"));
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, "
                           "SEQUENCIAL_PRODUTO) VALUES (2, 1, 2, 1684.116, 1)"));
    for (const QChar decimal : {QLatin1Char(','), QLatin1Char('.')}) {
        const QChar milhar = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SCOPED_TRACE(QString(decimal).toStdString());
        platform::DecimalSeparator = decimal;
        platform::ThousandSeparator = milhar;
        auto f = abre();
        auto* m = f->DBGrid1->model();
        const platform::grid::Column* peso = f->DBGrid1->column(QStringLiteral("PESO"));
        ASSERT_TRUE(peso);
        ASSERT_EQ(f->Q_Principal.RecordCount(), 2);
        EXPECT_EQ(m->cellText(0, *peso), "1,684.116");  // newest number first
        EXPECT_EQ(m->cellText(1, *peso), "2.234");
        EXPECT_EQ(f->lblPesoRegistradoOrdem->text(), "1,686.35");
        EXPECT_EQ(f->lblPesoRestanteOrdem->text(), "-1,586.35");
        EXPECT_EQ(f->lblQtdeRegistradaOrdem->text(), "0002");
        EXPECT_EQ(platform::DecimalSeparator, decimal);
        EXPECT_EQ(platform::ThousandSeparator, milhar);
    }
    platform::resetFormatSettings();
}

// Totals with rows in every order: a row without weight counts as a piece, another table of the
// same day and line adds to the day only, a table of another day to nothing.
TEST_F(Estacao, TotaisDeVariasOrdensETabelas) {
    balancaSemRede();
    db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET PESO_BRUTO = 2 WHERE SEQUENCIAL_PRODUTO = 2"));
    for (const auto& [tabela, data] : {std::pair{3, hoje}, std::pair{4, hoje - 1}})
        db.insert("VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", tabela}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", 1},
                                           {"DESCRICAO", "Outra"}, {"DATA_PROGRAMACAO", Variant::date(data)},
                                           {"SITUACAO", "A"}, {"OPERACAO", "C"}, {"ORIGEM", "P"}});
    struct Ordem {
        int id, tabela, produto;
        double quantidade;
        const char* unidade;
    } ordens[] = {{2, 1, 2, 5, "UN"}, {3, 3, 1, 50, "KG"}, {4, 4, 1, 70, "KG"}};
    for (const Ordem& o : ordens)
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", o.id}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", o.tabela},
                                               {"SEQUENCIAL_PRODUTO", o.produto}, {"QUANTIDADE", o.quantidade},
                                               {"SITUACAO", "P"}, {"CODIGO_UNIDADE_MEDIDA", o.unidade}});
    struct Linha {
        int ordem;
        Variant peso;
    } linhas[] = {{1, 10.5}, {1, 20.25}, {2, 3.1}, {2, Variant()}, {3, 4.4}, {4, 9.9}};
    int id = 0;
    for (const Linha& l : linhas)
        db.insert("VORKA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", ++id}, {"ID_ORDEM_PRODUCAO", l.ordem}, {"NUMERO", id},
                                                 {"PESO", l.peso}, {"SEQUENCIAL_PRODUTO", 1}});
    auto f = abre();
    struct Painel {
        QLabel *qr, *pr, *qf, *pf;
        const char *qtde, *peso, *qtdeRestante, *pesoRestante;
    } paineis[] = {
        // order: orders 1 and 2 of the table (100 kg + 5 boxes of 2 kg)
        {f->lblQtdeRegistradaOrdem, f->lblPesoRegistradoOrdem, f->lblQtdeRestanteOrdem, f->lblPesoRestanteOrdem,
         "0004", "33.85", "0101", "76.15"},
        // product 1010: order 1
        {f->lblQtdeRegistradaProduto, f->lblPesoRegistradoProduto, f->lblQtdeRestanteProduto, f->lblPesoRestanteProduto,
         "0002", "30.75", "0098", "69.25"},
        // day: tables 1 and 3 (order 4 is of another day)
        {f->lblQtdeRegistradaDia, f->lblPesoRegistradoDia, f->lblQtdeRestanteDia, f->lblPesoRestanteDia,
         "0005", "38.25", "0150", "121.75"},
    };
    for (const Painel& p : paineis) {
        SCOPED_TRACE(p.qtde);
        EXPECT_EQ(p.qr->text(), p.qtde);
        EXPECT_EQ(p.pr->text(), p.peso);
        EXPECT_EQ(p.qf->text(), p.qtdeRestante);
        EXPECT_EQ(p.pf->text(), p.pesoRestante);
    }
}

// Container with rods: 12.5 kg + 4 rods of 0.8 kg = 15.700, trolley and hook rack cleared.
TEST_F(Estacao, TaraRecipienteComVaras) {
    balancaSemRede();
    produto(3, "3030", "Carne industrial", {{"UTILIZA_RECIPIENTE_INDUSTRIAL", 1}, {"TARA_VARA", 0.8}});
    db.insert("VORKA_PCP.RECIPIENTE_INDUSTRIAL", {{"ID_RECIPIENTE_INDUSTRIAL", 1}, {"CODIGO", 1}, {"DESCRICAO", "Carrinho"},
                                                  {"PESO", 12.5}});
    auto f = abre();
    EXPECT_EQ(f->NumEdit1->value(), 3.3);
    EXPECT_EQ(f->Label19->text(), "-3.300");
    f->Edit3->setText("3030");
    f->Edit3Exit();
    ASSERT_TRUE(f->pnlRecipienteIndustrial->isVisibleTo(f.get()));
    EXPECT_FALSE(f->pnlTaraGancheira->isVisibleTo(f.get()));
    f->edtVaras->setValue(4);
    f->edtVarasExit();
    EXPECT_EQ(f->lblTaraCarrinho->text(), "12.500");
    EXPECT_EQ(f->lblTaraVara->text(), "3.200");
    EXPECT_EQ(f->lblTaraTotalRecipiente->text(), "15.700");
    EXPECT_EQ(f->Label19->text(), "-15.700");
    EXPECT_EQ(f->NumEdit1->value(), 0);
    EXPECT_EQ(f->edtTaraGancheira->value(), 0);
    EXPECT_DOUBLE_EQ(f->TaraTotal(), 15.7);

    // in Leitor mode the same product keeps the hook-rack panel
    f->cxRadioGroup1->Item(2)->click();
    EXPECT_FALSE(f->pnlRecipienteIndustrial->isVisibleTo(f.get()));
}

// Fixed tares of the company fill and lock the fields; F9 only informs.
TEST_F(Estacao, TaraFixa) {
    balancaSemRede();
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET TARA_FIXA_DESOSSA = 1, TARA_CARRETILHA = 4.2, TARA_GANCHEIRA = 1.5"));
    auto f = abre();
    EXPECT_TRUE(f->tara_fixa);
    EXPECT_EQ(f->NumEdit1->value(), 4.2);
    EXPECT_FALSE(f->NumEdit1->isEnabled());
    EXPECT_FALSE(f->edtTaraGancheira->isEnabled());
    EXPECT_EQ(f->Label19->text(), "-4.200");
    f->SpeedButton2->click();
    EXPECT_TRUE(mostrou("A tara da Carretilha foi fixada nos parâmetros com o valor atual!"));
    // F8 by the operator: the company's hook-rack tare with its information
    f->SpeedButton4->click();
    EXPECT_TRUE(f->cbGancheira->isChecked());
    EXPECT_TRUE(mostrou("A tara da Gancheira foi fixada nos parâmetros com o valor atual!"));
}

// F8 checks the hook rack with its own tare (the product's, else the company's fixed one, else 0)
// and keeps it: the trolley tare is counted once in the total.
TEST_F(Estacao, F8MantemATaraDaGancheira) {
    balancaSemRede();
    struct Caso {
        const char* nome;
        std::vector<const char*> sql;
        const char* produto;      // typed before F8
        double gancheira;         // the hook-rack field after F8
        const char* total;        // Label19
        const char* informacao;   // null: none
    } casos[] = {
        {"sem tara própria", {}, "", 0, "-3.300", nullptr},
        {"tara fixa da empresa",
         {"UPDATE VORKA_PCP.PARAMETROS SET TARA_FIXA_DESOSSA = 1, TARA_CARRETILHA = 2.5, TARA_GANCHEIRA = 1.2"}, "", 1.2, "-3.700",
         "A tara da Gancheira foi fixada nos parâmetros com o valor atual!"},
        {"tara do produto", {"UPDATE VORKA_VEN.PRODUTO SET TARA_CARRETILHA = 2, TARA_GANCHEIRA = 1.5 WHERE CODIGO_PRODUTO = '1010'"},
         "1010", 1.5, "-3.500",
         "A tara da Gancheira foi fixada nos parâmetros com o valor atual de acordo com o produto informado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET TARA_FIXA_DESOSSA = 0"));
        db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET TARA_CARRETILHA = NULL, TARA_GANCHEIRA = NULL"));
        for (const char* s : c.sql) db.exec(QString::fromUtf8(s));
        auto f = abre();
        if (*c.produto) {
            f->Edit3->setText(QString::fromLatin1(c.produto));
            f->Edit3Exit();
        }
        testsupport::clearMessages();
        QTest::keyClick(f.get(), Qt::Key_F8);
        ASSERT_TRUE(f->cbGancheira->isChecked());
        EXPECT_DOUBLE_EQ(f->edtTaraGancheira->value(), c.gancheira);
        EXPECT_EQ(f->Label19->text(), c.total);
        EXPECT_DOUBLE_EQ(f->TaraTotal(), -QString::fromLatin1(c.total).toDouble());
        EXPECT_EQ(textos(), c.informacao ? QStringList{QString::fromUtf8(c.informacao)} : QStringList());
        // the box checked by hand gets the same tare; F8 again unchecks it
        QTest::keyClick(f.get(), Qt::Key_F8);
        EXPECT_FALSE(f->cbGancheira->isChecked());
        EXPECT_EQ(f->edtTaraGancheira->value(), 0);
        f->cbGancheira->click();
        EXPECT_DOUBLE_EQ(f->edtTaraGancheira->value(), c.gancheira);
        EXPECT_EQ(f->Label19->text(), c.total);
    }
}

// A refused negative tare gives back the field's last value; the totals never see it.
TEST_F(Estacao, TaraNegativaRecusada) {
    balancaSemRede();
    auto f = abre();
    struct Caso {
        QDoubleSpinBox* campo;
        void (TF_PesagemDesossaDetalhe::*saida)();
        const char* mensagem;
        double anterior;
    } casos[] = {
        {f->NumEdit1, &TF_PesagemDesossaDetalhe::NumEdit1Exit, "Valor da tara carretilha não pode ser menor que zero!", 3.3},
        {f->edtTaraGancheira, &TF_PesagemDesossaDetalhe::edtTaraGancheiraExit,
         "Valor da tara gancheira não pode ser menor que zero!", 0},
    };
    for (const Caso& c : casos) {
        testsupport::clearMessages();
        f->v_erro = false;
        c.campo->setValue(-2);
        (f.get()->*c.saida)();
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), 20)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        EXPECT_EQ(c.campo->value(), c.anterior);
        EXPECT_EQ(f->Label19->text(), "-3.300");
    }
}

// Beam: refused without a product, and for a product without beam tare.
TEST_F(Estacao, BalancimRecusado) {
    balancaSemRede();
    auto f = abre();
    f->chkBalancim->setChecked(true);
    f->chkBalancimClick();
    EXPECT_TRUE(mostrou("É Necessário informar o produto!", 18));
    EXPECT_FALSE(f->chkBalancim->isChecked());
    f->Edit3->setText("1010");
    f->Edit3Exit();
    f->chkBalancim->setChecked(true);
    f->chkBalancimClick();
    EXPECT_TRUE(mostrou("Produto não possui tara balancim cadastrada!", 18));
    EXPECT_FALSE(f->chkBalancim->isChecked());
    EXPECT_EQ(f->Label19->text(), "-3.300");
}

// Product refusals with their exact messages; the lot and the species checks.
TEST_F(Estacao, ProdutoRecusado) {
    balancaSemRede();
    struct Caso {
        const char* nome;
        int exige;
        int rendimento;
        const char* codigo;
        const char* mensagem;
    } casos[] = {
        {"fora da lista da OP", 1, 0, "205", "O Produto 205 não está cadastrado como Matéria-Prima na OP 1! Verifique!"},
        {"código com outro comprimento", 1, 0, "01010", "O Produto 01010 não está cadastrado como Matéria-Prima na OP 1! Verifique!"},
        {"fora da família", 0, 1, "205",
         "Este Produto não pertence à Família Bovinos ou não é o produto selecionado na Ordem de Produção!"},
        {"texto não numérico", 0, 0, "10'1", "Código de produto inválido: 10'1"},
    };
    for (const Caso& c : casos) {
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET EXIGE_PRODUTO_MATERIA_PRIMA_OP = :E"), {{"E", c.exige}});
        db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET UTILIZA_RENDIMENTO = :R"), {{"R", c.rendimento}});
        auto f = abre();
        testsupport::clearMessages();
        f->Edit6->setText("ETIQUETA");
        f->Edit3->setText(QString::fromUtf8(c.codigo));
        f->Edit3Exit();
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(mostrou(QString::fromUtf8(c.mensagem), 20)) << textos().join(" | ").toStdString();
        EXPECT_TRUE(f->v_erro);
        EXPECT_FALSE(f->SpeedButton10->isEnabled() && c.rendimento == 1);
    }
    // the order's own product passes and opens the weighing (Balança, lot from the order)
    db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET EXIGE_PRODUTO_MATERIA_PRIMA_OP = 1"));
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET UTILIZA_RENDIMENTO = 0"));
    auto f = abre();
    f->Edit3->setText("1010");
    f->Edit3Exit();
    EXPECT_FALSE(f->v_erro);
    EXPECT_EQ(f->Label13->text(), "Picanha");
    EXPECT_TRUE(f->Pesando);
    EXPECT_EQ(f->SpeedButton10->text(), "F1-E&ncerrar");
}

TEST_F(Estacao, LoteForaDaFamilia) {
    balancaSemRede();
    db.exec(QStringLiteral("UPDATE VORKA.CONFIG_VORKA SET UTILIZA_RENDIMENTO = 1"));
    db.insert("VORKA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", 2}, {"CODIGO_EMPRESA", 1}, {"NUMERO_LOTE", 20},
                                           {"DESCRICAO", "Lote vinte"}});
    db.insert("VORKA_PCP.FAMILIA_LOTE", {{"ID_FAMILIA", 7}, {"ID_PARAMETRO_LOTE", 2}});
    auto f = abre();
    EXPECT_TRUE(f->Edit4->isEnabled());
    f->Edit4->setText("10");  // exists, but not in the order's family
    f->Edit4Exit();
    EXPECT_TRUE(mostrou("Este Lote não pertence à Família Bovinos!"));
    EXPECT_EQ(f->id_parametro_lote, 0);
    EXPECT_FALSE(f->SpeedButton10->isEnabled());
    f->Edit4->setText("20");
    f->Edit4Exit();
    EXPECT_EQ(f->id_parametro_lote, 2);
    EXPECT_TRUE(f->SpeedButton10->isEnabled());
    EXPECT_EQ(f->Label16->text(), "Lote vinte");
}

// Species offered by the user's lots (the user by equality: "_" in a name matches nothing else),
// and a species without weight classes: leaving its box tells so and keeps the focus there.
TEST_F(Estacao, EspeciesDoUsuario) {
    balancaSemRede();
    db.insert("VORKA_PEC.ESPECIE_GADO", {{"ID_ESPECIE_GADO", 1}, {"DESCRICAO", "Bovino"}});
    db.insert("VORKA_PEC.ESPECIE_GADO", {{"ID_ESPECIE_GADO", 2}, {"DESCRICAO", "Bubalino"}});
    db.insert("VORKA_PCP.PARAMETRO_LOTE_USUARIO", {{"ID_PARAMETRO_LOTE", 1}, {"USUARIO", usuario}});
    db.insert("VORKA_PCP.PARAMETRO_LOTE_ESPECIE", {{"ID_PARAMETRO_LOTE", 1}, {"ID_ESPECIE_GADO", 1}});
    db.insert("VORKA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", 3}, {"CODIGO_EMPRESA", 1}, {"NUMERO_LOTE", 30}});
    db.insert("VORKA_PCP.PARAMETRO_LOTE_USUARIO", {{"ID_PARAMETRO_LOTE", 3}, {"USUARIO", usuario.left(1) + "_" + usuario.mid(2)}});
    db.insert("VORKA_PCP.PARAMETRO_LOTE_ESPECIE", {{"ID_PARAMETRO_LOTE", 3}, {"ID_ESPECIE_GADO", 2}});
    auto f = abre();
    ASSERT_EQ(f->DBLookupComboBox1->count(), 1);
    EXPECT_EQ(f->DBLookupComboBox1->currentText(), "Bovino");
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    testsupport::clearMessages();
    f->DBLookupComboBox1->setFocus();
    ASSERT_TRUE(f->DBLookupComboBox1->hasFocus());
    QTest::keyClick(f->DBLookupComboBox1, Qt::Key_Tab);
    EXPECT_EQ(textos(), QStringList{"Não existe faixa cadastrada para a espécie selecionada! Cadastre antes de dar continuidade ao "
                                    "processo!"});
    // back on the species box once the message has given the window back
    EXPECT_EQ(f->focusWidget(), f->DBLookupComboBox1);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_TRUE(f->DBLookupComboBox1->hasFocus());
    testsupport::clearMessages();
    db.insert("VORKA_PEC.CLASSIFICACAO_PESAGEM", {{"ID_CLASSIFICACAO_PESAGEM", 1}, {"ID_ESPECIE_GADO", 1}});
    QTest::keyClick(f->DBLookupComboBox1, Qt::Key_Tab);
    EXPECT_TRUE(testsupport::messages().empty()) << textos().join(" | ").toStdString();
    EXPECT_NE(f->focusWidget(), f->DBLookupComboBox1);
}

// The weighing refused for a closed order: message, every control disabled but "&Sair".
TEST_F(Estacao, OrdemEncerradaRecusaPesagem) {
    balancaSemRede();
    contexto.ordem.SITUACAO = QStringLiteral("A");
    auto f = abre();
    EXPECT_TRUE(mostrou("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! "));
    EXPECT_FALSE(f->Pesando);
    EXPECT_FALSE(f->Edit3->isEnabled() && !f->Edit3->isReadOnly());
    EXPECT_TRUE(f->B_Sair->isEnabled());
    // keys do nothing
    const int antes = int(testsupport::messages().size());
    QTest::keyClick(f.get(), Qt::Key_F1);
    EXPECT_EQ(int(testsupport::messages().size()), antes);
    // the entry modes are locked with the rest: "Manual" clicked changes nothing
    EXPECT_FALSE(f->cxRadioGroup1->isEnabled());
    EXPECT_FALSE(f->cxRadioGroup1->Item(1)->isEnabled());
    QTest::mouseClick(f->cxRadioGroup1->Item(1), Qt::LeftButton);
    EXPECT_EQ(f->cxRadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(f->B_Confirma->isEnabled());
    EXPECT_TRUE(f->Edit2->isReadOnly());
}

// Opening the weighing under production control: refused only for an order that control has not
// started; the closed-order refusal is the other companies' rule; Manual opens without checks.
TEST_F(Estacao, ControleDeProducaoRecusaPesagem) {
    balancaSemRede();
    const QString naoIniciada = QStringLiteral("A Ordem de Produção 1 não foi iniciada pelo Controle de Produção! ");
    const QString encerrada = QStringLiteral("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! ");
    struct Caso {
        int controle;
        const char* forma;
        const char* situacao;
        const char* situacaoTabela;
        const char* historico;
        QString mensagem;
    } casos[] = {
        {1, "B", "P", "Programada", "S", naoIniciada},
        {1, "B", "P", "Parada", "", naoIniciada},
        {1, "B", "P", "Iniciada", "A", QString()},
        {1, "B", "P", "Programada", "E", QString()},
        {1, "B", "A", "Iniciada", "E", QString()},
        {1, "M", "P", "Programada", "S", QString()},
        {0, "B", "P", "Programada", "S", QString()},
        {0, "B", "A", "Iniciada", "A", encerrada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.situacaoTabela) + "/" + c.historico + " controle " + std::to_string(c.controle));
        testsupport::clearMessages();
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PRODUCAO = :C"), {{"C", c.controle}});
        contexto.FORMA_ENTRADA_PADRAO = QString::fromLatin1(c.forma);
        contexto.ordem.SITUACAO = QString::fromLatin1(c.situacao);
        contexto.ordem.SITUACAO_TABELA_PCP = QString::fromLatin1(c.situacaoTabela);
        contexto.ordem.SITUACAO_HISTORICO = QString::fromLatin1(c.historico);
        auto f = abre();
        EXPECT_EQ(textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        // refused: every control off but "&Sair"; Manual turns the switch off by itself
        EXPECT_EQ(f->SpeedButton10->isEnabled(), c.mensagem.isEmpty() && *c.forma == 'B');
        EXPECT_EQ(f->SpeedButton9->isEnabled(), c.mensagem.isEmpty());
        EXPECT_TRUE(f->B_Sair->isEnabled());
    }
}

// Release warning: Cancel writes one log row; the window's close button none; Esc nothing.
TEST_F(Estacao, AvisoDePesagem) {
    balancaSemRede();
    db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO) "
                           "VALUES (41, 1, 1, 10)"));
    auto f = abre();
    const QString log = QStringLiteral("PESO INVÁLIDO - ID_PESAGEM: 41 NÚMERO: 1 PESO: 10 ");
    bool abertoAposEsc = false;
    answerNext([&](QWidget* w) {
        auto* m = qobject_cast<TF_MensagensPesagemDesossa*>(w);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->B_Continuar->isVisible());
        EXPECT_EQ(m->Label1->text(), "Peso fora da faixa");
        QTest::keyClick(m, Qt::Key_Escape);
        abertoAposEsc = m->isVisible();
        m->B_Cancelar->click();
    });
    EXPECT_FALSE(f->MostraAviso(QStringLiteral("Peso fora da faixa"), log, 189));
    EXPECT_TRUE(abertoAposEsc);
    EXPECT_TRUE(f->Cancelou);
    EXPECT_FALSE(f->PermiteGravar);
    ASSERT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA_LOG"), 1);
    const QString sql = QStringLiteral("SELECT %1 FROM VORKA_PEC.PESAGEM_DESOSSA_LOG");
    // the refused weighing, not the grid's current row (41)
    EXPECT_EQ(db.scalar(sql.arg("ID_PESAGEM_DESOSSA")).toInt(), 189);
    EXPECT_EQ(db.scalar(sql.arg("USERNAME")).toString(), usuario);
    EXPECT_EQ(db.scalar(sql.arg("DESCRICAO")).toString(), log);
    EXPECT_EQ(db.scalar(sql.arg("LIBERACAO")).toInt(), 1);
    EXPECT_EQ(db.scalar(sql.arg("ID_ORDEM_PRODUCAO")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db.scalar(sql.arg("DATA")).toDouble(), hoje);

    answerNext([](QWidget* w) { w->close(); });
    EXPECT_FALSE(f->MostraAviso(QStringLiteral("Peso fora da faixa"), log));
    EXPECT_TRUE(f->Cancelou);
    EXPECT_EQ(db.count("VORKA_PEC.PESAGEM_DESOSSA_LOG"), 1);
    // a warning about no particular weighing logs none
    answerNext([](QWidget* w) { qobject_cast<TF_MensagensPesagemDesossa*>(w)->B_Cancelar->click(); });
    EXPECT_FALSE(f->MostraAviso(QStringLiteral("Lote"), QStringLiteral(" ID_PESAGEM: 0 NÚMERO: 2 PESO: 0 ")));
    EXPECT_TRUE(db.scalar("SELECT ID_PESAGEM_DESOSSA FROM VORKA_PEC.PESAGEM_DESOSSA_LOG WHERE DESCRICAO LIKE ' ID_PESAGEM: 0%'").isNull());
}
