// The raw-material return screen on a fresh database: a scale on a pseudo-terminal, labels typed
// as a keyboard reader does, return labels at the virtual label printer on loopback.
#include "fixture.h"

#include "../devices/pty.h"
#include "VirtualPrinter.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "labels/QuarteioImpressora.h"
#include "oradb/transaction.h"
#include "ui/base/PesquisaGlobal.h"
#include "erp/package.h"
#include "platform/format/Format.h"
#include "platform/printer/PrinterOutput.h"
#include "platform/serial/ComPort.h"
#include "production/PesagemDesossaRetorno.h"
#include "production/PesagemDesossaRetornoEstorno.h"
#include "production/RetornoRegras.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"

#include <QProcess>
#include <QTest>
#include <QSet>
#include <QTcpServer>
#include <functional>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace prodtest;
using testsupport::waitFor;

namespace {

const char* kEtiqueta = "R000000000012345";

// Generic frame: STX, six digits with three decimals, 'E' when stable, ETX.
QByteArray quadro(double kg, bool estavel = true) {
    return QByteArray("\x02") + QByteArray::number(qint64(std::llround(kg * 1000))).rightJustified(6, '0') +
           (estavel ? "E" : "M") + "\x03";
}

class Retorno : public Planta {
protected:
    labelprinter::PrinterThread printer{[] {
        labelprinter::Options o;
        o.port = 0;
        return o;
    }()};
    std::unique_ptr<Pty> pty;

    void SetUp() override {
        Planta::SetUp();
        ASSERT_TRUE(printer.ok());
        pty = std::make_unique<Pty>();
        platform::TComPort::setPortAlias(QStringLiteral("COM7"), pty->path);
        platform::printer::setOutput(nullptr);
        platform::printer::setTimeouts(1500, 1500);
        platform::printer::setStatusCheck(0);
        TGeraEtiquetaTesteira::tempoConfirmacaoMs = 0;

        db.insert("VORKA_MAT.TIPO_MOVIMENTACAO", {{"TIPO_MOVIMENTO", "31"}, {"DESCRICAO", "Retorno"}, {"ESPECIE_RELACIONADA", "ERD"}});
        db.insert("VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 1}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa"},
                                               {"CODIGO_FABRICA", 7}, {"UTILIZA_RETORNO_MATERIA_PRIMA", 1},
                                               {"TP_MOV_ENTRADA_RETORNO_DES", "31"}, {"CODIGO_ALMOXARIFADO_PRODUCAO", 4}});
        db.insert("VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", 1}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", 1},
                                           {"DATA_PROGRAMACAO", Variant::date(hoje)}, {"SITUACAO", "A"}});
        db.exec(QStringLiteral("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, "
                               "ID_TABELA_PCP, SITUACAO, DATA_INICIO) VALUES (1, 1, 'A', SYSDATE)"));
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 1}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                               {"SEQUENCIAL_PRODUTO", 1}, {"DATA", Variant::date(hoje)}});
        db.insert("VORKA_MAT.MATERIAL", {{"CODIGO_MATERIAL", 100}, {"DESCRICAO", "Picanha"}, {"ID_LAYOUT_EXP", 30}});
        db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET CODIGO_MATERIAL = 100, IMPRIMIR_ETIQUETA_PRODUCAO = 1 WHERE SEQUENCIAL_PRODUTO = 1"));
        db.insert("VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA", {{"CODIGO_EMPRESA", 1}, {"IMPRIME_EMPRESA", 1}});
        db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", 30}, {"DESCRICAO", "Retorno"}, {"ATIVO", 1}, {"NOVO_LAYOUT", 1},
                                           {"SQL", "SELECT :NUMERO_CAIXA NUMERO FROM DUAL"},
                                           {"LAYOUT_ETIQUETA", "^XA^FD<<NUMERO>>^XZ"}});
        // the raw-material box that entered order 1 with 20.3 kg
        db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 500}, {"NUMERO_CAIXA", kEtiqueta}, {"SEQUENCIAL_PRODUTO", 1},
                                             {"PESO", 20.3}, {"DATA_PRODUCAO", Variant::date(hoje - 2)},
                                             {"DATA_VALIDADE", Variant::date(hoje + 30)}, {"ORIGEM", "P"},
                                             {"CANCELADO", 1}, {"ID_ITEM_RECEPCAO_PRODUTO", 77}});
        db.insert("VORKA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", 900}, {"ID_ORDEM_PRODUCAO", 1}, {"PESO", 20.3},
                                                {"ID_LOTE_ENTRADA", 500}, {"SEQUENCIAL_PRODUTO", 1}});
    }
    void TearDown() override {
        EXPECT_TRUE(waitFor([] { return TGeraEtiquetaTesteira::emExecucao() == 0; }, 15000));
        TGeraEtiquetaTesteira::tempoConfirmacaoMs = 800;
        platform::TComPort::clearPortAliases();
        platform::printer::setTimeouts(0, 0);
        platform::printer::setStatusCheck(-1);
        Planta::TearDown();
    }

    // The screen on order 1 with a configured serial scale on COM7; ajuste changes the record
    // before the screen opens (another scale or reader).
    std::unique_ptr<TF_PesagemDesossaRetorno> abre(const std::function<void(devices::TParametrizacaoPeriferico&)>& ajuste = {}) {
        auto f = std::make_unique<TF_PesagemDesossaRetorno>();
        f->Contexto.ID_LINHA_PRODUCAO = 1;
        f->Contexto.CODIGO_EMPRESA = 1;
        f->Contexto.ordem.ID_ORDEM_PRODUCAO = 1;
        f->Contexto.ordem.ID_TABELA_PCP = 1;
        auto& p = f->parametroPeriferico;
        // as loaded from the workstation's configuration: the port is this record's, never the
        // one another program left in the shared PORT.INI
        p.Parametrizado = true;
        p.balancaComunicacao = QStringLiteral("S");
        p.PortaComunicacao = QStringLiteral("COM7");
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
        p.CaracterInicio = 2;
        p.CaracterFim = 3;
        p.PosicoesInicioPeso = 2;
        p.TamanhoString = 6;
        p.NumeroDecimais = 3;
        p.PosicoesInicioEstab = 8;
        p.CaracterEstab = QStringLiteral("E");
        p.UtilizaEstabilizacaoBalanca = 1;
        p.TipoLeitor = QStringLiteral("L");
        if (ajuste) ajuste(p);
        f->portaImpressoraQuarteio = printer.address();
        f->show();
        f->btnAbrirPesagemClick();
        return f;
    }
    void le(TF_PesagemDesossaRetorno& f, const QString& etiqueta = QString::fromLatin1(kEtiqueta)) {
        f.edtManualID->setText(etiqueta);
        f.edtManualIDExit();
    }
    // A stable weight on the scale, waited for until the screen shows it.
    void pesa(TF_PesagemDesossaRetorno& f, double kg) {
        pty->write(quadro(kg));
        const QString bruto = retorno::Formata(QStringLiteral("###0.000"), kg);
        EXPECT_TRUE(waitFor([&] { return f.txtPesoBruto->text() == bruto; })) << bruto.toStdString() << " pesando " << f.Pesando << " shown " << f.txtPesoBruto->text().toStdString() << " port " << f.ComPortBalanca->Connected();
    }
    // Read, weigh, confirm, then empty the scale for the next return.
    void retorna(TF_PesagemDesossaRetorno& f, double kg) {
        le(f);
        pesa(f, kg);
        ASSERT_TRUE(f.btnConfirma->isEnabled());
        f.btnConfirmaClick(f.btnConfirma);
        le(f);
        pesa(f, 0);
        f.btnAbrirPesagemClick();
        f.btnAbrirPesagemClick();
    }
    static bool mostrou(const QString& texto) {
        QStringList todas;
        for (const auto& m : testsupport::messages()) {
            if (m.text == texto) return true;
            todas << m.text;
        }
        ADD_FAILURE() << "shown: " << todas.join(" | ").toStdString();
        return false;
    }
};

}  // namespace

TEST(RetornoRegras, CompletaEtiquetaDigitada) {
    const struct {
        const char* texto;
        int digitos;
        const char* esperado;
    } casos[] = {
        {"123456789012", 0, "R000123456789012"},
        {"A12345", 0, "A000000000012345"},
        {"R55", 0, "R000000000000055"},
        {"PA", 0, "PA"},
        {"1234567890123456", 0, "1234567890123456"},
        {"123456789012", 12, "123456789012"},
    };
    for (const auto& c : casos) EXPECT_QEQ(retorno::CompletaEtiqueta(c.texto, c.digitos), c.esperado) << c.texto;
}

TEST(RetornoRegras, PesoRestanteEmGramasExatos) {
    platform::resetFormatSettings();  // the message keeps its own separators
    EXPECT_TRUE(retorno::ExcessoRetorno(20.3, 10.1, 10.2).isEmpty());
    EXPECT_TRUE(retorno::ExcessoRetorno(20.0, 15.0, 5.0).isEmpty());
    EXPECT_QEQ(retorno::ExcessoRetorno(20.0, 15.0, 5.001),
               "Atenção! O Peso da Etiqueta Lida: 20.000 é Menor que o Peso de Retorno: 20.001 ! ");
}

// Two returns reach the entered 20.3 kg exactly (10.1 + 10.2) and are written with their values
// and labelled with the generated box number; one gram more is refused and writes nothing.
TEST_F(Retorno, RetornosAteOPesoDeEntradaEUmGramaAMaisRecusado) {
    auto f = abre();
    retorna(*f, 10.1);
    retorna(*f, 10.2);
    ASSERT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 2);
    EXPECT_EQ(db.scalar("SELECT SUM(PESO_RETORNO) FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO").toString(), QStringLiteral("20.3"));
    const auto linha = [&](const char* sql) { return db.scalar(QString::fromLatin1(sql)).toString(); };
    EXPECT_QEQ(linha("SELECT ID_ORDEM_PRODUCAO || '|' || ID_LOTE_ENTRADA_LIDO || '|' || PESO_RETORNO || '|' || "
                     "QTDE_PECAS_RETORNO || '|' || ID_ITEM_RECEPCAO_PRODUTO FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO "
                     "WHERE ID_ENTRADA_DESOSSA_RETORNO = 1"),
               "1|500|10.1|1|77");
    EXPECT_QEQ(linha("SELECT L.NUMERO_CAIXA || '|' || L.PESO || '|' || L.TIPO_MOVIMENTO || '|' || L.ESPECIE_MOVIMENTO || '|' || "
                     "L.CODIGO_ALMOXARIFADO || '|' || L.QUARTEIO || L.DESOSSA || L.PRODUCAO || '|' || L.CANCELADO || '|' || "
                     "L.ID_TABELA_PCP || '|' || L.NOME_TERMINAL FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_PEC.ENTRADA_DESOSSA_RETORNO E "
                     "WHERE L.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO AND E.ID_ENTRADA_DESOSSA_RETORNO = 2"),
               "00000002007|10.2|31|ERD|4|111|0|1|TERM01");
    ASSERT_TRUE(printer.printer()->waitForJobs(2, 5000));
    QList<QByteArray> jobs = printer.printer()->jobs();
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (QList<QByteArray>{"^XA^FD00000001007^XZ\r\n", "^XA^FD00000002007^XZ\r\n"}));
    EXPECT_EQ(f->Q_PesagemRetorno.RecordCount(), 2);

    testsupport::clearMessages();
    le(*f);
    pesa(*f, 0.001);
    f->btnConfirmaClick(f->btnConfirma);
    EXPECT_TRUE(mostrou("Atenção! O Peso da Etiqueta Lida: 20.300 é Menor que o Peso de Retorno: 20.301 !"));
    EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 2);
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA"), 3);
}

// The screen's texts and grid use "." and ","; the rest of the program keeps its separators, before
// and after the screen opened (another screen's grid shows "18,700" all along).
TEST_F(Retorno, SeparadoresSoNosTextosDaTela) {
    platform::resetFormatSettings();
    const QString outraTela = platform::FormatFloat(QStringLiteral("##,###,##0.000"), 18.7);
    EXPECT_QEQ(outraTela, "18,700");
    auto f = abre();
    EXPECT_EQ(platform::DecimalSeparator, QLatin1Char(','));
    retorna(*f, 10.1);
    EXPECT_QEQ(platform::FormatFloat(QStringLiteral("##,###,##0.000"), 18.7), outraTela);
    EXPECT_QEQ(f->lblPesoEtiqueta->text(), "20.300");
    const platform::grid::Column* peso = f->grdPesagemRetorno->column(QStringLiteral("PESO"));
    ASSERT_TRUE(peso);
    ASSERT_EQ(f->Q_PesagemRetorno.RecordCount(), 1);
    EXPECT_QEQ(f->grdPesagemRetorno->model()->cellText(0, *peso), "10.100");
    f.reset();
    EXPECT_QEQ(platform::FormatFloat(QStringLiteral("##,###,##0.000"), 18.7), outraTela);
}

// A product that prints no production label: the return is written, the printer gets nothing.
TEST_F(Retorno, ProdutoSemEtiquetaGravaSemImprimir) {
    db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET IMPRIMIR_ETIQUETA_PRODUCAO = 0"));
    auto f = abre();
    retorna(*f, 5);
    EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 1);
    EXPECT_TRUE(waitFor([] { return TGeraEtiquetaTesteira::emExecucao() == 0; }, 15000));
    EXPECT_TRUE(printer.printer()->jobs().isEmpty());
}

// Labels that did not enter the order; an order no longer active.
TEST_F(Retorno, EtiquetaRecusada) {
    auto f = abre();
    le(*f, "R000000000099999");
    EXPECT_TRUE(mostrou("\rEtiqueta inválida, ou não Efetuada a Entrada na Desossa!"));
    EXPECT_TRUE(mostrou("\rNão foi encontrada a Ordem de Produção para a Etiqueta Lida!"));
    EXPECT_FALSE(f->Pesando);

    testsupport::clearMessages();
    db.exec(QStringLiteral("UPDATE VORKA_PCP.HISTORICO_HORAS_TABELA_PCP SET DATA_FIM = SYSDATE"));
    le(*f);
    EXPECT_TRUE(mostrou("Atenção! \nA Ordem de Produção 1 Linha: Desossa Data: 10/03/2026\n , não esta ativa no Controle de Produção!"));
    EXPECT_FALSE(f->Pesando);
}

// Second copy: nothing to copy; a user without the right is refused.
TEST_F(Retorno, SegundaVia) {
    auto f = abre();
    f->btnSegundaViaGarraoClick();
    EXPECT_TRUE(mostrou("ATENÇÃO! Não existe(m) pesagem(s) para esta operação."));
    retorna(*f, 4);
    db.insert("VORKA_RH.FUNCIONARIO", {{"ID_FUNCIONARIO", 2}, {"NOME", "Sem direito"}, {"USERNAME", "JOAO"}});
    testsupport::answerNext([](QWidget* w) {
        auto* login = qobject_cast<TF_VerificaSenha*>(w);
        ASSERT_TRUE(login);
        login->Conectou = true;
        login->Usuario->setText("JOAO");
        login->setModalResult(platform::mrOk);
    });
    testsupport::answerClick("btnOk");  // the refusal's OK
    f->btnSegundaViaGarraoClick();
    EXPECT_TRUE(mostrou("Usuário sem permissão para emitir segunda via de etiqueta! Verifique as permissões no cadastro de "
                        "funcionário!"));
    EXPECT_TRUE(waitFor([] { return TGeraEtiquetaTesteira::emExecucao() == 0; }, 15000));
    EXPECT_EQ(printer.printer()->jobs().size(), 1);
}

// The reversal dialog over two returns: the newest preselected; an older one typed (a layout of
// its length keeps it as typed), shown and reversed, the newer left alone; a shipped and a
// consumed return box refused with their messages and nothing deleted.
TEST_F(Retorno, EstornoDoRetorno) {
    db.insert("VORKA_PCP.PARAMETRO_CODIGO_BARRAS", {{"ID_PARAMETRO_CODIGO_BARRAS", 1}, {"CAMPO_CHAVE", 11}});
    db.insert("VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS", {{"ID_ITEM_PARAMETRO_CODIGO_BARRAS", 1}, {"ID_PARAMETRO_CODIGO_BARRAS", 1},
                                                         {"COLUNA_RELACIONADA", "NUMERO_CAIXA"}, {"POSICAO", 1}, {"QTD_DIGITOS", 11}});
    auto f = abre();
    f->btnEstornoClick();
    EXPECT_TRUE(mostrou("ATENÇÃO! Não existe(m) pesagem(s) para esta operação."));
    retorna(*f, 4);
    retorna(*f, 5);
    ASSERT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 2);

    QString preselecionada;
    bool okHabilitado = false;
    testsupport::answerNext([&](QWidget* w) {
        auto* d = qobject_cast<TF_PesagemDesossaRetornoEstorno*>(w);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->rdbEntradaLeitor->isEnabled());
        EXPECT_TRUE(d->rdbUltimaPesagem->isChecked());
        preselecionada = d->edtEtiqueta->text();
        okHabilitado = d->SpeedButton2->isEnabled();
        d->rdbEtiqueta->setChecked(true);
        d->rdbEtiquetaClick();
        d->edtEtiqueta->setText("00000001007");
        d->edtEtiquetaExit();
        EXPECT_QEQ(d->lblPeso->text(), "4.000");
        testsupport::answerClick("SpeedButton1");  // "Estorno realizado com sucesso!"
        d->SpeedButton2Click();
    });
    f->btnEstornoClick();
    EXPECT_QEQ(preselecionada, "00000002007");
    EXPECT_TRUE(okHabilitado);
    EXPECT_TRUE(mostrou("Estorno realizado com sucesso!"));
    EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 1);
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "NUMERO_CAIXA = '00000001007'"), 0);
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "NUMERO_CAIXA = '00000002007'"), 1);
    EXPECT_EQ(f->Q_PesagemRetorno.RecordCount(), 1);
    EXPECT_EQ(db.scalar("SELECT VORKA.PKG_VORKA.GET_EMPRESA FROM DUAL").toInt(), 1);

    const struct {
        const char* coluna;
        const char* mensagem;
    } recusas[] = {
        {"EXPEDIDO", "Operação não permitida! Esta Etiqueta já foi baixada no estoque!"},
        {"CANCELADO", "Operação não permitida! Esta Etiqueta foi Cancelada ou Utilizada na Entada Desossa!"},
    };
    for (const auto& r : recusas) {
        db.exec(QStringLiteral("UPDATE VORKA_PCP.LOTE_ENTRADA SET EXPEDIDO = 0, CANCELADO = 0 WHERE NUMERO_CAIXA = '00000002007'"));
        db.exec(QStringLiteral("UPDATE VORKA_PCP.LOTE_ENTRADA SET %1 = 1 WHERE NUMERO_CAIXA = '00000002007'").arg(QLatin1String(r.coluna)));
        testsupport::clearMessages();
        testsupport::answerNext([&](QWidget* w) {
            auto* d = qobject_cast<TF_PesagemDesossaRetornoEstorno*>(w);
            ASSERT_TRUE(d);
            testsupport::answerClick("SpeedButton1");
            d->SpeedButton2Click();
        });
        f->btnEstornoClick();
        EXPECT_TRUE(mostrou(QString::fromUtf8(r.mensagem))) << r.coluna;
        EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 1) << r.coluna;
        EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "NUMERO_CAIXA = '00000002007'"), 1) << r.coluna;
    }
}

// A serial barcode reader and a network scale: the label read on the reader's port opens the
// return, the weight arrives over TCP cut into frames, the return is written; the printer port
// chosen on the screen is kept in PORTIMPRESSORA.INI for the next time.
TEST_F(Retorno, LeitorSerialBalancaDeRedeEPortaGuardada) {
    QTemporaryDir trabalho;
    platform::files::setWorkFolder(trabalho.path());
    Pty leitor;
    platform::TComPort::setPortAlias(QStringLiteral("COM8"), leitor.path);
    QTcpServer balanca;
    ASSERT_TRUE(balanca.listen(QHostAddress::LocalHost));
    auto abreEmRede = [&] {
        return abre([&](devices::TParametrizacaoPeriferico& p) {
            p.balancaComunicacao = QStringLiteral("I");
            p.PortaComunicacao.clear();
            p.balancaIP = QStringLiteral("127.0.0.1");
            p.balancaIpPorta = qint16(balanca.serverPort());
            p.TipoLeitor = QStringLiteral("S");
            p.PortaComunicacaoLeitor = QStringLiteral("COM8");
            p.BitsSegundosLeitor = 9600;
            p.StringFimLeitor = QStringLiteral("\r\n");
        });
    };
    auto f = abreEmRede();
    ASSERT_TRUE(waitFor([&] { return balanca.hasPendingConnections(); }));
    QTcpSocket* conexao = balanca.nextPendingConnection();
    EXPECT_FALSE(f->chkManual->isChecked());
    EXPECT_TRUE(f->ComPortLeitor->Connected());

    leitor.write(QByteArray(kEtiqueta) + "\r\n");
    ASSERT_TRUE(waitFor([&] { return f->Pesando; }));
    EXPECT_QEQ(f->lblPesoEtiqueta->text(), "20.300");
    // one frame split over two TCP writes, then a second one in the same write as a third
    conexao->write(quadro(7.25).left(4));
    conexao->flush();
    ASSERT_TRUE(waitFor([&] { return conexao->bytesToWrite() == 0; }));
    conexao->write(quadro(7.25).mid(4) + quadro(7.5, false).left(3));
    EXPECT_TRUE(waitFor([&] { return f->txtPesoBruto->text() == QStringLiteral("7.250"); }));
    ASSERT_TRUE(f->btnConfirma->isEnabled());
    f->btnConfirmaClick(f->btnConfirma);
    EXPECT_EQ(db.scalar("SELECT PESO_RETORNO FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO").toString(), QStringLiteral("7.25"));

    f->F_QuarteioImpressora->cmbPortaImpressora->setCurrentText(QStringLiteral("LPT2"));
    f->close();
    EXPECT_FALSE(f->ComPortLeitor->Connected());
    f.reset();
    f = abreEmRede();
    EXPECT_QEQ(f->F_QuarteioImpressora->cmbPortaImpressora->currentText(), "LPT2");
    f->close();
    platform::files::setWorkFolder(QString());
}

// Waits are timers: a frame is read once TempoEspera has passed (the screen never sleeps), and a
// request-driven scale shows "Aguardando Pesagem..." after its 3000 ms pause.
TEST_F(Retorno, EsperasSaoTemporizadores) {
    platform::timers::setManual(true);
    {
        auto f = abre();
        f->parametroPeriferico.TempoEspera = 500;
        le(*f);
        pty->write(quadro(10));
        ASSERT_TRUE(waitFor([&] { return f->TimerLeitura->Enabled(); }));
        EXPECT_QEQ(f->txtPesoBruto->text(), "0.000");
        platform::timers::advance(499);
        EXPECT_QEQ(f->txtPesoBruto->text(), "0.000");
        platform::timers::advance(1);
        EXPECT_QEQ(f->txtPesoBruto->text(), "10.000");

        f->parametroPeriferico.protocoloBalancaPrix = 1;
        f->ReiniciarTela();
        EXPECT_FALSE(f->lblAguardandoPesagem->isVisibleTo(f.get()));
        EXPECT_TRUE(f->btnConfirma->isEnabled());
        platform::timers::advance(3000);
        EXPECT_TRUE(f->lblAguardandoPesagem->isVisibleTo(f.get()));
    }
    platform::timers::setManual(false);
}

// A station process for the tests below: returns `RETORNO_FILHO_PESO` kg against the label
// again and again (up to RETORNO_FILHO_VEZES times) on the database file RETORNO_FILHO_DB,
// printing to RETORNO_FILHO_IMPRESSORA. Run only by those tests.
TEST(RetornoProcesso, Filho) {
    const QString arquivo = qEnvironmentVariable("RETORNO_FILHO_DB");
    if (arquivo.isEmpty()) GTEST_SKIP() << "a station process of the return tests";
    erp::registerPackages();
    auto sessao = oradb::Session::openOwner(arquivo);
    testsupport::SharedDatabase compartilhada(*sessao);
    sessao->execute(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;"));
    TGeraEtiquetaTesteira::tempoConfirmacaoMs = 0;
    platform::printer::setStatusCheck(0);
    TF_PesagemDesossaRetorno f;
    f.Contexto.ID_LINHA_PRODUCAO = 1;
    f.Contexto.CODIGO_EMPRESA = 1;
    f.Contexto.ordem.ID_ORDEM_PRODUCAO = 1;
    f.Contexto.ordem.ID_TABELA_PCP = 1;
    auto& p = f.parametroPeriferico;
    p.TerminalSemPortaSerial = 1;  // weights handed to the screen below
    p.PosicoesInicioPeso = 2;
    p.TamanhoString = 6;
    p.NumeroDecimais = 3;
    p.PosicoesInicioEstab = 8;
    p.CaracterEstab = QStringLiteral("E");
    p.UtilizaEstabilizacaoBalanca = 1;
    p.TipoLeitor = QStringLiteral("L");
    f.portaImpressoraQuarteio = qEnvironmentVariable("RETORNO_FILHO_IMPRESSORA");
    f.show();
    f.btnAbrirPesagemClick();
    const QString marca = qEnvironmentVariable("RETORNO_FILHO_MARCA");
    if (!marca.isEmpty()) {
        // ready; the parent says when to go
        QFile(marca + ".pronto").open(QIODevice::WriteOnly);
        ASSERT_TRUE(waitFor([&] { return QFile::exists(marca + ".vai"); }, 60000));
    }
    const double peso = qEnvironmentVariable("RETORNO_FILHO_PESO").toDouble();
    const int vezes = qEnvironmentVariableIntValue("RETORNO_FILHO_VEZES");
    for (int i = 0; i < vezes; ++i) {
        f.edtManualID->setText(QString::fromLatin1(kEtiqueta));
        f.edtManualIDExit();
        f.LeituraGenerica(QString::fromLatin1(quadro(0)));
        f.LeituraGenerica(QString::fromLatin1(quadro(peso)));
        if (!marca.isEmpty()) QFile(marca).open(QIODevice::WriteOnly);
        if (f.btnConfirma->isEnabled()) f.btnConfirmaClick(f.btnConfirma);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(waitFor([] { return TGeraEtiquetaTesteira::emExecucao() == 0; }, 30000));
}

namespace {

QProcess* posto(QObject* dono, const QString& arquivo, const QString& impressora, double peso, int vezes,
                const QString& marca = QString()) {
    auto* p = new QProcess(dono);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ClientName", "TERM02");
    env.insert("RETORNO_FILHO_DB", arquivo);
    env.insert("RETORNO_FILHO_IMPRESSORA", impressora);
    env.insert("RETORNO_FILHO_PESO", QString::number(peso));
    env.insert("RETORNO_FILHO_VEZES", QString::number(vezes));
    if (!marca.isEmpty()) env.insert("RETORNO_FILHO_MARCA", marca);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RetornoProcesso.Filho"});
    return p;
}

}  // namespace

// Every return on the file is whole (its row and its box), and every label printed is of a
// return the file holds.
template <class Impressora>
void verificaRetornosInteiros(testsupport::TestDatabase& db, Impressora& printer) {
    const qint64 retornos = db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO");
    EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA") - 1, retornos);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E, VORKA_PCP.LOTE_ENTRADA L "
                        "WHERE L.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO AND L.PESO = E.PESO_RETORNO")
                  .toInt(),
              retornos);
    for (const QByteArray& job : printer.printer()->jobs()) {
        const QByteArray numero = job.mid(6, job.indexOf("^XZ") - 6);
        EXPECT_EQ(db.count("VORKA_PCP.LOTE_ENTRADA", "NUMERO_CAIXA = '" + QString::fromLatin1(numero) + "'"), 1)
            << job.toStdString();
    }
}

// A station killed with SIGKILL in the middle of its returns leaves whole returns only, and no
// label of a return that did not reach the file.
TEST_F(Retorno, PostoMortoDeixaSoRetornosInteiros) {
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const qint64 antes = db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO");
        QProcess* p = posto(nullptr, db.file(), printer.address(), 0.05, 60);
        ASSERT_TRUE(waitFor([&] { return db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO") >= antes + 2 + rodada; }, 60000));
        p->kill();
        ASSERT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
        delete p;
        QTest::qWait(200);  // jobs already sent reach the printer
        verificaRetornosInteiros(db, printer);
    }
}

// Two stations returning against one label at once: together they reach its 20.3 kg exactly
// and never pass it; each return is labelled once.
TEST_F(Retorno, DoisPostosNuncaPassamDoPesoDaEtiqueta) {
    QProcess* a = posto(nullptr, db.file(), printer.address(), 0.7, 20);
    QProcess* b = posto(nullptr, db.file(), printer.address(), 0.7, 20);
    ASSERT_TRUE(a->waitForFinished(180000));
    ASSERT_TRUE(b->waitForFinished(180000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);
    delete a;
    delete b;
    EXPECT_EQ(db.scalar("SELECT SUM(PESO_RETORNO) FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO").toString(), QStringLiteral("20.3"));
    EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 29);
    ASSERT_TRUE(printer.printer()->waitForJobs(29, 10000));
    verificaRetornosInteiros(db, printer);
    QSet<QByteArray> distintos;
    for (const QByteArray& job : printer.printer()->jobs()) distintos.insert(job);
    EXPECT_EQ(distintos.size(), 29);
}

// Both stations have checked the remaining weight while the file's write lock was held elsewhere;
// once it is free only one of them may return the last 0.7 kg: the weight is checked again under
// the lock.
TEST_F(Retorno, DoisPostosConferemDeNovoSobOBloqueio) {
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 600}, {"NUMERO_CAIXA", "RET600"}, {"SEQUENCIAL_PRODUTO", 1}, {"PESO", 19.6}});
    db.insert("VORKA_PEC.ENTRADA_DESOSSA_RETORNO", {{"ID_ENTRADA_DESOSSA_RETORNO", 100}, {"ID_ORDEM_PRODUCAO", 1},
                                                    {"ID_LOTE_ENTRADA_LIDO", 500}, {"PESO_RETORNO", 19.6},
                                                    {"ID_LOTE_ENTRADA_RETORNO", 600}});
    QTemporaryDir marcas;
    const QString ma = marcas.filePath("a"), mb = marcas.filePath("b");
    QProcess* a = nullptr;
    QProcess* b = nullptr;
    a = posto(nullptr, db.file(), printer.address(), 0.7, 1, ma);
    b = posto(nullptr, db.file(), printer.address(), 0.7, 1, mb);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ma + ".pronto") && QFile::exists(mb + ".pronto"); }, 60000));
    {
        oradb::Transaction bloqueio(db.owner());  // another station's booking holds the write lock
        db.owner().execute("UPDATE VORKA_PCP.LOTE_ENTRADA SET PESO = PESO WHERE ID_LOTE_ENTRADA = 600");
        QFile(ma + ".vai").open(QIODevice::WriteOnly);
        QFile(mb + ".vai").open(QIODevice::WriteOnly);
        ASSERT_TRUE(waitFor([&] { return QFile::exists(ma) && QFile::exists(mb); }, 60000));
        QTest::qWait(500);  // both are past their first check, waiting for the lock
        bloqueio.commit();
    }
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    delete a;
    delete b;
    EXPECT_EQ(db.count("VORKA_PEC.ENTRADA_DESOSSA_RETORNO"), 2);
    EXPECT_EQ(db.scalar("SELECT SUM(PESO_RETORNO) FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO").toString(), QStringLiteral("20.3"));
}

// The product picks the order of the PCP table that consumed it; the searches offer the table's
// weighed products and the order's boxes of the product typed.
TEST_F(Retorno, ProdutoEPesquisas) {
    db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 2}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                           {"SEQUENCIAL_PRODUTO", 2}, {"DATA", Variant::date(hoje)}});
    db.insert("VORKA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", 501}, {"NUMERO_CAIXA", "R000000000054321"}, {"SEQUENCIAL_PRODUTO", 2},
                                         {"PESO", 8}, {"CANCELADO", 1}});
    db.insert("VORKA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", 901}, {"ID_ORDEM_PRODUCAO", 2}, {"PESO", 8},
                                            {"ID_LOTE_ENTRADA", 501}, {"SEQUENCIAL_PRODUTO", 2}});
    if (!F_PesquisaGlobal5) F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    auto f = abre();
    double pedida = 0;
    f->Contexto.localizaOrdem = [&](double id) {
        pedida = id;
        OrdemPesagem o = f->Contexto.ordem;
        o.ID_ORDEM_PRODUCAO = id;
        return std::optional<OrdemPesagem>(o);
    };
    f->edtProduto->setText("999");
    f->edtProdutoExit();
    EXPECT_TRUE(mostrou("Produto não Localizado!"));
    EXPECT_TRUE(f->lblDescricaoProduto->text().isEmpty());

    auto escolhe = [](const char* palavra) {
        testsupport::answerNext([palavra](QWidget* w) {
            auto* p = qobject_cast<TF_PesquisaGlobal5*>(w);
            ASSERT_TRUE(p);
            p->Word_Search->setText(QString::fromLatin1(palavra));
            p->B_Localiza->click();  // a single row is taken at once
        });
    };
    escolhe("Costela");
    f->btnProdutoClick();
    EXPECT_QEQ(f->edtProduto->text(), "205");
    EXPECT_QEQ(f->lblDescricaoProduto->text(), "Costela");
    EXPECT_EQ(pedida, 2);
    EXPECT_EQ(f->Contexto.ordem.ID_ORDEM_PRODUCAO, 2);

    escolhe("54321");
    f->btnEtiquetaClick();
    EXPECT_QEQ(f->edtManualID->text(), "R000000000054321");
    EXPECT_TRUE(f->Pesando);
    EXPECT_QEQ(f->lblPesoEtiqueta->text(), "8.000");

    f->edtProduto->clear();
    f->btnEtiquetaClick();
    EXPECT_TRUE(mostrou("É Necessário Informar o Produto!"));
}
