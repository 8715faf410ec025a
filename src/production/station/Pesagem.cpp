// Weight acquisition: the scale's selection and connection, the weighing switch (F1), the two
// frame routines and the triggers of box confirmation. Frames never wait on the screen's
// thread: the pause between readings is a timer in which the latest frame wins, and frames that
// arrive while the station is busy (a confirmation, a modal message) are dropped.
#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/files/Paths.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Modos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace station;

namespace {

void pinta(QLabel* l, Cor c) {
    QColor cor;
    switch (c) {
    case Cor::Amarelo: cor = Qt::yellow; break;
    case Cor::Verde: cor = QColor(0, 192, 0); break;
    case Cor::Vermelho: cor = Qt::red; break;
    case Cor::Nenhuma: return;
    }
    QPalette p = l->palette();
    p.setColor(QPalette::Window, cor);
    l->setPalette(p);
}

// The fixed routine's settings from the scale parameters.
devices::TConfiguracaoLeituraFixa configuracaoFixa(const devices::TParametrizacaoPeriferico& p) {
    devices::TConfiguracaoLeituraFixa cfg;
    cfg.InicioString = p.CaracterInicio;
    cfg.FimString = p.CaracterFim;
    cfg.PosicoesEstab = p.PosicoesInicioEstab;
    cfg.PosicoesPeso = p.PosicoesInicioPeso;
    cfg.TamanhoString = p.TamanhoString;
    cfg.Balanca = p.Balanca;
    cfg.CaracterEstab = p.CaracterEstab;
    cfg.NumeroDecimais = p.NumeroDecimais;
    return cfg;
}

}  // namespace

bool TF_PesagemDesossaDetalhe::confirmaHabilitado() const {
    return ConfirmaHabilitado(ChkPesagemManual->isChecked(), requisicao());
}

void TF_PesagemDesossaDetalhe::AjustaSeletorBalanca() {
    const bool visivel = UsaBalanca(cxRadioGroup1->ItemIndex());
    cmbBalanca->setVisible(visivel);
    lblBalanca->setVisible(visivel);
    const bool varias = cmbBalanca->count() > 1;
    cmbBalanca->setEnabled(varias);
    cmbBalanca->setStyleSheet(varias ? QString() : QStringLiteral("background-color: palette(button)"));
}

void TF_PesagemDesossaDetalhe::CriaListaBalancas() {
    fechaBalancas();
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(
        "SELECT ROWNUM -1 INDICE, X.* FROM (SELECT /*PRG #5107*/ PBI.PORTA, MIN(PBI.ID_PARAMETRO_BALANCA_ITEM) ID_ITEM"
        "  FROM VORKA_PCP.PARAMETRO_BALANCA_ITEM PBI, VORKA_PCP.PARAMETRO_BALANCA PB"
        " WHERE PBI.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA"
        "   AND PB.CODIGO_EMPRESA = :CODIGO_EMPRESA AND PB.ESTACAO = :ESTACAO"
        " GROUP BY PBI.PORTA ORDER BY NVL2(PBI.PORTA, 0, 1), PBI.PORTA) X"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Contexto.CODIGO_EMPRESA);
    q.ParamByName(QStringLiteral("ESTACAO")).setAsString(Contexto.terminal);
    q.Open();
    if (q.IsEmpty()) {
        Ocupado ocupado(*this);
        platform::MessageBox(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.\nTerminal: ") +
                                 Contexto.terminal,
                             QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        return;
    }
    const devices::TParametrizacaoPeriferico selecionado = parametroPeriferico;
    for (q.First(); !q.Eof(); q.Next()) {
        const auto p = devices::CarregaParametrosPeriferico(int(Contexto.CODIGO_EMPRESA), Contexto.terminal,
                                                            q.FieldByName(QStringLiteral("ID_ITEM")).AsInteger());
        if (p.balancaComunicacao == QLatin1String("I")) {
            FListaDeBalanca.push_back(new platform::TClientSocket(this));
        } else {
            auto* porta = new platform::TComPort(this);
            porta->setObjectName(QStringLiteral("ComPortBalanca"));
            FListaDeBalanca.push_back(porta);
        }
    }
    parametroPeriferico = selecionado;
}

void TF_PesagemDesossaDetalhe::fechaBalancas() {
    ComDataPacketBalanca->setComPort(nullptr);
    for (QObject* d : FListaDeBalanca) {
        devices::FechaPorta(d);
        delete d;
    }
    FListaDeBalanca.clear();
    ComPortBalanca = nullptr;
    ssClientBalanca->Close();
}

void TF_PesagemDesossaDetalhe::ConfiguraRotinaBalanca() {
    devices::ConfiguraBalanca(objBalanca, parametroPeriferico);
}

void TF_PesagemDesossaDetalhe::cmbBalancaClick() {
    // 1
    ComDataPacketBalanca->setComPort(nullptr);
    const int item = cmbBalanca->count() > 0 ? int(cmbBalanca->currentData().toDouble()) : 0;
    parametroPeriferico = devices::CarregaParametrosPeriferico(int(Contexto.CODIGO_EMPRESA), Contexto.terminal, item);
    // 2
    if (parametroPeriferico.TerminalSemPortaSerial == 0) {
        if (rotina() == QLatin1String("G")) ConfiguraRotinaBalanca();
        ConectaBalanca(parametroPeriferico);
    }
    // 3
    if (requisicao()) {
        lblAguardandoPesagem->show();
        CheckBox1->setChecked(false);
        CheckBox1->hide();
    } else {
        const bool automatica = permissao("PERMITIR_PESAGEM_DESOSSA_AUT");
        CheckBox1->setVisible(automatica);
        CheckBox1->setChecked(automatica);
        lblAguardandoPesagem->hide();
    }
}

void TF_PesagemDesossaDetalhe::ConectaBalanca(devices::TParametrizacaoPeriferico& p) {
    const QString inicio = p.CaracterInicio ? QString(QChar(p.CaracterInicio)) : QString();
    const QString fim = p.CaracterFim ? QString(QChar(p.CaracterFim)) : QString();
    if (p.balancaComunicacao == QLatin1String("S")) {
        ssClientBalanca->Close();
        desconectada(false);
        int indice = 0;
        if (qryBalanca.Active() &&
            qryBalanca.Locate(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), {oradb::Variant(p.id_parametro_balanca_item.toDouble())}))
            indice = qryBalanca.FieldByName(QStringLiteral("INDICE")).AsInteger();
        if (indice < 0 || indice >= int(FListaDeBalanca.size())) return;
        auto* porta = qobject_cast<platform::TComPort*>(FListaDeBalanca[size_t(indice)]);
        if (!porta) return;
        ComPortBalanca = porta;
        ComDataPacketBalanca->setComPort(porta);
        ComDataPacketBalanca->setStartString(inicio);
        ComDataPacketBalanca->setStopString(fim);
        devices::AbrePortaBalanca(porta, p);
        devices::DetectaPortaSerialBalanca(p, porta);
    } else if (p.balancaComunicacao == QLatin1String("I")) {
        // A TCP read is not a frame: the splitter cuts the stream at the start and stop characters.
        ComDataPacketBalanca->setClientSocket(ssClientBalanca);
        ComDataPacketBalanca->setStartString(inicio);
        ComDataPacketBalanca->setStopString(fim);
        if (ssClientBalanca->Active()) return;
        if (ComPortBalanca) devices::FechaPorta(ComPortBalanca);
        ssClientBalanca->setHost(p.balancaIP);
        ssClientBalanca->setPort(quint16(p.balancaIpPorta));
        try {
            ssClientBalanca->Open();
        } catch (const std::exception&) {
            desconectada(true);  // no address: nothing to reconnect to
        }
    }
}

// The disconnected state is shown beside the weight, never as a box; the socket reconnects itself.
void TF_PesagemDesossaDetalhe::desconectada(bool sim) {
    lblBalancaDesconectada->setVisible(sim);
    if (sim) lblSinalBalanca->hide();
}

// The scale's signal, judged per period of TimerSinalBalanca while the weighing is open: a
// period without any frame is "no signal"; frames that give no stable weight over several
// periods (noise, an unknown layout, a weight that never settles) are "not recognised". A
// request/response scale is silent between requests and is not judged.
void TF_PesagemDesossaDetalhe::recebeuQuadro(const QString& frame) {
    ++quadrosNoPeriodo_;
    ultimoQuadro_ = frame;
    if (semSinal_) {
        semSinal_ = false;
        lblSinalBalanca->hide();
    }
}

void TF_PesagemDesossaDetalhe::leituraAvaliada(bool util) {
    if (!util) return;
    ++leiturasUteisNoPeriodo_;
    periodosSemLeituraUtil_ = 0;
    semSinal_ = false;
    lblSinalBalanca->hide();
}

void TF_PesagemDesossaDetalhe::verificaSinalBalanca() {
    const int quadros = quadrosNoPeriodo_, uteis = leiturasUteisNoPeriodo_;
    quadrosNoPeriodo_ = leiturasUteisNoPeriodo_ = 0;
    if (!Pesando || !UsaBalanca(cxRadioGroup1->ItemIndex()) || requisicao() || lblBalancaDesconectada->isVisible()) {
        periodosSemLeituraUtil_ = 0;
        semSinal_ = false;
        lblSinalBalanca->hide();
        return;
    }
    if (quadros == 0) {
        periodosSemLeituraUtil_ = 0;
        semSinal_ = true;
        lblSinalBalanca->setText(QStringLiteral("Balança sem sinal"));
        lblSinalBalanca->show();
        return;
    }
    if (uteis > 0) return;
    if (++periodosSemLeituraUtil_ >= kPeriodosNaoReconhecida) {
        lblSinalBalanca->setText(QStringLiteral("Leituras da balança não reconhecidas: \"") + devices::TrechoQuadro(ultimoQuadro_) +
                                 QLatin1Char('"'));
        lblSinalBalanca->show();
    }
}

void TF_PesagemDesossaDetalhe::ssClientBalancaError(const QString&, int) {
    // Socket errors are silenced: a lost connection reports itself once and is retried.
}

void TF_PesagemDesossaDetalhe::ComDataPacketBalancaPacket(const QString& frame) {
    recebeuQuadro(frame);
    if (ocupado()) {
        ++descartados_;
        leituraAvaliada(true);  // not judged while busy
        return;
    }
    if (rotina() == QLatin1String("G") && parametroPeriferico.TempoEspera > 0) {
        quadroPendente_ = frame;
        if (!TimerLeitura->Enabled()) {
            TimerLeitura->setInterval(parametroPeriferico.TempoEspera);
            TimerLeitura->setEnabled(true);
        }
        return;
    }
    processaQuadro(frame);
}

void TF_PesagemDesossaDetalhe::ssClientBalancaRead(const QString& frame) {
    recebeuQuadro(frame);
    if (ocupado()) {
        ++descartados_;
        leituraAvaliada(true);  // not judged while busy
        return;
    }
    processaQuadro(frame);
}

void TF_PesagemDesossaDetalhe::processaQuadro(const QString& frame) {
    const bool serial = parametroPeriferico.balancaComunicacao != QLatin1String("I");
    if (rotina() == QLatin1String("G")) {
        LeituraGenerica(frame);
    } else {
        LeituraFixa(frame);
    }
    // A request/response scale answers each request once: its answer is confirmed, but only when
    // the weight decoded and is above zero.
    if (serial && requisicao() && !ocupado()) {
        Quadro q;
        if (rotina() == QLatin1String("G")) {
            const long double v = objBalanca.decodificaCampoPeso(frame, std::numeric_limits<long double>::quiet_NaN());
            q.decodificado = !std::isnan(double(v));
            q.bruto = q.decodificado ? double(v) : 0;
        } else {
            const auto l = devices::DecodificaLeituraFixa(frame, configuracaoFixa(parametroPeriferico));
            q.decodificado = l.Qualifica && l.PesoValido;
            q.bruto = l.Valor;
        }
        if (ConfirmaRequisicao(q)) {
            // the answer's weight is the one confirmed: the request closed the reading (Pesando),
            // so the routine above did not take it
            const double tara = std::abs(Label19->text().toDouble());
            Peso_Gravar = Quilos(Gramas(q.bruto) - Gramas(tara));
            Label8->setText(Kg3(q.bruto));
            Label22->setText(Kg3(Peso_Gravar));
            Edit2->setText(Kg3(Peso_Gravar));
            lblAguardandoPesagem->hide();
            B_ConfirmaClick(ComDataPacketBalanca);
        }
    }
}

SituacaoPesagem TF_PesagemDesossaDetalhe::situacao() const {
    SituacaoPesagem s;
    s.pesando = Pesando;
    s.novaPesagem = Nova_Pesagem;
    s.validarNovaPesagem = v_validar_nova_pesagem;
    s.tara = std::abs(Label19->text().toDouble());
    s.pesoMinimo = PesoMinimoBalanca;
    s.requisicao = requisicao();
    s.pesagemManual = ChkPesagemManual->isChecked();
    s.automatica = CheckBox1->isChecked();
    s.podeOferecer = versaoControleEstoque != 2 || pnlMensagem->isVisibleTo(this);
    if (Q_Principal.Active() && !Q_Principal.IsEmpty())
        s.pesoGrid = const_cast<oradb::Query&>(Q_Principal).FieldByName(QStringLiteral("PESO")).AsFloat();
    return s;
}

void TF_PesagemDesossaDetalhe::LeituraGenerica(const QString& frame) {
    try {
        const long double v = objBalanca.decodificaCampoPeso(frame, std::numeric_limits<long double>::quiet_NaN());
        if (std::isnan(double(v))) {
            // An unreadable frame changes nothing; its error is shown once until a good one comes,
            // with a short excerpt of what came (a noisy line sends any number of bytes).
            leituraAvaliada(false);
            if (Pesando && !erroMostrado_) {
                erroMostrado_ = true;
                Ocupado ocupado(*this);
                platform::MessageBox(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                                         QStringLiteral(" leitura da balança não reconhecida: \"") +
                                         devices::TrechoQuadro(frame) + QLatin1Char('"'),
                                     QStringLiteral("Erro"), platform::MsgIcon::Error);
            }
            return;
        }
        erroMostrado_ = false;
        objBalanca.processarString(QVariant(frame));
        leituraAvaliada(objBalanca.PesoEstavel());
        Quadro q;
        q.decodificado = true;
        q.bruto = double(objBalanca.Peso());
        q.estavel = objBalanca.PesoEstavel();
        aplicaDecisao(DecideGenerica(q, situacao()));
    } catch (const std::exception& e) {
        Nova_Pesagem = false;
        if (!erroMostrado_) {
            erroMostrado_ = true;
            Ocupado ocupado(*this);
            platform::MessageBox(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + platform::exceptionMessage(e),
                                 QStringLiteral("Erro"), platform::MsgIcon::Error);
        }
    }
}

void TF_PesagemDesossaDetalhe::LeituraFixa(const QString& frame) {
    if (!Pesando) return;
    Linha = frame;
    const devices::TLeituraFixa l = devices::DecodificaLeituraFixa(frame, configuracaoFixa(parametroPeriferico));
    Linha.clear();
    leituraAvaliada(l.Qualifica && l.PesoValido && l.Estavel);
    aplicaDecisao(DecideFixa(l, situacao(), memoriaFixa));
}

void TF_PesagemDesossaDetalhe::aplicaDecisao(const Decisao& d) {
    if (d.mostra) {
        Label8->setText(Kg3(d.bruto));
        Label22->setText(Kg3(d.liquido));
        pinta(Label22, d.cor);
    }
    Nova_Pesagem = d.novaPesagem;
    v_validar_nova_pesagem = d.validarNovaPesagem;
    if (d.definePesoGravar) Peso_Gravar = d.pesoGravar;
    if (d.oferece) {
        Edit2->setText(Kg3(Peso_Gravar));
        B_Confirma->setEnabled(true);
        if (d.confirma) {
            reoferecer_ = false;
            B_ConfirmaClick(B_Confirma);
            // The load on the scale has had its confirmation: refused or booked, it is offered
            // again only when it leaves the scale, not on every frame while it stays there. A
            // database busy with another station's booking wrote nothing: offered again as it is.
            Nova_Pesagem = reoferecer_;
            reoferecer_ = false;
        } else if (CheckBox2->isChecked() && UsaLeitor(cxRadioGroup1->ItemIndex()) &&
                   parametroPeriferico.TipoLeitor == QLatin1String("L")) {
            leitor_usb = true;
        }
        CheckBox2->setChecked(leitor_usb);
    } else if (d.defineConfirma) {
        B_Confirma->setEnabled(d.habilitaConfirma);
    }
}

void TF_PesagemDesossaDetalhe::SpeedButton10Click() {
    if (!SpeedButton10->isEnabled()) return;
    const int modo = cxRadioGroup1->ItemIndex();
    // 1
    const OrdemPesagem& o = Contexto.ordem;
    const QString recusa = verifica_forma_entrada ? RecusaAbrirPesagem(utiliza_controle_producao.toDouble() == 1, o.ID_TABELA_PCP,
                                                                       o.SITUACAO, o.SITUACAO_TABELA_PCP, o.SITUACAO_HISTORICO)
                                                  : QString();
    if (!recusa.isEmpty()) {
        {
            Ocupado ocupado(*this);
            platform::MessageBox(recusa, QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        }
        db::HabilitaControles(this, false);
        B_Sair->setEnabled(true);
        return;
    }
    if (SpeedButton10->text() == QLatin1String("F1-&Abrir") && UsaBalanca(modo)) {
        // 2
        b_Liga->setChecked(true);
        b_LigaOn();
        legendaF1(true);
        Pesando = true;
        return;
    }
    // 3
    b_Liga->setChecked(false);
    b_LigaOff();
    legendaF1(false);
    Pesando = false;
    const bool gancheira = UsaBalanca(modo) || (modo == mManual && permissao("PERMITE_PESAGEM_DESOSSA_MANUAL"));
    cbGancheira->setEnabled(gancheira);
    SpinGancheira->setEnabled(gancheira && cbGancheira->isChecked());
    if (modo == mManual || ChkPesagemManual->isChecked()) {
        Edit2->setReadOnly(false);
        B_Confirma->setEnabled(true);
        SpeedButton10->setEnabled(false);
        Edit2->setFocus();
        cbGancheira->setChecked(false);
    }
}

void TF_PesagemDesossaDetalhe::b_LigaOn() {
    if (!arquivo_balanca.isEmpty()) memoriaFixa.reinicia();
    Edit2->setFocus();
    B_Confirma->setEnabled(confirmaHabilitado());
    if (arquivo_balanca.isEmpty()) return;
    // Only a regular file inside the work folder is ever removed.
    const QFileInfo alvo(QDir(platform::files::workFolder()), platform::files::mapWindowsPath(arquivo_balanca));
    const QString pasta = QFileInfo(platform::files::workFolder()).canonicalFilePath();
    if (alvo.exists() && alvo.isFile() && !alvo.isSymLink() && !pasta.isEmpty() &&
        alvo.canonicalFilePath().startsWith(pasta + QLatin1Char('/')))
        QFile::remove(alvo.canonicalFilePath());
}

void TF_PesagemDesossaDetalhe::b_LigaOff() {
    const double t = TaraTotal();
    Edit2->setText(QStringLiteral("-") + Kg3(t));
    Label8->setText(QStringLiteral("0.000"));
    Label22->setText(Kg3(-t));
    pinta(Label22, Cor::Vermelho);
    B_Confirma->setEnabled(confirmaHabilitado());
    Nova_Pesagem = false;
}

void TF_PesagemDesossaDetalhe::ChkPesagemManualClick() {
    if (!permissao("PESAGEM_DESOSSA_LEITOR")) return;
    if (ChkPesagemManual->isChecked()) {
        Edit2->setReadOnly(false);
        B_Confirma->setEnabled(true);
        b_LigaOff();
        pnlPeso->hide();
        Pesando = false;
    } else {
        Edit2->setReadOnly(true);
        b_LigaOn();
        B_Confirma->setEnabled(false);
        pnlPeso->show();
        Pesando = true;
    }
}

void TF_PesagemDesossaDetalhe::Edit2Exit() {
    if (ChkPesagemManual->isChecked() && Edit2->text().toDouble() > 0) {
        Peso_Gravar = Edit2->text().toDouble();
        B_ConfirmaClick(B_Confirma);
        if (!PermiteGravar) Edit2->setText(Label19->text());
        if (leitor_usb) {
            Edit6->setEnabled(true);
            Edit6->setFocus();
        }
    }
    if (permissao("PESAGEM_DESOSSA_LEITOR") && ChkPesagemManual->isChecked()) {
        Edit2->setReadOnly(false);
        B_Confirma->setEnabled(true);
        pnlPeso->hide();
        Pesando = false;
    }
}

void TF_PesagemDesossaDetalhe::nEdtQtdManualExit() {
    if (cxRadioGroup1->ItemIndex() == mManual && Edit2->text().toDouble() > 0 && nEdtQtdManual->value() > 0)
        B_ConfirmaClick(B_Confirma);
}

void TF_PesagemDesossaDetalhe::Timer1Timer() {
    Label28->hide();
    Timer1->setEnabled(false);
}
