// Destination requirement checks: the carcass behind the raw-material box read must meet what
// the markets of the order's sales orders (or the home market) require: slaughter date, pH,
// maturation, origin, Chile classification, no disqualification, age range.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "platform/format/Format.h"
#include "production/station/Consulta.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "production/station/rules/Destino.h"
#include "production/station/rules/Modos.h"
#include "ui/base/Mensagem.h"

#include <cmath>

using station::prepara;

using namespace station;

namespace {

// The destinations of an order, merged into one row: the strictest requirement wins.
const char* const kSqlVerificaDestino = R"(SELECT /*PRG #5107*/ NVL(MAX(X.DATA_ABATE), 0) DATA_ABATE, NVL(MAX(X.PH), 0) PH,
       NVL(MAX(X.TEMPO_MATURACAO), 0) TEMPO_MATURACAO, NVL(MAX(X.CLASSIFICADO_ABATE), 0) CLASSIFICADO_ABATE,
       NVL(MAX(X.IMPRIME_ETIQUETA), 0) IMPRIME_ETIQUETA,
       MAX(NVL(X.DATA_ABATE_OP, TO_DATE('01/01/1900', 'DD/MM/YYYY'))) DATA_ABATE_OP,
       MAX(X.LAYOUT_ETIQUETA) LAYOUT, NVL(MAX(X.QUANTIDADE_TEMPO), 0) QTDE_TEMPO_MATURACAO,
       NVL(MAX(DECODE(X.MODELO_RASTREABILIDADE, 'S', 3, 'B', 2, 'N', 1)), 0) MODELO_RASTREABILIDADE,
       NVL(MAX(X.EXIGENCIA_CRONOLOGIA), 0) EXIGENCIA_CRONOLOGIA,
       NVL(MAX(DECODE(X.EXIGENCIA_CRONOLOGIA, 1, X.MES_MINIMO_CRONOLOGIA, 0)), 0) MES_MININO_CRONOLOGIA,
       NVL(MIN(DECODE(X.EXIGENCIA_CRONOLOGIA, 1, X.MES_MAXIMO_CRONOLOGIA, 99)), 0) MES_MAXIMO_CRONOLOGIA,
       NVL(MAX(DECODE(X.PH, 1, X.MINIMO_PH_MATURADO, 0)), 0) MINIMO_PH_MATURADO,
       NVL(MIN(DECODE(X.PH, 1, X.LIMITE_PH_MATURADO, 99)), 0) MAXIMO_PH_MATURADO,
       NVL(MAX(DECODE(X.PH, 1, X.MINIMO_PH, 0)), 0) MINIMO_PH,
       NVL(MIN(DECODE(X.PH, 1, X.LIMITE_PH, 99)), 0) MAXIMO_PH,
       NVL(MAX(X.ATIVO), 0) ATIVO, NVL(MAX(X.ORDEM_EXPORTACAO), 0) ORDEM_EXPORTACAO
  FROM (SELECT D.DATA_ABATE, D.PH, D.TEMPO_MATURACAO, D.CLASSIFICADO_ABATE, D.IMPRIME_ETIQUETA, O.DATA_ABATE DATA_ABATE_OP,
               D.LAYOUT_ETIQUETA, D.QUANTIDADE_TEMPO, D.MODELO_RASTREABILIDADE, D.EXIGENCIA_CRONOLOGIA,
               D.MES_MINIMO_CRONOLOGIA, D.MES_MAXIMO_CRONOLOGIA, D.MINIMO_PH_MATURADO, D.LIMITE_PH_MATURADO,
               D.MINIMO_PH, D.LIMITE_PH, L.ATIVO, 1 ORDEM_EXPORTACAO
          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_VEN.ORDEM_VENDA OV,
               VORKA_PEC.DESTINO_ABATE D, VORKA_VEN.LAYOUT_EXP L
         WHERE O.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND I.ID_TABELA_PCP = O.ID_TABELA_PCP
           AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
           AND D.LAYOUT_ETIQUETA = L.ID_LAYOUT_EXP(+)
        UNION ALL
        SELECT D.DATA_ABATE, D.PH, D.TEMPO_MATURACAO, D.CLASSIFICADO_ABATE, D.IMPRIME_ETIQUETA, O.DATA_ABATE DATA_ABATE_OP,
               D.LAYOUT_ETIQUETA, D.QUANTIDADE_TEMPO, D.MODELO_RASTREABILIDADE, D.EXIGENCIA_CRONOLOGIA,
               D.MES_MINIMO_CRONOLOGIA, D.MES_MAXIMO_CRONOLOGIA, D.MINIMO_PH_MATURADO, D.LIMITE_PH_MATURADO,
               D.MINIMO_PH, D.LIMITE_PH, L.ATIVO, 0 ORDEM_EXPORTACAO
          FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_PEC.DESTINO_ABATE D, VORKA_VEN.LAYOUT_EXP L
         WHERE O.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND I.ID_TABELA_PCP = O.ID_TABELA_PCP
           AND I.ID_ORDEM_VENDA IS NULL AND D.TIPO_DESTINO = 'D' AND D.MERCADO_INTERNO = 1
           AND D.LAYOUT_ETIQUETA = L.ID_LAYOUT_EXP(+)) X)";

// The slaughter record of a carcass weighing, or the one behind a quarter box.
const char* const kSqlRegistroAbate = R"(SELECT /*PRG #5107*/ R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.ID_CARCACA_PESAGEM, R.DATA_ABATE,
       R.SEQUENCIA_ABATE, TO_CHAR(R.SEQUENCIA_ABATE, '0000') LOTE_ETIQUETA,
       NVL(TO_CHAR(DI.NUMERO), R.NUMERO_BRINCO) DIA, NVL(ID.MES_MINIMO, 0) IDADE_MINIMA, NVL(ID.MES_MAXIMO, 0) IDADE_MAXIMA,
       LA.NUMERO_LOTE, LA.SEQUENCIA, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE,
       R.CLASSIFICACAO_CHILE_A, R.CLASSIFICACAO_CHILE_B,
       NVL((SELECT B.PROCEDENCIA FROM VORKA_PCP.LOTE_ENTRADA B WHERE B.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA),
           NVL(DECODE(NVL(:BANDA, 'A'), 'B', R.PROCEDENCIA_FINAL_B, R.PROCEDENCIA_FINAL), LA.ID_DESTINO_ABATE)) ID_DESTINO_PROCEDENCIA
  FROM VORKA_PEC.REGISTRO_ABATE R, VORKA_PEC.LOTE_ABATE LA, VORKA_PEC.IDADE ID, VORKA_PEC.DIA DI
 WHERE R.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM AND R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE(+)
   AND R.ID_IDADE = ID.ID_IDADE(+) AND R.ID_DIA = DI.ID_DIA(+)
UNION ALL
SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.ID_CARCACA_PESAGEM, R.DATA_ABATE,
       R.SEQUENCIA_ABATE, TO_CHAR(R.SEQUENCIA_ABATE, '0000') LOTE_ETIQUETA,
       NVL(TO_CHAR(DI.NUMERO), R.NUMERO_BRINCO) DIA, NVL(ID.MES_MINIMO, 0) IDADE_MINIMA, NVL(ID.MES_MAXIMO, 0) IDADE_MAXIMA,
       LA.NUMERO_LOTE, LA.SEQUENCIA, R.ID_ESPECIE, R.ID_TIPIFICACAO, R.ID_QUALIDADE,
       R.CLASSIFICACAO_CHILE_A, R.CLASSIFICACAO_CHILE_B,
       NVL(LE.PROCEDENCIA, NVL(DECODE(NVL(:BANDA, 'A'), 'B', R.PROCEDENCIA_FINAL_B, R.PROCEDENCIA_FINAL),
           NVL(LA.ID_DESTINO_ABATE, RI.ID_DESTINO_ABATE))) ID_DESTINO_PROCEDENCIA
  FROM VORKA_PCP.QUARTEIO Q, VORKA_PCP.LOTE_ENTRADA LE, VORKA_PEC.REGISTRO_ABATE R, VORKA_PEC.LOTE_ABATE LA,
       VORKA_PEC.IDADE ID, VORKA_PEC.DIA DI, VORKA_PCP.RECEPCAO_ITEM_RASTREADO RI
 WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA AND Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA
   AND R.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE AND R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE(+)
   AND R.ID_IDADE = ID.ID_IDADE(+) AND R.ID_DIA = DI.ID_DIA(+)
   AND LE.ID_RECEPCAO_ITEM_RASTREADO = RI.ID_RECEPCAO_ITEM_RASTREADO(+))";

// pH readings of the carcass: chamber openings, or the readings of a carcass received from outside.
const char* const kSqlVerificaPH = R"(SELECT H.DATA_FECHAMENTO_CAMARA, H.DATA_ABERTURA_CAMARA, C.NUMERO || ' - ' || C.DESCRICAO CAMARA,
       R.DATA_ABATE, I.RESULTADO_CLASSIFICACAO,
       VORKA.HORAS(VORKA.DIFERENCA_DATA_HORA(H.DATA_FECHAMENTO_CAMARA, H.DATA_ABERTURA_CAMARA)) HORAS,
       H.MATURACAO, I.VALOR_PH
  FROM VORKA_PEC.HISTORICO_ABERTURA_CAMARA H, VORKA_PEC.ITEM_HISTORICO_ABERTURA_CAMARA I, VORKA_MAT.CAMARA C,
       VORKA_PEC.REGISTRO_ABATE R
 WHERE I.ID_HISTORICO_ABERTURA_CAMARA = H.ID_HISTORICO_ABERTURA_CAMARA AND H.ID_CAMARA = C.ID_CAMARA
   AND R.ID_REGISTRO_ABATE = I.ID_REGISTRO_ABATE AND I.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
UNION ALL
SELECT NULL, NULL, NULL, R.DATA_ABATE, R.RESULTADO_CLASSIFICACAO, R.MATURACAO_SANITARIA,
       DECODE(R.MATURACAO_SANITARIA, NULL, 0, 1), R.VALOR_PH
  FROM VORKA_PCP.RECEPCAO_ITEM_RASTREADO R
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)";

// The order's destinations: those of its sales orders and, for items without one, the home market.
const char* const kSqlDestinosOrdem = R"(SELECT OV.ID_DESTINO_ABATE FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_VEN.ORDEM_VENDA OV
 WHERE O.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND I.ID_TABELA_PCP = O.ID_TABELA_PCP AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
UNION
SELECT M.ID_DESTINO_ABATE FROM VORKA_PCP.ORDEM_PRODUCAO O, VORKA_PCP.ITEM_TABELA_PCP I, VORKA_PEC.DESTINO_ABATE M
 WHERE O.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND I.ID_TABELA_PCP = O.ID_TABELA_PCP AND I.ID_ORDEM_VENDA IS NULL
   AND M.TIPO_DESTINO = 'D' AND M.MERCADO_INTERNO = 1)";

// The order's destinations are pasted in as a subquery, so ID_ORDEM_PRODUCAO has to be bound here
// too, besides ID_REGISTRO_ABATE and BANDA. A reason recorded for 'AB' counts for both sides, any
// other only for its own side. The rows come in history order, which decides the market that the
// refusal message names.
QString sqlDesclassificacao() {
    return QStringLiteral("SELECT /*PRG #5107*/ M.DESCRICAO MOTIVO_DESCLASSIFICACAO, D.SIGLA SIGLA_MERCADO "
                          "FROM VORKA_PEC.DESTINO_ABATE_MOTIVO DM, VORKA_PEC.MOTIVO_ANOMALIA M, VORKA_PEC.DESTINO_ABATE D, "
                          "VORKA_PEC.HISTORICO_ANOMALIA HA "
                          "WHERE DM.DESCLASSIFICA = 1 AND M.ID_MOTIVO_ANOMALIA = DM.ID_MOTIVO_ANOMALIA "
                          "AND D.ID_DESTINO_ABATE = DM.ID_DESTINO_ABATE AND HA.ID_MOTIVO_ANOMALIA = DM.ID_MOTIVO_ANOMALIA "
                          "AND HA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND (HA.BANDA = 'AB' OR HA.BANDA = :BANDA) "
                          "AND DM.ID_DESTINO_ABATE IN (") +
           QString::fromUtf8(kSqlDestinosOrdem) + QStringLiteral(") ORDER BY HA.ID_HISTORICO_ANOMALIA");
}

// Returns one row for each destination of the order that has a rule for the carcass's origin; a
// destination without such a rule yields no row. The two ID columns are selected because the Chile
// classification query is bound from them, row by row.
QString sqlProcedencias() {
    return QStringLiteral("SELECT /*PRG #5107*/ P.SIGLA SIGLA_PROCEDENCIA, D.SIGLA SIGLA_DESTINO, DP.PERMITIR, "
                          "D.DESCRICAO DESCRICAO_DESTINO, P.DESCRICAO DESCRICAO_PROCEDENCIA, DP.EXIGE_CLASSIFICACAO_CHILE, "
                          "DP.ID_DESTINO_PROCEDENCIA, D.ID_DESTINO_ABATE "
                          "FROM VORKA_PEC.DESTINO_ABATE_PROCEDENCIA DP, VORKA_PEC.DESTINO_ABATE D, VORKA_PEC.DESTINO_ABATE P "
                          "WHERE DP.ID_DESTINO_PROCEDENCIA = :ID_DESTINO_PROCEDENCIA AND D.ID_DESTINO_ABATE = DP.ID_DESTINO_ABATE "
                          "AND P.ID_DESTINO_ABATE = DP.ID_DESTINO_PROCEDENCIA AND DP.ID_DESTINO_ABATE IN (") +
           QString::fromUtf8(kSqlDestinosOrdem) + QStringLiteral(") ORDER BY D.ID_DESTINO_ABATE");
}

// The allowed classifications are a list separated by ";": one of its items must equal the carcass's.
const char* const kSqlClassificacaoChile = R"(SELECT DP.CLASSIFICACOES_PERMITIDAS FROM VORKA_PEC.DESTINO_ABATE_PROCEDENCIA DP
 WHERE DP.ID_DESTINO_PROCEDENCIA = :ID_DESTINO_PROCEDENCIA AND DP.ID_DESTINO_ABATE = :ID_DESTINO_ABATE
   AND INSTR(';' || REPLACE(DP.CLASSIFICACOES_PERMITIDAS, ' ', '') || ';', ';' || :CLASSIFICACAO || ';') > 0)";

QString numero(double v) { return station::Numero(v); }
// A null date gives an empty text, so a refusal message can be built even when the box or carcass
// has no slaughter date.
QString textoData(const oradb::Field& f) {
    return f.IsNull() ? QString() : platform::FormatDateTime(QStringLiteral("dd/mm/yyyy"), f.AsDateTime());
}

}  // namespace

// Records a refusal for the reading code. v_erro is raised on every call, erroUSB only when
// CheckBox2 is checked, the mode uses the reader and its type is "L". The caller asks for
// erroEtqGancheira through the argument, but it is raised only while lendo_gancheira is on.
// Nothing is cleared here, so the flags stay up until other code lowers them.
void TF_PesagemDesossaDetalhe::MarcaFalha(bool gancheira) {
    v_erro = true;
    if (CheckBox2->isChecked() && UsaLeitor(cxRadioGroup1->ItemIndex()) && parametroPeriferico.TipoLeitor == QLatin1String("L"))
        erroUSB = true;
    if (gancheira && lendo_gancheira) erroEtqGancheira = true;
}

// Has to run before a parameter of these queries is touched. Repeating it costs little, since
// prepara returns at once when a query already has its text; for the same reason a text changed
// later at run time would not be taken up.
void TF_PesagemDesossaDetalhe::PreparaConsultasDestino() {
    prepara(Q_VerificaDestino, this, "Q_VerificaDestino", QString::fromUtf8(kSqlVerificaDestino));
    prepara(Q_RegistroAbate, this, "Q_RegistroAbate", QString::fromUtf8(kSqlRegistroAbate));
    prepara(Q_VerificaPH, this, "Q_VerificaPH", QString::fromUtf8(kSqlVerificaPH));
    prepara(Q_VerificaDesclassificacao, this, "Q_VerificaDesclassificacao", sqlDesclassificacao());
    prepara(Q_ClassificacaoChile, this, "Q_ClassificacaoChile", QString::fromUtf8(kSqlClassificacaoChile));
}

// Closes and reopens the query so that the row belongs to the current order. The SELECT only
// aggregates and has no GROUP BY, so it gives exactly one row even for an order without
// destinations, and callers read its fields without testing for empty. In that case the
// requirement flags come back as 0 through NVL.
void TF_PesagemDesossaDetalhe::AbreVerificaDestino() {
    PreparaConsultasDestino();
    Q_VerificaDestino.Close();
    Q_VerificaDestino.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
    Q_VerificaDestino.Open();
}

// Leaves the decision to the database function and hands its text back in motivo, overwriting what
// was there. ValidaExigenciasDestino takes an empty text as accepted and puts any other text into
// the refusal as the market's name.
void TF_PesagemDesossaDetalhe::LoteDesclassificado(double id_lote_abate, double id_ordem_producao, QString& motivo) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QStringLiteral("SELECT vorka_pec.desclassifica_destino_abate(:ID_LOTE_ABATE,:ID_ORDEM_PRODUCAO) "
                                 "DESCLASSIFICA_LOTE FROM DUAL"));
    q.ParamByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(id_lote_abate);
    q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(id_ordem_producao);
    q.Open();
    motivo = q.FieldByName(QStringLiteral("DESCLASSIFICA_LOTE")).AsString();
}

// Returns true when the carcass may be weighed into the order. The steps depend on their order:
// the requirements and the box are loaded first, then the cases that need no check leave, then the
// carcass is identified, and only then is each requirement tested. The first failure ends the
// method through recusa. On the way id_registro_abate and id_carcaca_pesagem may be filled in, and
// they keep those values after the return.
bool TF_PesagemDesossaDetalhe::ValidaExigenciasDestino(const QString& bandaTexto) {
    // Held as a local object so that it ends on every return path, of which this method has many.
    Ocupado ocupado(*this);
    const int modo = cxRadioGroup1->ItemIndex();
    // Common exit for a refusal: it shows the text, raises the error flags and returns false, so a
    // check can end with a single return statement. The booleans are, in order, sound, panel
    // instead of message, and whether MarcaFalha may raise the gancheira flag; the last two are
    // off unless given.
    auto recusa = [&](const QString& texto, int tamanho, bool som, bool painel = false, bool gancheira = false) {
        if (som) TocarSom(1);
        if (painel) MostraPainel(texto, tamanho);
        else MostraMensagem(texto, tamanho);
        MarcaFalha(gancheira);
        return false;
    };
    // 1, 2
    const QString lado = LadoBanda(bandaTexto);
    AbreVerificaDestino();
    // In reader mode, outside a gancheira reading, the box query is used as it already stands. In
    // the other cases it is reopened here, before temCaixa and the quartering test look at it.
    if (modo != mLeitor || lendo_gancheira) ReabreLoteEntrada();
    const OrdemPesagem& o = Contexto.ordem;
    // 3
    if (o.OPERACAO == QLatin1String("R") || vFormaMovimentacao == QLatin1String("S")) return true;
    // 4. a box from production or a receiving that never went through quartering
    auto caixa = [&](const char* c) { return Q_LoteEntrada.FieldByName(QString::fromLatin1(c)); };
    // Guards the caixa fields: the query may be closed or empty, so each later use of caixa
    // depends on this being true.
    const bool temCaixa = Q_LoteEntrada.Active() && !Q_LoteEntrada.IsEmpty();
    // Three conditions must hold together for a box to skip all the checks: it comes from a
    // production table item or a receiving item, its number does not start with "R", and it has no
    // quartering record. A box numbered "R10", for example, goes on to the checks even without a
    // quartering record.
    if (temCaixa && (!caixa("ID_ITEM_TABELA_PCP").IsNull() || !caixa("ID_ITEM_RECEPCAO_PRODUTO").IsNull()) &&
        !caixa("NUMERO_CAIXA").AsString().startsWith(QLatin1Char('R')) && caixa("ID_QUARTEIO").IsNull())
        return true;
    auto destino = [&](const char* c) { return Q_VerificaDestino.FieldByName(QString::fromLatin1(c)); };
    // These four flags come from the merged row, where MAX makes a requirement count as soon as
    // one destination has it: flags 0 and 1 from two destinations give 1 here.
    const bool exigeData = destino("DATA_ABATE").AsInteger() == 1;
    const bool exigePh = destino("PH").AsInteger() == 1;
    const bool exigeMaturacao = destino("TEMPO_MATURACAO").AsInteger() == 1;
    const bool exigeCronologia = destino("EXIGENCIA_CRONOLOGIA").AsInteger() == 1;
    // 5
    if (exigeData || exigePh || exigeMaturacao || exigeCronologia) {
        // Zero means that the carcass is not known yet. The number of the box then leads to it
        // through the quartering record, and both IDs are taken together because step 6 searches
        // by id_carcaca_pesagem while the pH step searches by id_registro_abate.
        if (id_registro_abate == 0 && temCaixa) {
            oradb::Query q;
            q.setDatabaseName(db::kDataBase);
            q.SQL.setText(QStringLiteral("SELECT Q.ID_REGISTRO_ABATE, R.ID_CARCACA_PESAGEM FROM VORKA_PCP.LOTE_ENTRADA L, "
                                         "VORKA_PCP.QUARTEIO Q, VORKA_PEC.REGISTRO_ABATE R "
                                         "WHERE L.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA AND Q.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
                                         "AND L.NUMERO_CAIXA = :NUMERO_CAIXA"));
            q.ParamByName(QStringLiteral("NUMERO_CAIXA")).setAsString(caixa("NUMERO_CAIXA").AsString());
            q.Open();
            if (!q.IsEmpty()) {
                id_registro_abate = q.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsFloat();
                id_carcaca_pesagem = q.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).AsFloat();
            }
        }
        // Without a carcass none of the four requirements can be checked, so the box is refused.
        // Past this point id_registro_abate is non-zero whenever one of them applies, and the pH
        // step relies on that. An order with none of the four goes on even with a zero ID.
        if (id_registro_abate == 0)
            return recusa(QStringLiteral("A etiqueta lida não foi gerada pela pesagem de Quarteio!") + QLatin1Char('\n') +
                              QStringLiteral("Não é possível obter dados necessários para validação de exigências do destino "
                                             "informado nos Itens da Ordem de Venda desta O.P. !") +
                              QLatin1Char('\n') + QStringLiteral("Esta etiqueta não pode ser lida nesta O.P.!"),
                          16, true, true);
    }
    // 6
    Q_RegistroAbate.Close();
    // The query has two halves: one finds the record by the carcass weighing, the other by the
    // entry lot through quartering. Both parameters are bound on each call, so that no value of an
    // earlier reading stays in the query.
    Q_RegistroAbate.ParamByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(id_carcaca_pesagem);
    if (temCaixa) Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(caixa("ID_LOTE_ENTRADA").AsFloat());
    else {
        // Without a box the lot ends up null. In Oracle a comparison with null matches no row, so
        // the quartering half returns nothing and only the carcass weighing can find the record.
        // The origin lookup by lot is null as well and falls through to the origin of the side.
        Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(0);
        Q_RegistroAbate.ParamByName(QStringLiteral("ID_LOTE_ENTRADA")).Clear();
    }
    // The side matters only when the entry lot has no origin of its own: 'B' then takes
    // PROCEDENCIA_FINAL_B, and anything else, a null included, takes PROCEDENCIA_FINAL. If that is
    // null too, the destination of the slaughter lot is used.
    Q_RegistroAbate.ParamByName(QStringLiteral("BANDA")).setAsString(lado);
    Q_RegistroAbate.Open();
    // A missing record is not refused here. The later steps test this flag before they read a
    // registro field, and fall back to an empty text, to id_registro_abate or to a refusal of
    // their own.
    const bool temRegistro = !Q_RegistroAbate.IsEmpty();
    auto registro = [&](const char* c) { return Q_RegistroAbate.FieldByName(QString::fromLatin1(c)); };
    // 7
    QString motivo;
    // Runs whatever the destinations require. Without a slaughter record the function is called
    // with lot 0.
    LoteDesclassificado(temRegistro ? registro("ID_LOTE_ABATE").AsFloat() : 0, OrdemAtual(), motivo);
    if (!motivo.isEmpty())
        return recusa(QStringLiteral("Operação não permitida!") + QLatin1Char('\n') +
                          QStringLiteral("Esta carcaça pertence a um lote desclassificado para o Mercado de Destino ") + motivo +
                          QStringLiteral("!"),
                      18, false);
    // 8. origins the destinations accept
    if (temRegistro) {
        oradb::Query q;
        q.setDatabaseName(db::kDataBase);
        q.SQL.setText(sqlProcedencias());
        q.ParamByName(QStringLiteral("ID_DESTINO_PROCEDENCIA")).setAsFloat(registro("ID_DESTINO_PROCEDENCIA").AsFloat());
        q.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
        q.Open();
        // With habilitadoUE an origin that has no rule for any of the order's destinations is
        // refused. Without it an empty result skips the loop below and the origin passes.
        if (q.IsEmpty() && habilitadoUE)
            return recusa(QStringLiteral("Não está parametrizado as procedências do Mercado Destino Informado nos Itens desta "
                                         "Ordem de Produção.") +
                              QLatin1Char('\n') +
                              QStringLiteral("Acesse o cadastro de \"Destino Abate\" e informe as procedências permitidas!!!"),
                          18, false, false, true);
        const QChar aspas(QLatin1Char('"'));
        for (q.First(); !q.Eof(); q.Next()) {
            auto c = [&](const char* n) { return q.FieldByName(QString::fromLatin1(n)); };
            // One destination that forbids the origin is enough to refuse, even if the others
            // allow it. This test depends on habilitadoUE; the Chile classification test below
            // does not.
            if (c("PERMITIR").AsInteger() == 0 && habilitadoUE)
                return recusa(QStringLiteral("O Mercado Destino ") + aspas + c("SIGLA_DESTINO").AsString() + aspas +
                                  QStringLiteral(" - ") + c("DESCRICAO_DESTINO").AsString() +
                                  QStringLiteral(" da O.V. não permite carcaças habilitada para ") + aspas +
                                  c("SIGLA_PROCEDENCIA").AsString() + aspas + QStringLiteral(" - ") +
                                  c("DESCRICAO_PROCEDENCIA").AsString(),
                              18, false);
            if (c("EXIGE_CLASSIFICACAO_CHILE").AsInteger() == 1) {
                // Each side of the carcass has its own classification, so the column follows the
                // side that was read.
                const QString classificacao =
                    registro(lado == QLatin1String("A") ? "CLASSIFICACAO_CHILE_A" : "CLASSIFICACAO_CHILE_B").AsString();
                Q_ClassificacaoChile.Close();
                Q_ClassificacaoChile.ParamByName(QStringLiteral("ID_DESTINO_PROCEDENCIA")).setAsFloat(c("ID_DESTINO_PROCEDENCIA").AsFloat());
                Q_ClassificacaoChile.ParamByName(QStringLiteral("ID_DESTINO_ABATE")).setAsFloat(c("ID_DESTINO_ABATE").AsFloat());
                Q_ClassificacaoChile.ParamByName(QStringLiteral("CLASSIFICACAO")).setAsString(classificacao);
                Q_ClassificacaoChile.Open();
                // No row means that the classification is not in the list. For example, "A1; A2"
                // is searched as ";A1;A2;": a carcass with A1 looks for ";A1;" and is found, while
                // one with A looks for ";A;" and is refused. A carcass without a classification
                // looks for ";;", which that list does not contain either.
                if (Q_ClassificacaoChile.IsEmpty())
                    return recusa(QStringLiteral("O Mercado Destino ") + aspas + c("DESCRICAO_DESTINO").AsString() + aspas +
                                      QStringLiteral(" da O.V. não permite a Classificação Chile ") + aspas + classificacao + aspas,
                                  18, false);
            }
        }
    }
    // 9. slaughter date
    if (exigeData) {
        const double dataOrdem = destino("DATA_ABATE_OP").AsDateTime();
        // The query replaces a missing order date with 01/01/1900, so that date has to count as
        // not informed. With only a null test it would go on to the comparison and give a
        // misleading message about different dates.
        if (destino("DATA_ABATE_OP").IsNull() || dataOrdem <= platform::EncodeDate(1900, 1, 1))
            return recusa(QStringLiteral("Operação não Pemitida! É necessário informar a Data de Abate para a Ordem de Produção "
                                         "na Aba \"Lote Matéria-Prima\"."),
                          20, true);
        // Dates are day numbers with the time as the fraction, so floor compares the days only:
        // 45000.75 and 45000.25 both become 45000 and match. A carcass without a record or without
        // a date is refused, because equality cannot be shown.
        if (!temRegistro || registro("DATA_ABATE").IsNull() ||
            std::floor(registro("DATA_ABATE").AsDateTime()) != std::floor(dataOrdem))
            return recusa(QStringLiteral("A data de abate da ordem de produção (") + textoData(destino("DATA_ABATE_OP")) +
                              QStringLiteral(") ") + QStringLiteral("não é a mesma do abate da carcaça (") +
                              (temRegistro ? textoData(registro("DATA_ABATE")) : QString()) + QStringLiteral("). ") +
                              QLatin1Char('\n') +
                              (destino("ORDEM_EXPORTACAO").AsInteger() == 1
                                   ? QStringLiteral("E o destino informado na Ordem de Venda exige que essas datas sejam iguais!")
                                   : QStringLiteral("E o destino M.I. exige que essas datas sejam iguais!")),
                          20, true);
    }
    // 10. pH and maturation
    if (exigePh || exigeMaturacao) {
        Q_VerificaPH.Close();
        // Step 5 has already refused a zero ID when pH or maturation is required, so there is a
        // real record to search for.
        Q_VerificaPH.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(id_registro_abate);
        Q_VerificaPH.Open();
        if (Q_VerificaPH.IsEmpty())
            return recusa(QStringLiteral("PH não informado para esta Carcaça!") + QLatin1Char('\n') +
                              QStringLiteral("Data Abate: ") + (temRegistro ? textoData(registro("DATA_ABATE")) : QString()) +
                              QLatin1Char('\n') + QStringLiteral("Sequência: ") +
                              (temRegistro ? registro("SEQUENCIA_ABATE").AsString() : QString()),
                          22, true);
        auto leitura = [&](const char* c) { return Q_VerificaPH.FieldByName(QString::fromLatin1(c)); };
        // leitura reads the row the query stands on. Maturation and result are therefore copied
        // from the first row before the pH loop moves it. For a carcass received from outside,
        // maturation is 1 when its MATURACAO_SANITARIA is filled.
        Q_VerificaPH.First();
        const bool maturado = leitura("MATURACAO").AsInteger() == 1;
        const QString resultado = leitura("RESULTADO_CLASSIFICACAO").AsString();
        if (exigePh && habilitadoUE) {
            // The limits are the highest minimum and the lowest maximum of the destinations that
            // require pH. With 5.4 to 5.9 and 5.5 to 6.0 the range is 5.5 to 5.9. A destination
            // without the requirement adds 0 and 99, which does not narrow it. The matured flag
            // and both pairs of limits go to FaixaDePh, which returns the range to apply.
            const FaixaPh faixa =
                FaixaDePh(maturado, destino("MINIMO_PH").AsFloat(), destino("MAXIMO_PH").AsFloat(),
                          destino("MINIMO_PH_MATURADO").AsFloat(), destino("MAXIMO_PH_MATURADO").AsFloat());
            // All readings have to lie in the range, not just the latest: the first one outside
            // refuses the carcass and is the one shown in the message.
            for (Q_VerificaPH.First(); !Q_VerificaPH.Eof(); Q_VerificaPH.Next()) {
                const double ph = leitura("VALOR_PH").AsFloat();
                if (!PhDentro(ph, faixa)) return recusa(TextoPhForaDaFaixa(ph, faixa), 22, true);
            }
            // The loop ends past the last row. Going back to the first makes the hours and chamber
            // read below come from the same row as the matured flag.
            Q_VerificaPH.First();
        } else if (exigePh) {
            // Without habilitadoUE the typed classification decides instead of the pH value. The
            // model is the highest among the destinations: S is 3, B is 2, N is 1 and none is 0.
            // From 2 up only "EX" passes, so an empty result is refused.
            const int modelo = destino("MODELO_RASTREABILIDADE").AsInteger();
            if (modelo >= 2 && resultado != QLatin1String("EX"))
                return recusa(QStringLiteral("Esta carcaça não está classificada como \"EX\" - Exportável na Digitação de PH. ") +
                                  QLatin1Char('\n') +
                                  QStringLiteral("E o destino informado na Ordem de Venda exige que o PH seja verificado.!!"),
                              20, true, true);
            // Model 1 is looser and refuses only "NE"; an empty result passes. With model 0
            // neither test applies.
            if (modelo == 1 && resultado == QLatin1String("NE"))
                return recusa(QStringLiteral("Esta carcaça não está classificada como \"EX\" ou \"NR\" - Exportável ou Não "
                                             "Exportável na Digitação de PH. ") +
                                  QLatin1Char('\n') +
                                  QStringLiteral("E o destino informado na Ordem de Venda exige que o PH seja verificado.!!"),
                              20, true, true);
        }
        if (exigeMaturacao) {
            if (!maturado)
                return recusa(QStringLiteral("A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na Digitação de PH!!"),
                              22, true);
            const double horas = leitura("HORAS").AsFloat();
            const double exigidas = destino("QTDE_TEMPO_MATURACAO").AsFloat();
            // Reaching the required time exactly is enough: with 24 hours required, 23.5 is
            // refused and 24 passes. The required time is the largest among the order's
            // destinations.
            if (horas < exigidas)
                return recusa(QStringLiteral("A quantidade de tempo de maturação - ") + numero(exigidas) +
                                  QStringLiteral(" hora(s) -  é maior que o intervalo entre o fechamento e a abertura da câmara (") +
                                  leitura("CAMARA").AsString() + QStringLiteral(") - ") + numero(horas) +
                                  QStringLiteral(" hora(s) -. ") + QLatin1Char('\n') +
                                  QStringLiteral("E o destino informado na Ordem de Venda exige que seja maior ou igual.!!"),
                              20, true);
        }
    }
    // 11. disqualification reasons of the carcass for the order's markets
    if (destino("CLASSIFICADO_ABATE").AsInteger() == 1 || habilitadoUE) {
        Q_VerificaDesclassificacao.Close();
        Q_VerificaDesclassificacao.ParamByName(QStringLiteral("ID_ORDEM_PRODUCAO")).setAsFloat(OrdemAtual());
        // Prefers the record found in step 6 and falls back to the ID already held when that query
        // found none.
        Q_VerificaDesclassificacao.ParamByName(QStringLiteral("ID_REGISTRO_ABATE"))
            .setAsFloat(temRegistro ? registro("ID_REGISTRO_ABATE").AsFloat() : id_registro_abate);
        Q_VerificaDesclassificacao.ParamByName(QStringLiteral("BANDA")).setAsString(lado);
        Q_VerificaDesclassificacao.Open();
        if (!Q_VerificaDesclassificacao.IsEmpty()) {
            // The reasons are kept in a member, so those of an earlier refusal have to be emptied
            // first.
            v_mensagens_motivos.clear();
            // Read before the loop, so the message names the market of the oldest history row
            // only, while the reasons listed after it can belong to several of the order's
            // markets.
            const QString sigla = Q_VerificaDesclassificacao.FieldByName(QStringLiteral("SIGLA_MERCADO")).AsString();
            for (Q_VerificaDesclassificacao.First(); !Q_VerificaDesclassificacao.Eof(); Q_VerificaDesclassificacao.Next()) {
                const QString m = Q_VerificaDesclassificacao.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString();
                v_mensagens_motivos += v_mensagens_motivos.size() < 2 ? m : QStringLiteral(" , ") + m;
            }
            return recusa(QStringLiteral("Operação não Permitida! Carcaça foi Desclassificada para o Mercado de Destino ") + sigla +
                              QLatin1Char('\n') + QStringLiteral("Motivo(s) :") + v_mensagens_motivos,
                          18, false);
        }
    }
    // 12. age range
    if (!exigeCronologia) return true;
    // The alias is spelled MININO in kSqlVerificaDestino as well; the two have to change together.
    // Markets that accept 0 to 30 and 12 to 24 months merge into 12 to 24, and one without the
    // requirement adds 0 and 99.
    const double minimo = destino("MES_MININO_CRONOLOGIA").AsFloat();
    const double maximo = destino("MES_MAXIMO_CRONOLOGIA").AsFloat();
    // The carcass's months come from two members that this method does not fill, so they must
    // already belong to the carcass being read. The age columns of Q_RegistroAbate are not used
    // here.
    if (CronologiaValida(minimoMesesCronologia, maximoMesesCronologia, minimo, maximo)) return true;
    return recusa(TextoCronologia(minimoMesesCronologia, maximoMesesCronologia, minimo, maximo), 18, true, true);
}

// Tells whether the box must have the slaughter date of the order. If the parameter
// DATA_ABATE_MERCADO_DESTINO is not 1, or there is no parameter row, the dates must match whatever
// the market. Only when it is 1 do the destinations decide.
bool TF_PesagemDesossaDetalhe::ExigeMesmaDataAbate() {
    AbreVerificaDestino();
    if (Q_Parametros.IsEmpty() || Q_Parametros.FieldByName(QStringLiteral("DATA_ABATE_MERCADO_DESTINO")).AsInteger() != 1)
        return true;
    // ORDEM_EXPORTACAO is 1 as soon as one item of the order has a sales order with a destination.
    // The merged flag then decides, and it also includes home-market items of the same order.
    if (Q_VerificaDestino.FieldByName(QStringLiteral("ORDEM_EXPORTACAO")).AsInteger() != 0)
        return Q_VerificaDestino.FieldByName(QStringLiteral("DATA_ABATE")).AsInteger() == 1;
    // Reads the requirement of the home-market destination with the lowest ID. MAX inside NVL
    // gives a value even when there is no such destination, so the result is -1 instead of an
    // empty one.
    const oradb::Variant d = oradb::Database::find(db::kDataBase)->session()->scalar(
        QStringLiteral("SELECT NVL(MAX(DATA_ABATE), -1) FROM VORKA_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE = "
                       "(SELECT MIN(ID_DESTINO_ABATE) FROM VORKA_PEC.DESTINO_ABATE WHERE MERCADO_INTERNO = 1 AND TIPO_DESTINO = 'D')"));
    // A home market that is missing or has no value (-1) counts as requiring the same date; of the
    // plain flag values, 0 lifts the requirement and 1 keeps it.
    return d.toInt() == -1 || d.toInt() == 1;
}

// Returns true when the label may be used. Anything that leaves nothing to compare passes: no date
// on the order, no box, or no date on the box. The tests on data at hand come first and
// ExigeMesmaDataAbate last, because that one goes to the database.
bool TF_PesagemDesossaDetalhe::VerificaDataAbateEtiqueta() {
    const OrdemPesagem& o = Contexto.ordem;
    if (o.DATA_ABATE.isNull()) return true;
    if (!Q_LoteEntrada.Active() || Q_LoteEntrada.IsEmpty()) return true;
    // This is a reference to a field of the open query, still used in the message at the end, so
    // Q_LoteEntrada must stay open on this row until then. ExigeMesmaDataAbate works on other
    // queries and does not move it.
    const oradb::Field& dataCaixa = Q_LoteEntrada.FieldByName(QStringLiteral("DATA_ABATE"));
    if (dataCaixa.IsNull()) return true;
    if (!EtiquetaSemQuarteio(Q_LoteEntrada.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsString())) return true;
    if (!ExigeMesmaDataAbate()) return true;
    // Only the day counts: a box at 45000.6 matches an order at 45000.0, while 45001.0 is refused.
    if (std::floor(dataCaixa.AsDateTime()) == std::floor(o.DATA_ABATE.toDateTime())) return true;
    MostraPainel(QStringLiteral("Data de Abate lido(") + textoData(dataCaixa) +
                     QStringLiteral(") diferente da Matéria-Prima Informada na OP!"),
                 15);
    TocarSom(1);
    // Passing true lets a gancheira reading be marked as failed too, which MarcaFalha does only
    // while one is in progress.
    MarcaFalha(true);
    // Done after the flags are raised, and only with CheckBox2 checked; otherwise the refusal ends
    // with the panel, the sound and the flags.
    if (CheckBox2->isChecked()) rearmaEtiqueta();
    return false;
}
