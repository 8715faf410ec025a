#include "production/ControleParadaProducao.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/app/Processes.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

using platform::grid::DBCtrlGrid;

const QColor kFundo(236, 0, 0);
const QColor kPainel(140, 0, 0);
const QColor kRosa(255, 206, 206);
const QColor kEscolhido(Qt::yellow);
const QColor kAreaTrabalho(171, 171, 171);  // the desktop's workspace colour
constexpr int kPiscarMs = 200;
constexpr double kMsPorDia = 86400000.0;

// Milliseconds on a steady clock (the timers' virtual time when tests drive them).
qint64 decorrido() {
    if (platform::timers::manual()) return platform::timers::now();
    static QElapsedTimer relogio = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return relogio.elapsed();
}

void pinta(QWidget* w, const QColor& fundo, const QColor& texto) {
    QPalette p = w->palette();
    if (fundo.isValid()) {
        p.setColor(QPalette::Window, fundo);
        w->setAutoFillBackground(true);
    }
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::ButtonText, texto);
    w->setPalette(p);
}

void corDoTexto(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

QLabel* rotulo(QWidget* parent, const char* name, const QString& text, int pixels, bool bold,
               const QColor& cor = Qt::white) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    l->setFont(f);
    corDoTexto(l, cor);
    return l;
}

void aviso(const QString& texto) {
    platform::MessageBox(texto, QStringLiteral("Atenção"), platform::MsgIcon::Warning);
}

// Idle detection counts key presses, left and right button presses, shortcut (menu)
// activations and the first user event as activity; mouse moves and timers are not.
bool ehAtividade(const QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::User:
            return true;
        case QEvent::MouseButtonPress: {
            const auto b = static_cast<const QMouseEvent*>(e)->button();
            return b == Qt::LeftButton || b == Qt::RightButton;
        }
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- components and queries

TCF_ControleParadaProducao::TCF_ControleParadaProducao(QWidget* owner) : TF_Single_Form5(owner) {
    setWindowTitle(QStringLiteral("Controle Parada Produção"));
    B_Sair->setText(QStringLiteral("&Voltar"));
    B_Sair->hide();  // "&Voltar" of the tool bar closes instead
    B_Logoff = addToolButton(QStringLiteral("B_Logoff"), QStringLiteral("&Logoff"), QStringLiteral("Sair da aplicação"),
                             QStyle::SP_DialogCancelButton);
    SpeedButton1 = addToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Voltar"),
                                 QStringLiteral("Encerrar a parada"), QStyle::SP_ArrowBack);
    pinta(Panel_ToolBar, kPainel, Qt::white);
    pinta(ToolBar1, kPainel, Qt::white);
    for (QToolButton* b : {B_Logoff, SpeedButton1}) pinta(b, kPainel, Qt::white);
    pinta(this, kFundo, Qt::white);

    lblTitulo = rotulo(ClientArea, "lblTitulo", QStringLiteral("Estação de Trabalho Parada"), 40, true);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblOperador = rotulo(ClientArea, "lblOperador", QStringLiteral("Operador"), 18, false);
    DBTextOperador = rotulo(ClientArea, "DBTextOperador", QString(), 20, true);
    lblEstacao = rotulo(ClientArea, "lblEstacao", QStringLiteral("Estação de Trabalho"), 18, false);
    DBTextEstacao = rotulo(ClientArea, "DBTextEstacao", QString(), 20, true);
    lblLinha = rotulo(ClientArea, "lblLinha", QStringLiteral("Linha de Produção"), 18, false);
    DBTextLinha = rotulo(ClientArea, "DBTextLinha", QString(), 20, true);
    lblParadoDesde = rotulo(ClientArea, "lblParadoDesde", QStringLiteral("Parado desde"), 18, false);
    DBTextInicio = rotulo(ClientArea, "DBTextInicio", QString(), 20, true);
    lblCronometro = rotulo(ClientArea, "lblCronometro", QStringLiteral("00:00:00"), 56, true, Qt::yellow);
    lblCronometro->setAlignment(Qt::AlignCenter);
    lblCategoria = rotulo(ClientArea, "lblCategoria", QStringLiteral("Categoria"), 18, true);
    lblMotivo = rotulo(ClientArea, "lblMotivo", QStringLiteral("Motivo"), 18, true);

    DBCtrlGrid1 = new platform::grid::DBCtrlGrid(ClientArea);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setLayout(1, 5, QSize(196, 82));
    DBCtrlGrid2 = new platform::grid::DBCtrlGrid(ClientArea);
    DBCtrlGrid2->setObjectName(QStringLiteral("DBCtrlGrid2"));
    DBCtrlGrid2->setLayout(3, 5, QSize(198, 82));
    for (DBCtrlGrid* g : {DBCtrlGrid1, DBCtrlGrid2}) {
        for (int i = 0; i < g->PanelCount(); ++i) {
            pinta(g->Panel(i), kPainel, Qt::white);
            QFont f = g->Label(i)->font();
            f.setPixelSize(24);
            f.setBold(true);
            g->Label(i)->setFont(f);
            corDoTexto(g->Label(i), kRosa);
        }
    }

    TimerOcioso = new platform::TTimer(this);
    TimerOcioso->setObjectName(QStringLiteral("TimerOcioso"));
    cronoTimer = new platform::TTimer(this);
    cronoTimer->setObjectName(QStringLiteral("cronoTimer"));
    cronoTimer->setInterval(1000);

    auto* dados = new QGridLayout;
    dados->addWidget(lblOperador, 0, 0);
    dados->addWidget(DBTextOperador, 0, 1);
    dados->addWidget(lblEstacao, 1, 0);
    dados->addWidget(DBTextEstacao, 1, 1);
    dados->addWidget(lblLinha, 2, 0);
    dados->addWidget(DBTextLinha, 2, 1);
    dados->addWidget(lblParadoDesde, 3, 0);
    dados->addWidget(DBTextInicio, 3, 1);
    dados->setColumnStretch(1, 1);
    auto* topo = new QHBoxLayout;
    topo->addLayout(dados, 1);
    topo->addWidget(lblCronometro);
    auto* categorias = new QVBoxLayout;
    categorias->addWidget(lblCategoria);
    categorias->addWidget(DBCtrlGrid1);
    categorias->addStretch(1);
    auto* motivos = new QVBoxLayout;
    motivos->addWidget(lblMotivo);
    motivos->addWidget(DBCtrlGrid2);
    motivos->addStretch(1);
    auto* grades = new QHBoxLayout;
    grades->addLayout(categorias);
    grades->addSpacing(24);
    grades->addLayout(motivos);
    grades->addStretch(1);
    ClientLayout->setContentsMargins(16, 8, 16, 8);
    ClientLayout->addWidget(lblTitulo);
    ClientLayout->addLayout(topo);
    ClientLayout->addLayout(grades, 1);

    for (oradb::Query* q : {&Q_ControleParadaProducao, &Q_CategoriaParada, &Q_CategoriaParadaMotivo, &Q_Parametros,
                            &Q_PesquisaOPAtivaEntradaProducao, &Q_PesquisaOPAtivaSaidaProducao})
        q->setDatabaseName(db::kDataBase);

    Q_ControleParadaProducao.setObjectName(QStringLiteral("Q_ControleParadaProducao"));
    Q_ControleParadaProducao.SQL.setText(QStringLiteral(
        "SELECT CPP.ID_CONTROLE_PARADA_PRODUCAO, CPP.ID_LINHA_PRODUCAO, CPP.ID_TABELA_PCP, CPP.ESTACAO_TRABALHO,\n"
        "       CPP.DATA_HORA_INICIO, CPP.OPERADOR, CPP.ORIGEM_PARADA, CPP.DATA_HORA_FINAL,\n"
        "       CPP.ID_CATEGORIA_PARADA_MOTIVO, LP.DESCRICAO DESCRICAO_LINHA_PRODUCAO,\n"
        "       (SELECT MAX(NOME_ALIAS)\n"
        "          FROM VORKA_PCP.PARAMETRO_BALANCA PB\n"
        "         WHERE PB.ESTACAO = :ESTACAO_TRABALHO\n"
        "           AND PB.CODIGO_EMPRESA = LP.CODIGO_EMPRESA) DESCRICAO_ESTACAO_TRABALHO\n"
        "  FROM VORKA_PCP.CONTROLE_PARADA_PRODUCAO CPP, VORKA_PCP.LINHA_PRODUCAO LP\n"
        " WHERE CPP.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO(+)\n"
        "   AND CPP.ESTACAO_TRABALHO = :ESTACAO_TRABALHO\n"
        "   AND CPP.DATA_HORA_FINAL IS NULL\n"
        " ORDER BY CPP.DATA_HORA_INICIO"));
    Q_ControleParadaProducao.CachedUpdates = true;
    Q_ControleParadaProducao.InsertSQL = QStringList{
        QStringLiteral("INSERT INTO VORKA_PCP.CONTROLE_PARADA_PRODUCAO (ID_CONTROLE_PARADA_PRODUCAO, ID_LINHA_PRODUCAO,"),
        QStringLiteral("       ID_TABELA_PCP, ESTACAO_TRABALHO, DATA_HORA_INICIO, OPERADOR, ORIGEM_PARADA)"),
        QStringLiteral("VALUES (:ID_CONTROLE_PARADA_PRODUCAO, :ID_LINHA_PRODUCAO, :ID_TABELA_PCP, :ESTACAO_TRABALHO,"),
        QStringLiteral("        :DATA_HORA_INICIO, :OPERADOR, :ORIGEM_PARADA)")};
    Q_ControleParadaProducao.ModifySQL = QStringList{
        QStringLiteral("UPDATE VORKA_PCP.CONTROLE_PARADA_PRODUCAO"),
        QStringLiteral("   SET OPERADOR = :OPERADOR, DATA_HORA_FINAL = :DATA_HORA_FINAL,"),
        QStringLiteral("       ID_CATEGORIA_PARADA_MOTIVO = :ID_CATEGORIA_PARADA_MOTIVO"),
        QStringLiteral(" WHERE ID_CONTROLE_PARADA_PRODUCAO = :OLD_ID_CONTROLE_PARADA_PRODUCAO")};

    Q_CategoriaParada.setObjectName(QStringLiteral("Q_CategoriaParada"));
    Q_CategoriaParada.SQL.setText(QStringLiteral("SELECT cp.id_categoria_parada,\n"
                                                 "       cp.descricao\n"
                                                 "  FROM vorka_pcp.categoria_parada cp\n"
                                                 " ORDER BY cp.descricao ASC"));
    Q_CategoriaParadaMotivo.setObjectName(QStringLiteral("Q_CategoriaParadaMotivo"));
    Q_CategoriaParadaMotivo.SQL.setText(QStringLiteral("SELECT 0 selecionado,\n"
                                                       "       cpm.id_categoria_parada_motivo,\n"
                                                       "       cpm.descricao\n"
                                                       "  FROM vorka_pcp.categoria_parada_motivo cpm\n"
                                                       " WHERE cpm.id_categoria_parada = :id_categoria_parada\n"
                                                       " ORDER BY cpm.descricao ASC"));
    Q_Parametros.setObjectName(QStringLiteral("Q_Parametros"));
    Q_Parametros.SQL.setText(QStringLiteral("SELECT P.TEMPO_OCIOSO_CTRL_PARADAS\n"
                                            "  FROM VORKA_PCP.PARAMETROS P\n"
                                            " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_PesquisaOPAtivaEntradaProducao.setObjectName(QStringLiteral("Q_PesquisaOPAtivaEntradaProducao"));
    Q_PesquisaOPAtivaEntradaProducao.SQL.setText(QStringLiteral(
        "SELECT T.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP, LP.DESCRICAO DESCRICAO_LINHA_PRODUCAO\n"
        "  FROM VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_PCP.ORDEM_PRODUCAO OP, VORKA_PCP.TABELA_PCP T,\n"
        "       VORKA_PCP.LINHA_PRODUCAO LP\n"
        " WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO\n"
        "   AND OP.ID_TABELA_PCP = T.ID_TABELA_PCP\n"
        "   AND T.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO\n"
        "   AND PD.NOME_TERMINAL = :NOME_TERMINAL\n"
        "   AND ((:ID_TABELA_PCP = 0 AND TRUNC(PD.DATA_MOVIMENTO) = TRUNC(SYSDATE))\n"
        "        OR (:ID_TABELA_PCP > 0 AND T.ID_TABELA_PCP = :ID_TABELA_PCP))\n"
        "   AND T.DATA_ENCERRAMENTO IS NULL\n"
        "   AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO\n"
        " ORDER BY PD.DATA_MOVIMENTO DESC"));
    Q_PesquisaOPAtivaSaidaProducao.setObjectName(QStringLiteral("Q_PesquisaOPAtivaSaidaProducao"));
    Q_PesquisaOPAtivaSaidaProducao.SQL.setText(QStringLiteral(
        "SELECT T.CODIGO_EMPRESA, T.ID_LINHA_PRODUCAO, T.ID_TABELA_PCP, LP.DESCRICAO DESCRICAO_LINHA_PRODUCAO\n"
        "  FROM VORKA_PCP.LOTE_ENTRADA LE, VORKA_PCP.TABELA_PCP T, VORKA_PCP.LINHA_PRODUCAO LP\n"
        " WHERE LE.ID_TABELA_PCP = T.ID_TABELA_PCP\n"
        "   AND T.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO\n"
        "   AND LE.NOME_TERMINAL = :NOME_TERMINAL\n"
        "   AND ((:ID_TABELA_PCP = 0 AND LE.DATA_PRODUCAO = TRUNC(SYSDATE))\n"
        "        OR (:ID_TABELA_PCP > 0 AND T.ID_TABELA_PCP = :ID_TABELA_PCP))\n"
        "   AND T.DATA_ENCERRAMENTO IS NULL\n"
        "   AND LE.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO\n"
        " ORDER BY LE.DATA_PRODUCAO DESC"));
}

// ---------------------------------------------------------------- behaviour

TF_ControleParadaProducao::TF_ControleParadaProducao(QWidget* owner) : TCF_ControleParadaProducao(owner) {
    setObjectName(QStringLiteral("F_ControleParadaProducao"));
    resize(1024, 768);
    ExecutavelHost = QCoreApplication::applicationFilePath();
    piscar_ = new platform::TTimer(this);
    piscar_->setInterval(kPiscarMs);
    piscar_->setSingleShot(true);
    piscar_->OnTimer = [this] { TerminaPiscar(); };

    TimerOcioso->OnTimer = [this] { TimerOciosoTimer(); };
    cronoTimer->OnTimer = [this] { cronoTimerTimer(); };
    platform::connect(B_Logoff, &QToolButton::clicked, this, [this] { B_LogoffClick(); });
    platform::connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    DBCtrlGrid1->setDataSet(&Q_CategoriaParada, QStringLiteral("DESCRICAO"));
    DBCtrlGrid2->setDataSet(&Q_CategoriaParadaMotivo, QStringLiteral("DESCRICAO"));
    for (DBCtrlGrid* g : {DBCtrlGrid1, DBCtrlGrid2}) {
        g->OnLabelClick = [this, g](int record, QLabel* label) { EscolheTile(g, record, label); };
        g->OnPaintPanel = [this, g](int record, QLabel* label) { PintaTile(g, record, label); };
    }
    // Scrolling a grid shows other tiles: the operator chooses again from what is shown.
    DBCtrlGrid1->OnScroll = [this] {
        vUltimaCategoriaParadaSelecionada = 0;
        DBCtrlGrid1->Repaint();
    };
    DBCtrlGrid2->OnScroll = [this] {
        vUltimoMotivoParadaSelecioado = 0;
        DBCtrlGrid2->Repaint();
    };
    // Another category shows its own reasons; the chosen reason belonged to the previous one.
    platform::connect(&Q_CategoriaParada, &oradb::Query::scrolled, this, [this] { AbreMotivos(); });
}

TF_ControleParadaProducao::~TF_ControleParadaProducao() {
    auto& app = platform::Application::instance();
    if (hookIdle_) app.removeHook(hookIdle_);
    if (hookMensagem_) app.removeHook(hookMensagem_);
}

void TF_ControleParadaProducao::gerenciarParada(TPrograma programa, double linhaProducaoDefault) {
    nomeTerminal = db::NomeTerminal().trimmed();
    programaAtivo = programa;
    vIdLinhaProducaoAtiva = linhaProducaoDefault;

    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(db::EmpresaAtual());
    Q_Parametros.Open();
    const double minutos = Q_Parametros.IsEmpty() ? 0 : Q_Parametros.FieldByName(QStringLiteral("TEMPO_OCIOSO_CTRL_PARADAS")).AsFloat();
    TimerOcioso->setInterval(minutos > 0 ? int(std::lround(minutos * 60000)) : 30000);

    Q_ControleParadaProducao.Close();
    Q_ControleParadaProducao.ParamByName(QStringLiteral("ESTACAO_TRABALHO")).setAsString(nomeTerminal);
    Q_ControleParadaProducao.Open();

    auto& app = platform::Application::instance();
    if (!hookIdle_) hookIdle_ = app.addIdleHandler([this] { AplicacaoOciosa(); });
    if (!hookMensagem_) hookMensagem_ = app.addMessageHook([this](QObject* o, QEvent* e) { MonitoraAtividade(o, e); });

    if (Q_ControleParadaProducao.IsEmpty()) return;
    Q_ControleParadaProducao.Edit();
    Q_ControleParadaProducao.FieldByName(QStringLiteral("OPERADOR")).setAsString(db::UsuarioBanco());
    Q_ControleParadaProducao.Post();
    Q_ControleParadaProducao.ApplyUpdates();
    Q_ControleParadaProducao.CommitUpdates();
    vUltimaCategoriaParadaSelecionada = 0;
    vUltimoMotivoParadaSelecioado = 0;
    dataInicial = Q_ControleParadaProducao.FieldByName(QStringLiteral("DATA_HORA_INICIO")).AsDateTime();
    MostraParada();
}

void TF_ControleParadaProducao::atualizaLinhaProducao(double novaLinha) {
    vIdLinhaProducaoAtiva = novaLinha;
    TimerOcioso->setEnabled(false);
}

void TF_ControleParadaProducao::setIdTabelaPCP(double idTabelaPCP) { vIdTabelaPCP = idTabelaPCP; }

void TF_ControleParadaProducao::ativaParadaProducao() {
    dataInicial = db::DataHoraServidor();
    AbreParada(true);
}

// ---------------------------------------------------------------- idle detection

// Enabling a counting timer would restart it: the idleness counts from its first moment.
void TF_ControleParadaProducao::AplicacaoOciosa() {
    if (!TimerOcioso->Enabled()) TimerOcioso->setEnabled(true);
}

void TF_ControleParadaProducao::MonitoraAtividade(QObject*, QEvent* event) {
    if (ehAtividade(event)) TimerOcioso->setEnabled(false);
}

void TF_ControleParadaProducao::TimerOciosoTimer() {
    TimerOcioso->setEnabled(false);
    if (isVisible()) return;
    // the stop began when the idleness did
    dataInicial = db::DataHoraServidor() - TimerOcioso->Interval() / kMsPorDia;
    AbreParada(false);
}

// ---------------------------------------------------------------- opening a stop

void TF_ControleParadaProducao::AbreParada(bool avisa) {
    if (programaAtivo == SaidaProducao) AbreParadaSaidaProducao(avisa);
    else AbreParadaEntradaProducao(avisa);
}

void TF_ControleParadaProducao::AbreParadaEntradaProducao(bool avisa) {
    AbreParadaPor(Q_PesquisaOPAtivaEntradaProducao, avisa);
}

void TF_ControleParadaProducao::AbreParadaSaidaProducao(bool avisa) {
    AbreParadaPor(Q_PesquisaOPAtivaSaidaProducao, avisa);
}

void TF_ControleParadaProducao::AbreParadaPor(oradb::Query& pesquisa, bool avisa) {
    pesquisa.Close();
    pesquisa.ParamByName(QStringLiteral("NOME_TERMINAL")).setAsString(nomeTerminal);
    pesquisa.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(vIdLinhaProducaoAtiva);
    pesquisa.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(vIdTabelaPCP);
    pesquisa.Open();
    if (pesquisa.IsEmpty()) {
        if (avisa) aviso(MsgSemOrdemAtiva());
        return;
    }
    try {
        auto& q = Q_ControleParadaProducao;
        if (!q.Active()) {
            q.ParamByName(QStringLiteral("ESTACAO_TRABALHO")).setAsString(nomeTerminal);
            q.Open();
        }
        q.Insert();
        q.FieldByName(QStringLiteral("ID_CONTROLE_PARADA_PRODUCAO"))
            .setAsFloat(db::ProximoSequencial(QStringLiteral("VORKA_PCP.SQ_CONTROLE_PARADA_PRODUCAO")));
        q.FieldByName(QStringLiteral("DATA_HORA_INICIO")).setAsDateTime(dataInicial);
        q.FieldByName(QStringLiteral("ESTACAO_TRABALHO")).setAsString(nomeTerminal);
        q.FieldByName(QStringLiteral("OPERADOR")).setAsString(db::UsuarioBanco());
        q.FieldByName(QStringLiteral("ORIGEM_PARADA")).setAsInteger(programaAtivo == SaidaProducao ? 1 : 0);
        q.FieldByName(QStringLiteral("DESCRICAO_ESTACAO_TRABALHO"))
            .setValue(db::BuscaValor(QStringLiteral("VORKA_PCP.PARAMETRO_BALANCA"), QStringLiteral("NOME_ALIAS"),
                                     QStringLiteral("ESTACAO"),
                                     QStringLiteral("CODIGO_EMPRESA = ") + QString::number(db::EmpresaAtual()),
                                     oradb::Variant(nomeTerminal)));
        for (const char* campo : {"ID_TABELA_PCP", "ID_LINHA_PRODUCAO", "DESCRICAO_LINHA_PRODUCAO"})
            q.FieldByName(QString::fromLatin1(campo)).setValue(pesquisa.FieldByName(QString::fromLatin1(campo)).Value());
        q.Post();
        q.ApplyUpdates();
        q.CommitUpdates();
        MostraParada();
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception&) {
        if (Q_ControleParadaProducao.Active()) {
            Q_ControleParadaProducao.Cancel();
            Q_ControleParadaProducao.CancelUpdates();
            Q_ControleParadaProducao.Close();  // the buffer may hold a row the database lacks
        }
        aviso(MsgErroInsercao());
    }
}

void TF_ControleParadaProducao::MostraParada() {
    encerrando_ = false;
    ShowModal();
}

// ---------------------------------------------------------------- the stop screen

void TF_ControleParadaProducao::FormShow() {
    vUltimaCategoriaParadaSelecionada = 0;
    vUltimoMotivoParadaSelecioado = 0;
    MostraDados();
    Q_CategoriaParada.Close();
    Q_CategoriaParada.Open();
    Q_CategoriaParada.First();
    AbreMotivos();
    // the clock runs from one reading of the server time plus the local elapsed time
    servidorNoInicio_ = db::DataHoraServidor();
    decorridoNoInicio_ = decorrido();
    cronoTimerTimer();
    cronoTimer->setEnabled(true);
}

void TF_ControleParadaProducao::MostraDados() {
    auto& q = Q_ControleParadaProducao;
    if (!q.Active() || q.IsEmpty()) return;
    DBTextOperador->setText(q.FieldByName(QStringLiteral("OPERADOR")).AsString());
    DBTextEstacao->setText(q.FieldByName(QStringLiteral("DESCRICAO_ESTACAO_TRABALHO")).AsString());
    DBTextLinha->setText(q.FieldByName(QStringLiteral("DESCRICAO_LINHA_PRODUCAO")).AsString());
    DBTextInicio->setText(platform::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                                                   q.FieldByName(QStringLiteral("DATA_HORA_INICIO")).AsDateTime()));
}

void TF_ControleParadaProducao::AbreMotivos() {
    vUltimoMotivoParadaSelecioado = 0;
    Q_CategoriaParadaMotivo.Close();
    if (!Q_CategoriaParada.Active() || Q_CategoriaParada.IsEmpty()) return;
    Q_CategoriaParadaMotivo.ParamByName(QStringLiteral("id_categoria_parada"))
        .setAsFloat(Q_CategoriaParada.FieldByName(QStringLiteral("ID_CATEGORIA_PARADA")).AsFloat());
    Q_CategoriaParadaMotivo.Open();
}

QString TF_ControleParadaProducao::FormataCronometro(double dias) {
    const qint64 segundos = dias > 0 ? qint64(std::floor(dias * 86400.0 + 1e-6)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(segundos / 3600, 2, 10, QLatin1Char('0'))
        .arg(segundos / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

void TF_ControleParadaProducao::cronoTimerTimer() {
    const double agora = servidorNoInicio_ + (decorrido() - decorridoNoInicio_) / kMsPorDia;
    lblCronometro->setText(FormataCronometro(agora - dataInicial));
}

double TF_ControleParadaProducao::IdDoRegistro(DBCtrlGrid* grid, int record) const {
    oradb::Query* q = grid->DataSet();
    const char* campo = grid == DBCtrlGrid1 ? "ID_CATEGORIA_PARADA" : "ID_CATEGORIA_PARADA_MOTIVO";
    if (!q || !q->Active() || record < 0 || record >= q->RecordCount()) return 0;
    return q->cell(record, q->FieldByName(QString::fromLatin1(campo)).Index).toDouble();
}

// Filling a tile shows whether it is the chosen one; it never changes the choice.
void TF_ControleParadaProducao::PintaTile(DBCtrlGrid* grid, int record, QLabel* label) {
    if (label == piscando_) return;  // the flash ends by itself
    const double escolhido = grid == DBCtrlGrid1 ? vUltimaCategoriaParadaSelecionada : vUltimoMotivoParadaSelecioado;
    corDoTexto(label, escolhido != 0 && IdDoRegistro(grid, record) == escolhido ? kEscolhido : kRosa);
}

// A chosen tile flashes briefly in the workspace colour, then stays yellow. The flash is a
// timer: a second choice during it first ends the running one.
void TF_ControleParadaProducao::EscolheTile(DBCtrlGrid* grid, int record, QLabel* label) {
    if (piscando_) TerminaPiscar();
    const double id = IdDoRegistro(grid, record);
    if (grid == DBCtrlGrid1) vUltimaCategoriaParadaSelecionada = id;
    else vUltimoMotivoParadaSelecioado = id;
    grid->Repaint();
    piscando_ = label;
    corDoTexto(label, kAreaTrabalho);
    piscar_->setEnabled(true);
}

void TF_ControleParadaProducao::TerminaPiscar() {
    piscar_->setEnabled(false);
    QPointer<QLabel> label = piscando_;
    piscando_ = nullptr;
    if (label) {
        DBCtrlGrid1->Repaint();
        DBCtrlGrid2->Repaint();
    }
}

// ---------------------------------------------------------------- closing

void TF_ControleParadaProducao::SpeedButton1Click() { Close(); }

void TF_ControleParadaProducao::done(int r) {
    if (!encerrando_ && isVisible() && !FormCloseQuery()) return;
    cronoTimer->setEnabled(false);
    if (piscando_) TerminaPiscar();
    TCF_ControleParadaProducao::done(r);
}

bool TF_ControleParadaProducao::FormCloseQuery() {
    if (vUltimaCategoriaParadaSelecionada == 0 || vUltimoMotivoParadaSelecioado == 0) {
        aviso(MsgMotivoObrigatorio());
        return false;
    }
    auto& q = Q_ControleParadaProducao;
    try {
        SalvaPendentes();
        q.Edit();
        q.FieldByName(QStringLiteral("DATA_HORA_FINAL")).setAsDateTime(db::DataHoraServidor());
        q.FieldByName(QStringLiteral("ID_CATEGORIA_PARADA_MOTIVO")).setAsFloat(vUltimoMotivoParadaSelecioado);
        q.Post();
        q.ApplyUpdates();
        q.CommitUpdates();
        q.Close();  // the stop is over; the next one reopens the open stops of the workstation
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception&) {
        // the stop stays open in the database and is shown again at the next start
        if (q.Active()) {
            q.Cancel();
            q.CancelUpdates();
            q.Close();
        }
        platform::MessageBox(MsgErroGravacao(), QStringLiteral("Erro"), platform::MsgIcon::Error);
    }
    cronoTimer->setEnabled(false);
    return true;
}

void TF_ControleParadaProducao::SalvaPendentes() {
    auto& q = Q_ControleParadaProducao;
    if (!q.Active()) return;
    if (q.State() == oradb::DataSetState::Edit || q.State() == oradb::DataSetState::Insert) q.Post();
    if (q.UpdatesPending()) {
        q.ApplyUpdates();
        q.CommitUpdates();
    }
}

// ---------------------------------------------------------------- logoff

void TF_ControleParadaProducao::B_LogoffClick() {
    SalvaPendentes();
    if (platform::MessageBox(MsgConfirmaLogoff(), QStringLiteral("Atenção"), platform::MsgIcon::Warning,
                             QMessageBox::Yes | QMessageBox::No) != platform::mrYes)
        return;
    // the stop stays open: it is shown again when the operator comes back
    EncerraProcessos(ExecutavelHost);
    encerrando_ = true;
    platform::Application::instance().Terminate();
    if (isVisible()) done(platform::mrCancel);
}

void TF_ControleParadaProducao::EncerraProcessos(const QString& executavel) {
    platform::process::terminateInstances(executavel);
}
