// The station's components and queries (the designer base).
#include "db/Rotinas.h"
#include "production/station/PesagemDesossaDetalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using platform::grid::Column;

// Builds the widgets and the SQL texts of a weighing-entry screen. Small helpers create a control
// and name it in one step; the screen's constructor uses them to lay out a toolbar, a grid of
// input rows, weight and total panels and a data grid. It then hands each query object its text,
// and the grid shows the rows of one of those queries. Nothing is executed here: whoever opens a
// query must first bind its parameters. Product search is different, because its SQL is assembled
// on request from the rules held in the screen's state, with the ids written into the text.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    // Returning the pointer with its own type lets a control be created, named and assigned in one
    // expression, such as `Edit1 = named(new QLineEdit(area), "Edit1")`, without a cast back from
    // QWidget.
    return w;
}

// The parent owns the label, as Qt deletes children together with their parent. The caption goes
// in as a finished QString, while the object name passes through Latin-1, so names should stay
// plain identifiers without accents.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

// The panel comes without a layout. Each caller installs one on it, and widgets created on the
// panel stay unarranged until they are added to that layout.
QFrame* panel(QWidget* parent, const char* name) {
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// Builds a number field without arrow buttons. The range is wide and includes negatives, so limits
// such as "greater than zero" must be checked by the code that reads the value. The decimals also
// bound what is stored: with 1 decimal, 12.34 becomes 12.3.
QDoubleSpinBox* numEdit(QWidget* parent, const char* name, int decimals) {
    auto* e = named(new QDoubleSpinBox(parent), name);
    e->setDecimals(decimals);
    e->setRange(-999999, 999999);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Without this, typing 12.5 would signal a change for the intermediate values 1 and 12 as
    // well. With tracking off, the change is signalled when the entry is finished with Enter or by
    // leaving the field.
    e->setKeyboardTracking(false);
    return e;
}

// Starts from label() and enlarges a copy of its font, so the family still follows the application
// while size and weight are fixed. Right alignment keeps the last digit in place as the number
// grows.
QLabel* bigLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = label(parent, name, text);
    QFont f = l->font();
    f.setPointSize(28);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A QLabel normally lets its parent show through. Filling the background is what makes a
    // background colour set later through the palette visible behind the figure.
    l->setAutoFillBackground(true);
    return l;
}

// Prepares a query without opening it: connection name, text, object name and owner. The
// parameters stay unbound. The object name lets the query be found among the owner's children, so
// it is kept equal to the member's name in the calls below.
void sql(oradb::Query& q, QObject* owner, const char* name, const QString& text) {
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(text);
    q.setObjectName(QString::fromLatin1(name));
    q.setParent(owner);
}

// Started orders of the line for the date (a table counts as started only while its history is
// active or in production entry).
const char* const kSqlOrdemProducao = R"(SELECT /*PRG #5107*/ X.*
  FROM (SELECT ORDP.ID_ORDEM_PRODUCAO, ORDP.ID_TABELA_PCP, ORDP.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO,
               ORDP.ID_RECEPCAO_PRODUTO, ORDP.CODIGO_UNIDADE_MEDIDA, PR.FORMA_MOVIMENTACAO,
               ORDP.IGNORA_LEITURA_ETIQUETA, ORDP.ID_RECEPCAO_ITEM_RASTREADO,
               SUBSTR('OP: ' || ORDP.ID_TABELA_PCP || ' - ' ||
                      NVL2(PR.CODIGO_PRODUTO, PR.CODIGO_PRODUTO || ' - ' || PR.DESCRICAO, T.DESCRICAO), 1, 200) DESCRICAO_OP,
               SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP(ORDP.ID_TABELA_PCP), 1, 30) SITUACAO_TABELA,
               SUBSTR(VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(ORDP.ID_TABELA_PCP), 1, 1) SITUACAO_HISTORICO
          FROM VORKA_PCP.ORDEM_PRODUCAO ORDP, VORKA_PCP.TABELA_PCP T, VORKA_PCP.LINHA_PRODUCAO L, VORKA_VEN.PRODUTO PR
         WHERE ORDP.ID_TABELA_PCP = T.ID_TABELA_PCP
           AND T.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
           AND ORDP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO(+)
           AND T.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
           AND T.DATA_PROGRAMACAO = :DATA_DESOSSA
           AND ((:ID_PROCESSO = 0) OR (NVL(ORDP.ID_PROCESSO, 0) = :ID_PROCESSO))
           AND ((NVL(L.TIPO_PROCESSO, 'D') <> 'T') OR (T.OPERACAO = 'R'))
           AND ((:CONTROLA_PRODUCAO_TERMINAL = 0)
             OR EXISTS (SELECT 1
                          FROM VORKA_PCP.ORDEM_PRODUCAO_TERMINAL OPT, VORKA_PCP.PARAMETRO_BALANCA PB
                         WHERE OPT.ID_ORDEM_PRODUCAO = ORDP.ID_ORDEM_PRODUCAO
                           AND OPT.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA
                           AND PB.ESTACAO = :TERMINAL))) X
 WHERE X.SITUACAO_TABELA = 'Iniciada'
   AND X.SITUACAO_HISTORICO IN ('A', 'E')
 ORDER BY X.ID_ORDEM_PRODUCAO)";

// Weighings of one order, highest number first. The outer joins keep a row even when species,
// typification, quality, lot or product is missing. A row without a production place matches
// whatever place is bound, while a null :ID_LOCAL_PRODUCAO matches no row at all, since a
// comparison with null is never true. A null entry form is shown as 'Balança'.
const char* const kSqlPrincipal = R"(SELECT /*PRG #5107*/ P.ID_PESAGEM_DESOSSA, P.NUMERO, PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO,
       P.PESO, E.DESCRICAO ESPECIE, TG.SIGLA TIPIFICACAO, Q.DESCRICAO QUALIDADE, PL.NUMERO_LOTE,
       P.ETIQUETA_RASTREABILIDADE,
       DECODE(NVL(P.FORMA_ENTRADA, 'B'),'B','Balança','M','Manual','L','Leitor','A','Leitor/Bal') FORMA_ENTRADA,
       P.DATA_MOVIMENTO, P.USUARIO
  FROM VORKA_PEC.PESAGEM_DESOSSA P, VORKA_PEC.ESPECIE_GADO E, VORKA_PEC.TIPIFICACAO_GADO TG,
       VORKA_PEC.QUALIDADE_CARCACA Q, VORKA_PCP.PARAMETRO_LOTE PL, VORKA_VEN.PRODUTO PR
 WHERE P.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO(+)
   AND P.ID_TIPIFICACAO_GADO = TG.ID_TIPIFICACAO_GADO(+)
   AND P.ID_QUALIDADE_CARCACA = Q.ID_QUALIDADE_CARCACA(+)
   AND P.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE(+)
   AND P.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO(+)
   AND P.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO
   AND NVL(P.ID_LOCAL_PRODUCAO, :ID_LOCAL_PRODUCAO) = :ID_LOCAL_PRODUCAO
 ORDER BY P.NUMERO DESC, P.ID_PESAGEM_DESOSSA DESC)";

// The blocks of the totals: by order (O), by product (P), by day (D), one row per order of the
// block; an order counts in every block it belongs to.
const char* const kSqlTotalBlocos = R"(SELECT 'O' TIPO,
               O.ID_ORDEM_PRODUCAO,
               CASE WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3)
                    ELSE 0 END PESO_PREVISTO,
               CASE WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3)
                    ELSE 0 END QTDE_PREVISTA,
               'PC' UNIDADE
          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_VEN.PRODUTO PR
         WHERE O.ID_TABELA_PCP = :ID_TABELA_PCP
           AND T.ID_TABELA_PCP = O.ID_TABELA_PCP
           AND NVL(T.ORIGEM, 'X') <> 'I'
           AND O.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO(+)
        UNION ALL
        SELECT 'P' TIPO,
               O.ID_ORDEM_PRODUCAO,
               CASE WHEN NVL(T.ORIGEM, 'X') = 'I' THEN NVL(O.QUANTIDADE, 0)
                    WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3)
                    ELSE 0 END PESO_PREVISTO,
               CASE WHEN NVL(T.ORIGEM, 'X') = 'I' THEN 0
                    WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3)
                    ELSE 0 END QTDE_PREVISTA,
               UPPER(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN')) UNIDADE
          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_VEN.PRODUTO PR, VORKA_PCP.LINHA_PRODUCAO L
         WHERE O.ID_TABELA_PCP = :ID_TABELA_PCP
           AND T.ID_TABELA_PCP = O.ID_TABELA_PCP
           AND L.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
           AND O.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO
           AND ((PR.CODIGO_PRODUTO = :CODIGO_PRODUTO)
             OR (NVL(L.PERMITIR_SUBST_MP_ENT_PROD, 0) = 1
                 AND (:CODIGO_PRODUTO_PRINCIPAL = '0' OR PR.CODIGO_PRODUTO_PRINCIPAL = :CODIGO_PRODUTO_PRINCIPAL)))
        UNION ALL
        SELECT 'D' TIPO,
               O.ID_ORDEM_PRODUCAO,
               CASE WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE, O.QUANTIDADE * NVL(PR.PESO_BRUTO, 1)), 3)
                    ELSE 0 END PESO_PREVISTO,
               CASE WHEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3) > 0
                    THEN ROUND(DECODE(NVL(O.CODIGO_UNIDADE_MEDIDA, 'UN'), 'KG', O.QUANTIDADE / NVL(PR.PESO_BRUTO, 1), O.QUANTIDADE), 3)
                    ELSE 0 END QTDE_PREVISTA,
               'PC' UNIDADE
          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_VEN.PRODUTO PR, VORKA_PCP.TABELA_PCP TA
         WHERE TA.ID_TABELA_PCP = :ID_TABELA_PCP
           AND T.ID_LINHA_PRODUCAO = TA.ID_LINHA_PRODUCAO
           AND T.ID_TABELA_PCP = O.ID_TABELA_PCP
           AND T.ORIGEM = 'P'
           AND T.DATA_PROGRAMACAO = :DATA_PRODUCAO
           AND NVL(:TIPO_LINHA, 'X') <> 'I'
           AND O.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO(+))";

// Registered and remaining quantities and weights of each block. Each order's rows are counted
// and summed once (R), for the orders of the table and of the day.
QString sqlTotal() {
    // The block query is pasted in as X and joined to R, which has at most one row per order.
    // Joining the raw weighings instead would repeat an order's planned weight for each box:
    // planned 1000 with 3 boxes would sum to 3000. The outer join keeps orders that have no
    // weighing yet, with zeros. The result has registered and planned sums but no difference, and
    // a block without orders gives no row. UNION, not UNION ALL, lists an order once when it
    // belongs to both the table and the day.
    return QStringLiteral(R"(SELECT /*PRG #5107*/ X.TIPO, SUM(NVL(R.QTDE_REGISTRADA, 0)) QTDE_REGISTRADA,
       SUM(NVL(R.PESO_REGISTRADO, 0)) PESO_REGISTRADO, SUM(X.PESO_PREVISTO) PESO_PREVISTO,
       SUM(X.QTDE_PREVISTA) QTDE_PREVISTA, MAX(X.UNIDADE) UNIDADE
  FROM ()") + QString::fromUtf8(kSqlTotalBlocos) + QStringLiteral(R"() X,
       (SELECT PD.ID_ORDEM_PRODUCAO, COUNT(*) QTDE_REGISTRADA, NVL(SUM(PD.PESO), 0) PESO_REGISTRADO
          FROM VORKA_PEC.PESAGEM_DESOSSA PD
         WHERE PD.ID_ORDEM_PRODUCAO IN (SELECT O.ID_ORDEM_PRODUCAO FROM VORKA_PCP.ORDEM_PRODUCAO O
                                         WHERE O.ID_TABELA_PCP = :ID_TABELA_PCP
                                        UNION
                                        SELECT O.ID_ORDEM_PRODUCAO
                                          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.TABELA_PCP T, VORKA_PCP.TABELA_PCP TA
                                         WHERE TA.ID_TABELA_PCP = :ID_TABELA_PCP
                                           AND T.ID_LINHA_PRODUCAO = TA.ID_LINHA_PRODUCAO
                                           AND T.ID_TABELA_PCP = O.ID_TABELA_PCP
                                           AND T.ORIGEM = 'P'
                                           AND T.DATA_PROGRAMACAO = :DATA_PRODUCAO)
         GROUP BY PD.ID_ORDEM_PRODUCAO) R
 WHERE R.ID_ORDEM_PRODUCAO(+) = X.ID_ORDEM_PRODUCAO
 GROUP BY X.TIPO)");
}

// Scales of the terminal, default first; INDICE is the position of the item's port among the
// terminal's ports (network scales, without a port, come last as one group).
const char* const kSqlBalanca = R"(SELECT /*PRG #5107*/ PBI.ID_PARAMETRO_BALANCA_ITEM, PBI.DESCRICAO, B.NOME_MODELO_BALANCA MODELO,
       NVL(PBI.PORTA, PBI.IP || ':' || PBI.IP_PORTA) PORTA, NVL(PBI.PADRAO, 0) PADRAO, PBI.COMUNICACAO,
       CASE WHEN PBI.PORTA IS NULL
            THEN (SELECT COUNT(DISTINCT P2.PORTA)
                    FROM VORKA_PCP.PARAMETRO_BALANCA_ITEM P2, VORKA_PCP.PARAMETRO_BALANCA PB2
                   WHERE P2.ID_PARAMETRO_BALANCA = PB2.ID_PARAMETRO_BALANCA
                     AND PB2.CODIGO_EMPRESA = PB.CODIGO_EMPRESA AND PB2.ESTACAO = PB.ESTACAO)
            ELSE (SELECT COUNT(DISTINCT P2.PORTA)
                    FROM VORKA_PCP.PARAMETRO_BALANCA_ITEM P2, VORKA_PCP.PARAMETRO_BALANCA PB2
                   WHERE P2.ID_PARAMETRO_BALANCA = PB2.ID_PARAMETRO_BALANCA
                     AND PB2.CODIGO_EMPRESA = PB.CODIGO_EMPRESA AND PB2.ESTACAO = PB.ESTACAO
                     AND P2.PORTA < PBI.PORTA) END INDICE
  FROM VORKA_PCP.PARAMETRO_BALANCA_ITEM PBI, VORKA_PCP.BALANCA B, VORKA_PCP.PARAMETRO_BALANCA PB
 WHERE PBI.ID_BALANCA = B.ID_BALANCA(+)
   AND PBI.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA
   AND PB.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND PB.ESTACAO = :NOME_ESTACAO
 ORDER BY NVL(PBI.PADRAO, 0) DESC, PBI.ID_PARAMETRO_BALANCA_ITEM)";

// Parameters of one company. Missing weight limits come back as 0 and a missing maximum of pieces
// as 1, but the other columns can be null. SYSDATE travels in the same row, so a caller gets the
// database server's clock without a second query and does not depend on the terminal's own time.
const char* const kSqlParametros = R"(SELECT /*PRG #5107*/ P.HORA_INICIO_DIA, NVL(P.LIMITE_PESO_MINIMO, 0) LIMITE_PESO_MINIMO,
       NVL(P.LIMITE_PESO_MAXIMO, 0) LIMITE_PESO_MAXIMO, NVL(P.PECAS_MAXIMA_GANCHEIRA, 1) PECAS_MAXIMA_GANCHEIRA,
       P.TIPO_MOV_QUARTEIO_ENTRADA, TM.ESPECIE_RELACIONADA, P.UTILIZA_QUEBRA_FRIO_DESOSSA,
       P.DATA_ABATE_MERCADO_DESTINO, P.EXIGE_PRODUTO_MATERIA_PRIMA_OP, SYSDATE HORA_SERVIDOR
  FROM VORKA_PCP.PARAMETROS P, VORKA_MAT.TIPO_MOVIMENTACAO TM
 WHERE P.TIPO_MOV_QUARTEIO_ENTRADA = TM.TIPO_MOVIMENTO(+)
   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA)";

// Rights of the connected user: found by the user name itself, never by a pattern.
const char* const kSqlParametrosVendas = R"(SELECT /*PRG #5107*/ P.ALMOXARIFADO_DEVOLUCAO, A.DESCRICAO, NVL(A.DEVOLUCAO, 0) DEVOLUCAO
  FROM VORKA_VEN.PARAMETROS P, VORKA_MAT.ALMOXARIFADO A
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.ALMOXARIFADO_DEVOLUCAO = A.CODIGO_ALMOXARIFADO(+))";

// Items of one bar-code layout, in order of position. Binding null to :COLUNA_RELACIONADA switches
// that filter off and returns every item of the layout; any other value keeps only the items tied
// to that column.
const char* const kSqlParametoCodigoBarras = R"(SELECT /*PRG# 4903*/ I.*
  FROM VORKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS I, VORKA_PCP.PARAMETRO_CODIGO_BARRAS P
 WHERE I.ID_PARAMETRO_CODIGO_BARRAS = P.ID_PARAMETRO_CODIGO_BARRAS AND P.CAMPO_CHAVE = :CAMPO_CHAVE
   AND (I.COLUNA_RELACIONADA = :COLUNA_RELACIONADA OR :COLUNA_RELACIONADA IS NULL)
 ORDER BY I.POSICAO)";

// Label layouts of the materials the order has produced: its boxes and its returns.
const char* const kSqlEtiquetasMaterial = R"(SELECT /*PRG #5107*/ M.ID_LAYOUT_EXP
  FROM VORKA_PEC.PESAGEM_DESOSSA PD, VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.MATERIAL M
 WHERE PD.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND L.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
   AND P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND M.ID_LAYOUT_EXP IS NOT NULL
UNION
SELECT M.ID_LAYOUT_EXP
  FROM VORKA_PEC.ENTRADA_DESOSSA_RETORNO E, VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_MAT.MATERIAL M
 WHERE E.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND L.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA_RETORNO
   AND P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND M.ID_LAYOUT_EXP IS NOT NULL
 ORDER BY 1)";

// Graphic packages the layouts of one scratch-list key need.
const char* const kSqlGrf = R"(SELECT /*PRG #5107*/ DISTINCT G.ID_PACOTE_GRF, P.DESCRICAO
  FROM VORKA_VEN.LAYOUT_EXP_GRF G, VORKA_PCP.PACOTE_GRF P
 WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF
   AND G.ID_LAYOUT_EXP IN (SELECT C.NUMERO FROM VORKA.CLAUSULA_IN C WHERE C.CHAVE = :CHAVE)
 ORDER BY G.ID_PACOTE_GRF)";

// Layout and language come from the table item the order points to. The join is an inner one, so
// an order without such an item returns no row, which is a different result from a row whose
// layout is null.
const char* const kSqlBuscaLayout = R"(SELECT /*PRG #5107*/ I.ID_LAYOUT_EXP, I.ID_IDIOMA
  FROM VORKA_PCP.ITEM_TABELA_PCP I, VORKA_PCP.ORDEM_PRODUCAO O
 WHERE O.ID_ORDEM_PRODUCAO = :ID_PROD AND I.ID_ITEM_TABELA_PCP = O.ID_ITEM_TABELA_PCP)";

// Weighing permissions of one user. Null flags are read as 0, that is, not granted. A user name
// without a matching employee yields no row rather than a row of zeros, so the caller has to
// handle an empty result too. Upper and lower case do not matter, and blanks around the bound name
// are cut.
const char* const kSqlFuncionario = R"(SELECT /*PRG #5107*/ NVL(F.PERMITE_PESAGEM_DESOSSA_MANUAL, 0) PERMITE_PESAGEM_DESOSSA_MANUAL,
       NVL(F.PERMITIR_PESAGEM_DESOSSA_AUT, 0) PERMITIR_PESAGEM_DESOSSA_AUT,
       NVL(F.PESAGEM_DESOSSA_MANUAL, 0) PESAGEM_DESOSSA_MANUAL, NVL(F.PESAGEM_DESOSSA_LEITOR, 0) PESAGEM_DESOSSA_LEITOR
  FROM VORKA_RH.FUNCIONARIO F
 WHERE UPPER(F.USERNAME) = UPPER(TRIM(:USUARIO)))";

// Lots offered to the user (by equality on the user) with the species; with yield control only
// lots of the order's family.
const char* const kSqlEspecie = R"(SELECT /*PRG #5107*/ E.ID_ESPECIE_GADO, E.DESCRICAO
  FROM VORKA_PEC.ESPECIE_GADO E
 WHERE EXISTS (SELECT 1
                 FROM VORKA_PCP.PARAMETRO_LOTE PL, VORKA_PCP.PARAMETRO_LOTE_USUARIO PLU, VORKA_PCP.PARAMETRO_LOTE_ESPECIE PLE
                WHERE PL.CODIGO_EMPRESA = :CODIGO_EMPRESA
                  AND PLU.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
                  AND UPPER(PLU.USUARIO) = UPPER(TRIM(:USUARIO))
                  AND PLE.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
                  AND PLE.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO
                  AND ((SELECT NVL(C.UTILIZA_RENDIMENTO, 0) FROM VORKA.CONFIG_VORKA C) = 0
                    OR NVL(:ORIGEM, 'X') = 'T'
                    OR EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_LOTE FL
                                WHERE FL.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE AND FL.ID_FAMILIA = :FAMILIA)))
 ORDER BY E.ID_ESPECIE_GADO)";

// Lots open to the user for one species and one family. Here 0 stands for "any lot": with
// :ID_PARAMETRO_LOTE = 0 all matching lots are listed, with 35 only lot 35 if it also passes the
// other conditions. Null is not a substitute for 0, because both halves of that condition would
// then fail and the list would be empty.
const char* const kSqlLote = R"(SELECT /*PRG #5107*/ PL.ID_PARAMETRO_LOTE, PL.NUMERO_LOTE, PL.DESCRICAO
  FROM VORKA_PCP.PARAMETRO_LOTE PL, VORKA_PCP.PARAMETRO_LOTE_USUARIO PLU, VORKA_PCP.PARAMETRO_LOTE_ESPECIE PLE
 WHERE PL.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND PLU.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
   AND UPPER(PLU.USUARIO) = UPPER(TRIM(:USUARIO))
   AND PLE.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE
   AND PLE.ID_ESPECIE_GADO = :ID_ESPECIE_GADO
   AND (:ID_PARAMETRO_LOTE = 0 OR PL.ID_PARAMETRO_LOTE = :ID_PARAMETRO_LOTE)
   AND EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_LOTE FL
                WHERE FL.ID_PARAMETRO_LOTE = PL.ID_PARAMETRO_LOTE AND FL.ID_FAMILIA = :FAMILIA)
 ORDER BY PL.NUMERO_LOTE)";

}  // namespace

// Gives out the same constant that sqlTotal() embeds, so a changed column or parameter affects
// both uses. The text needs :ID_TABELA_PCP, :CODIGO_PRODUTO, :CODIGO_PRODUTO_PRINCIPAL,
// :DATA_PRODUCAO and :TIPO_LINHA. Units are converted through the gross weight: at 12.5 per piece,
// an order of 100 'UN' is planned as 1250 in weight and 100 pieces, and an order of 1250 'KG'
// gives the same pair. Results that are not positive become 0, and a missing gross weight counts
// as 1.
QString TF_PesagemDesossaDetalhe::sqlBlocosTotal() { return QString::fromUtf8(kSqlTotalBlocos); }

// Creates one radio button per text, in list order, and that order defines the index used by
// ItemIndex() and setItemIndex(). The buttons share this group box as parent, which is why Qt lets
// only one of them be checked. None is checked at the start.
TRadioGroup::TRadioGroup(const QString& name, const QStringList& items, QWidget* parent) : QGroupBox(parent) {
    setObjectName(name);
    // locked with the screen's other controls (an order already closed)
    setProperty(db::kKindProperty, QStringLiteral("RadioGroup"));
    auto* h = new QHBoxLayout(this);
    int i = 0;
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        // Each button gets a predictable name from the group's name and its position, for example
        // cxRadioGroup1Item0 for the first one. Reordering the texts therefore also changes which
        // name belongs to which option.
        b->setObjectName(name + QStringLiteral("Item") + QString::number(i++));
        h->addWidget(b);
        items_.push_back(b);
        // The button reports the press before its check mark moves, so a handler of Editing still
        // reads the old choice from ItemIndex(). A handler of Click, connected below, already
        // reads the new one.
        connect(b, &QRadioButton::pressed, this, [this] { emit Editing(); });
        connect(b, &QRadioButton::clicked, this, [this] { emit Click(); });
    }
}

// Looks for the checked button on each call instead of keeping a separate index, so the answer
// cannot drift from what the screen shows.
int TRadioGroup::ItemIndex() const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->isChecked()) return int(i);
    // Reached when no button is checked, as is the case right after construction. Callers must
    // test for -1 before using the result as an index.
    return -1;
}

// Indexes outside the list are ignored, so -1 does not clear the choice: with item 2 checked,
// setItemIndex(-1) leaves item 2 checked. Setting the check from code emits neither Editing nor
// Click, because Qt raises pressed and clicked only for a real or simulated click.
void TRadioGroup::setItemIndex(int i) {
    if (i >= 0 && i < count()) items_[size_t(i)]->setChecked(true);
}

// Builds the whole screen in one pass: toolbar, input rows, totals, data grid, timer, then the
// query texts. It connects no signals and opens no query, so the initial values set along the way
// trigger no handler of this screen. The members must all be assigned here before other code
// touches them.
TCF_PesagemDesossaDetalhe::TCF_PesagemDesossaDetalhe(QWidget* owner) : TF_DetailGrid5(owner) {
    setWindowTitle(QStringLiteral("Detalhes Entrada Produção"));
    // These controls are used before anything is created here, so the base constructor must
    // already have built them. The same holds for bar_, ToolBar1, ClientArea and ClientLayout
    // further down.
    B_Novo->hide();
    B_Grava->hide();
    Novo1->setVisible(false);
    Grava1->setVisible(false);

    // The key names in the captions, such as "F1", are only text at this point; this constructor
    // assigns no key to them itself. A changed caption therefore has to be matched by hand with
    // the code that handles the key.
    auto tool = [&](const char* name, const QString& text) {
        auto* b = named(::addToolButton(bar_, QString::fromLatin1(name), text, QString()), name);
        return b;
    };
    SpeedButton10 = tool("SpeedButton10", QStringLiteral("F1-&Abrir"));
    SpeedButton9 = tool("SpeedButton9", QStringLiteral("F2-P&roduto"));
    SpeedButton3 = tool("SpeedButton3", QStringLiteral("F3-&Espécie"));
    SpeedButton5 = tool("SpeedButton5", QStringLiteral("F4-&Tipif."));
    B_Confirma = tool("B_Confirma", QStringLiteral("F5 - &Confirma"));
    SpeedButton6 = tool("SpeedButton6", QStringLiteral("F6-&Qual."));
    SpeedButton7 = tool("SpeedButton7", QStringLiteral("F7-Pe&so"));
    SpeedButton4 = tool("SpeedButton4", QStringLiteral("F8-&Gancheira"));
    SpeedButton2 = tool("SpeedButton2", QStringLiteral("F9-&Tara"));
    SpeedButton11 = tool("SpeedButton11", QStringLiteral("F10-&Ultima"));
    btnEstornarEtiquetas = tool("btnEstornarEtiquetas", QStringLiteral("Alt+F10-Et&iq."));
    SpeedButton13 = tool("SpeedButton13", QStringLiteral("F11-&Lote"));
    b_Impressora = tool("b_Impressora", QStringLiteral("&Impressora"));
    B_CarregarGRF = tool("B_CarregarGRF", QStringLiteral("&Carregar GRF"));
    // The stop button is not made through tool() but sits in a frame of its own. Hiding or
    // disabling pnlParar takes b_parar with it.
    pnlParar = panel(ToolBar1, "pnlParar");
    b_parar = named(new QToolButton(pnlParar), "b_parar");
    b_parar->setText(QStringLiteral("Alt+F12-Parar"));
    (new QHBoxLayout(pnlParar))->addWidget(b_parar);
    bar_.buttons->addWidget(pnlParar);
    btnRetornarMateriaPrima = tool("btnRetornarMateriaPrima", QStringLiteral("&Retornar Matéria-Prima"));

    QWidget* area = ClientArea;
    // The input area is a grid of seven columns, 0 to 6, and the running row number in r is raised
    // after each finished band. Wide panels span columns so that a band adds up to seven, for
    // instance 5 + 2 for species and storage address. A new band must raise r as well, or it would
    // land in the same cells as the next one.
    auto* grid = new QGridLayout();
    ClientLayout->addLayout(grid);

    // order, terminal, mode, scale
    lblOrdemProducao = label(area, "lblOrdemProducao", QStringLiteral("Ordem Produção"));
    // Qt's default tab order follows the order in which widgets are created, not their place in
    // the grid. Moving a creation line here or below changes how the user steps through the fields
    // even if the picture stays the same.
    cmbOrdemProducao = named(new QComboBox(area), "cmbOrdemProducao");
    txtOrdemProducao = named(new QLineEdit(area), "txtOrdemProducao");
    txtOrdemProducao->setReadOnly(true);
    lblTerminal = label(area, "lblTerminal", QStringLiteral("Terminal"));
    txtTerminal = named(new QLineEdit(area), "txtTerminal");
    txtTerminal->setReadOnly(true);
    lblFormaEntrada = label(area, "lblFormaEntrada", QStringLiteral("Forma Entrada"));
    // The sequence fixes the numbers returned by ItemIndex(): 0 Balança, 1 Manual, 2 Leitor, 3
    // Leitor e Balança. An option inserted in the middle would shift the later ones and break code
    // that compares with these numbers. No option is preselected here, so the index is -1 until
    // one is set.
    cxRadioGroup1 = new TRadioGroup(QStringLiteral("cxRadioGroup1"),
                                    {QStringLiteral("Balança"), QStringLiteral("Manual"), QStringLiteral("Leitor"),
                                     QStringLiteral("Leitor e Balança")},
                                    area);
    lblBalanca = label(area, "lblBalanca", QStringLiteral("Balança"));
    cmbBalanca = named(new QComboBox(area), "cmbBalanca");
    b_Liga = named(new QCheckBox(QStringLiteral("Leitura"), area), "b_Liga");
    int r = 0;
    grid->addWidget(lblOrdemProducao, r, 0);
    grid->addWidget(cmbOrdemProducao, r, 1, 1, 3);
    grid->addWidget(txtOrdemProducao, r, 4);
    grid->addWidget(lblTerminal, r, 5);
    grid->addWidget(txtTerminal, r, 6);
    ++r;
    grid->addWidget(lblFormaEntrada, r, 0);
    grid->addWidget(cxRadioGroup1, r, 1, 1, 3);
    grid->addWidget(lblBalanca, r, 4);
    grid->addWidget(cmbBalanca, r, 5);
    grid->addWidget(b_Liga, r, 6);
    ++r;

    // product, lot
    lblProduto = label(area, "lblProduto", QStringLiteral("Produto <Ctrl+F3>"));
    Edit3 = named(new QLineEdit(area), "Edit3");
    SpeedButton1 = named(new QToolButton(area), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("..."));
    Label13 = label(area, "Label13", QStringLiteral("-"));
    lblLote = label(area, "lblLote", QStringLiteral("Lote<Ctrl+F2>"));
    Edit4 = named(new QLineEdit(area), "Edit4");
    SpeedButton12 = named(new QToolButton(area), "SpeedButton12");
    SpeedButton12->setText(QStringLiteral("..."));
    Label16 = label(area, "Label16", QString());
    grid->addWidget(lblProduto, r, 0);
    grid->addWidget(Edit3, r, 1);
    grid->addWidget(SpeedButton1, r, 2);
    grid->addWidget(Label13, r, 3, 1, 4);
    ++r;
    grid->addWidget(lblLote, r, 0);
    grid->addWidget(Edit4, r, 1);
    grid->addWidget(SpeedButton12, r, 2);
    grid->addWidget(Label16, r, 3, 1, 4);
    ++r;

    // species, typification, quality; storage address
    pnlDadosEspecie = panel(area, "pnlDadosEspecie");
    auto* he = new QHBoxLayout(pnlDadosEspecie);
    // The three lists are created without entries. They live inside pnlDadosEspecie, so the group
    // can be shown, hidden or locked through the panel alone.
    DBLookupComboBox1 = named(new QComboBox(pnlDadosEspecie), "DBLookupComboBox1");
    DBLookupComboBox2 = named(new QComboBox(pnlDadosEspecie), "DBLookupComboBox2");
    DBLookupComboBox3 = named(new QComboBox(pnlDadosEspecie), "DBLookupComboBox3");
    he->addWidget(new QLabel(QStringLiteral("Espécie"), pnlDadosEspecie));
    he->addWidget(DBLookupComboBox1);
    he->addWidget(new QLabel(QStringLiteral("Tipificação"), pnlDadosEspecie));
    he->addWidget(DBLookupComboBox2);
    he->addWidget(new QLabel(QStringLiteral("Qualidade"), pnlDadosEspecie));
    he->addWidget(DBLookupComboBox3);
    pnlEnderecamento = panel(area, "pnlEnderecamento");
    auto* hend = new QHBoxLayout(pnlEnderecamento);
    DBLookupComboBox4 = named(new QComboBox(pnlEnderecamento), "DBLookupComboBox4");
    hend->addWidget(new QLabel(QStringLiteral("Endereçamento"), pnlEnderecamento));
    hend->addWidget(DBLookupComboBox4);
    grid->addWidget(pnlDadosEspecie, r, 0, 1, 5);
    grid->addWidget(pnlEnderecamento, r, 5, 1, 2);
    ++r;

    // box number, weight, manual quantity, label field
    Edit1 = named(new QLineEdit(area), "Edit1");
    // Read-only blocks typing but not setText(), so the program can still display a number here
    // while the user cannot alter it.
    Edit1->setReadOnly(true);
    // The weight is entered in a plain text field without a validator. It can hold an empty or
    // non-numeric text, so the reader has to convert and check it.
    Edit2 = named(new QLineEdit(area), "Edit2");
    pnlQtdManual = panel(area, "pnlQtdManual");
    // Zero decimals make this a whole-number field, and it starts at 1. The range from numEdit()
    // still admits 0 and negative values.
    nEdtQtdManual = numEdit(pnlQtdManual, "nEdtQtdManual", 0);
    nEdtQtdManual->setValue(1);
    auto* hq = new QHBoxLayout(pnlQtdManual);
    hq->addWidget(new QLabel(QStringLiteral("Quantidade"), pnlQtdManual));
    hq->addWidget(nEdtQtdManual);
    CheckBox1 = named(new QCheckBox(QStringLiteral("&Pesagem Automática"), area), "CheckBox1");
    // Automatic weighing starts switched on and ChkPesagemManual switched off. The two check boxes
    // are independent controls here; nothing in this constructor keeps them from being checked
    // together.
    CheckBox1->setChecked(true);
    ChkPesagemManual = named(new QCheckBox(QStringLiteral("Pesagem Manual"), area), "ChkPesagemManual");
    grid->addWidget(new QLabel(QStringLiteral("Número"), area), r, 0);
    grid->addWidget(Edit1, r, 1);
    grid->addWidget(new QLabel(QStringLiteral("Peso"), area), r, 2);
    grid->addWidget(Edit2, r, 3);
    grid->addWidget(pnlQtdManual, r, 4);
    grid->addWidget(CheckBox1, r, 5);
    grid->addWidget(ChkPesagemManual, r, 6);
    ++r;
    Panel_Etiqueta = panel(area, "Panel_Etiqueta");
    auto* hl = new QHBoxLayout(Panel_Etiqueta);
    Edit6 = named(new QLineEdit(Panel_Etiqueta), "Edit6");
    // The label field takes any characters, as labels are not restricted to digits at this level.
    // Checking the content is left to the code that reads the text.
    Edit6->setValidator(nullptr);
    CheckBox2 = named(new QCheckBox(QStringLiteral("F12 - Manual "), Panel_Etiqueta), "CheckBox2");
    btnOp = named(new QToolButton(Panel_Etiqueta), "btnOp");
    btnOp->setText(QStringLiteral("OP"));
    hl->addWidget(new QLabel(QStringLiteral("Etiqueta"), Panel_Etiqueta));
    hl->addWidget(Edit6);
    hl->addWidget(btnOp);
    hl->addWidget(CheckBox2);
    grid->addWidget(Panel_Etiqueta, r, 0, 1, 7);
    ++r;

    // gross / tare / net
    pnlPeso = panel(area, "pnlPeso");
    auto* hp = new QGridLayout(pnlPeso);
    // The names say little, so the pairing matters: Label8 stands under "Bruto", Label19 under
    // "Tara" and Label22 under "Líquido". The texts given here are starting values shown until the
    // first weight is written.
    Label8 = bigLabel(pnlPeso, "Label8", QStringLiteral("0"));
    Label19 = bigLabel(pnlPeso, "Label19", QStringLiteral("-0.000"));
    Label22 = bigLabel(pnlPeso, "Label22", QStringLiteral("0.0"));
    hp->addWidget(new QLabel(QStringLiteral("Bruto"), pnlPeso), 0, 0);
    hp->addWidget(new QLabel(QStringLiteral("Tara"), pnlPeso), 0, 1);
    hp->addWidget(new QLabel(QStringLiteral("Líquido"), pnlPeso), 0, 2);
    hp->addWidget(Label8, 1, 0);
    hp->addWidget(Label19, 1, 1);
    hp->addWidget(Label22, 1, 2);
    // This label and lblAguardandoPesagem are not hidden here, unlike the two red ones below. Both
    // messages would be seen together until other code picks one.
    Label28 = label(area, "Label28", QStringLiteral("Peso Confirmado!"));
    lblAguardandoPesagem = label(area, "lblAguardandoPesagem", QStringLiteral("Aguardando Pesagem ..."));
    lblBalancaDesconectada = label(area, "lblBalancaDesconectada", QStringLiteral("Balança desconectada"));
    lblBalancaDesconectada->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblBalancaDesconectada->hide();
    lblSinalBalanca = label(area, "lblSinalBalanca", QString());
    lblSinalBalanca->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Wrapping lets a long message grow downwards. Without it, the label would ask for its full
    // text width and push the weight panel aside in the shared grid row.
    lblSinalBalanca->setWordWrap(true);
    lblSinalBalanca->hide();
    pnlMensagem = panel(area, "pnlMensagem");
    lblMensagem = label(pnlMensagem, "lblMensagem", QString());
    (new QHBoxLayout(pnlMensagem))->addWidget(lblMensagem);
    pnlProgresso = panel(area, "pnlProgresso");
    ProgressBarProgressoValidacao = named(new QProgressBar(pnlProgresso), "ProgressBarProgressoValidacao");
    auto* hpr = new QHBoxLayout(pnlProgresso);
    hpr->addWidget(new QLabel(QStringLiteral(".. Aguarde executando validações"), pnlProgresso));
    hpr->addWidget(ProgressBarProgressoValidacao);
    // A hidden widget takes no space in a layout, so the row closes up until the panel is shown.
    // The same applies to the hidden red labels and to pnlRecipienteIndustrial.
    pnlProgresso->hide();
    grid->addWidget(pnlPeso, r, 0, 1, 5);
    auto* vs = new QVBoxLayout();
    vs->addWidget(Label28);
    vs->addWidget(lblAguardandoPesagem);
    vs->addWidget(lblBalancaDesconectada);
    vs->addWidget(lblSinalBalanca);
    grid->addLayout(vs, r, 5, 1, 2);
    ++r;
    grid->addWidget(pnlMensagem, r, 0, 1, 7);
    ++r;
    grid->addWidget(pnlProgresso, r, 0, 1, 7);
    ++r;

    // tare
    Panel3 = panel(area, "Panel3");
    auto* ht = new QHBoxLayout(Panel3);
    pnlTaraGancheira = panel(Panel3, "pnlTaraGancheira");
    auto* hg = new QHBoxLayout(pnlTaraGancheira);
    lblTaraCarretilha = label(pnlTaraGancheira, "lblTaraCarretilha", QStringLiteral("Tara Carretilha"));
    // One decimal means that a tare such as 2.55 cannot be kept exactly here, in contrast to
    // edtTaraBalancim, which has three. Code that writes a tare and reads it back gets the rounded
    // value.
    NumEdit1 = numEdit(pnlTaraGancheira, "NumEdit1", 1);
    cbGancheira = named(new QCheckBox(QStringLiteral("Gancheira"), pnlTaraGancheira), "cbGancheira");
    SpinGancheira = named(new QSpinBox(pnlTaraGancheira), "SpinGancheira");
    // With the range 1 to 1 the field is fixed at 1. The maximum must be raised before a higher
    // value is set: setValue(5) is cut to 1 now, but gives 5 after setRange(1, 8).
    SpinGancheira->setRange(1, 1);
    lblTaraGancho = label(pnlTaraGancheira, "lblTaraGancho", QStringLiteral("Tara Gancheira"));
    edtTaraGancheira = numEdit(pnlTaraGancheira, "edtTaraGancheira", 1);
    chkBalancim = named(new QCheckBox(QStringLiteral("Balancim"), pnlTaraGancheira), "chkBalancim");
    edtTaraBalancim = numEdit(pnlTaraGancheira, "edtTaraBalancim", 3);
    // The user cannot type the balancim tare, but setValue() from code still works. The
    // chkBalancim box is not linked to it here.
    edtTaraBalancim->setReadOnly(true);
    // The list type is spelled out because the pointers are of different widget classes, and a
    // plain braced list could not settle on one element type. The order is the order on screen
    // from left to right.
    for (QWidget* w : std::initializer_list<QWidget*>{lblTaraCarretilha, NumEdit1, cbGancheira, SpinGancheira, lblTaraGancho,
                                                      edtTaraGancheira, chkBalancim, edtTaraBalancim})
        hg->addWidget(w);
    // Second way of entering a tare, placed beside pnlTaraGancheira in the same row. It starts
    // hidden, so showing it without hiding the other panel would display both at once.
    pnlRecipienteIndustrial = panel(Panel3, "pnlRecipienteIndustrial");
    auto* hr = new QHBoxLayout(pnlRecipienteIndustrial);
    cmbRecipienteIndustrial = named(new QComboBox(pnlRecipienteIndustrial), "cmbRecipienteIndustrial");
    edtVaras = named(new QSpinBox(pnlRecipienteIndustrial), "edtVaras");
    edtVaras->setRange(0, 999);
    lblTaraCarrinho = label(pnlRecipienteIndustrial, "lblTaraCarrinho", QStringLiteral("0.000"));
    lblTaraVara = label(pnlRecipienteIndustrial, "lblTaraVara", QStringLiteral("0.000"));
    lblTaraTotalRecipiente = label(pnlRecipienteIndustrial, "lblTaraTotalRecipiente", QStringLiteral("0.000"));
    hr->addWidget(new QLabel(QStringLiteral("Recipiente"), pnlRecipienteIndustrial));
    hr->addWidget(cmbRecipienteIndustrial);
    hr->addWidget(new QLabel(QStringLiteral("Varas"), pnlRecipienteIndustrial));
    hr->addWidget(edtVaras);
    // Adds each weight followed by its own unit. The three labels show text only, so a calculation
    // should not rely on reading numbers back from them.
    for (QLabel* l : {lblTaraCarrinho, lblTaraVara, lblTaraTotalRecipiente}) {
        hr->addWidget(l);
        hr->addWidget(new QLabel(QStringLiteral("KG"), pnlRecipienteIndustrial));
    }
    pnlRecipienteIndustrial->hide();
    ht->addWidget(pnlTaraGancheira);
    ht->addWidget(pnlRecipienteIndustrial);
    grid->addWidget(Panel3, r, 0, 1, 7);
    ++r;

    // totals
    auto totais = [&](const char* name, const QString& title, QLabel*& qr, QLabel*& pr, QLabel*& qf, QLabel*& pf) {
        // The new panel and everything in it belong to area. The function returns the panel and
        // fills the four label references, so one call sets five members.
        auto* p = panel(area, name);
        auto* g = new QGridLayout(p);
        g->addWidget(new QLabel(title, p), 0, 0, 1, 4);
        const QString base = QString::fromLatin1(name).mid(8);  // "pnlTotalOrdem" → "Ordem"
        // The label's object name joins three parts: "lbl", what it shows, and the panel's ending.
        // For pnlTotalDia, "QtdeRestante" becomes lblQtdeRestanteDia, the same as the member's
        // name. This holds only while panel names start with the eight characters of "pnlTotal".
        auto mk = [&](const char* what) {
            auto* l = new QLabel(QStringLiteral("0"), p);
            l->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(what) + base);
            return l;
        };
        // The assignments go straight into the members passed by reference. Their order is
        // registered quantity, registered weight, remaining quantity, remaining weight. All four
        // have the same type, so swapped arguments in a call would still compile and show figures
        // in the wrong place.
        qr = mk("QtdeRegistrada");
        pr = mk("PesoRegistrado");
        qf = mk("QtdeRestante");
        pf = mk("PesoRestante");
        g->addWidget(new QLabel(QStringLiteral("Registrado"), p), 1, 0);
        g->addWidget(qr, 1, 1);
        g->addWidget(pr, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("KG"), p), 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Restante"), p), 2, 0);
        g->addWidget(qf, 2, 1);
        g->addWidget(pf, 2, 2);
        g->addWidget(new QLabel(QStringLiteral("KG"), p), 2, 3);
        return p;
    };
    pnlTotalOrdem = totais("pnlTotalOrdem", QStringLiteral("Ordem"), lblQtdeRegistradaOrdem, lblPesoRegistradoOrdem,
                           lblQtdeRestanteOrdem, lblPesoRestanteOrdem);
    pnlTotalDia = totais("pnlTotalDia", QStringLiteral("Dia"), lblQtdeRegistradaDia, lblPesoRegistradoDia,
                         lblQtdeRestanteDia, lblPesoRestanteDia);
    pnlTotalProduto = totais("pnlTotalProduto", QStringLiteral("Produto"), lblQtdeRegistradaProduto,
                             lblPesoRegistradoProduto, lblQtdeRestanteProduto, lblPesoRestanteProduto);
    // Only the product panel has a variable unit: in the totals query the 'P' block returns the
    // order's own unit, while the other blocks return the fixed 'PC'. "KG" is just the text shown
    // until a unit is written.
    lblUnidadeProduto = label(pnlTotalProduto, "lblUnidadeProduto", QStringLiteral("KG"));
    // The cast is valid because totais() gives each panel a QGridLayout; another layout type there
    // would make it undefined behaviour. The title already spans columns 0 to 3 of row 0, so the
    // unit shares the last of these cells.
    static_cast<QGridLayout*>(pnlTotalProduto->layout())->addWidget(lblUnidadeProduto, 0, 3);
    auto* ht2 = new QHBoxLayout();
    ht2->addWidget(pnlTotalOrdem);
    ht2->addWidget(pnlTotalDia);
    ht2->addWidget(pnlTotalProduto);
    grid->addLayout(ht2, r, 0, 1, 7);
    ++r;

    DBGrid1 = new platform::grid::DBGrid(area, QStringLiteral("DBGrid1"));
    // The field name must equal a column or alias of kSqlPrincipal, and it also forms the column's
    // own name, as in DBGrid1PESO. Renaming an alias in the query means renaming it in the calls
    // below. The key, the movement date and the user are selected too but get no column in the
    // grid.
    auto col = [&](const char* field, const QString& caption, const QString& fmt = QString()) {
        Column c;
        c.name = QStringLiteral("DBGrid1") + QString::fromLatin1(field);
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.displayFormat = fmt;
        c.numberFormat = station::Separadores();
        DBGrid1->addColumn(c);
    };
    col("NUMERO", QStringLiteral("Número"), QStringLiteral("0000"));
    col("CODIGO_PRODUTO", QStringLiteral("Produto"));
    col("DESCRICAO_PRODUTO", QStringLiteral("Descrição"));
    col("PESO", QStringLiteral("Peso"), QStringLiteral("##,###,##0.000"));
    col("ESPECIE", QStringLiteral("Espécie"));
    col("TIPIFICACAO", QStringLiteral("Tipificação"));
    col("QUALIDADE", QStringLiteral("Qualidade"));
    col("NUMERO_LOTE", QStringLiteral("Lote"));
    col("ETIQUETA_RASTREABILIDADE", QStringLiteral("Etiqueta Rastreabilidade"));
    col("FORMA_ENTRADA", QStringLiteral("Forma Entrada"));
    // The stretch of 1 gives spare height to the data grid, while the input rows above, added with
    // no stretch, keep their natural size.
    ClientLayout->addWidget(DBGrid1, 1);

    // Only the name and the interval are set; no handler is connected and no start is requested in
    // this constructor.
    Timer1 = new platform::TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);

    // From here each query receives its text. The larger statements are the constants at the top
    // and the short ones are written in place. The order among them has no effect, as none is
    // opened, but each must have its text before its first use.
    sql(Q_OrdemProducao, this, "Q_OrdemProducao", kSqlOrdemProducao);
    // The constant reaches the query through Qt's conversion from char to QString, which reads
    // UTF-8. It holds the accented word 'Balança', so the source file must stay in UTF-8 or the
    // grid would show damaged text.
    sql(Q_Principal, this, "Q_Principal", kSqlPrincipal);
    sql(Q_Total, this, "Q_Total", sqlTotal());
    sql(qryBalanca, this, "qryBalanca", kSqlBalanca);
    sql(Q_Parametros, this, "Q_Parametros", kSqlParametros);
    sql(Q_ParametroConfigVorka, this, "Q_ParametroConfigVorka",
        "SELECT /*PRG #5107*/ IMPRIMIR_ETQ_QUARTEIO FROM VORKA.CONFIG_VORKA");
    sql(Q_Funcionario, this, "Q_Funcionario", kSqlFuncionario);
    sql(Q_Enderecamento, this, "Q_Enderecamento",
        "SELECT /*PRG #5107*/ E.ID_ENDERECO_ALMOXARIFADO, E.DESCRICAO, E.BUSCA FROM VORKA_MAT.ENDERECO_ALMOXARIFADO E "
        "WHERE E.CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO ORDER BY E.BUSCA");
    sql(Q_Especie, this, "Q_Especie", kSqlEspecie);
    sql(Q_SiglaTipificacao, this, "Q_SiglaTipificacao",
        "SELECT /*PRG #5107*/ ID_TIPIFICACAO_GADO, SIGLA, DESCRICAO FROM VORKA_PEC.TIPIFICACAO_GADO ORDER BY SIGLA");
    sql(Q_QualidadeCarcaca, this, "Q_QualidadeCarcaca",
        "SELECT /*PRG #5107*/ ID_QUALIDADE_CARCACA, DESCRICAO FROM VORKA_PEC.QUALIDADE_CARCACA ORDER BY ID_QUALIDADE_CARCACA");
    // The highest number used in the order so far. MAX over no rows still returns one row holding
    // null, which NVL turns into 0, so a new order gives 0 and one with the numbers 1, 2 and 5
    // gives 5.
    sql(Q_NumeroPesagem, this, "Q_NumeroPesagem",
        "SELECT /*PRG #5107*/ NVL(MAX(NUMERO), 0) NUMERO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO");
    sql(Q_RecipienteIndustrial, this, "Q_RecipienteIndustrial",
        "SELECT /*PRG #5107*/ ID_RECIPIENTE_INDUSTRIAL, CODIGO, DESCRICAO, NVL(PESO, 0) PESO "
        "FROM VORKA_PCP.RECIPIENTE_INDUSTRIAL ORDER BY CODIGO");
    // NVL covers a product without a gross weight, but an unknown product code returns no row at
    // all. The caller must tell the two apart before using the value.
    sql(Q_PesoBruto, this, "Q_PesoBruto",
        "SELECT /*PRG #5107*/ NVL(PESO_BRUTO, 0) PESO_BRUTO FROM VORKA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO");
    sql(Q_Lote, this, "Q_Lote", kSqlLote);
    sql(Q_ParametrosVendas, this, "Q_ParametrosVendas", kSqlParametrosVendas);
    sql(Q_ParametoCodigoBarras, this, "Q_ParametoCodigoBarras", kSqlParametoCodigoBarras);
    sql(Q_EtiquetasMaterial, this, "Q_EtiquetasMaterial", kSqlEtiquetasMaterial);
    sql(Q_Grf, this, "Q_Grf", kSqlGrf);
    sql(Q_BuscaLayout, this, "Q_BuscaLayout", kSqlBuscaLayout);
    // The grid receives the address of Q_Principal, not a copy, so the query object must remain in
    // place for as long as the grid uses it.
    DBGrid1->setQuery(&Q_Principal);
}

// Assembles the product query from produtos_ as it stands at the moment of the call, so the text
// must be built again after those values change. One main rule always supplies the first block;
// reclassification and substitution may each add another. The flag changes only the outer columns,
// not which products qualify: two captioned columns for a search list, or the eight fields the
// screen works with.
QString TCF_PesagemDesossaDetalhe::sqlBuscaProduto(bool FiltroPesquisa) const {
    // Short alias for the rule values. The method is const and only reads them.
    const EntradaProdutos& e = produtos_;
    // These names are taken from the outer TMP query, so each must exist in the inner select. The
    // quoted captions are case-sensitive in Oracle and have to be used exactly as written when a
    // column is read by name.
    const QString colunas = FiltroPesquisa
                                ? QStringLiteral("CODIGO_PRODUTO \"Código\", DESCRICAO \"Descrição\" ")
                                : QStringLiteral("forma_movimentacao, sequencial_produto, descricao,  codigo_produto, "
                                                 "tara_carretilha, tara_gancheira, apuracao_quantidade_expedida, tara_balancim ");
    // The ids are written into the statement as number literals rather than bound, so the finished
    // text has no parameters and is valid for these ids only.
    const QString tabela = oradb::numberText(e.tabela);
    const QString familia = oradb::numberText(e.familia);
    const QString produtoOrdem = oradb::numberText(e.sequencialProdutoOrdem);
    // All blocks start from this text, which gives them the same eight columns in the same order,
    // as UNION ALL requires. It ends in WHERE, so each block must append a condition.
    const QString base = QStringLiteral(
        "SELECT P.FORMA_MOVIMENTACAO, P.SEQUENCIAL_PRODUTO, P.DESCRICAO, P.CODIGO_PRODUTO, P.TARA_CARRETILHA, "
        "P.TARA_GANCHEIRA, P.APURACAO_QUANTIDADE_EXPEDIDA, P.TARA_BALANCIM FROM VORKA_VEN.PRODUTO P WHERE ");
    // True when the production table has an order for the product. It refers to the alias P of the
    // surrounding select, so it can only be attached to a block built on base.
    const QString temOrdem = QStringLiteral(
        "EXISTS (SELECT 1 FROM VORKA_PCP.ORDEM_PRODUCAO O WHERE O.ID_TABELA_PCP = %1 "
        "AND O.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO)").arg(tabela);
    // The family lists materials, not products. All products made of a listed material therefore
    // qualify, not just one.
    const QString daFamilia = QStringLiteral(
        "EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F WHERE F.ID_FAMILIA = %1 "
        "AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL)").arg(familia);
    QStringList blocos;
    // Remembers that the third rule below was chosen. The substitution block at the end needs to
    // know this, and the block's text alone would not tell it.
    bool casoProdutoOrdem = false;
    // The rules are tested in order and the first match wins, so version 2 takes the table's
    // ordered products and ignores the yield and raw-material settings.
    if (e.versao == 2) {
        blocos << base + temOrdem;
    } else if (e.utiliza_rendimento == 1 && e.familia > 0) {
        // With yield control and a family, the family's products qualify. If version 1 also
        // demands the order's raw material, the list shrinks to the order's own product, provided
        // it is in the family and ordered in the table.
        QString b = base + daFamilia;
        if (e.versao == 1 && e.exigeMateriaPrimaOP == 1)
            b += QStringLiteral(" AND P.SEQUENCIAL_PRODUTO = %1 AND ").arg(produtoOrdem) + temOrdem;
        blocos << b;
    } else if (e.versao == 1 && e.exigeMateriaPrimaOP == 1) {
        // Reached with no yield control or no family: the list is the order's product alone, as
        // long as the table really has an order for it.
        casoProdutoOrdem = true;
        blocos << base + QStringLiteral("P.SEQUENCIAL_PRODUTO = %1 AND ").arg(produtoOrdem) + temOrdem;
    } else {
        // No rule restricts the products: every active product may be produced.
        blocos << base + QStringLiteral("NVL(P.ATIVO, 1) = 1");
    }
    // Added to whichever rule applied above. It brings in products composed of exactly one
    // component, when that component is ordered in the table and the product is not flagged
    // ROMANEIO_COMPOSICAO. A product with two components stays out even if one of them is ordered.
    if (e.reclassifica == 1)
        blocos << base + QStringLiteral(
                             "NVL(P.ROMANEIO_COMPOSICAO, 0) = 0 "
                             "AND (SELECT COUNT(*) FROM VORKA_VEN.COMPOSICAO C WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO) = 1 "
                             "AND EXISTS (SELECT 1 FROM VORKA_VEN.COMPOSICAO C, VORKA_PCP.ORDEM_PRODUCAO O "
                             "WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND O.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO "
                             "AND O.ID_TABELA_PCP = %1)").arg(tabela);
    // Substitutes matter only where the order's product is compulsory, hence the repeated version
    // and raw-material tests. A product qualifies when a technical sheet used by the table names
    // its material as a substitute for the order product's material, and that sheet item allows
    // changes in production.
    if (e.versao == 1 && e.exigeMateriaPrimaOP == 1 && e.substituicao == 1) {
        // Both ids go in with one arg() call, which fills each occurrence of a marker. With table
        // 120 and product 45, both places marked %1 receive 120 and %2 receives 45.
        QString b = base + QStringLiteral(
                               "EXISTS (SELECT 1 FROM VORKA_PCP.FICHA_TECNICA_ITEM_SUB S, VORKA_PCP.FICHA_TECNICA_ITEM I, "
                               "VORKA_VEN.PRODUTO PP, VORKA_PCP.ITEM_TABELA_PCP IT, VORKA_VEN.PRODUTO PO "
                               "WHERE S.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND S.ID_FICHA_TECNICA_ITEM = I.ID_FICHA_TECNICA_ITEM "
                               "AND I.ALTERACAO_PRODUCAO = 1 AND I.ID_FICHA_TECNICA = PP.ID_FICHA_TECNICA "
                               "AND PP.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO AND IT.ID_TABELA_PCP = %1 "
                               "AND PO.SEQUENCIAL_PRODUTO = %2 AND I.CODIGO_MATERIAL = PO.CODIGO_MATERIAL "
                               "AND EXISTS (SELECT 1 FROM VORKA_PCP.ORDEM_PRODUCAO O2 WHERE O2.ID_TABELA_PCP = %1 "
                               "AND O2.SEQUENCIAL_PRODUTO = PO.SEQUENCIAL_PRODUTO))").arg(tabela, produtoOrdem);
        // Applies when the third rule was chosen and a family is set, which means yield control is
        // off. With version 1, required raw material, no yield control and family 7, substitutes
        // must belong to family 7; with yield control on, the flag is false and this condition is
        // not added.
        if (casoProdutoOrdem && e.familia > 0) b += QStringLiteral(" AND ") + daFamilia;
        // UNION ALL may deliver a product from several blocks, for example as both ordered and
        // substitute. The outer DISTINCT below reduces it to one row.
        blocos << b;
    }
    // With a single block the join adds no UNION ALL, so the same wrapping fits every case. The
    // statement has no ORDER BY, so callers must not count on any order of the rows.
    return QStringLiteral("SELECT DISTINCT ") + colunas + QStringLiteral("  FROM(") +
           blocos.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") TMP");
}
