/*
 * Shows the production orders of one production line and date with what has been weighed so far,
 * and starts, closes or deactivates them. The base class builds the widgets and loads the SQL; the
 * derived class connects the signals and drives the queries. FormShow picks a line and today's
 * date, then nearly every change of a filter ends in B_LocalizaClick, which rereads the
 * parameters, binds the filters and reopens the list. The current rows of Q_Linha and
 * Q_PesagemDesossa are the shared state that the buttons read, and the flags showing_, emShow_,
 * ajustando_ and buscando_ keep signals from starting work at the wrong moment.
 */
#include "production/PesagemDesossa.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/ui/Modal.h"
#include "production/ControleParadaProducao.h"
#include "production/LoginLiberacaoPesagemDesossa.h"
#include "production/PesagemDesossaImpressao.h"
#include "production/station/PesagemDesossaDetalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

TF_PesagemDesossa* F_PesagemDesossa = nullptr;

namespace {

using platform::grid::Band;
using platform::grid::Column;
using platform::grid::Summary;

// These texts must stay spelled as in the CASE expressions of the SQL: the colouring, the
// situation filter and the checks before opening or finishing an order compare them exactly.
const QString kIniciada = QStringLiteral("Iniciada");
const QString kProgramada = QStringLiteral("Programada");

QDate toQDate(double day) { return oradb::fromDays(std::floor(day)).date(); }
// The result is a whole day number without time, which lets FormShow compare it with the floor of
// the current time by plain equality.
double fromQDate(const QDate& d) { return oradb::encodeDate(d.year(), d.month(), d.day()); }

void erro(const QString& texto) {
    platform::MessageBox(texto, QStringLiteral("Erro"), platform::MsgIcon::Error);
}
void aviso(const QString& texto) {
    platform::MessageBox(texto, QStringLiteral("Atenção"), platform::MsgIcon::Warning);
}

// The orders of one line and date: weighings summed per order (inner level), the derived
// situations (middle level) and the situation filter (outer level).
const char* const kSqlPesagemDesossa = R"(SELECT /*PRG #4814*/ Z.*
  FROM (SELECT Y.*,
               CASE WHEN Y.D_SITUACAO_TABELA_PCP = 'Iniciada' AND Y.SITUACAO_HISTORICO NOT IN ('A', 'E')
                    THEN 'Programada'
                    ELSE Y.D_SITUACAO_TABELA_PCP END SITUACAO_TABELA_PCP,
               CASE WHEN Y.D_SITUACAO_TABELA_PCP = 'Programada' AND Y.SITUACAO_HISTORICO NOT IN ('A', 'E', 'S')
                    THEN 'Programada'
                    WHEN Y.SITUACAO_HISTORICO IN ('A', 'E') THEN 'Ativa'
                    WHEN Y.SITUACAO_HISTORICO NOT IN ('A', 'E') THEN 'Desativada'
                    ELSE Y.D_SITUACAO_TABELA_PCP END SITUACAO_OP
          FROM (SELECT DISTINCT /*PRG #4814*/
                       SUM(DECODE(NVL(ORDP.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', NVL(PESD.PESO, 0),
                                  DECODE(PESD.ID_PESAGEM_DESOSSA, NULL, 0, 1))) PESADAS,
                       :ID_LOCAL_PRODUCAO ID_LOCAL_PRODUCAO,
                       DECODE(NVL(P.PRODUCAO_POR_LOCAL, 0), 1,
                              (SELECT LP.ID_LOCAL_PRODUCAO || ' - ' || LP.DESCRICAO
                                 FROM VORKA_PCP.LOCAL_PRODUCAO LP
                                WHERE LP.ID_LOCAL_PRODUCAO = :ID_LOCAL_PRODUCAO),
                              PROC.DESCRICAO) DESCRICAO_LOCAL,
                       ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA, ORDP.DATA,
                       ORDP.DATA_ABATE, ORDP.QUANTIDADE, ORDP.SITUACAO, ORDP.PLACA, ORDP.CODIGO_UNIDADE_MEDIDA,
                       ORDP.OBSERVACAO OBSERVACAO_ORDEM_PRODUCAO, ORDP.ID_TABELA_PCP,
                       PROC.DESCRICAO DESCRICAO_PROCEDENCIA,
                       SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP(ORDP.ID_TABELA_PCP), 1, 30) D_SITUACAO_TABELA_PCP,
                       SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(ORDP.ID_TABELA_PCP), 1, 1) SITUACAO_HISTORICO,
                       T.ID_FAMILIA, FAM.DESCRICAO DESC_FAMILIA, T.DESCRICAO DESCRICAO_TABELA_PCP, TP.OPERACAO,
                       (SELECT COUNT(*) FROM VORKA_PCP.ITEM_TABELA_PCP ITP
                         WHERE ITP.ID_TABELA_PCP = ORDP.ID_TABELA_PCP
                           AND ITP.ID_ORDEM_VENDA IS NOT NULL) OP_EXPORTACAO,
                       PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,
                       PL.NUMERO_LOTE, PL.DESCRICAO DESCRICAO_LOTE, PL.ID_PARAMETRO_LOTE,
                       T.ORIGEM, NULL LOTE_ABATE, PR.FORMA_MOVIMENTACAO, TP.LOTE_ABATE_ETIQUETA,
                       ORDP.ID_TABELA_PCP || ' - ' || T.DESCRICAO DESC_QUEBRA,
                       T.PRIORIDADE
                  FROM VORKA_PCP.ORDEM_PRODUCAO ORDP, VORKA_PCP.PROCEDENCIA PROC, VORKA_PCP.TABELA_PCP TP,
                       VORKA_PCP.LINHA_PRODUCAO L, VORKA_PEC.PESAGEM_DESOSSA PESD, VORKA_PCP.TABELA_PCP T,
                       VORKA_PCP.FAMILIA FAM, VORKA_PCP.PARAMETROS P, VORKA_VEN.PRODUTO PR,
                       VORKA_PCP.PARAMETRO_LOTE PL, VORKA_PEC.LOTE_ABATE LA
                 WHERE ORDP.ID_PROCEDENCIA = PROC.ID_PROCEDENCIA
                   AND ORDP.ID_TABELA_PCP = TP.ID_TABELA_PCP
                   AND TP.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
                   AND ORDP.ID_ORDEM_PRODUCAO = PESD.ID_ORDEM_PRODUCAO(+)
                   AND ORDP.ID_TABELA_PCP = T.ID_TABELA_PCP(+)
                   AND T.ID_FAMILIA = FAM.ID_FAMILIA(+)
                   AND ORDP.CODIGO_EMPRESA = P.CODIGO_EMPRESA(+)
                   AND ORDP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO(+)
                   AND ORDP.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+)
                   AND ORDP.ID_LOTE_ABATE = LA.ID_LOTE_ABATE(+)
                   AND TP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
                   AND T.DATA_PROGRAMACAO = :DATA_DESOSSA
                   AND ((L.TIPO_PROCESSO = 'T' AND TP.OPERACAO = 'R')
                     OR (L.TIPO_PROCESSO = 'M' AND TP.OPERACAO IN ('R', 'C'))
                     OR (L.TIPO_PROCESSO NOT IN ('T', 'M')))
                   AND NVL(PESD.ID_LOCAL_PRODUCAO, :ID_LOCAL_PRODUCAO) = :ID_LOCAL_PRODUCAO
                   AND ((:ID_PROCESSO = 0) OR (NVL(ORDP.ID_PROCESSO, 0) = :ID_PROCESSO))
                   AND NVL(VORKA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(T.ID_TABELA_PCP, L.ID_LINHA_PRODUCAO, 'M'), 1) = 1
                   AND ((:CONTROLA_PRODUCAO_TERMINAL = 0)
                     OR EXISTS (SELECT 1
                                  FROM VORKA_PCP.ORDEM_PRODUCAO_TERMINAL OPT, VORKA_PCP.PARAMETRO_BALANCA PB
                                 WHERE OPT.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO
                                   AND OPT.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA
                                   AND PB.ESTACAO = :TERMINAL))
                 GROUP BY P.PRODUCAO_POR_LOCAL, ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_PROCEDENCIA, ORDP.CODIGO_EMPRESA,
                       ORDP.DATA, ORDP.DATA_ABATE, ORDP.QUANTIDADE, ORDP.SITUACAO, ORDP.PLACA,
                       ORDP.CODIGO_UNIDADE_MEDIDA, ORDP.OBSERVACAO, ORDP.ID_TABELA_PCP, PROC.DESCRICAO, T.ID_FAMILIA,
                       FAM.DESCRICAO, T.DESCRICAO, TP.OPERACAO, PR.CODIGO_PRODUTO, PR.DESCRICAO, PL.NUMERO_LOTE,
                       PL.DESCRICAO, PL.ID_PARAMETRO_LOTE, T.ORIGEM, PR.FORMA_MOVIMENTACAO, TP.LOTE_ABATE_ETIQUETA,
                       T.PRIORIDADE
                 ORDER BY T.PRIORIDADE, ORDP.ID_TABELA_PCP, TO_NUMBER(PR.CODIGO_PRODUTO)) Y) Z
 WHERE ((:FILTRA_SITUACAO = 0)
    OR ((:FILTRA_SITUACAO = 1) AND (Z.SITUACAO_OP IN (:PROGRAMADA, :ATIVA, :DESATIVADA))))
)";

const char* const kSqlLinha = R"(SELECT /*PRG# 4814*/ L.ID_LINHA_PRODUCAO, L.CODIGO_EMPRESA, L.DESCRICAO,
       L.CODIGO_ALMOXARIFADO_PRODUCAO, L.ID_ENDERECO_ALMOXARIFADO, L.FORMA_ENTRADA_PADRAO, L.CODIGO_FABRICA,
       L.UTILIZA_RETORNO_MATERIA_PRIMA, L.TP_MOV_ENTRADA_RETORNO_DES, TM.ESPECIE_RELACIONADA,
       L.POSSUI_ETAPAS_PRODUCAO, L.LOCALIZA_OP_SAID_PROD_CODBARRA, L.ID_LAYOUT_ETQ_ENTRADA_DESOSSA,
       LE.DESCRICAO DESCRICAO_ETIQUETA, LE.ATIVO ETIQUETA_ATIVA, L.GERA_MATERIA_PRIMA_PRODUTO,
       L.EXIBIR_QNTD_PROG_ENT_PROD, L.PERMITIR_SUBST_MP_ENT_PROD, L.TIPO_PROCESSO, L.BLOQUEIA_MATERIA_PRIMA_VENCIDA
  FROM VORKA_PCP.LINHA_PRODUCAO L, VORKA_FIS.EMPRESA E, VORKA_PCP.USUARIO_LINHA_PRODUCAO U,
       VORKA_MAT.TIPO_MOVIMENTACAO TM, VORKA_VEN.LAYOUT_EXP LE
 WHERE L.CODIGO_EMPRESA = E.CODIGO_EMPRESA
   AND L.ID_LINHA_PRODUCAO = U.ID_LINHA_PRODUCAO
   AND L.TP_MOV_ENTRADA_RETORNO_DES = TM.TIPO_MOVIMENTO(+)
   AND L.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = LE.ID_LAYOUT_EXP(+)
   AND VORKA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1
   AND L.TIPO_PROCESSO IN ('D', 'T', 'I', 'M')
   AND L.ATIVA = 1
   AND U.USUARIO = TRIM(USER)
   AND ((:VERSAO_CONTROLE_ESTOQUE = 1) OR ((:VERSAO_CONTROLE_ESTOQUE = 2) AND (NVL(L.FORMA_ENTRADA_PADRAO, 'X') <> 'M')))
 ORDER BY L.DESCRICAO)";

// Looks for the company's line of type D without checking that it is active or linked to the user,
// so the result may be missing from the list of Q_Linha. FormShow handles that case.
const char* const kSqlLinhaPadrao = R"(SELECT l.id_linha_producao
  FROM vorka_pcp.linha_producao l
 WHERE VORKA.PERMISSAO_EMPRESA( l.codigo_empresa) = 1
   AND l.codigo_empresa = :codigo_empresa
   AND l.tipo_processo = 'D')";

const char* const kSqlParametros = R"(SELECT /*PRG# 4814*/ c.controla_producao_terminal, RECLAS_PRODUTOS_ENTR_DESOSSA,
       c.LOCALIZA_MATERIA_PRIMA_DESOSSA, c.utiliza_controle_paradas
  from vorka_pcp.parametros c
 where c.codigo_empresa = :codigo_empresa)";

// The rows come in the order of SEQUENCIA, and PreencheProcessos chooses the first one, so the
// lowest sequence is the initial process of a line. An empty weighing mode is described as
// 'Manual', because the DECODE tests only for 'A'.
const char* const kSqlProcesso = R"(SELECT LPP.ID_LINHA_PRODUCAO_PROCESSO, LPP.ID_LINHA_PRODUCAO, LPP.ID_PROCESSO,
       P.DESCRICAO DESCRICAO_PROCESSO, LPP.SEQUENCIA,
       LPP.PESAGEM_ENTRADA, DECODE(LPP.PESAGEM_ENTRADA, 'A', 'Automática', 'Manual') DESCRICAO_ENTRADA,
       LPP.PESAGEM_SAIDA, DECODE(LPP.PESAGEM_SAIDA, 'A', 'Automática', 'Manual') DESCRICAO_SAIDA,
       LPP.AGRUPAR, LPP.IMPRIMIR_ETIQUETA
  FROM VORKA_PCP.PROCESSO P, VORKA_PCP.LINHA_PRODUCAO_PROCESSO LPP
 WHERE P.ID_PROCESSO = LPP.ID_PROCESSO
   AND LPP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
 ORDER BY LPP.SEQUENCIA)";

// The outer joins keep a station that has no scale item: it comes back with item 0 and routine
// 'F'. The NVL on PADRAO is what lets such a row through the default filter, and it also treats an
// item with an empty PADRAO as a default one.
const char* const kSqlParametroBalanca = R"(SELECT /*PRG# 4814*/ P.*, B.NOME_MODELO_BALANCA, NVL(B.ROTINA, 'F') ROTINA,
       NVL(PBI.ID_PARAMETRO_BALANCA_ITEM, 0) ID_PARAMETRO_BALANCA_ITEM
  FROM VORKA_PCP.PARAMETRO_BALANCA P, VORKA_PCP.PARAMETRO_BALANCA_ITEM PBI, VORKA_PCP.BALANCA B
 WHERE P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+)
   AND PBI.ID_BALANCA = B.ID_BALANCA(+)
   AND NVL(PBI.PADRAO, 1) = 1
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND P.ESTACAO = :ESTACAO)";

// The SQL texts hold accented words such as 'Automática', so they are decoded as UTF-8 and not as
// Latin-1.
void setSql(oradb::Query& q, const char* sql) {
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QString::fromUtf8(sql));
}

// Adding the button to the panel's layout makes it a child of the panel. From then on hiding or
// moving the panel takes the button with it, which is how FormShow treats pnlIniciar and pnlParar.
QToolButton* moveToPanel(QFrame* panel, QToolButton* b) {
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(b);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- designer base

QString TCF_PesagemDesossa::SqlPesagemDesossa() { return QString::fromUtf8(kSqlPesagemDesossa); }

// Only builds the widgets and gives the queries their SQL. Nothing is opened here and no signal is
// connected; the derived constructor and FormShow do that, so the code here may change widget
// values without starting a search.
TCF_PesagemDesossa::TCF_PesagemDesossa(QWidget* owner) : TF_Consult_Form5(owner) {
    FormCreate();
    setWindowTitle(QStringLiteral("Pesagem da Carcaça"));
    setSql(Q_Linha, kSqlLinha);
    setSql(Q_LinhaPadrao, kSqlLinhaPadrao);
    setSql(Q_Parametros, kSqlParametros);
    setSql(Q_Processo, kSqlProcesso);
    setSql(Q_Parametro_Balanca, kSqlParametroBalanca);
    setSql(Q_PesagemDesossa, kSqlPesagemDesossa);
    // The queries are members of the form, so they are destroyed before the QObject base deletes
    // its remaining children. Each one leaves the child list in its own destructor and is not
    // deleted twice.
    for (auto* q : {&Q_Linha, &Q_LinhaPadrao, &Q_Parametros, &Q_Processo, &Q_Parametro_Balanca, &Q_PesagemDesossa})
        q->setParent(this);
    Q_Linha.setObjectName(QStringLiteral("Q_Linha"));
    Q_PesagemDesossa.setObjectName(QStringLiteral("Q_PesagemDesossa"));

    // tool bar buttons (laid out at show time)
    pnlIniciar = new QFrame(ToolBar1);
    pnlIniciar->setObjectName(QStringLiteral("pnlIniciar"));
    btnIniciar = moveToPanel(pnlIniciar, addToolButton(QStringLiteral("btnIniciar"), QStringLiteral("I&niciar"),
                                                       QStringLiteral("Iniciar a entrada da produção"),
                                                       QStyle::SP_MediaPlay));
    pnlParar = new QFrame(ToolBar1);
    pnlParar->setObjectName(QStringLiteral("pnlParar"));
    btnParar = moveToPanel(pnlParar, addToolButton(QStringLiteral("btnParar"), QStringLiteral("&Parar"),
                                                   QStringLiteral("Parada da produção"), QStyle::SP_MediaStop));
    ToolButton3 = addToolDivider(QStringLiteral("ToolButton3"));
    ToolButton2 = addToolDivider(QStringLiteral("ToolButton2"));
    b_detalhe->setText(QStringLiteral("Detalhes"));
    B_Encerra = addToolButton(QStringLiteral("B_Encerra"), QStringLiteral("Encerrar Ordem"),
                              QStringLiteral("Encerrar a ordem de produção"), QStyle::SP_DialogApplyButton);
    B_EncerrarOP = addToolButton(QStringLiteral("B_EncerrarOP"), QStringLiteral("Finalizar"),
                                 QStringLiteral("Finalizar a entrada da produção da O. P."), QStyle::SP_DialogYesButton);

    // filters
    Panel2 = new QFrame(ClientArea);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* g = new QGridLayout(Panel2);
    lblLinha = new QLabel(QStringLiteral("Linha"), Panel2);
    DBLookupComboBox2 = new QComboBox(Panel2);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setMinimumWidth(260);
    lblData = new QLabel(QStringLiteral("Data"), Panel2);
    cxDateEdit1 = new QDateEdit(Panel2);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEdit1->setCalendarPopup(true);
    lblTerminal = new QLabel(QStringLiteral("Terminal"), Panel2);
    lblTerminal->setObjectName(QStringLiteral("lblTerminal"));
    txtTerminal = new QLineEdit(Panel2);
    txtTerminal->setObjectName(QStringLiteral("txtTerminal"));
    txtTerminal->setReadOnly(true);
    lblProcesso = new QLabel(QStringLiteral("Processo"), Panel2);
    lblProcesso->setObjectName(QStringLiteral("lblProcesso"));
    cmbProcessos = new QComboBox(Panel2);
    cmbProcessos->setObjectName(QStringLiteral("cmbProcessos"));
    g->addWidget(lblLinha, 0, 0);
    g->addWidget(DBLookupComboBox2, 0, 1);
    g->addWidget(lblData, 0, 2);
    g->addWidget(cxDateEdit1, 0, 3);
    g->addWidget(lblTerminal, 0, 4);
    g->addWidget(txtTerminal, 0, 5);
    g->addWidget(lblProcesso, 1, 0);
    g->addWidget(cmbProcessos, 1, 1);
    g->setColumnStretch(6, 1);

    pnlFiltraSituacao = new QFrame(Panel2);
    pnlFiltraSituacao->setObjectName(QStringLiteral("pnlFiltraSituacao"));
    auto* s = new QHBoxLayout(pnlFiltraSituacao);
    s->setContentsMargins(0, 0, 0, 0);
    s->addWidget(new QLabel(QStringLiteral("Situação"), pnlFiltraSituacao));
    chkProgramada = new QCheckBox(QStringLiteral("Programada"), pnlFiltraSituacao);
    chkProgramada->setObjectName(QStringLiteral("chkProgramada"));
    chkIniciado = new QCheckBox(QStringLiteral("Ativa"), pnlFiltraSituacao);
    chkIniciado->setObjectName(QStringLiteral("chkIniciado"));
    chkIniciado->setChecked(true);
    chkEncerrada = new QCheckBox(QStringLiteral("Desativada"), pnlFiltraSituacao);
    chkEncerrada->setObjectName(QStringLiteral("chkEncerrada"));
    chkEncerrada->setChecked(true);
    s->addWidget(chkProgramada);
    s->addWidget(chkIniciado);
    s->addWidget(chkEncerrada);
    g->addWidget(pnlFiltraSituacao, 0, 7);

    // legend
    Panel3 = new QFrame(ClientArea);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* l = new QHBoxLayout(Panel3);
    l->setContentsMargins(6, 2, 6, 2);
    // Builds one legend label and returns it, so that FormShow can later change its text or hide
    // it. The colours repeat those of CustomDrawCell: gray for situation 'A', green for started
    // and black for programmed. A change in one place needs the same change in the other.
    auto legend = [&](const char* name, const QString& text, const char* color) {
        auto* lb = new QLabel(text, Panel3);
        lb->setObjectName(QString::fromLatin1(name));
        lb->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(QLatin1String(color)));
        l->addWidget(lb);
        return lb;
    };
    lblLegenda = legend("lblLegenda", QStringLiteral("Legenda:"), "navy");
    lblFinalizada = legend("lblFinalizada", QStringLiteral("Finalizada"), "gray");
    lblIniciada = legend("lblIniciada", QStringLiteral("Iniciada"), "green");
    lblProgramada = legend("lblProgramada", QStringLiteral("Programada"), "black");
    l->addStretch(1);

    // grid
    cxGrid1 = new platform::grid::DBGrid(ClientArea, QStringLiteral("cxGrid1"));
    // Columns refer to the bands by their position, so the order of these three calls matters: 0
    // holds the order and product, 1 the quantities, 2 the dates and situations.
    cxGrid1->addBand({QString(), {}, {}, false});
    cxGrid1->addBand({QStringLiteral("Quantidade"), QColor(Qt::blue), QColor(Qt::white), true});
    cxGrid1->addBand({QString(), {}, {}, false});
    // Adds one column. The prefix goes into the column name only; the later setColumnVisible calls
    // use the bare field name.
    auto col = [&](const char* field, const QString& caption, int band, bool visible, const QString& fmt = QString(),
                   Summary footer = Summary::None, const QString& footerFmt = QString()) {
        Column c;
        c.name = QStringLiteral("cxGrid1DBBandedTableView1") + QString::fromLatin1(field);
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.band = band;
        c.visible = visible;
        c.displayFormat = fmt;
        c.footer = footer;
        c.footerFormat = footerFmt;
        cxGrid1->addColumn(c);
    };
    col("ID_TABELA_PCP", QStringLiteral("O. P."), 0, false);
    col("DESCRICAO_LOCAL", QStringLiteral("Procedência"), 0, true);
    col("SITUACAO", QString(), 0, false);
    col("DESCRICAO_TABELA_PCP", QStringLiteral("Descrição OP"), 0, true);
    col("CODIGO_PRODUTO", QStringLiteral("Produto"), 0, true);
    col("DESCRICAO_PRODUTO", QStringLiteral("Descrição"), 0, true);
    // Stays hidden because it serves as the group heading for lines of type I. Its text joins the
    // table number and its description, as in "812 - Description".
    col("DESC_QUEBRA", QStringLiteral("O. P."), 0, false);
    col("QUANTIDADE", QStringLiteral("Programada"), 1, true, QStringLiteral("##,###,##0"), Summary::Sum,
        QStringLiteral("0"));
    // The unit of the order decides what this figure means. With KG it is the sum of the weights,
    // with another unit or none it is the number of weighings: three weighings of 80 give 240 for
    // KG and 3 for UN. An order without weighings shows 0. The footer adds the column as it
    // stands, whatever the units.
    col("PESADAS", QStringLiteral("Realizada"), 1, true, QStringLiteral("##,###,##0"), Summary::Sum,
        QStringLiteral("0"));
    col("CODIGO_UNIDADE_MEDIDA", QStringLiteral("Und."), 1, true);
    col("DATA_ABATE", QStringLiteral("Data Abate"), 2, true);
    col("PLACA", QStringLiteral("Placa"), 2, true);
    col("SITUACAO_TABELA_PCP", QStringLiteral("Situação"), 2, true);
    col("SITUACAO_OP", QStringLiteral("Situação"), 2, true);
    cxGrid1->setQuery(&Q_PesagemDesossa);

    DBMemo1 = new QPlainTextEdit(ClientArea);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setMaximumHeight(60);

    ClientLayout->setContentsMargins(2, 2, 2, 2);
    ClientLayout->addWidget(Panel2);
    ClientLayout->addWidget(Panel3);
    ClientLayout->addWidget(cxGrid1, 1);
    ClientLayout->addWidget(DBMemo1);
}

// ---------------------------------------------------------------- behaviour

TF_PesagemDesossa::TF_PesagemDesossa(QWidget* owner) : TCF_PesagemDesossa(owner) {
    setObjectName(QStringLiteral("F_PesagemDesossa"));
    setWindowTitle(QStringLiteral("Entrada Produção"));
    resize(1000, 650);
    F_ControleParadaProducao = new TF_ControleParadaProducao(this);
    onImprime = AbreImpressaoPesagemDesossa;  // "&Imprime": the production entry report

    cxGrid1->OnCustomDrawCell = [this](int row, const Column& c, bool selected, platform::grid::CellStyle& st) {
        CustomDrawCell(row, c, selected, st);
    };
    cxGrid1->OnTitleClick = [this](Column& c) { CliqueTitulo(Q_PesagemDesossa, c.field); };
    cxGrid1->OnDblClick = [this] { AbreDetalhe(); };

    platform::connect(btnIniciar, &QToolButton::clicked, this, [this] { AbreDetalhe(); });
    platform::connect(b_detalhe, &QToolButton::clicked, this, [this] { AbreDetalhe(); });
    platform::connect(B_Encerra, &QToolButton::clicked, this, [this] { B_EncerraClick(); });
    platform::connect(B_EncerrarOP, &QToolButton::clicked, this, [this] { B_EncerrarOPClick(); });
    platform::connect(btnParar, &QToolButton::clicked, this, [this] { btnPararClick(); });
    platform::connect(b_imprime, &QToolButton::clicked, this, [this] { b_imprimeClick(); });
    // The activated signal comes only from a choice made by the user. Filling the box or selecting
    // a line from code therefore does not start a search.
    platform::connect(DBLookupComboBox2, qOverload<int>(&QComboBox::activated), this,
                      [this] { DBLookupComboBox2Click(); });
    platform::connect(cmbProcessos, qOverload<int>(&QComboBox::activated), this, [this] { cmbProcessosClick(); });
    // A new date searches at once, except while FormShow has showing_ set or AjustaPainelLinha is
    // changing the panels. FormShow lowers showing_ for a moment on purpose, so that setting
    // today's date passes through here.
    platform::connect(cxDateEdit1, &QDateEdit::dateChanged, this, [this] {
        if (!showing_ && !ajustando_) B_LocalizaClick();
    });
    platform::connect(cxDateEdit1, &QDateEdit::editingFinished, this, [this] { cxDateEdit1Exit(); });
    // The clicked signal is not sent by setChecked, so only the user's own clicks repeat the
    // search.
    for (QCheckBox* c : {chkProgramada, chkIniciado, chkEncerrada})
        platform::connect(c, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });

    // Q_Linha moving to another line adjusts the panels and tells the stop control
    platform::connect(&Q_Linha, &oradb::Query::scrolled, this, [this] {
        if (showing_ || !Q_Linha.Active() || Q_Linha.IsEmpty()) return;  // FormShow adjusts by itself
        const double id = Q_Linha.FieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).AsFloat();
        // A move that stays on the same line stops here. Going on would reload the processes, and
        // PreencheProcessos would put the user's chosen process back to the first one.
        if (id == linhaAtual_) return;
        linhaAtual_ = id;
        AjustaPainelLinha();
        // The stop control is told about the new line only where the company uses stop control,
        // which FormShow expresses through the visibility of this panel.
        if (pnlParar->isVisibleTo(this)) F_ControleParadaProducao->atualizaLinhaProducao(id);
    });
    // The print button and the note below the grid belong to the current order, so they follow
    // each move in the list.
    platform::connect(&Q_PesagemDesossa, &oradb::Query::scrolled, this, [this] { HabilitaImprime(); });
    // A closed list has no current order, so printing is switched off and the old note must not
    // stay on screen.
    platform::connect(&Q_PesagemDesossa, &oradb::Query::closed, this, [this] {
        HabilitaImprime();
        DBMemo1->clear();
    });
}

// The global pointer is cleared only when it refers to this object. Destroying a second instance
// leaves the pointer to the first one intact.
TF_PesagemDesossa::~TF_PesagemDesossa() {
    if (F_PesagemDesossa == this) F_PesagemDesossa = nullptr;
}

QString TF_PesagemDesossa::MsgSemLocal() const {
    return QStringLiteral("Nenhum \"Local de Produção\" cadastrado para o usuário ") + db::UsuarioBanco() +
           QStringLiteral(".") + QStringLiteral("\n") +
           QStringLiteral(" Informe o Local de Produção nos Parâmetros para continuar !");
}

double TF_PesagemDesossa::DataDesossa() const { return fromQDate(cxDateEdit1->date()); }

// QDateEdit sends dateChanged only when the date really changes. Setting the date already shown
// starts no search, so a caller that needs one must run it itself, as FormShow does.
void TF_PesagemDesossa::setDataDesossa(double day) { cxDateEdit1->setDate(toQDate(day)); }

// Returns 0 when no line is chosen.
double TF_PesagemDesossa::LinhaEscolhida() const {
    return DBLookupComboBox2->currentIndex() >= 0 ? DBLookupComboBox2->currentData().toDouble() : 0;
}

// Returns 0 when no process is chosen, and the list query takes 0 as "do not filter by process".
double TF_PesagemDesossa::ProcessoEscolhido() const {
    return cmbProcessos->currentIndex() >= 0 ? cmbProcessos->currentData().toDouble() : 0;
}

// Item r of the box is row r of Q_Linha. SelecionaLinha and DBLookupComboBox2Click rely on this
// when they turn an index into a record number, so no row may be skipped or sorted here. The id is
// stored as a double because findData is later called with a double.
void TF_PesagemDesossa::PreencheLinhas() {
    QSignalBlocker block(DBLookupComboBox2);
    DBLookupComboBox2->clear();
    if (!Q_Linha.Active()) return;
    for (int r = 0; r < Q_Linha.rowCount(); ++r)
        DBLookupComboBox2->addItem(Q_Linha.cell(r, Q_Linha.FieldByName(QStringLiteral("DESCRICAO")).Index).toString(),
                                   Q_Linha.cell(r, Q_Linha.FieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).Index).toDouble());
}

// Puts the box and the query on the same line. Record numbers start at 1 and box indexes at 0, so
// the third item, index 2, is record 3. An unknown id leaves the box without a choice and the
// query where it was.
void TF_PesagemDesossa::SelecionaLinha(double id) {
    const int i = DBLookupComboBox2->findData(id);
    {
        QSignalBlocker block(DBLookupComboBox2);
        DBLookupComboBox2->setCurrentIndex(i);
    }
    if (i >= 0 && Q_Linha.Active()) Q_Linha.setRecNo(i + 1);
}

// Refills the box with the processes of the current line and starts on the first one, moving the
// query with it. Signals are blocked so that the refill does not look like a choice. As with the
// lines, item r must remain row r.
void TF_PesagemDesossa::PreencheProcessos() {
    QSignalBlocker block(cmbProcessos);
    cmbProcessos->clear();
    if (!Q_Processo.Active()) return;
    const int d = Q_Processo.FieldByName(QStringLiteral("DESCRICAO_PROCESSO")).Index;
    const int k = Q_Processo.FieldByName(QStringLiteral("ID_PROCESSO")).Index;
    for (int r = 0; r < Q_Processo.rowCount(); ++r)
        cmbProcessos->addItem(Q_Processo.cell(r, d).toString(), Q_Processo.cell(r, k).toDouble());
    if (cmbProcessos->count() > 0) {
        cmbProcessos->setCurrentIndex(0);
        Q_Processo.First();
    }
}

// Prepares the form in a fixed order: lines, default line, panels, production place, first search,
// then the parts that depend on its result. The search loads Q_Parametros, so the visibility of
// the stop button can be decided only after it.
void TF_PesagemDesossa::FormShow() {
    showing_ = true;
    emShow_ = true;
    // Lowers both flags on each way out, also when a query throws. A flag left raised would keep
    // the date box from searching for as long as the form lives.
    struct Done {
        bool& f;
        bool& g;
        ~Done() { f = g = false; }
    } done{showing_, emShow_};
    // The station name is bound to ESTACAO in an exact comparison, so it matches only names stored
    // in capitals.
    NomeTerminal = db::NomeTerminal().toUpper();
    Q_Linha.Close();
    Q_Linha.ParamByName(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")).setValue(db::ConfigGeral(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")));
    Q_Linha.Open();
    PreencheLinhas();
    Q_LinhaPadrao.Close();
    Q_LinhaPadrao.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(db::EmpresaAtual());
    Q_LinhaPadrao.Open();
    // Without a default line this is 0, which is normally not in the box, and the next step then
    // takes the first line of the list.
    double padrao = Q_LinhaPadrao.IsEmpty() ? 0 : Q_LinhaPadrao.Fields(0).AsFloat();
    // a default line the user may not work on leaves the first line of the list chosen
    if (DBLookupComboBox2->findData(padrao) < 0 && DBLookupComboBox2->count() > 0)
        padrao = DBLookupComboBox2->itemData(0).toDouble();
    // Noted before the line is selected, so that a later move to this same line counts as no
    // change.
    linhaAtual_ = padrao;
    SelecionaLinha(padrao);
    // Called directly because the handler of Q_Linha does nothing while showing_ is set.
    AjustaPainelLinha();
    UsandoLocalProducao = ProducaoPorLocal();
    // LocalProducao has three meanings: 0 when the company does not produce by place, -1 when it
    // does but no place was found for the user, and otherwise the id of the place. Both lookups
    // read the company from the current line, so they must follow SelecionaLinha.
    LocalProducao = UsandoLocalProducao ? LocalProducaoUsuario() : 0;
    showing_ = false;
    {
        // The search must run exactly once. If the box already shows today, setting it again would
        // send no signal, so the search is called directly; otherwise the change of date starts
        // it. emShow_ is still set, which keeps B_LocalizaClick from calling the base version.
        const double hoje = std::floor(platform::clock::Now());
        if (DataDesossa() == hoje) B_LocalizaClick();
        else setDataDesossa(hoje);  // the change runs the search
    }
    // Raised again for the rest of the method, so that the focus changes at the end do not count
    // as the user leaving the date box.
    showing_ = true;
    v_utiliza_rendimento = db::ConfigGeral(QStringLiteral("utiliza_rendimento"));
    const bool rendimento = !v_utiliza_rendimento.isNull() && v_utiliza_rendimento.toDouble() == 1;
    B_Encerra->setVisible(!rendimento);
    cxGrid1->setColumnVisible(QStringLiteral("SITUACAO_TABELA_PCP"), rendimento);
    lblProgramada->setText(rendimento ? QStringLiteral("Programado") : QStringLiteral("Pendente"));
    lblIniciada->setVisible(rendimento);
    // If the search stopped before it opened the parameters, for example because the user has no
    // line, the button stays hidden.
    pnlParar->setVisible(Q_Parametros.Active() && !Q_Parametros.IsEmpty() &&
                         Q_Parametros.FieldByName(QStringLiteral("UTILIZA_CONTROLE_PARADAS")).AsInteger() == 1);
    // tool bar, left to right
    if (auto* row = bar_.buttons) {
        const QList<QWidget*> order = {pnlIniciar, pnlParar, ToolButton3, B_Sair, ToolButton2, B_Localiza, b_imprime,
                                       b_detalhe, B_Encerra, B_EncerrarOP};
        // All the widgets are taken out before the first one goes back. Inserting while others
        // were still in the row would shift the positions, and index i would no longer be the
        // final place.
        for (QWidget* w : order) row->removeWidget(w);
        for (int i = 0; i < order.size(); ++i) row->insertWidget(i, order[i]);
    }
    // isVisibleTo asks whether the panel would be visible once the form is. A plain isVisible
    // would still be false if the form itself is not yet on screen.
    if (pnlParar->isVisibleTo(this)) F_ControleParadaProducao->gerenciarParada(EntradaProducao, padrao);
    // Focus passes through the date box and on to the line box. Leaving the date box sends
    // editingFinished, which cxDateEdit1Exit ignores because showing_ is set.
    cxDateEdit1->setFocus();
    DBLookupComboBox2->setFocus();
}

// Fits the filters and columns to the current line. It runs from FormShow and whenever Q_Linha
// moves to a different line, and does nothing without a current line.
void TF_PesagemDesossa::AjustaPainelLinha() {
    if (!Q_Linha.Active() || Q_Linha.IsEmpty()) return;
    ajustando_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{ajustando_};
    const bool etapas = Q_Linha.FieldByName(QStringLiteral("POSSUI_ETAPAS_PRODUCAO")).AsInteger() == 1;
    lblProcesso->setVisible(etapas);
    cmbProcessos->setVisible(etapas);
    // Processes are read only for lines that have production steps. For the others the box is
    // hidden and may keep the items of an earlier line; B_LocalizaClick binds 0 in that case, so
    // they do not filter the list.
    if (etapas) {
        Q_Processo.Close();
        Q_Processo.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Q_Linha.FieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).AsFloat());
        Q_Processo.Open();
        PreencheProcessos();
    }
    cxGrid1->setColumnVisible(QStringLiteral("CODIGO_UNIDADE_MEDIDA"),
                              Q_Linha.FieldByName(QStringLiteral("GERA_MATERIA_PRIMA_PRODUTO")).AsInteger() == 1);
    pnlFiltraSituacao->setVisible(Q_Linha.FieldByName(QStringLiteral("TIPO_PROCESSO")).AsString() == QLatin1String("I"));
}

// Reads the setting for the company of the current line. A missing row, an empty value and a
// failed query all give false, and production places are then not used.
bool TF_PesagemDesossa::ProducaoPorLocal() {
    try {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral("SELECT nvl(p.producao_por_local,0)producao_por_local"));
        q.SQL.Add(QStringLiteral("  FROM vorka_pcp.parametros p"));
        q.SQL.Add(QStringLiteral(" WHERE p.codigo_empresa = :codigo_empresa"));
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Q_Linha.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        q.Open();
        return !q.IsEmpty() && q.FieldByName(QStringLiteral("producao_por_local")).AsInteger() == 1;
    } catch (...) {
        return false;
    }
}

// Finds the production place linked to the database user, ignoring upper and lower case. It
// returns -1 both when there is none and when the query fails; B_LocalizaClick then shows
// MsgSemLocal and no list.
int TF_PesagemDesossa::LocalProducaoUsuario() {
    try {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.Add(QStringLiteral("SELECT t.id_local_producao"));
        q.SQL.Add(QStringLiteral("  FROM vorka_pcp.parametros p, vorka_pcp.local_producao_usuario t"));
        q.SQL.Add(QStringLiteral(" WHERE p.Id_Parametros = t.id_parametros"));
        q.SQL.Add(QStringLiteral("   AND p.codigo_empresa = :codigo_empresa"));
        q.SQL.Add(QStringLiteral("   AND UPPER(t.usuario) = UPPER(USER)"));
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(Q_Linha.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        q.Open();
        return q.IsEmpty() ? -1 : int(q.Fields(0).AsInteger());
    } catch (...) {
        return -1;
    }
}

// Refuses dates after today, taking today from the database server. Both sides are cut to whole
// days: with the server at 45000.6, day 45000 passes and 45001 is refused. On refusal the focus
// goes back to the date box, so callers only have to stop.
bool TF_PesagemDesossa::DataValida() {
    if (std::floor(DataDesossa()) > std::floor(db::DataHoraServidor())) {
        erro(MsgDataFutura());
        cxDateEdit1->setFocus();
        return false;
    }
    return true;
}

// Warns as soon as the user leaves the box with a future date. Nothing is done with the result
// here, because B_LocalizaClick checks the date again before it searches.
void TF_PesagemDesossa::cxDateEdit1Exit() {
    if (showing_ || buscando_) return;
    DataValida();
}

// Moves Q_Linha first, because the search reads the line, its company and its type from the
// current record and not from the box.
void TF_PesagemDesossa::DBLookupComboBox2Click() {
    const int i = DBLookupComboBox2->currentIndex();
    if (i >= 0 && Q_Linha.Active()) Q_Linha.setRecNo(i + 1);  // moves the line: panels adjust
    B_LocalizaClick();
}

void TF_PesagemDesossa::cmbProcessosClick() {
    const int i = cmbProcessos->currentIndex();
    if (i >= 0 && Q_Processo.Active()) Q_Processo.setRecNo(i + 1);
    B_LocalizaClick();
}

// Runs the whole search: check the date, close the list, reread the company parameters, bind the
// filters, open the list, fit the grid, then read the scale settings of this station. The
// parameters are reread each time because the chosen line may belong to another company.
void TF_PesagemDesossa::B_LocalizaClick() {
    {
        // leaving the date box here must not check the date a second time
        buscando_ = true;
        struct Done {
            bool& f;
            ~Done() { f = false; }
        } done{buscando_};
        // removes the focus from every control; not while the form is being shown, where
        // processing events would let a modal answer close the form before its loop starts
        if (!emShow_) TCF_PesagemDesossa::B_LocalizaClick();
    }
    // A refused date returns before the list is closed, so the previous result stays on screen.
    // The refusals after this point leave the list closed.
    if (!DataValida()) return;
    Q_PesagemDesossa.Close();
    if (UsandoLocalProducao && LocalProducao == -1) {
        erro(MsgSemLocal());
        return;
    }
    if (!Q_Linha.Active() || Q_Linha.IsEmpty()) return;
    const double empresa = Q_Linha.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_Parametros.Open();
    // Without a parameter row the value is 0, which switches off the terminal filter in the query
    // and hides the terminal box.
    const oradb::Variant controla =
        Q_Parametros.IsEmpty() ? oradb::Variant(0) : Q_Parametros.FieldByName(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).Value();
    const bool terminal = controla.toDouble() != 0;
    lblTerminal->setVisible(terminal);
    txtTerminal->setVisible(terminal);

    auto& q = Q_PesagemDesossa;
    q.ParamByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(Q_Linha.FieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).AsFloat());
    q.ParamByName(QStringLiteral("DATA_DESOSSA")).setAsDateTime(DataDesossa());
    // Weighings without a place count for whichever place is bound here, through the NVL in the
    // query. Those that carry a different place are left out of the totals.
    q.ParamByName(QStringLiteral("ID_LOCAL_PRODUCAO")).setAsInteger(LocalProducao);
    q.ParamByName(QStringLiteral("TERMINAL")).setAsString(NomeTerminal);
    q.ParamByName(QStringLiteral("CONTROLA_PRODUCAO_TERMINAL")).setAsFloat(controla.toDouble());
    // A hidden process box may still hold items from another line, so its choice counts only while
    // it is shown.
    q.ParamByName(QStringLiteral("ID_PROCESSO")).setAsFloat(cmbProcessos->isVisibleTo(this) ? ProcessoEscolhido() : 0);
    // The filter works on SITUACAO_OP, not on SITUACAO_TABELA_PCP, and the two can differ. For a
    // table situation of 'Iniciada' with history 'S', the query gives 'Programada' in
    // SITUACAO_TABELA_PCP but 'Desativada' in SITUACAO_OP, so the box "Desativada" decides whether
    // the order appears. An unchecked box binds 'X', which equals none of the three names; with
    // all three unchecked the list comes back empty.
    if (pnlFiltraSituacao->isVisibleTo(this)) {
        q.ParamByName(QStringLiteral("FILTRA_SITUACAO")).setAsInteger(1);
        q.ParamByName(QStringLiteral("PROGRAMADA")).setAsString(chkProgramada->isChecked() ? kProgramada : QStringLiteral("X"));
        q.ParamByName(QStringLiteral("ATIVA")).setAsString(chkIniciado->isChecked() ? QStringLiteral("Ativa") : QStringLiteral("X"));
        q.ParamByName(QStringLiteral("DESATIVADA")).setAsString(chkEncerrada->isChecked() ? QStringLiteral("Desativada") : QStringLiteral("X"));
    } else {
        q.ParamByName(QStringLiteral("FILTRA_SITUACAO")).setAsInteger(0);
        for (const char* p : {"PROGRAMADA", "ATIVA", "DESATIVADA"}) q.ParamByName(QString::fromLatin1(p)).setAsString(QStringLiteral("X"));
    }
    q.Open();
    btnIniciar->setEnabled(!q.IsEmpty());
    AposAbrir();

    // Reset before the lookup, so that a station without scale settings does not keep those found
    // by an earlier search, perhaps for another company.
    parametro_balanca = false;
    Q_Parametro_Balanca.Close();
    Q_Parametro_Balanca.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    Q_Parametro_Balanca.ParamByName(QStringLiteral("ESTACAO")).setAsString(NomeTerminal);
    Q_Parametro_Balanca.Open();
    if (!Q_Parametro_Balanca.IsEmpty()) {
        parametro_balanca = true;
        oradb::Field& nd = Q_Parametro_Balanca.FieldByName(QStringLiteral("NUMERO_DECIMAIS"));
        // Two decimals are used when the setting is empty, the same number as for a station
        // without any settings.
        numero_decimais = nd.IsNull() ? 2 : nd.AsFloat();
        AliasTerminal = Q_Parametro_Balanca.FieldByName(QStringLiteral("NOME_ALIAS")).AsString();
    } else {
        numero_decimais = 2;
        AliasTerminal.clear();
    }
    if (txtTerminal->isVisibleTo(this)) txtTerminal->setText(AliasTerminal);
    cxGrid1->setColumnVisible(QStringLiteral("QUANTIDADE"),
                              Q_Linha.FieldByName(QStringLiteral("EXIBIR_QNTD_PROG_ENT_PROD")).AsInteger() == 1);
}

void TF_PesagemDesossa::AposAbrir() {
    const QString tipo = Q_Linha.FieldByName(QStringLiteral("TIPO_PROCESSO")).AsString();
    cxGrid1->setColumnVisible(QStringLiteral("DATA_ABATE"), tipo == QLatin1String("D"));
    cxGrid1->setColumnVisible(QStringLiteral("PLACA"), tipo == QLatin1String("D"));
    const bool industrial = tipo == QLatin1String("I");
    cxGrid1->setGroupField(industrial ? QStringLiteral("DESC_QUEBRA") : QString());
    cxGrid1->FullExpand();
    cxGrid1->setColumnVisible(QStringLiteral("ID_TABELA_PCP"), !industrial);
    cxGrid1->setColumnVisible(QStringLiteral("DESCRICAO_TABELA_PCP"), !industrial);
    cxGrid1->setColumnVisible(QStringLiteral("SITUACAO_TABELA_PCP"), !industrial);
    cxGrid1->setColumnVisible(QStringLiteral("SITUACAO_OP"), industrial);
    B_EncerrarOP->setVisible(industrial);
    HabilitaImprime();
}

// Allows printing only for an order in situation 'A' and shows the note of the current order. It
// is safe to call with the list closed or empty: the button is then disabled and the note cleared.
void TF_PesagemDesossa::HabilitaImprime() {
    const bool ok = Q_PesagemDesossa.Active() && !Q_PesagemDesossa.IsEmpty() &&
                    Q_PesagemDesossa.FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("A");
    b_imprime->setEnabled(ok);
    if (Q_PesagemDesossa.Active() && !Q_PesagemDesossa.IsEmpty())
        DBMemo1->setPlainText(Q_PesagemDesossa.FieldByName(QStringLiteral("OBSERVACAO_ORDEM_PRODUCAO")).AsString());
    else
        DBMemo1->clear();
}

// Called for drawing, so it must not move the list: it reads the values by row index and leaves
// the current record alone. Situation 'A' is gray. Situation 'P' is black, or green if yield
// control is on and the table is started. Other combinations keep the colour the grid passed in.
void TF_PesagemDesossa::CustomDrawCell(int dataRow, const Column&, bool selected, platform::grid::CellStyle& st) const {
    // Selection is handled first and returns, so a selected row is white on dark blue whatever its
    // situation.
    if (selected) {
        st.textColor = Qt::white;
        st.background = QColor(10, 36, 106);
        return;
    }
    auto& q = Q_PesagemDesossa;
    if (!q.Active() || dataRow < 0 || dataRow >= q.rowCount()) return;
    // FindField is used here so that a field missing from the query gives a null to test for;
    // without SITUACAO the cell keeps its default look. The casts are needed because this method
    // is const and the lookup is not.
    const oradb::Field* fs = const_cast<oradb::Query&>(q).FindField(QStringLiteral("SITUACAO"));
    const oradb::Field* ft = const_cast<oradb::Query&>(q).FindField(QStringLiteral("SITUACAO_TABELA_PCP"));
    if (!fs) return;
    const QString situacao = q.cell(dataRow, fs->Index).toString();
    const QString tabela = ft ? q.cell(dataRow, ft->Index).toString() : QString();
    const bool rendimento = v_utiliza_rendimento.toDouble() != 0;
    if (situacao == QLatin1String("A")) {
        st.textColor = Qt::gray;
    } else if (situacao == QLatin1String("P")) {
        if (!rendimento) st.textColor = Qt::black;
        else if (tabela == kProgramada) st.textColor = Qt::black;
        else if (tabela == kIniciada) st.textColor = QColor(0, 128, 0);
    }
}

// Serves the start button, the details button and a double click on the grid. The detail form
// receives copies of the order and line data plus a few callbacks, so its context must be set
// before it is shown.
void TF_PesagemDesossa::AbreDetalhe() {
    auto* detalhe = platform::Application::instance().CreateForm<TF_PesagemDesossaDetalhe>();
    // Runs on each way out, the refused ones included: it deletes the detail form and then
    // searches again, so the list shows the new weighings. The deletion comes first, so the form
    // is gone before the list is reopened. The search goes through platform::guard because an
    // exception leaving a destructor would end the program.
    struct Release {
        TF_PesagemDesossa* list;
        TF_PesagemDesossaDetalhe* f;
        ~Release() {
            delete f;
            platform::guard(list, [this] { list->B_LocalizaClick(); });
        }
    } release{this, detalhe};
    const QString sit = Q_PesagemDesossa.Active() && !Q_PesagemDesossa.IsEmpty()
                            ? Q_PesagemDesossa.FieldByName(QStringLiteral("SITUACAO_TABELA_PCP")).AsString()
                            : QString();
    // This is the derived situation, so a started table whose history is neither 'A' nor 'E' reads
    // 'Programada' and is refused. With no current order the text is empty and the same warning
    // appears.
    if (sit != kIniciada) {
        aviso(MsgNaoIniciada());
        return;
    }
    if (UsandoLocalProducao && LocalProducao == -1) {
        erro(MsgSemLocal());
        return;
    }
    detalhe->Contexto = ContextoDaOrdem();
    detalhe->ShowModal();
}

// Copies the current row into a plain structure, so the caller is not affected when the list later
// moves or closes. The list must be open and not empty. The slaughter date and the lot number are
// passed on as variants, without conversion to text or number.
OrdemPesagem TF_PesagemDesossa::OrdemAtual() {
    auto& q = Q_PesagemDesossa;
    auto texto = [&q](const char* f) { return q.FieldByName(QString::fromLatin1(f)).AsString(); };
    auto numero = [&q](const char* f) { return q.FieldByName(QString::fromLatin1(f)).AsFloat(); };
    OrdemPesagem o;
    o.ID_ORDEM_PRODUCAO = numero("ID_ORDEM_PRODUCAO");
    o.ID_TABELA_PCP = numero("ID_TABELA_PCP");
    o.SITUACAO = texto("SITUACAO");
    o.SITUACAO_TABELA_PCP = texto("SITUACAO_TABELA_PCP");
    o.SITUACAO_HISTORICO = texto("SITUACAO_HISTORICO");
    o.OPERACAO = texto("OPERACAO");
    o.ORIGEM = texto("ORIGEM");
    o.FORMA_MOVIMENTACAO = texto("FORMA_MOVIMENTACAO");
    o.DATA_ABATE = q.FieldByName(QStringLiteral("DATA_ABATE")).Value();
    o.ID_FAMILIA = numero("ID_FAMILIA");
    o.DESC_FAMILIA = texto("DESC_FAMILIA");
    o.NUMERO_LOTE = q.FieldByName(QStringLiteral("NUMERO_LOTE")).Value();
    o.DESCRICAO_LOTE = texto("DESCRICAO_LOTE");
    o.ID_PARAMETRO_LOTE = numero("ID_PARAMETRO_LOTE");
    o.LOTE_ABATE_ETIQUETA = int(numero("LOTE_ABATE_ETIQUETA"));
    return o;
}

// Gathers what the detail form needs from the line, the parameters and the filters. A query that
// is closed or empty is skipped and its members keep their defaults. The order itself is read
// without such a test, so AbreDetalhe calls this only after it has found a started order.
ContextoPesagem TF_PesagemDesossa::ContextoDaOrdem() {
    ContextoPesagem c;
    auto& l = Q_Linha;
    if (l.Active() && !l.IsEmpty()) {
        auto numero = [&l](const char* f) { return l.FieldByName(QString::fromLatin1(f)).AsFloat(); };
        c.ID_LINHA_PRODUCAO = numero("ID_LINHA_PRODUCAO");
        c.CODIGO_EMPRESA = numero("CODIGO_EMPRESA");
        c.CODIGO_ALMOXARIFADO_PRODUCAO = numero("CODIGO_ALMOXARIFADO_PRODUCAO");
        c.ID_ENDERECO_ALMOXARIFADO = numero("ID_ENDERECO_ALMOXARIFADO");
        c.FORMA_ENTRADA_PADRAO = l.FieldByName(QStringLiteral("FORMA_ENTRADA_PADRAO")).AsString();
        c.POSSUI_ETAPAS_PRODUCAO = int(numero("POSSUI_ETAPAS_PRODUCAO"));
        c.UTILIZA_RETORNO_MATERIA_PRIMA = int(numero("UTILIZA_RETORNO_MATERIA_PRIMA"));
        c.ID_LAYOUT_ETQ_ENTRADA_DESOSSA = numero("ID_LAYOUT_ETQ_ENTRADA_DESOSSA");
        c.permitir_subst_mp_ent_prod = int(numero("PERMITIR_SUBST_MP_ENT_PROD"));
        c.BLOQUEIA_MATERIA_PRIMA_VENCIDA = int(numero("BLOQUEIA_MATERIA_PRIMA_VENCIDA"));
        c.LOCALIZA_OP_SAID_PROD_CODBARRA = int(numero("LOCALIZA_OP_SAID_PROD_CODBARRA"));
        c.DESCRICAO_ETIQUETA = l.FieldByName(QStringLiteral("DESCRICAO_ETIQUETA")).AsString();
        c.ETIQUETA_ATIVA = l.FieldByName(QStringLiteral("ETIQUETA_ATIVA")).Value();
    }
    auto& p = Q_Parametros;
    if (p.Active() && !p.IsEmpty()) {
        auto inteiro = [&p](const char* f) { return p.FieldByName(QString::fromLatin1(f)).AsInteger(); };
        c.CONTROLA_PRODUCAO_TERMINAL = inteiro("CONTROLA_PRODUCAO_TERMINAL");
        c.RECLAS_PRODUTOS_ENTR_DESOSSA = inteiro("RECLAS_PRODUTOS_ENTR_DESOSSA");
        c.UTILIZA_CONTROLE_PARADAS = inteiro("UTILIZA_CONTROLE_PARADAS");
        c.LOCALIZA_MATERIA_PRIMA_DESOSSA = inteiro("LOCALIZA_MATERIA_PRIMA_DESOSSA");
    }
    c.processo = ProcessoEscolhido();
    c.dataDesossa = DataDesossa();
    c.terminal = NomeTerminal;
    c.aliasTerminal = AliasTerminal;
    c.localProducao = LocalProducao;
    c.ordem = OrdemAtual();
    // Lets the detail form change to another order by its id. It looks only in the rows already
    // loaded, and a hit moves the current record of this list. An id outside the current line,
    // date and filters gives nullopt. The lambda keeps a plain pointer to this form, so it must
    // not be called after the form is destroyed.
    c.localizaOrdem = [this](double id) -> std::optional<OrdemPesagem> {
        if (!Q_PesagemDesossa.Active() ||
            !Q_PesagemDesossa.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {oradb::Variant(id)}))
            return std::nullopt;
        return OrdemAtual();
    };
    // The callbacks may be kept longer than the stop control lives. QPointer turns null when the
    // object is destroyed, and both lambdas then do nothing.
    QPointer<TF_ControleParadaProducao> parada = F_ControleParadaProducao;
    c.tabelaParada = [parada](double tabela) {
        if (parada) parada->setIdTabelaPCP(tabela);
    };
    // Sets the table before activating the stop, so that the stop is not started with the table of
    // an earlier order.
    c.ativaParada = [parada](double tabela) {
        if (!parada) return;
        parada->setIdTabelaPCP(tabela);
        parada->ativaParadaProducao();
    };
    return c;
}

// Closes the current order by hand after a supervisor login. The situation is read before the
// login opens, because the log text must name the one the order had before the change: for 'P' it
// ends in "SITUACAO ANTERIOR: P ".
void TF_PesagemDesossa::B_EncerraClick() {
    if (!Q_PesagemDesossa.Active() || Q_PesagemDesossa.IsEmpty()) return;
    const QString situacao = Q_PesagemDesossa.FieldByName(QStringLiteral("SITUACAO")).AsString();
    const QString descricao = QStringLiteral("ENCERRAMENTO MANUAL - SITUACAO ANTERIOR: ") + situacao + QStringLiteral(" ");
    auto* login = new TF_LoginLiberacaoPesagemDesossa(this);
    // The login form is deleted on each way out, so Conected must be read before the method ends.
    struct Release {
        TF_LoginLiberacaoPesagemDesossa* f;
        ~Release() { delete f; }
    } release{login};
    login->ShowModal();
    if (!login->Conected) return;
    // Situation 'A' means the order is already closed. Stopping here avoids a log entry for a
    // closing that changes nothing.
    if (situacao == QLatin1String("A")) {
        aviso(QStringLiteral("Ordem Já Encerrada ou Finalizada Automaticamente!"));
        return;
    }
    const double ordem = Q_PesagemDesossa.FieldByName(QStringLiteral("ID_ORDEM_PRODUCAO")).AsFloat();
    // The log entry is written before the order is changed. If the insert throws, the update does
    // not run and no order is closed without its entry. ID_PESAGEM_DESOSSA is set to 0 because the
    // entry concerns the whole order and not one weighing.
    oradb::Query log;
    log.setDatabaseName(db::kDataBase);
    log.SQL.Add(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA_LOG"));
    log.SQL.Add(QStringLiteral("  (ID_PESAGEM_DESOSSA_LOG, ID_PESAGEM_DESOSSA, DATA, USERNAME, DESCRICAO, LIBERACAO, ID_ORDEM_PRODUCAO)"));
    log.SQL.Add(QStringLiteral("VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA_LOG.NEXTVAL, 0, :DATA, USER, :DESCRICAO, 0, :ID_ORDEM_PRODUCAO)"));
    log.ParamByName(QStringLiteral("DATA")).setAsDateTime(platform::clock::Now());
    log.ParamByName(QStringLiteral("DESCRICAO")).setAsString(descricao);
    log.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(ordem);
    log.ExecSQL();
    oradb::Query upd;
    upd.setDatabaseName(db::kDataBase);
    upd.SQL.Add(QStringLiteral("UPDATE VORKA_PCP.ORDEM_PRODUCAO SET SITUACAO = :SITUACAO"));
    upd.SQL.Add(QStringLiteral(" WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"));
    // 'A' is the value that HabilitaImprime needs to allow printing and that CustomDrawCell shows
    // in gray.
    upd.ParamByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("A"));
    upd.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(ordem);
    upd.ExecSQL();
}

// Asks the database for the table's situation now and compares it with the one in the list, which
// may be out of date. On a difference it warns, searches again and returns false; the current row
// may then be another order, so the caller must stop. The CASE has to remain equal to the one for
// SITUACAO_TABELA_PCP in the list query, or unchanged orders would be reported as changed.
bool TF_PesagemDesossa::ValidaSituacaoOP() {
    const double tabela = Q_PesagemDesossa.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat();
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral(
        "SELECT X.* FROM (SELECT CASE WHEN Y.D_SITUACAO_TABELA_PCP = 'Iniciada' AND Y.SITUACAO_HISTORICO NOT IN ('A', 'E')\n"
        "                     THEN 'Programada' ELSE Y.D_SITUACAO_TABELA_PCP END SITUACAO_TABELA_PCP\n"
        "  FROM (SELECT SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP(:ID_TABELA_PCP), 1, 30) D_SITUACAO_TABELA_PCP,\n"
        "               SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(:ID_TABELA_PCP), 1, 1) SITUACAO_HISTORICO\n"
        "          FROM DUAL) Y) X"));
    q.ParamByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(tabela);
    q.Open();
    const QString atual = q.Fields(0).AsString();
    if (atual != Q_PesagemDesossa.FieldByName(QStringLiteral("SITUACAO_TABELA_PCP")).AsString()) {
        aviso(QStringLiteral("Atenção!") + QStringLiteral("A OP ") + oradb::numberText(tabela) +
              QStringLiteral(" pode ter sido alterada por outro programa e não está com a situação correta! Para "
                             "prosseguir é necessário atualizar a tela."));
        B_LocalizaClick();
        return false;
    }
    return true;
}

// Deactivates the production entry of the current order's table through the database package. The
// block commits by itself, so it also makes permanent whatever else is pending in the same
// session, and the call cannot be rolled back afterwards.
void TF_PesagemDesossa::DesativaEntradaOP() {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral(" BEGIN /*PRG# 7994*/"));
    q.SQL.Add(QStringLiteral("   vorka_pcp.pkg_historico_horas_tabela_pcp.ativa_desativa(:p_id_tabela_pcp, :p_motivo_parada, 'E'); "));
    q.SQL.Add(QStringLiteral("   COMMIT; "));
    q.SQL.Add(QStringLiteral(" END; "));
    q.ParamByName(QStringLiteral("p_id_tabela_pcp")).setAsFloat(Q_PesagemDesossa.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat());
    q.ParamByName(QStringLiteral("p_motivo_parada")).setAsString(QStringLiteral("Produção Finalizada"));
    q.ExecSQL();
}

// Finishes the entry of the current table after a confirmation. Although the button belongs to
// lines of type I, where the column SITUACAO_TABELA_PCP is hidden, the field is still in the query
// and can be read.
void TF_PesagemDesossa::B_EncerrarOPClick() {
    if (!Q_PesagemDesossa.Active() || Q_PesagemDesossa.IsEmpty()) return;
    const QString tabela = oradb::numberText(Q_PesagemDesossa.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat());
    if (platform::MessageBox(QStringLiteral("Deseja desativar a Entrada da Produção da O.P. ") + tabela + QStringLiteral(" ? "),
                             QStringLiteral("Confirmação"), platform::MsgIcon::Question,
                             QMessageBox::Yes | QMessageBox::No) != platform::mrYes)
        return;
    // Comes before the test for 'Iniciada', because that test reads the list and is worth
    // something only once the list is known to agree with the database.
    if (!ValidaSituacaoOP()) return;
    if (Q_PesagemDesossa.FieldByName(QStringLiteral("SITUACAO_TABELA_PCP")).AsString() != kIniciada) {
        erro(QStringLiteral("Atenção! A O. P. ") + tabela + QStringLiteral(" não esta iniciada. Por favor, verifique!"));
        return;
    }
    DesativaEntradaOP();
    // Searches again so that the list shows the situation the package has just set.
    B_LocalizaClick();
}

// A stop may be opened without an order in the list; the table is then passed as 0.
void TF_PesagemDesossa::btnPararClick() {
    const double tabela = Q_PesagemDesossa.Active() && !Q_PesagemDesossa.IsEmpty()
                              ? Q_PesagemDesossa.FieldByName(QStringLiteral("ID_TABELA_PCP")).AsFloat()
                              : 0;
    F_ControleParadaProducao->setIdTabelaPCP(tabela);
    F_ControleParadaProducao->ativaParadaProducao();
}

void TF_PesagemDesossa::b_imprimeClick() {
    // The report is reached through a replaceable function, which the constructor sets. Without
    // one the button does nothing.
    if (onImprime) onImprime(*this);
}
