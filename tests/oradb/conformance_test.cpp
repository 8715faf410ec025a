// Oracle texts with their expected rows (or ORA error) on a fresh fixture database each.
// Rows are compared as text: values tab-separated, NULL empty, numbers in shortest decimal,
// dates dd/mm/yyyy [hh:nn:ss], "<no rows>" for an empty result.
#include "oradb_test_util.h"
#include "test_package.h"
#ifdef ORADB_SERVER_TESTS
#include "pg_server.h"
#endif

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

using namespace oradbtest;
using oradb::DataType;
using oradb::Variant;

namespace {

// One parameter of a case. The kind of the value decides which setter bind() calls: Variant(12.0)
// is bound as a float and Variant("10") as text. Cases use this to test conversions, for example a
// text bind compared with a number column or inserted into one.
struct Bind {
    const char* name;
    Variant value;
    // Read by bind() only when the value is null; a value that is set brings its own type. Unknown
    // ends up as Float there, so a null that stands for text or a date has to say so, as {"V",
    // Variant(), DataType::String} does.
    DataType type = DataType::Unknown;  // for a null value: the declared type
};

// The text a parameter must hold after a successful run, written as in a result row: a NULL is "".
// In DOBRO(x) with x never assigned, R is expected as "". The names used in the table are also
// listed in the case's binds, which gives each parameter its type before the run.
struct Out {
    const char* name;
    const char* text;
};

// One statement and all that is checked about it. The table fills it with designated initialisers,
// which C++ accepts only in the order of the fields here: expect before binds, binds before
// columns, check before outs. A field left out keeps its default, so {.name = "block_null", .sql =
// "BEGIN NULL; END;"} asks only that the block runs without an error. A new field needs a default
// too, or every row that omits it gets an empty value without notice.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* name;
    // Read as UTF-8. isSelect() looks at its first word to decide whether the query is opened or
    // executed, so a case does not state that itself.
    const char* sql;
    // Rows of a select; "" for a statement without result; or "ORA-nnnnn", alternatives split
    // by '|', a trailing '*' matches a code prefix ("ORA-009*"); "ERROR" is any oradb::Error.
    const char* expect = "";
    // Bound after the text is set, in this order. A name that the statement uses twice is listed
    // once: block_bind_used_twice writes both :ID and :id and binds only ID.
    std::vector<Bind> binds = {};
    // Null means the names are not checked. They are compared in select order and exactly, case
    // included. With P.PESO_MEDIO PESO, L.PESO, l.peso and 1 PESO_1 the expected names are PESO,
    // PESO_1, PESO_2 and PESO_1_1: repeated names get a counter, and the alias PESO_1 gets one as
    // well because that name is already taken by the second column.
    const char* columns = nullptr;    // expected result names, tab-separated
    // Runs after a failed statement too. block_nested_handler_disables_and_reraises expects
    // ORA-20005 and then reads "0\t0\tPICANHA": the handler has reset flag and mode, and the
    // UPDATE made before the error is undone.
    const char* check = nullptr;      // select run afterwards on the same session
    // Used only together with check. The rows are compared in the order they arrive, so a check
    // that returns several rows sorts them itself.
    const char* checkRows = nullptr;  // its expected rows
    // Compared only when the statement succeeded; after an expected error the parameters are not
    // looked at.
    std::vector<Out> outs = {};       // binds read back after execution
};

// A date bind. Without hours and minutes it is midnight, which matters for equality: D(2024, 3, 1)
// finds boxes 10 and 11 directly, while box 12, produced on 02/03/2024 at 10:30, equals D(2024, 3,
// 2) only after TRUNC.
Variant D(int y, int m, int d, int hh = 0, int mi = 0) { return Variant::date(dayNum(y, m, d, hh, mi)); }
// Serves for parameters that a block assigns and also for inputs that are NULL, such as V in
// block_else_branch_on_null. A null value carries no type of its own, so results that are text or
// a date pass theirs; a number needs nothing more.
Bind nullOut(const char* name, DataType t = DataType::Float) { return Bind{name, Variant(), t}; }

// GoogleTest finds this overload through the type's namespace and shows the case's name in its
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Malformed texts may fail with different codes depending on where the parser stops, so a family
// is accepted: any code from 00900 to 00999, any from 01700 to 01799, or exactly 06550. ORA-00936
// passes by the first pattern and ORA-01756 by the second.
const char* const kMalformed = "ORA-009*|ORA-017*|ORA-06550";

// Each row runs in its own test with its own fixture, so rows may change data freely, their order
// does not matter, and SQ_T starts at 1 in every one. Expected values follow from the fixture and
// its fixed clock: SYSDATE 15/03/2024 14:30 minus 02/03/2024 10:30 is 13 days and 4 hours, hence
// 13.1666666666667, or 316 hours. In block_expressions W is NVL(q, 2.5) * DOBRO(7 + 1) + V_VALOR =
// 2.5 * 16 + 7 = 47.
const Case kCases[] = {
    // --- DUAL, SYSDATE, USER, schema-qualified names in any case ---
    {.name = "dual_literal", .sql = "SELECT 1 FROM DUAL", .expect = "1"},
    {.name = "dual_star", .sql = "SELECT /*PRG #4760*/ * FROM DUAL", .expect = "X", .columns = "DUMMY"},
    {.name = "schema_lower_case", .sql = "select descricao from vorka.produto where sequencial_produto = 2", .expect = "ALCATRA"},
    {.name = "schema_mixed_case", .sql = "SELECT L.NUMERO_CAIXA FROM Vorka_Pcp.Lote_Entrada L WHERE L.ID_LOTE_ENTRADA = 12", .expect = "000012"},
    {.name = "sysdate", .sql = "SELECT SYSDATE FROM DUAL", .expect = "15/03/2024 14:30:00"},
    {.name = "trunc_sysdate", .sql = "SELECT TRUNC(SYSDATE) FROM DUAL", .expect = "15/03/2024"},
    {.name = "user", .sql = "select user from dual", .expect = "VORKA", .columns = "USER"},
    {.name = "user_trim_quoted_alias", .sql = "SELECT TRIM(USER) \"USER\" FROM DUAL", .expect = "VORKA", .columns = "USER"},
    {.name = "comments_in_statement", .sql = "SELECT /*PRG# 4814*/ 1 UM -- fim\nFROM DUAL", .expect = "1", .columns = "UM"},
    {.name = "quote_in_literal", .sql = "SELECT 'D''Agua' FROM DUAL", .expect = "D'Agua"},
    {.name = "numbers_shortest_decimal", .sql = "SELECT 1.50, -0.25, 0.1 + 0.2, 20.5 + 19.75 FROM DUAL", .expect = "1.5\t-0.25\t0.3\t40.25"},

    // --- result names ---
    {.name = "distinct_ordered_by_expression_of_a_column",
     .sql = "SELECT DISTINCT P.CODIGO_PRODUTO FROM VORKA.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO > 1 ORDER BY -TO_NUMBER(P.CODIGO_PRODUTO)",
     .expect = "1004\n1003\n1002", .columns = "CODIGO_PRODUTO"},
    {.name = "names_upper_and_quoted",
     .sql = "select 1 a, 2 \"b\", 3 as \"Mixed Case\", descricao, p.codigo_produto from vorka.produto p where sequencial_produto = 1",
     .expect = "1\t2\t3\tPICANHA\t1001", .columns = "A\tb\tMixed Case\tDESCRICAO\tCODIGO_PRODUTO"},
    {.name = "names_quoted_data", .sql = "SELECT SYSDATE \"Data\" FROM DUAL", .expect = "15/03/2024 14:30:00", .columns = "Data"},
    {.name = "names_count_star", .sql = "select count(*) from vorka.produto", .expect = "4", .columns = "COUNT(*)"},
    {.name = "names_star", .sql = "SELECT * FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 3", .expect = "3\t1003\tMAMINHA\t\t45",
     .columns = "SEQUENCIAL_PRODUTO\tCODIGO_PRODUTO\tDESCRICAO\tPESO_MEDIO\tDIAS_VALIDADE"},
    {.name = "names_constant_and_alias_star", .sql = "SELECT 0 SELECIONADO, P.* FROM VORKA.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = 4",
     .expect = "0\t4\t1004\t\t0.1\t", .columns = "SELECIONADO\tSEQUENCIAL_PRODUTO\tCODIGO_PRODUTO\tDESCRICAO\tPESO_MEDIO\tDIAS_VALIDADE"},

    {.name = "names_repeated_get_suffixes",
     .sql = "SELECT P.PESO_MEDIO PESO, L.PESO, l.peso, 1 PESO_1 FROM VORKA.PRODUTO P, VORKA_PCP.LOTE_ENTRADA L "
            "WHERE P.SEQUENCIAL_PRODUTO = 1 AND L.ID_LOTE_ENTRADA = 10",
     .expect = "1.5\t20.5\t20.5\t1", .columns = "PESO\tPESO_1\tPESO_2\tPESO_1_1"},
    {.name = "names_repeated_by_star",
     .sql = "SELECT P.SEQUENCIAL_PRODUTO, L.* FROM VORKA.PRODUTO P, VORKA_PCP.LOTE_ENTRADA L WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND L.ID_LOTE_ENTRADA = 12",
     .expect = "2\t12\t000012\t2\t25\t02/03/2024 10:30:00\t\t",
     .columns = "SEQUENCIAL_PRODUTO\tID_LOTE_ENTRADA\tNUMERO_CAIXA\tSEQUENCIAL_PRODUTO_1\tPESO\tDATA_PRODUCAO\tCANCELADO\tOBS"},

    // --- the empty string is NULL ---

    {.name = "empty_literal_is_null", .sql = "SELECT NVL('', 'NULO'), LENGTH(''), 'A' || '' || 'B' FROM DUAL WHERE '' IS NULL", .expect = "NULO\t\tAB"},
    {.name = "empty_literal_compares_with_nothing", .sql = "SELECT COUNT(*) FROM VORKA.PRODUTO WHERE DESCRICAO = '' OR DESCRICAO <> ''", .expect = "0"},
    {.name = "numeric_parameter_name", .sql = "SELECT DESCRICAO FROM VORKA.PRODUTO WHERE upper(CODIGO_PRODUTO) = :1",
     .expect = "ALCATRA", .binds = {{"1", Variant("1002")}}},
    {.name = "empty_bind_is_null", .sql = "SELECT NVL(:X, 'NULO') FROM DUAL", .expect = "NULO", .binds = {{"X", Variant("")}}},
    {.name = "empty_bind_compared", .sql = "SELECT COUNT(*) FROM VORKA.PRODUTO WHERE DESCRICAO = :X OR :X IS NULL", .expect = "4", .binds = {{"X", Variant("")}}},
    {.name = "empty_literal_inserted", .sql = "INSERT INTO VORKA.T (ID, NOME) VALUES (1, '')",
     .check = "SELECT COUNT(*) FROM VORKA.T WHERE NOME IS NULL", .checkRows = "1"},
    {.name = "empty_bind_inserted", .sql = "INSERT INTO VORKA.T (ID, NOME) VALUES (:ID, :NOME)", .binds = {{"ID", Variant(1.0)}, {"NOME", Variant("")}},
     .check = "SELECT ID, NVL(NOME, 'nulo') FROM VORKA.T", .checkRows = "1\tnulo"},
    {.name = "empty_bind_updated", .sql = "UPDATE VORKA_PCP.LOTE_ENTRADA SET OBS = :OBS WHERE ID_LOTE_ENTRADA = 11", .binds = {{"OBS", Variant("")}},
     .check = "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA WHERE OBS IS NULL", .checkRows = "4"},
    {.name = "distinct_ordered_by_column_not_selected", .sql = "SELECT DISTINCT SEQUENCIAL_PRODUTO FROM VORKA_PCP.LOTE_ENTRADA ORDER BY PESO",
     .expect = "ORA-01791"},
    {.name = "distinct_ordered_by_expression_of_selected_column",
     .sql = "SELECT DISTINCT NUMERO_CAIXA N FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA < 12 ORDER BY TO_NUMBER(NUMERO_CAIXA) DESC",
     .expect = "000011\n000010"},
    {.name = "text_binds_into_number_columns", .sql = "INSERT INTO VORKA.T (ID, VALOR) VALUES (:ID, :V)",
     .binds = {{"ID", Variant("7")}, {"V", Variant(" 2.50")}}, .check = "SELECT ID, VALOR FROM VORKA.T", .checkRows = "7\t2.5"},
    {.name = "null_binds_nvl_into_number_column", .sql = "INSERT INTO VORKA.T (ID, VALOR) VALUES (1, NVL(:A, :B))",
     .binds = {nullOut("A", DataType::Unknown), nullOut("B", DataType::Unknown)}, .check = "SELECT ID, NVL(VALOR, -1) FROM VORKA.T", .checkRows = "1\t-1"},
    {.name = "null_number_binds_nvl_in_block", .sql = "BEGIN INSERT INTO VORKA.T (ID, VALOR) VALUES (1, NVL(:A, :B)); END;",
     .binds = {nullOut("A"), nullOut("B")}, .check = "SELECT ID, NVL(VALOR, -1) FROM VORKA.T", .checkRows = "1\t-1"},
    {.name = "text_bind_set_into_number_column", .sql = "UPDATE VORKA_PCP.LOTE_ENTRADA SET PESO = :P WHERE ID_LOTE_ENTRADA = 10",
     .binds = {{"P", Variant("12.125")}}, .check = "SELECT PESO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 10", .checkRows = "12.125"},
    {.name = "empty_into_not_null_column", .sql = "INSERT INTO VORKA.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO) VALUES (9, '')", .expect = "ORA-01400"},

    // --- DELETE without FROM ---
    {.name = "delete_without_from", .sql = "DELETE VORKA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1",
     .check = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA ORDER BY 1", .checkRows = "10\n12\n13"},
    {.name = "delete_without_from_alias", .sql = "delete vorka_pcp.lote_entrada le where le.numero_caixa = '000013'",
     .check = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA ORDER BY 1", .checkRows = "10\n11\n12"},
    {.name = "delete_without_from_in_block", .sql = "BEGIN  DELETE VORKA.PRODUTO;END;",
     .check = "SELECT COUNT(*) FROM VORKA.PRODUTO", .checkRows = "0"},

    // --- DECODE ---
    {.name = "decode_values", .sql = "SELECT DECODE(SEQUENCIAL_PRODUTO, 1, 'UM', 2, 'DOIS', 'OUTRO') FROM VORKA.PRODUTO ORDER BY SEQUENCIAL_PRODUTO",
     .expect = "UM\nDOIS\nOUTRO\nOUTRO"},
    {.name = "decode_null_matches_null", .sql = "SELECT SEQUENCIAL_PRODUTO, DECODE(PESO_MEDIO, NULL, 'NULO', 'VALOR') FROM VORKA.PRODUTO ORDER BY 1",
     .expect = "1\tVALOR\n2\tVALOR\n3\tNULO\n4\tVALOR"},
    {.name = "decode_null_literal_and_no_default", .sql = "SELECT DECODE(NULL, NULL, 1, 0), DECODE(1, 2, 'x') FROM DUAL", .expect = "1\t"},
    // the later arguments take the first one's type: a date among texts is its DD/MM/YYYY text
    {.name = "nvl_decode_results_take_the_first_type",
     .sql = "SELECT NVL(:T, SYSDATE), NVL('x', SYSDATE), NVL(SYSDATE, :T), DECODE(:T, NULL, SYSDATE, :T), DECODE(2, 1, 'a', SYSDATE), "
            "NVL2(:T, 'x', SYSDATE), NVL(PESO_MEDIO, :N) FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 3",
     .expect = "15/03/2024\tx\t15/03/2024 14:30:00\t15/03/2024 14:30:00\t15/03/2024\t15/03/2024\t2.5",
     .binds = {{"T", Variant("")}, {"N", Variant("2.5")}}},
    {.name = "decode_bind_zero_means_any",
     .sql = "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = DECODE(:ID, 0, L.ID_LOTE_ENTRADA, :ID)",
     .expect = "4", .binds = {{"ID", Variant(0.0)}}},
    {.name = "decode_bind_one_row",
     .sql = "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = DECODE(:ID, 0, L.ID_LOTE_ENTRADA, :ID)",
     .expect = "1", .binds = {{"ID", Variant(12.0)}}},

    // --- date arithmetic ---
    {.name = "date_plus_minus_days", .sql = "SELECT SYSDATE + 1, SYSDATE - 0.5, TRUNC(SYSDATE) + 30 FROM DUAL",
     .expect = "16/03/2024 14:30:00\t15/03/2024 02:30:00\t14/04/2024"},
    {.name = "date_minus_date", .sql = "SELECT TRUNC(SYSDATE) - DATA_PRODUCAO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 10", .expect = "14"},
    {.name = "date_minus_date_fraction", .sql = "SELECT SYSDATE - DATA_PRODUCAO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 12",
     .expect = "13.1666666666667"},
    {.name = "date_difference_in_hours", .sql = "SELECT TRUNC((SYSDATE - DATA_PRODUCAO) * 24) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 12",
     .expect = "316"},
    {.name = "date_column_plus_bind", .sql = "SELECT DATA_PRODUCAO + :DIAS FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 12",
     .expect = "04/03/2024 10:30:00", .binds = {{"DIAS", Variant(2.0)}}},
    {.name = "date_bind_arithmetic", .sql = "SELECT :D - 1, TRUNC(:D), :D - TO_DATE('01/03/2024', 'DD/MM/YYYY') FROM DUAL",
     .expect = "09/03/2024 08:00:00\t10/03/2024\t9.33333333333333", .binds = {{"D", D(2024, 3, 10, 8, 0)}}},
    {.name = "date_bind_equality", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE DATA_PRODUCAO = :D ORDER BY 1",
     .expect = "10\n11", .binds = {{"D", D(2024, 3, 1)}}},
    {.name = "date_trunc_equality", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE TRUNC(DATA_PRODUCAO) = :D",
     .expect = "12", .binds = {{"D", D(2024, 3, 2)}}},
    {.name = "date_between_binds", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE DATA_PRODUCAO BETWEEN :INI AND :FIM + 0.99999 ORDER BY 1",
     .expect = "10\n11\n12", .binds = {{"INI", D(2024, 3, 1)}, {"FIM", D(2024, 3, 2)}}},
    {.name = "date_compared_with_text", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE DATA_PRODUCAO = '01/03/2024' ORDER BY 1",
     .expect = "10\n11"},
    {.name = "date_concatenated_as_text", .sql = "SELECT 'Data: ' || TRUNC(SYSDATE) FROM DUAL", .expect = "Data: 15/03/2024"},

    // --- TRUNC and ROUND ---
    {.name = "trunc_round_numbers",
     .sql = "SELECT TRUNC(15.79), TRUNC(15.79, 1), TRUNC(-1.5), ROUND(2.5), ROUND(-2.5), ROUND(15.786, 2), ROUND(1234.5, -2) FROM DUAL",
     .expect = "15\t15.7\t-1\t3\t-3\t15.79\t1200"},
    {.name = "round_decimal_halves", .sql = "SELECT ROUND(2.675, 2), ROUND(1.005, 2), ROUND(0.285, 2) FROM DUAL", .expect = "2.68\t1.01\t0.29"},
    {.name = "trunc_round_dates", .sql = "SELECT TRUNC(SYSDATE, 'MM'), ROUND(SYSDATE), TRUNC(DATA_PRODUCAO) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 12",
     .expect = "01/03/2024\t16/03/2024\t02/03/2024"},
    // SYSDATE is Friday 15/03/2024 14:30
    {.name = "trunc_date_models",
     .sql = "SELECT TRUNC(SYSDATE, 'DD'), TRUNC(SYSDATE, 'HH24'), TRUNC(SYSDATE, 'MI'), TRUNC(SYSDATE, 'Q'), TRUNC(SYSDATE, 'IW'), "
            "TRUNC(SYSDATE, 'D'), TRUNC(SYSDATE, 'WW'), TRUNC(SYSDATE, 'W'), TRUNC(SYSDATE, 'YYYY'), TRUNC(SYSDATE, :F) FROM DUAL",
     .expect = "15/03/2024\t15/03/2024 14:00:00\t15/03/2024 14:30:00\t01/01/2024\t11/03/2024\t10/03/2024\t11/03/2024\t15/03/2024\t"
               "01/01/2024\t01/03/2024",
     .binds = {{"F", Variant("mm")}}},
    {.name = "round_date_models",
     .sql = "SELECT ROUND(SYSDATE, 'MM'), ROUND(SYSDATE, 'YYYY'), ROUND(SYSDATE, 'Q'), ROUND(SYSDATE, 'DD'), ROUND(SYSDATE, 'HH24'), "
            "ROUND(SYSDATE, 'MI'), ROUND(SYSDATE, 'IW'), ROUND(SYSDATE, 'D'), ROUND(SYSDATE - 2, 'IW'), ROUND(SYSDATE, :F) FROM DUAL",
     .expect = "01/03/2024\t01/01/2024\t01/04/2024\t16/03/2024\t15/03/2024 15:00:00\t15/03/2024 14:30:00\t18/03/2024\t17/03/2024\t"
               "11/03/2024\t01/01/2024",
     .binds = {{"F", Variant("YEAR")}}},
    {.name = "round_date_halfway_points",
     .sql = "SELECT ROUND(TO_DATE('16/03/2024', 'DD/MM/YYYY'), 'MM'), ROUND(TO_DATE('30/06/2024 23:59', 'DD/MM/YYYY HH24:MI'), 'YYYY'), "
            "ROUND(TO_DATE('01/07/2024', 'DD/MM/YYYY'), 'YYYY'), ROUND(TO_DATE('15/11/2024', 'DD/MM/YYYY'), 'Q'), "
            "ROUND(TO_DATE('16/11/2024', 'DD/MM/YYYY'), 'Q'), ROUND(TO_DATE('16/12/2024', 'DD/MM/YYYY'), 'MM') FROM DUAL",
     .expect = "01/04/2024\t01/01/2024\t01/01/2025\t01/10/2024\t01/01/2025\t01/01/2025"},
    {.name = "trunc_date_unknown_model", .sql = "SELECT TRUNC(SYSDATE, 'XX') FROM DUAL", .expect = "ORA-01898"},

    // --- TO_CHAR, TO_DATE, TO_NUMBER ---
    {.name = "to_char_dates",
     .sql = "SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY'), TO_CHAR(SYSDATE, 'HH24:MI'), TO_CHAR(SYSDATE, 'HH24:MI:SS'), "
            "TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS'), TO_CHAR(SYSDATE, 'YYYYMMDD'), TO_CHAR(SYSDATE, 'DD/MM/YY') FROM DUAL",
     .expect = "15/03/2024\t14:30\t14:30:00\t15/03/2024 14:30:00\t20240315\t15/03/24"},
    {.name = "to_char_numbers",
     .sql = "SELECT TO_CHAR(123), TO_CHAR(2.5), TO_CHAR(7, 'FM000'), TO_CHAR(1234.5, 'FM9999990.00'), TO_CHAR(12.3, 'FM990.000'), TO_CHAR(-3, 'FM990') FROM DUAL",
     .expect = "123\t2.5\t007\t1234.50\t12.300\t-3"},
    {.name = "to_char_nls_argument",
     .sql = "SELECT TO_CHAR(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS = '',.'''), TO_CHAR(1234.5, '9G990D00', 'nls_numeric_characters='',.'''), "
            "TO_CHAR(1234.5, 'FM9G990D00'), TO_CHAR(1234.5, 'FM9,990.00', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL",
     .expect = "1.234,50\t 1.234,50\t1,234.50\t1,234.50"},
    {.name = "to_char_nls_argument_invalid", .sql = "SELECT TO_CHAR(1.5, '9D9', 'NLS_NUMERIC_CHARACTERS = ''..''') FROM DUAL", .expect = "ORA-12702"},
    {.name = "to_char_number_sign_position", .sql = "SELECT TO_CHAR(5, '000'), TO_CHAR(0.5) FROM DUAL", .expect = " 005\t.5"},
    {.name = "to_char_time_mask_is_no_parameter",
     .sql = "SELECT TO_CHAR(SYSDATE,'HH24:MI') HORA FROM DUAL WHERE TO_CHAR(SYSDATE,'HH24:MI') >= :INICIO",
     .expect = "14:30", .binds = {{"INICIO", Variant("06:00")}}},
    {.name = "to_date",
     .sql = "SELECT TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_DATE('15/03/2024 08:05', 'DD/MM/YYYY HH24:MI'), TO_DATE('20240102', 'YYYYMMDD'), "
            "TO_DATE('', 'DD/MM/YYYY') FROM DUAL",
     .expect = "15/03/2024\t15/03/2024 08:05:00\t02/01/2024\t"},
    {.name = "to_date_invalid_day", .sql = "SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL", .expect = "ORA-01839|ORA-01847"},
    {.name = "to_date_not_a_date", .sql = "SELECT TO_DATE('abc', 'DD/MM/YYYY') FROM DUAL", .expect = "ORA-018*"},
    {.name = "to_number", .sql = "SELECT TO_NUMBER('12.5'), TO_NUMBER('-3'), TO_NUMBER('') FROM DUAL", .expect = "12.5\t-3\t"},
    {.name = "to_number_invalid", .sql = "SELECT TO_NUMBER('12a') FROM DUAL", .expect = "ORA-01722"},
    {.name = "text_compared_with_number_invalid", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE PESO = 'abc'", .expect = "ORA-01722"},
    {.name = "text_bind_against_number_column", .sql = "SELECT NUMERO_CAIXA FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID",
     .expect = "000010", .binds = {{"ID", Variant("10")}}},
    {.name = "number_against_text_column", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 10", .expect = "10"},

    // --- string functions and || ---
    {.name = "substr", .sql = "SELECT SUBSTR('ABCDEF', 2, 3), SUBSTR('ABCDEF', -2), SUBSTR('ABCDEF', 0, 2), SUBSTR('ABC', 5), SUBSTR('ABCDEF', 3) FROM DUAL",
     .expect = "BCD\tEF\tAB\t\tCDEF"},
    {.name = "instr", .sql = "SELECT INSTR('ABCABC', 'C'), INSTR('ABCABC', 'C', 4), INSTR('ABC', 'Z'), INSTR('ABCABC', 'B', 1, 2) FROM DUAL",
     .expect = "3\t6\t0\t5"},
    {.name = "length", .sql = "SELECT LENGTH('ABC'), LENGTH(''), LENGTH('ação'), LENGTH(12.5) FROM DUAL", .expect = "3\t\t4\t4"},
    {.name = "upper_lower", .sql = "SELECT UPPER('picanha'), LOWER('ALCATRA'), UPPER('ação'), LOWER('AÇÃO') FROM DUAL",
     .expect = "PICANHA\talcatra\tAÇÃO\tação"},
    {.name = "trims", .sql = "SELECT '[' || TRIM('  a b  ') || ']', TRIM('   '), LTRIM('xxa', 'x'), '[' || RTRIM('a  ') || ']', LTRIM('  a'), RTRIM('a00', '0') FROM DUAL",
     .expect = "[a b]\t\ta\t[a]\ta\ta"},
    {.name = "pads", .sql = "SELECT LPAD('7', 3, '0'), LPAD('12345', 3), RPAD('ab', 4, '*'), '[' || LPAD(5, 4) || ']', RPAD('x', 3) || '|' FROM DUAL",
     .expect = "007\t123\tab**\t[   5]\tx  |"},
    {.name = "replace", .sql = "SELECT REPLACE('a-b-c', '-', '/'), REPLACE('abc', 'b'), REPLACE('abc', 'b', '') FROM DUAL", .expect = "a/b/c\tac\tac"},
    {.name = "concat", .sql = "SELECT 'A' || NULL || 'B', 'N' || 5, 1 || 2, 'X' || 2.5, CODIGO_PRODUTO || '-' || DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1",
     .expect = "AB\tN5\t12\tX2.5\t1001-PICANHA"},

    // --- NVL, NVL2 ---
    {.name = "nvl", .sql = "SELECT SEQUENCIAL_PRODUTO, NVL(PESO_MEDIO, 0), NVL(DESCRICAO, 'SEM') FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO IN (3, 4) ORDER BY 1",
     .expect = "3\t0\tMAMINHA\n4\t0.1\tSEM"},
    {.name = "nvl2", .sql = "SELECT NVL2(PESO_MEDIO, 'S', 'N') FROM VORKA.PRODUTO ORDER BY SEQUENCIAL_PRODUTO", .expect = "S\nS\nN\nS"},
    {.name = "nvl_of_empty_sum", .sql = "SELECT NVL(SUM(PESO), 0), SUM(PESO) FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA < 0", .expect = "0\t"},

    // --- division ---
    {.name = "division_is_real", .sql = "SELECT 7/2, 6/3, 1/3, SEQUENCIAL_PRODUTO/2, COUNT(*)/4 FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 3 GROUP BY SEQUENCIAL_PRODUTO",
     .expect = "3.5\t2\t0.333333333333333\t1.5\t0.25"},
    {.name = "division_by_zero", .sql = "SELECT 1/0 FROM DUAL", .expect = "ORA-01476"},

    // --- ROWNUM ---
    {.name = "rownum_in_select_list", .sql = "SELECT ROWNUM -1 INDICE, DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO < 3",
     .expect = "0\tPICANHA\n1\tALCATRA", .columns = "INDICE\tDESCRICAO"},
    {.name = "rownum_counts_filtered_rows", .sql = "SELECT ROWNUM, SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO > 2", .expect = "1\t3\n2\t4"},
    {.name = "rownum_le", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO WHERE ROWNUM <= 2", .expect = "1\n2"},
    {.name = "rownum_le_bind", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO WHERE ROWNUM <= :N", .expect = "1\n2\n3", .binds = {{"N", Variant(3.0)}}},
    {.name = "rownum_eq_one_and_filter", .sql = "SELECT DESCRICAO FROM VORKA.PRODUTO WHERE ROWNUM = 1 AND SEQUENCIAL_PRODUTO > 1", .expect = "ALCATRA"},
    {.name = "rownum_top_n", .sql = "SELECT * FROM (SELECT DESCRICAO FROM VORKA.PRODUTO WHERE PESO_MEDIO IS NOT NULL ORDER BY PESO_MEDIO DESC) WHERE ROWNUM <= 1",
     .expect = "ALCATRA"},
    {.name = "star_from_unaliased_subquery",
     .sql = "SELECT * FROM (SELECT DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO < 3) ORDER BY DESCRICAO", .expect = "ALCATRA\nPICANHA"},
    {.name = "search_dialog_wrapper",
     .sql = "SELECT * FROM (\nSELECT CODIGO_PRODUTO \"Código\", DESCRICAO \"Descrição\" FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO < 3\n)\n"
            "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"Descrição\"",
     .expect = "1002\tALCATRA\n1001\tPICANHA", .columns = "Código\tDescrição"},

    // --- NULL ordering ---
    {.name = "order_nulls_last_ascending", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO ORDER BY PESO_MEDIO", .expect = "4\n1\n2\n3"},
    {.name = "order_nulls_first_descending", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO ORDER BY PESO_MEDIO DESC", .expect = "3\n2\n1\n4"},

    // --- set operators ---
    {.name = "minus", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO MINUS SELECT SEQUENCIAL_PRODUTO FROM VORKA_PCP.LOTE_ENTRADA ORDER BY 1",
     .expect = "3\n4"},
    {.name = "union_all_first_names", .sql = "SELECT NUMERO_CAIXA CODBARRA, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 10 "
                                             "UNION ALL SELECT NUMERO_CAIXA, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 10",
     .expect = "000010\t10\n000010\t10", .columns = "CODBARRA\tID_LOTE_ENTRADA"},

    // --- outer-join marker ---
    {.name = "outer_join_marker_right",
     .sql = "SELECT L.ID_LOTE_ENTRADA, P.DESCRICAO FROM VORKA_PCP.LOTE_ENTRADA L, VORKA.PRODUTO P WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO(+) ORDER BY 1",
     .expect = "10\tPICANHA\n11\tPICANHA\n12\tALCATRA\n13\t"},
    {.name = "outer_join_marker_left",
     .sql = "SELECT P.SEQUENCIAL_PRODUTO, COUNT(L.ID_LOTE_ENTRADA) FROM VORKA.PRODUTO P, VORKA_PCP.LOTE_ENTRADA L "
            "WHERE L.SEQUENCIAL_PRODUTO(+) = P.SEQUENCIAL_PRODUTO GROUP BY P.SEQUENCIAL_PRODUTO ORDER BY 1",
     .expect = "1\t2\n2\t1\n3\t0\n4\t0"},
    {.name = "outer_join_constant_condition",
     .sql = "SELECT L.ID_LOTE_ENTRADA, P.DESCRICAO FROM VORKA_PCP.LOTE_ENTRADA L, VORKA.PRODUTO P "
            "WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO(+) AND P.DESCRICAO(+) = 'PICANHA' ORDER BY 1",
     .expect = "10\tPICANHA\n11\tPICANHA\n12\t\n13\t"},
    {.name = "outer_join_mixed_with_inner",
     .sql = "SELECT L.ID_LOTE_ENTRADA, P.DESCRICAO, T.NOME FROM VORKA_PCP.LOTE_ENTRADA L, VORKA.PRODUTO P, VORKA.T T "
            "WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND P.SEQUENCIAL_PRODUTO = T.ID(+) AND L.CANCELADO = 0 ORDER BY 1",
     .expect = "10\tPICANHA\t"},

    // --- other common select forms ---
    {.name = "group_by_having", .sql = "SELECT SEQUENCIAL_PRODUTO, SUM(PESO), COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA GROUP BY SEQUENCIAL_PRODUTO HAVING COUNT(*) > 1",
     .expect = "1\t40.25\t2"},
    {.name = "exists_subquery",
     .sql = "SELECT DESCRICAO FROM VORKA.PRODUTO P WHERE EXISTS (SELECT 1 FROM VORKA_PCP.LOTE_ENTRADA L "
            "WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND NVL(L.CANCELADO, 0) = 0) ORDER BY 1",
     .expect = "ALCATRA\nPICANHA"},
    {.name = "scalar_subquery", .sql = "SELECT (SELECT MAX(PESO) FROM VORKA_PCP.LOTE_ENTRADA) MAIOR FROM DUAL", .expect = "25", .columns = "MAIOR"},
    {.name = "like_is_case_sensitive", .sql = "SELECT COUNT(*) FROM VORKA.PRODUTO WHERE DESCRICAO LIKE 'pic%'", .expect = "0"},
    {.name = "like_asterisks_are_plain", .sql = "SELECT COUNT(*) FROM DUAL WHERE '*BDE*USER' LIKE '*BDE*%' AND 'XBDE*' NOT LIKE '*BDE*%'", .expect = "1"},
    {.name = "case_expression",
     .sql = "SELECT CASE WHEN PESO_MEDIO > 2 THEN 'G' WHEN PESO_MEDIO IS NULL THEN 'N' ELSE 'P' END FROM VORKA.PRODUTO ORDER BY SEQUENCIAL_PRODUTO",
     .expect = "P\nG\nN\nP"},

    // --- sequences ---
    {.name = "nextval_select", .sql = "SELECT VORKA.SQ_T.NEXTVAL SEQUENCIAL FROM DUAL", .expect = "1", .columns = "SEQUENCIAL"},
    {.name = "nextval_lower_case", .sql = "select vorka_pcp.sq_lote_entrada.nextval from dual", .expect = "100"},
    {.name = "nextval_in_insert", .sql = "INSERT INTO VORKA.T (ID, NOME, DATA) VALUES (VORKA.SQ_T.NEXTVAL, 'A', SYSDATE)",
     .check = "SELECT ID, NOME, DATA FROM VORKA.T", .checkRows = "1\tA\t15/03/2024 14:30:00"},
    {.name = "currval_before_nextval", .sql = "SELECT VORKA.SQ_T.CURRVAL FROM DUAL", .expect = "ORA-08002"},
    // one NEXTVAL per sequence per row, however often the row names it; CURRVAL beside it is that value
    {.name = "nextval_twice_in_one_row", .sql = "SELECT VORKA.SQ_T.NEXTVAL A, VORKA.SQ_T.NEXTVAL B, VORKA.SQ_T.CURRVAL C FROM DUAL",
     .expect = "1\t1\t1"},
    {.name = "currval_before_nextval_in_one_row", .sql = "SELECT VORKA.SQ_T.CURRVAL C, VORKA.SQ_T.NEXTVAL N FROM DUAL", .expect = "1\t1"},
    {.name = "nextval_per_row_of_a_table", .sql = "SELECT VORKA.SQ_T.NEXTVAL A, VORKA.SQ_T.NEXTVAL + 100 B FROM VORKA.PRODUTO",
     .expect = "1\t101\n2\t102\n3\t103\n4\t104"},
    {.name = "nextval_twice_in_insert", .sql = "INSERT INTO VORKA.T (ID, VALOR) VALUES (VORKA.SQ_T.NEXTVAL, VORKA.SQ_T.NEXTVAL * 10)",
     .check = "SELECT ID, VALOR FROM VORKA.T", .checkRows = "1\t10"},
    {.name = "nextval_per_row_of_insert_select",
     .sql = "INSERT INTO VORKA.T (ID, VALOR) SELECT VORKA.SQ_T.NEXTVAL, VORKA.SQ_T.NEXTVAL + SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO",
     .check = "SELECT ID, VALOR FROM VORKA.T ORDER BY ID", .checkRows = "1\t2\n2\t4\n3\t6\n4\t8"},
    {.name = "nextval_per_row_of_update",
     .sql = "UPDATE VORKA_PCP.LOTE_ENTRADA L SET SEQUENCIAL_PRODUTO = VORKA.SQ_T.NEXTVAL, CANCELADO = VORKA.SQ_T.NEXTVAL",
     .check = "SELECT COUNT(*), COUNT(DISTINCT SEQUENCIAL_PRODUTO), SUM(SEQUENCIAL_PRODUTO - CANCELADO), MAX(SEQUENCIAL_PRODUTO) FROM VORKA_PCP.LOTE_ENTRADA",
     .checkRows = "4\t4\t0\t4"},
    {.name = "nextval_per_execution_in_a_loop",
     .sql = "BEGIN FOR i IN 1..3 LOOP INSERT INTO VORKA.T (ID, VALOR) VALUES (VORKA.SQ_T.NEXTVAL, VORKA.SQ_T.CURRVAL); END LOOP; "
            ":R := VORKA.SQ_T.CURRVAL; END;",
     .binds = {nullOut("R")}, .check = "SELECT ID, VALOR FROM VORKA.T ORDER BY ID", .checkRows = "1\t1\n2\t2\n3\t3", .outs = {{"R", "3"}}},
    {.name = "unknown_sequence", .sql = "SELECT VORKA.SQ_NAO_EXISTE.NEXTVAL FROM DUAL", .expect = "ORA-02289"},

    // --- NUMBER is decimal ---
    {.name = "decimal_sums_and_differences",
     .sql = "SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 'Y' ELSE 'N' END, CASE WHEN 10.1 + 10.2 = 20.3 THEN 'Y' ELSE 'N' END, "
            "CASE WHEN 20.3 - 10.1 - 10.2 = 0 THEN 'Y' ELSE 'N' END, CASE WHEN 10.3 - 10.2 = 0.1 THEN 'Y' ELSE 'N' END FROM DUAL",
     .expect = "Y\tY\tY\tY"},
    {.name = "decimal_products_and_quotients",
     .sql = "SELECT CASE WHEN 1.1 * 3 = 3.3 THEN 'Y' ELSE 'N' END, CASE WHEN 0.3 / 3 = 0.1 THEN 'Y' ELSE 'N' END, "
            "CASE WHEN 3.3 / 1.1 = 3 THEN 'Y' ELSE 'N' END, CASE WHEN 1.005 * 1000 = 1005 THEN 'Y' ELSE 'N' END, "
            "CASE WHEN 0.1 * 0.1 = 0.01 THEN 'Y' ELSE 'N' END, CASE WHEN 1 / 3 * 3 = 1 THEN 'Y' ELSE 'N' END FROM DUAL",
     .expect = "Y\tY\tY\tY\tY\tN"},
    {.name = "decimal_comparison_in_where", .sql = "SELECT COUNT(*) N FROM DUAL WHERE 0.1 + 0.2 = 0.3", .expect = "1"},
    // long chains of additions: 250 tenths, forty ones, a NULL anywhere, whole numbers after a fraction
    {.name = "decimal_long_sum_chain", .sql = "SELECT 0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1+0.1, 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1, 1 + 2 + NULL + 3, 0.1 + 1 + 2 - 0.1 FROM DUAL",
     .expect = "25\t40\t\t3"},
    {.name = "decimal_column_arithmetic_in_where", .sql = "SELECT ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE PESO - 10.1 - 10.2 = 0.2",
     .expect = "10"},
    {.name = "decimal_returns_empty_a_box",
     .sql = "DECLARE v_saldo NUMBER := 20.3; BEGIN v_saldo := v_saldo - 10.1; v_saldo := v_saldo - 10.2; "
            "IF v_saldo = 0 THEN :R := 'ZERADA'; ELSE :R := TO_CHAR(v_saldo); END IF; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "ZERADA"}}},
    {.name = "decimal_plsql_if",
     .sql = "DECLARE a NUMBER := 0.1; b NUMBER := 0.2; v NUMBER := 0; BEGIN FOR i IN 1..10 LOOP v := v + a; END LOOP; "
            "IF a + b = 0.3 AND v = 1 THEN :R := 'Y'; ELSE :R := 'N'; END IF; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "Y"}}},
    {.name = "decimal_sum_of_many_thousandths",
     .sql = "BEGIN FOR i IN 1..1000 LOOP INSERT INTO VORKA.T (ID, VALOR) VALUES (i, 0.001); END LOOP; END;",
     .check = "SELECT CASE WHEN SUM(VALOR) = 1 THEN 'Y' ELSE 'N' END, CASE WHEN AVG(VALOR) = 0.001 THEN 'Y' ELSE 'N' END, "
              "CASE WHEN SUM(VALOR * 3) = 3 THEN 'Y' ELSE 'N' END FROM VORKA.T",
     .checkRows = "Y\tY\tY"},
    // a NULL bind keeps its declared type inside a block: NVL of two NULL numbers is a number
    {.name = "block_null_number_binds", .sql = "BEGIN INSERT INTO VORKA.T (ID, VALOR) VALUES (1, NVL(:A, :B)); END;",
     .binds = {nullOut("A"), nullOut("B")}, .check = "SELECT ID, NVL(VALOR, -1) FROM VORKA.T", .checkRows = "1\t-1"},
    {.name = "decimal_sum_of_three_decimal_weights",
     .sql = "BEGIN INSERT INTO VORKA.T (ID, VALOR) VALUES (1, 12.345); INSERT INTO VORKA.T (ID, VALOR) VALUES (2, 7.005); "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (3, 0.115); INSERT INTO VORKA.T (ID, VALOR) VALUES (4, 18.275); "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (5, 3.333); INSERT INTO VORKA.T (ID, VALOR) VALUES (6, 9.999); "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (7, 0.001); INSERT INTO VORKA.T (ID, VALOR) VALUES (8, 25.127); "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (9, -0.1); END;",
     .check = "SELECT COUNT(*) FROM VORKA.T HAVING SUM(VALOR) = 76.1 AND SUM(VALOR) - 76 = 0.1", .checkRows = "9"},
    {.name = "decimal_bound_double", .sql = "SELECT COUNT(*) FROM DUAL WHERE :P = 20.3 AND :P - 10.2 = 10.1",
     .expect = "1", .binds = {{"P", Variant(10.1 + 10.2)}}},
    {.name = "decimal_bound_double_in_plsql", .sql = "BEGIN IF :P = 20.3 THEN :R := 'Y'; ELSE :R := 'N'; END IF; END;",
     .binds = {{"P", Variant(10.1 + 10.2)}, nullOut("R", DataType::String)}, .outs = {{"R", "Y"}}},
    {.name = "decimal_round_trunc_at_the_half",
     .sql = "SELECT ROUND(1.005, 2), ROUND(2.675, 2), ROUND(-2.675, 2), ROUND(8.325, 2), ROUND(0.5), ROUND(-0.5), ROUND(2.5), "
            "TRUNC(2.675, 2), TRUNC(-2.675, 2), TRUNC(0.29 * 100), ROUND(1250, -2), TRUNC(1299.9, -2) FROM DUAL "
            "WHERE ROUND(1.005, 2) = 1.01 AND ROUND(2.675, 2) = 2.68 AND TRUNC(0.29 * 100) = 29",
     .expect = "1.01\t2.68\t-2.68\t8.33\t1\t-1\t3\t2.67\t-2.67\t29\t1300\t1200"},
    {.name = "decimal_to_char_at_the_half",
     .sql = "SELECT TO_CHAR(1.005, 'FM0.00'), TO_CHAR(2.675, 'FM0.00'), TO_CHAR(1234.5678, 'FM9G990D000', 'NLS_NUMERIC_CHARACTERS = '',.'''), "
            "TO_CHAR(0.1 + 0.2) FROM DUAL",
     .expect = "1.01\t2.68\t1.234,568\t.3"},
    {.name = "decimal_mod", .sql = "SELECT MOD(10.3, 0.1), MOD(7.5, 2), MOD(-7, 3) FROM DUAL", .expect = "0\t1.5\t-1"},
    {.name = "decimal_text_operands", .sql = "SELECT '0.1' + 0.2, '2' * 3, 10 - '0.3' FROM DUAL", .expect = "0.3\t6\t9.7"},
    {.name = "decimal_text_operand_not_a_number", .sql = "SELECT 'abc' * 3 FROM DUAL", .expect = "ORA-01722"},

    // --- server packages ---

    {.name = "package_function", .sql = "SELECT VORKA.PKG_TESTE.DOBRO(21) X, vorka.pkg_teste.dobro(1.25) FROM DUAL", .expect = "42\t2.5"},
    {.name = "package_function_with_column_arguments_unnamed",
     .sql = "SELECT vorka.pkg_teste.dobro(p.peso_medio), VORKA.PKG_TESTE.DOBRO(PESO_MEDIO + 1) FROM VORKA.PRODUTO P WHERE SEQUENCIAL_PRODUTO = 2",
     .expect = "4.5\t6.5", .columns = "VORKA.PKG_TESTE.DOBRO(P.PESO_M\tVORKA.PKG_TESTE.DOBRO(PESO_MED"},
    {.name = "function_with_column_argument_named_like_a_table",
     .sql = "SELECT VORKA.DOBRO_DO_VALOR_INFORMADO(PESO_MEDIO) FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 2 ORDER BY 1",
     .expect = "4.5", .columns = "VORKA.DOBRO_DO_VALOR_INFORMADO"},
    {.name = "package_function_of_binds_only",
     .sql = "SELECT VORKA.PKG_TESTE.DOBRO(:X), VORKA.PKG_TESTE.DOBRO(:N), VORKA.PKG_TESTE.DOBRO(:T) FROM DUAL",
     .expect = "4\t\t5", .binds = {{"X", Variant(2.0)}, nullOut("N"), {"T", Variant("2.5")}}},
    {.name = "package_function_of_a_bind_in_dml", .sql = "INSERT INTO VORKA.T (ID, VALOR) VALUES (1, VORKA.PKG_TESTE.DOBRO(:X))",
     .binds = {{"X", Variant(1.5)}}, .check = "SELECT ID, VALOR FROM VORKA.T", .checkRows = "1\t3"},
    {.name = "package_function_of_locals_in_block",
     .sql = "DECLARE x NUMBER; y NUMBER := 2; BEGIN :R := VORKA.PKG_TESTE.DOBRO(x); :S := VORKA.PKG_TESTE.DOBRO(y); END;",
     .binds = {nullOut("R"), nullOut("S")}, .outs = {{"R", ""}, {"S", "4"}}},
    // expressions of a block: numbers exact, NVL, || and package values as a statement gives them
    {.name = "block_expressions",
     .sql = "DECLARE a NUMBER := 0.1; b NUMBER := 0.2; n INTEGER := 7; t VARCHAR2(10); q NUMBER; BEGIN\n"
            "  :R := a + b; :S := n / 2; :T := -n * 3 - a; :U := 10 / 3; :V := NVL(t, 'vazio') || ' ' || n || NULL;\n"
            "  :W := NVL(q, 2.5) * VORKA.PKG_TESTE.DOBRO(n + 1) + VORKA.PKG_TESTE.V_VALOR; :X := NVL(:N, 1) - NVL(q, 0.25);\n"
            "END;",
     .binds = {nullOut("R"), nullOut("S"), nullOut("T"), nullOut("U"), {"V", Variant(), DataType::String}, nullOut("W"), nullOut("X"), nullOut("N")},
     .outs = {{"R", "0.3"}, {"S", "3.5"}, {"T", "-21.1"}, {"U", "3.33333333333333"}, {"V", "vazio 7"}, {"W", "47"}, {"X", "0.75"}}},
    {.name = "block_handler_catches_a_failed_insert",
     .sql = "BEGIN INSERT INTO VORKA.T (ID) VALUES (1);\n"
            "  BEGIN INSERT INTO VORKA.T (ID) VALUES (1); EXCEPTION WHEN DUP_VAL_ON_INDEX THEN NULL; END;\n"
            "  INSERT INTO VORKA.T (ID) VALUES (2); END;",
     .check = "SELECT ID FROM VORKA.T ORDER BY 1", .checkRows = "1\n2"},
    {.name = "block_division_by_zero", .sql = "DECLARE n NUMBER := 0; BEGIN :R := 1 / n; END;", .expect = "ORA-01476", .binds = {nullOut("R")}},
    {.name = "package_function_without_parentheses", .sql = "SELECT VORKA.PKG_TESTE.GET_VALOR V FROM DUAL", .expect = "7", .columns = "V"},
    {.name = "package_function_in_where", .sql = "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO * 2 = VORKA.PKG_TESTE.DOBRO(:S)",
     .expect = "2", .binds = {{"S", Variant(2.0)}}},
    {.name = "package_procedure_call", .sql = "BEGIN VORKA.PKG_TESTE.SET_VALOR(:V); END;", .binds = {{"V", Variant(11.0)}},
     .check = "SELECT VORKA.PKG_TESTE.GET_VALOR FROM DUAL", .checkRows = "11"},
    {.name = "package_procedure_out_bind", .sql = "BEGIN VORKA.PKG_TESTE.DIVIDE(7, 2, :Q); END;", .binds = {nullOut("Q")}, .outs = {{"Q", "3.5"}}},
    {.name = "package_procedure_out_local", .sql = "DECLARE q NUMBER; BEGIN vorka.pkg_teste.divide(9, :B, q); :R := q * 10; END;",
     .binds = {{"B", Variant(3.0)}, nullOut("R")}, .outs = {{"R", "30"}}},
    {.name = "package_variable_assign_and_read", .sql = "BEGIN VORKA.PKG_TESTE.V_FLAG := 1; :R := VORKA.PKG_TESTE.V_FLAG + 1; END;",
     .binds = {nullOut("R")}, .check = "SELECT VORKA.PKG_TESTE.GET_FLAG FROM DUAL", .checkRows = "1", .outs = {{"R", "2"}}},
    {.name = "package_variable_double_colon", .sql = "BEGIN VORKA.PKG_TESTE.V_FLAG ::= 3; END;",
     .check = "SELECT VORKA.PKG_TESTE.GET_FLAG FROM DUAL", .checkRows = "3"},
    {.name = "package_raises", .sql = "BEGIN VORKA.PKG_TESTE.FALHA('Caixa cancelada'); END;", .expect = "ORA-20002"},
    {.name = "package_unknown_in_select", .sql = "SELECT VORKA.PKG_NAO_EXISTE.F(1) FROM DUAL", .expect = "ORA-00904|ORA-06550"},
    {.name = "package_unknown_in_block", .sql = "BEGIN VORKA.PKG_NAO_EXISTE.P(1); END;", .expect = "ORA-06550|ORA-00904"},
    {.name = "package_wrong_argument_count", .sql = "SELECT VORKA.PKG_TESTE.DOBRO(1, 2) FROM DUAL", .expect = "ORA-00909|ORA-06550|ORA-06553"},

    // --- anonymous blocks ---
    {.name = "block_null", .sql = "BEGIN NULL; END;"},
    {.name = "block_lower_case_with_comments", .sql = " begin /*PRG# 7994*/\n   null; -- nada\n end; "},
    {.name = "block_if_branch", .sql = "DECLARE v NUMBER := :V; BEGIN IF v > 3 THEN :R := 'big'; ELSIF v > 1 THEN :R := 'mid'; ELSE :R := 'small'; END IF; END;",
     .binds = {{"V", Variant(5.0)}, nullOut("R", DataType::String)}, .outs = {{"R", "big"}}},
    {.name = "block_elsif_branch", .sql = "DECLARE v NUMBER := :V; BEGIN IF v > 3 THEN :R := 'big'; ELSIF v > 1 THEN :R := 'mid'; ELSE :R := 'small'; END IF; END;",
     .binds = {{"V", Variant(2.0)}, nullOut("R", DataType::String)}, .outs = {{"R", "mid"}}},
    {.name = "block_else_branch_on_null", .sql = "DECLARE v NUMBER := :V; BEGIN IF v > 3 THEN :R := 'big'; ELSIF v > 1 THEN :R := 'mid'; ELSE :R := 'small'; END IF; END;",
     .binds = {nullOut("V"), nullOut("R", DataType::String)}, .outs = {{"R", "small"}}},
    {.name = "block_null_is_not_different", .sql = "BEGIN IF :X <> 1 THEN :R := 'diferente'; ELSE :R := 'desconhecido'; END IF; END;",
     .binds = {nullOut("X"), nullOut("R", DataType::String)}, .outs = {{"R", "desconhecido"}}},
    {.name = "block_for_loop_sum",
     .sql = "DECLARE v NUMBER := 0; n INTEGER := 0; BEGIN FOR r IN (SELECT SEQUENCIAL_PRODUTO, PESO_MEDIO FROM VORKA.PRODUTO ORDER BY 1) LOOP "
            "v := v + NVL(r.PESO_MEDIO, 0); n := n + 1; END LOOP; :R := v; :N := n; END;",
     .binds = {nullOut("R"), nullOut("N")}, .outs = {{"R", "3.85"}, {"N", "4"}}},
    {.name = "block_for_loop_with_dml",
     .sql = "BEGIN FOR r IN (SELECT ID_LOTE_ENTRADA, PESO FROM VORKA_PCP.LOTE_ENTRADA WHERE NVL(CANCELADO, 0) = 0) LOOP "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (r.ID_LOTE_ENTRADA, r.PESO * 2); END LOOP; END;",
     .check = "SELECT ID, VALOR FROM VORKA.T ORDER BY ID", .checkRows = "10\t41\n12\t50\n13\t20"},
    {.name = "block_for_loop_bind_in_cursor",
     .sql = "DECLARE n NUMBER := 0; BEGIN FOR r IN (SELECT 1 FROM VORKA_PCP.LOTE_ENTRADA WHERE SEQUENCIAL_PRODUTO = :S) LOOP n := n + 1; END LOOP; :N := n; END;",
     .binds = {{"S", Variant(1.0)}, nullOut("N")}, .outs = {{"N", "2"}}},
    {.name = "block_select_into",
     .sql = "DECLARE d VARCHAR2(60); p NUMBER; BEGIN SELECT DESCRICAO, PESO_MEDIO INTO d, p FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = :S; :R := d || '/' || p; END;",
     .binds = {{"S", Variant(2.0)}, nullOut("R", DataType::String)}, .outs = {{"R", "ALCATRA/2.25"}}},
    {.name = "block_select_into_no_row", .sql = "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 99; END;",
     .expect = "ORA-01403"},
    {.name = "block_select_into_too_many_rows", .sql = "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO; END;",
     .expect = "ORA-01422"},
    {.name = "block_no_data_found_handler",
     .sql = "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 99; :R := 'achou'; "
            "EXCEPTION WHEN NO_DATA_FOUND THEN :R := 'nada'; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "nada"}}},
    {.name = "block_too_many_rows_handler",
     .sql = "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO; "
            "EXCEPTION WHEN TOO_MANY_ROWS THEN :R := 'muitos'; WHEN OTHERS THEN :R := 'outro'; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "muitos"}}},
    {.name = "block_raise_application_error", .sql = "BEGIN RAISE_APPLICATION_ERROR(-20001, 'Peso fora da faixa'); END;", .expect = "ORA-20001"},
    {.name = "block_nested_handler_continues",
     .sql = "BEGIN BEGIN RAISE_APPLICATION_ERROR(-20003, 'x'); EXCEPTION WHEN OTHERS THEN :R := 'tratado'; END; :R := :R || '+fim'; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "tratado+fim"}}},
    {.name = "block_nested_handler_disables_and_reraises",
     .sql = "BEGIN\n"
            "  BEGIN\n"
            "    VORKA.PKG_TESTE.LIGA_MODO;\n"
            "    VORKA.PKG_TESTE.V_FLAG ::= 1;\n"
            "    UPDATE VORKA.PRODUTO SET DESCRICAO = 'X' WHERE SEQUENCIAL_PRODUTO = 1;\n"
            "    RAISE_APPLICATION_ERROR(-20005, 'falhou');\n"
            "    VORKA.PKG_TESTE.DESLIGA_MODO;\n"
            "  EXCEPTION\n"
            "    WHEN OTHERS THEN\n"
            "      VORKA.PKG_TESTE.DESLIGA_MODO;\n"
            "      VORKA.PKG_TESTE.V_FLAG ::= 0;\n"
            "      RAISE;\n"
            "  END;\n"
            "END;",
     .expect = "ORA-20005",
     .check = "SELECT VORKA.PKG_TESTE.GET_FLAG, VORKA.PKG_TESTE.GET_MODO, DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1",
     .checkRows = "0\t0\tPICANHA"},
    {.name = "block_variable_scope", .sql = "DECLARE v NUMBER := 1; BEGIN DECLARE v NUMBER := 2; BEGIN :A := v; END; :B := v; END;",
     .binds = {nullOut("A"), nullOut("B")}, .outs = {{"A", "2"}, {"B", "1"}}},
    {.name = "block_select_into_bind", .sql = "BEGIN SELECT DESCRICAO INTO :R FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 1; END;",
     .binds = {nullOut("R", DataType::String)}, .outs = {{"R", "PICANHA"}}},
    {.name = "block_integer_variable_rounds", .sql = "DECLARE x INTEGER := 10; BEGIN x := x / 4; :R := x; END;",
     .binds = {nullOut("R")}, .outs = {{"R", "3"}}},
    {.name = "block_varchar2_overflow", .sql = "DECLARE s VARCHAR2(3); BEGIN s := 'abcdef'; END;", .expect = "ORA-06502"},
    {.name = "block_date_out_bind", .sql = "BEGIN :D := TRUNC(SYSDATE) + 1; END;", .binds = {nullOut("D", DataType::DateTime)}, .outs = {{"D", "16/03/2024"}}},
    {.name = "block_commit_inside", .sql = " BEGIN /*PRG# 7994*/\n   INSERT INTO VORKA.T (ID) VALUES (5); \n   COMMIT; \n END; ",
     .check = "SELECT COUNT(*) FROM VORKA.T", .checkRows = "1"},
    {.name = "block_bind_used_twice",
     .sql = "BEGIN UPDATE VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1, OBS = 'C' WHERE ID_LOTE_ENTRADA = :ID; "
            "INSERT INTO VORKA.T (ID, VALOR) VALUES (:id, :PESO); END;",
     .binds = {{"ID", Variant(12.0)}, {"PESO", Variant(25.5)}},
     .check = "SELECT T.ID, T.VALOR, L.CANCELADO, L.OBS FROM VORKA.T T, VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = T.ID",
     .checkRows = "12\t25.5\t1\tC"},
    {.name = "block_select_nextval_into",
     .sql = "DECLARE n NUMBER; BEGIN SELECT VORKA.SQ_T.NEXTVAL INTO n FROM DUAL; INSERT INTO VORKA.T (ID) VALUES (n); :R := n; END;",
     .binds = {nullOut("R")}, .check = "SELECT ID FROM VORKA.T", .checkRows = "1", .outs = {{"R", "1"}}},
    {.name = "block_user_and_sysdate_in_dml",
     .sql = "BEGIN UPDATE VORKA_PCP.LOTE_ENTRADA SET DATA_PRODUCAO = TRUNC(SYSDATE), OBS = TRIM(USER), CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA; END;",
     .binds = {{"ID_LOTE_ENTRADA", Variant(13.0)}},
     .check = "SELECT DATA_PRODUCAO, OBS, CANCELADO FROM VORKA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 13", .checkRows = "15/03/2024\tVORKA\t1"},
    {.name = "block_null_bind_updates_no_row",
     .sql = "BEGIN UPDATE VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA; END;", .binds = {nullOut("ID_LOTE_ENTRADA")},
     .check = "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1", .checkRows = "1"},

    // --- constraint and name errors ---
    {.name = "unique_violation_primary_key", .sql = "INSERT INTO VORKA.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO) VALUES (1, '9999')", .expect = "ORA-00001"},
    {.name = "unique_violation_index", .sql = "UPDATE VORKA.PRODUTO SET CODIGO_PRODUTO = '1001' WHERE SEQUENCIAL_PRODUTO = 2", .expect = "ORA-00001"},
    {.name = "not_null_insert", .sql = "INSERT INTO VORKA.T (NOME) VALUES ('sem id')", .expect = "ORA-01400"},
    {.name = "not_null_update", .sql = "UPDATE VORKA.PRODUTO SET CODIGO_PRODUTO = NULL WHERE SEQUENCIAL_PRODUTO = 1", .expect = "ORA-01407|ORA-01400"},
    {.name = "value_too_large", .sql = "INSERT INTO VORKA.T (ID, NOME) VALUES (1, RPAD('x', 41, 'x'))", .expect = "ORA-12899"},
    {.name = "unknown_table", .sql = "SELECT * FROM VORKA.NAO_EXISTE", .expect = "ORA-00942"},
    {.name = "unknown_schema", .sql = "SELECT 1 FROM XYZ.PRODUTO", .expect = "ORA-00942"},
    {.name = "unknown_table_in_dml", .sql = "DELETE VORKA.NAO_EXISTE", .expect = "ORA-00942"},
    {.name = "unknown_table_in_block", .sql = "BEGIN UPDATE VORKA.NAO_EXISTE SET X = 1; END;", .expect = "ORA-00942|ORA-06550"},
    {.name = "unknown_column", .sql = "SELECT XYZ FROM VORKA.PRODUTO", .expect = "ORA-00904"},
    {.name = "unknown_column_in_insert", .sql = "INSERT INTO VORKA.T (ID, XYZ) VALUES (1, 2)", .expect = "ORA-00904"},
    {.name = "unknown_function", .sql = "SELECT FOO(1) FROM DUAL", .expect = "ORA-00904"},
    {.name = "engine_function_is_not_oracle", .sql = "SELECT IFNULL(NULL, 1) FROM DUAL", .expect = "ORA-00904"},
    {.name = "engine_limit_is_not_oracle", .sql = "SELECT 1 FROM DUAL LIMIT 1", .expect = "ORA-009*"},

    // --- malformed text: an ORA error, never a crash ---
    {.name = "malformed_keyword", .sql = "SELEC 1 FROM DUAL", .expect = kMalformed},
    {.name = "malformed_missing_expression", .sql = "SELECT FROM DUAL", .expect = kMalformed},
    {.name = "malformed_missing_table", .sql = "SELECT 1 FROM", .expect = kMalformed},
    {.name = "malformed_open_parenthesis", .sql = "SELECT (1 FROM DUAL", .expect = kMalformed},
    {.name = "malformed_empty_where", .sql = "SELECT 1 FROM DUAL WHERE", .expect = kMalformed},
    {.name = "malformed_open_quote", .sql = "SELECT 'abc FROM DUAL", .expect = "ORA-01756|ORA-009*|ORA-017*"},
    // texts the lexer cannot end, and numbers beyond NUMBER's range: the server's own codes
    {.name = "malformed_open_comment", .sql = "SELECT 1 FROM DUAL /* fim", .expect = "ORA-01742"},
    {.name = "malformed_open_comment_in_block", .sql = "BEGIN NULL; /* END;", .expect = "ORA-01742"},
    {.name = "number_overflow", .sql = "SELECT 1e400 FROM DUAL", .expect = "ORA-01426"},
    {.name = "number_overflow_negative", .sql = "SELECT -1E400 FROM DUAL", .expect = "ORA-01426"},
    {.name = "number_overflow_beyond_number_range", .sql = "SELECT 1e126 FROM DUAL", .expect = "ORA-01426"},
    {.name = "number_overflow_in_block", .sql = "DECLARE n NUMBER; BEGIN n := 2.5e400; END;", .expect = "ORA-01426"},
    {.name = "number_underflow_is_zero", .sql = "SELECT 1e-400, 2.5E-131 FROM DUAL", .expect = "0\t0"},
    {.name = "number_exponent_in_range", .sql = "SELECT 1.5E3, 1.5e-3 FROM DUAL", .expect = "1500\t0.0015"},
    {.name = "malformed_two_statements", .sql = "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", .expect = kMalformed},
    {.name = "malformed_update", .sql = "UPDATE VORKA.T SET NOME = ('x' WHERE ID = 1", .expect = kMalformed},
    {.name = "malformed_empty_text", .sql = "", .expect = "ERROR"},
    {.name = "malformed_block_without_end", .sql = "BEGIN NULL;", .expect = kMalformed},
    {.name = "malformed_declare_missing_semicolon", .sql = "DECLARE x NUMBER BEGIN NULL; END;", .expect = kMalformed},
    {.name = "malformed_if_without_end_if", .sql = "BEGIN IF 1 = 1 THEN NULL; END; END;", .expect = kMalformed},
    {.name = "malformed_text_after_block", .sql = "BEGIN NULL; END; SELECT 1 FROM DUAL", .expect = kMalformed},
    {.name = "malformed_for_without_loop", .sql = "BEGIN FOR r IN (SELECT 1 FROM DUAL) NULL; END LOOP; END;", .expect = kMalformed},
};

bool isSelect(QString sql)
{
    static const QRegularExpression lead(QStringLiteral("^(\\s+|/\\*.*?\\*/|--[^\\n]*\\n)*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // remove() takes out every match, but without the multiline option ^ matches only at the very
    // start, so comments further inside are not touched.
    sql.remove(lead);
    // WITH starts a select with named subqueries, and an opening parenthesis a select in brackets.
    // A further statement form that returns rows must be added here, or it would be run with
    // ExecSQL.
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || sql.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive)
        || sql.startsWith(QLatin1Char('('));
}

// Hands one value of a case to the query through the setter for its kind, as a screen would. The
// conversions under test are therefore left to the library: a text "7" for a number column is not
// turned into a number here.
void bind(oradb::Query& q, const Bind& b)
{
    // Needs the statement's text to be set already, since the parameter is looked up by name. The
    // name comes without its colon, and it may be a number, as "1" for :1.
    oradb::Param& p = q.ParamByName(QString::fromUtf8(b.name));
    switch (b.value.kind()) {
    case Variant::Text: p.setAsString(b.value.toString()); break;
    case Variant::Int: p.setAsInteger(b.value.toInt()); break;
    // The double goes in unrounded. 10.1 + 10.2 is slightly below 20.3 in binary, and
    // decimal_bound_double expects :P = 20.3 to hold all the same.
    case Variant::Double: p.setAsFloat(b.value.toDouble()); break;
    case Variant::Date: p.setAsDateTime(b.value.toDateTime()); break;
    case Variant::Blob: p.setAsBlob(b.value.toBlob()); break;
    case Variant::Null:
        // There is no setter to imply a type for a null, so the type is set directly. It matters
        // even without a value: NVL(:A, :B) of two null numbers has to be a number to go into
        // VALOR. Unknown falls back to Float.
        p.dataType = b.type == DataType::Unknown ? DataType::Float : b.type;
        // Leaves the parameter null for the statement; when the block assigns it, runCase() reads
        // the result from this same field.
        p.Value = Variant();
        break;
    }
}

// True when the error matches one alternative of the expectation.
bool errorMatches(const oradb::Error& e, const QString& expect)
{
    // Accepts an error without any ORA number too, which is why malformed_empty_text uses it: no
    // particular code is expected for an empty text.
    if (expect == QLatin1String("ERROR")) return true;
    // The code is padded to five digits, as the expectations are written: 942 becomes ORA-00942,
    // 20001 stays ORA-20001.
    const QString code = QStringLiteral("ORA-%1").arg(e.code(), 5, 10, QLatin1Char('0'));
    for (const QString& alt : expect.split(QLatin1Char('|'))) {
        // With a trailing star the rest is a prefix: "ORA-018*" becomes "ORA-018" and accepts
        // ORA-01839 as well as ORA-01858. Without it the whole code must be equal. One matching
        // alternative is enough, so "ORA-01407|ORA-01400" passes with either.
        if (alt.endsWith(QLatin1Char('*')) ? code.startsWith(alt.chopped(1)) : code == alt) return true;
    }
    return false;
}

// Declared ahead of its definition because the tests of both build variants below call it.
void runCase(oradb::Session* s, const Case& c, const char* expectText);

#ifndef ORADB_SERVER_TESTS
// The embedded variant. GoogleTest creates a new fixture object for each case, so session and data
// are never shared between two rows of the table, and a case that fails halfway leaves nothing
// behind for the next one.
class Conformance : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Registered before the session is opened; the three fixtures of this file keep the same
        // order.
        registerTestPackage();
        s = fixtureSession();
    }
    // Owned by the fixture and released with it after the test; runCase() only borrows the
    // pointer.
    std::unique_ptr<oradb::Session> s;
};

// The expectation is passed separately from the case because the grant tests further down run one
// statement with two different expectations.
TEST_P(Conformance, Statement) { runCase(s.get(), GetParam(), GetParam().expect); }

#else
// The same cases on the PostgreSQL backend, in a scratch database of the tests' private server.
class ServerConformance : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        registerTestPackage();
        const PgServer& server = pgServer();
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body. That is why
        // the body may use s without testing it: it is null only in skipped tests.
        if (server.url.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << server.reason.toStdString();
        // The same fixture as in the embedded variant, addressed by the server's URL, so the
        // expected rows of the table hold for both.
        s = fixtureSession(server.url);
    }
    std::unique_ptr<oradb::Session> s;
};

// Every case gives the embedded backend's answer on the server too.
TEST_P(ServerConformance, Statement) { runCase(s.get(), GetParam(), GetParam().expect); }
#endif

// Runs one case and checks it in two stages. First the statement is bound and run, and either its
// rows, names and out parameters or its error are compared; then the check query looks at what is
// left in the database. No failure ends the function early: they are recorded, not thrown, so one
// run reports a wrong result and a wrong side effect together.
void runCase(oradb::Session* s, const Case& c, const char* expectText)
{
    // The texts contain accents, and this file is UTF-8. LENGTH('ação') is expected as 4; read
    // byte by byte as Latin-1 the word would have 6 characters.
    const QString sql = QString::fromUtf8(c.sql);
    const QString expect = QString::fromUtf8(expectText);
    // The expectation's own text decides between rows and error. Lists such as
    // "ORA-00942|ORA-06550" and prefixes such as "ORA-018*" also begin with "ORA-". In consequence
    // a select whose first value begins with "ORA-" cannot be described by a case.
    const bool wantsError = expect.startsWith(QLatin1String("ORA-")) || expect == QLatin1String("ERROR");

    // Declared outside the try block, so it lives until the function returns and a select's result
    // is still open while the check query runs on the same session.
    oradb::Query q(s);
    try {
        // Setting the text and binding belong inside the try block: a malformed text may be
        // refused here already, and that must count as the statement's error just like a failure
        // while running it.
        q.SQL.setText(sql);
        // After the text, since bind() looks each parameter up by its name.
        for (const Bind& b : c.binds) bind(q, b);
        // Open leaves the query active with its rows, which the comparison below relies on.
        // ExecSQL is for statements and blocks that return none.
        if (isSelect(sql))
            q.Open();
        else
            q.ExecSQL();
        // A statement that should have failed but ran is reported with the rows it gave, if there
        // are any, which usually shows what the text was taken to mean.
        if (wantsError) {
            ADD_FAILURE() << "expected " << expectText << ", statement succeeded"
                          << (q.Active() ? (" with rows:\n" + rowsText(q).toStdString()) : std::string());
        } else {
            // Only a select is compared with expect. For DML and blocks the field stays "" and is
            // not looked at, so such a case has to show its effect through check or outs;
            // otherwise it proves only that the statement runs. A select without rows is not ""
            // but "<no rows>", so the two cannot be confused.
            if (q.Active()) {
                EXPECT_EQ(rowsText(q), expect) << c.sql;
            }
            // Names are checked after the rows, and a difference in one does not hide a difference
            // in the other.
            if (c.columns) {
                EXPECT_EQ(columnsText(q), QString::fromUtf8(c.columns)) << c.sql;
            }
            // Reads each parameter back from the query that ran the block. After DIVIDE(7, 2, :Q)
            // the parameter Q must read "3.5". A parameter that the block never assigns keeps the
            // value it was bound with.
            for (const Out& o : c.outs)
                EXPECT_EQ(valueText(q.ParamByName(QString::fromUtf8(o.name)).Value), QString::fromUtf8(o.text)) << "bind :" << o.name;
        }
    } catch (const oradb::Error& e) {
        // The technical text is added because the message alone follows the server's wording and
        // may not show which engine statement failed.
        if (!wantsError)
            ADD_FAILURE() << "unexpected error " << e.what() << "\n  technical: " << e.technical().toStdString();
        else {
            // On a wrong code the message shows the accepted list as well as the error received,
            // so a new alternative can be judged from the output.
            EXPECT_TRUE(errorMatches(e, expect)) << "expected " << expectText << ", got " << e.what();
            // Errors without a number carry code 0 and need no prefix. All others must begin with
            // their own code in five digits, for example "ORA-00942: ", because the message is
            // what a user of the library gets to read.
            if (e.code() != 0) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-%1: ").arg(e.code(), 5, 10, QLatin1Char('0'))))
                    << "message without its ORA prefix: " << e.message().toStdString();
            }
        }
    } catch (const std::exception& e) {
        // Fails even where an error was expected: callers are meant to need a handler for
        // oradb::Error only. This handler has to stay after the more specific one, since handlers
        // are tried in the order they are written.
        ADD_FAILURE() << "error outside oradb::Error: " << e.what();
    }

    // Reached after success and after failure alike. This is how a case shows that a failed block
    // left the data as it was, and that a handled error did not undo the rows around it:
    // block_handler_catches_a_failed_insert must still find 1 and 2.
    if (c.check) {
        // A query of its own on the same session. It has to be the same session because some
        // effects live there and not in a table: after SET_VALOR(11) the check reads GET_VALOR and
        // expects 11.
        oradb::Query chk(s);
        chk.SQL.setText(QString::fromUtf8(c.check));
        // Its own try block, so that an error in the check is reported as such and not mistaken
        // for an error of the case's statement.
        try {
            chk.Open();
            // Adds the case's statement to the message, since the check query by itself does not
            // tell what was run before it.
            EXPECT_EQ(rowsText(chk), QString::fromUtf8(c.checkRows)) << "after: " << c.sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "check query failed: " << e.what();
        }
    }
}

// --- EXECUTE on packages: a logged-in user without the grant does not see the package, whether
// its routine runs in the client or (called with columns) as the server's function ---
struct GrantCase {
    // Used as the test's name, under the same restrictions as the names of the main table.
    const char* name;
    const char* sql;
    // The code depends on the kind of text: a select reports the package as an unknown name with
    // ORA-00904, a block fails to compile with ORA-06550.
    const char* withoutGrant;  // ORA code
    // With "" the block only has to run without an error, because runCase() compares rows of
    // selects alone.
    const char* withGrant;     // rows of a select, "" for a block
};

// Shows the case by name in GoogleTest's messages, as for the main table.
void PrintTo(const GrantCase& c, std::ostream* os) { *os << c.name; }

// Six statements, each run by both tests below, which makes twelve. DOBRO appears with a constant
// and with a column because the two calls take different routes to the routine, and each route has
// to respect the grant: 21 gives 42, and PESO_MEDIO 2.25 gives 4.5.
const GrantCase kGrantCases[] = {
    {"function_in_select", "SELECT VORKA.PKG_TESTE.DOBRO(21) FROM DUAL", "ORA-00904", "42"},
    {"function_with_column_argument", "SELECT VORKA.PKG_TESTE.DOBRO(PESO_MEDIO) D FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 2",
     "ORA-00904", "4.5"},
    {"function_without_parentheses", "SELECT VORKA.PKG_TESTE.GET_VALOR FROM DUAL", "ORA-00904", "7"},
    {"procedure_in_block", "BEGIN VORKA.PKG_TESTE.SET_VALOR(3); END;", "ORA-06550", ""},
    {"function_in_block_expression", "DECLARE x NUMBER; BEGIN x := VORKA.PKG_TESTE.DOBRO(2); END;", "ORA-06550", ""},
    {"variable_in_block", "BEGIN VORKA.PKG_TESTE.V_FLAG := 1; END;", "ORA-06550", ""},
};

// Works with two sessions on one database: the owner, who creates the user and gives the grants,
// and the user, who runs the statement. The user gets SELECT on PRODUTO in every test; without it
// the case that reads a column could fail because of the table, and the test would say nothing
// about the package.
class ExecuteGrants : public ::testing::TestWithParam<GrantCase> {
protected:
    // Leaves the user without EXECUTE on the package. TheGrantOpensThePackage adds that grant
    // itself, so both tests start from the same state.
    void SetUp() override
    {
        registerTestPackage();
#ifdef ORADB_SERVER_TESTS
        const PgServer& server = pgServer();
        // Skips before name and owner are set; the test bodies, which need both, are then not run.
        if (server.url.isEmpty()) GTEST_SKIP() << "no PostgreSQL server: " << server.reason.toStdString();
        name = server.url;
#else
        // An ASSERT in SetUp also keeps the test body from running, so no session is opened on a
        // path that does not exist.
        ASSERT_TRUE(dir.isValid());
        // A named file, since the owner and the user each open a session of their own on it. The
        // directory is new for each test, and no grant can carry over from one to the next.
        name = dir.filePath(QStringLiteral("grants.db"));
#endif
        // The fixture comes first: the GRANT below names VORKA.PRODUTO, which has to exist by
        // then.
        owner = fixtureSession(name);
#ifdef ORADB_SERVER_TESTS
        // the packages' grants outlive the fixture's schemas on the server
        owner->execNative(QStringLiteral("DELETE FROM oradb.object_grant WHERE grantee = '%1'").arg(user()));
#endif
        // The same fixed password is used again by login().
        owner->createUser(user(), QStringLiteral("senha"));
        owner->execute(QStringLiteral("GRANT SELECT ON VORKA.PRODUTO TO %1").arg(user()));
    }
#ifdef ORADB_SERVER_TESTS
    // users are the server's: this process's own, gone with it
    static void TearDownTestSuite()
    {
        // Without a server every test was skipped and no user was created, so there is nothing to
        // drop.
        if (pgServer().url.isEmpty()) return;
        auto admin = oradb::Session::openOwner(pgServer().url);
        // DROP OWNED BY has to come first: PostgreSQL refuses to drop a role that still owns
        // objects or holds privileges in the database. The single arg() fills in both places
        // marked %1.
        admin->execNative(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(user().toLower()));
    }
#endif
    // The process number keeps test programs that run side by side on one server from sharing a
    // user. It does not change while the process runs, so each call gives the same name. The
    // function is static because the clean-up after the last test has no fixture object.
    static QString user() { return QStringLiteral("USUARIO_%1").arg(::getpid()); }
    std::unique_ptr<oradb::Session> login()
    {
        // Opens the database by name, user and password, unlike openOwner(), so the session has
        // only the rights granted to that user.
        auto s = oradb::Session::open(name, user(), QStringLiteral("senha"));
        // This session does not come from fixtureSession(), so its clock is set here to the
        // fixture's time; a case with SYSDATE added to the table would otherwise depend on the day
        // it runs.
        s->freezeClock(fixtureNow());
        return s;
    }
    // Declared before owner, and members are destroyed in reverse order: the owner's session is
    // closed before the directory with its file is removed.
    QTemporaryDir dir;
    QString name;
    // Stays open through the test, because TheGrantOpensThePackage needs it to give the grant.
    std::unique_ptr<oradb::Session> owner;
};

TEST_P(ExecuteGrants, WithoutTheGrantThePackageIsUnknown)
{
    auto s = login();
    // Only name and sql are filled in; the expected code goes in as the third argument and the
    // case's own expect stays unused. Without binds, columns and check, the error is all that is
    // compared.
    runCase(s.get(), Case{.name = GetParam().name, .sql = GetParam().sql}, GetParam().withoutGrant);
}

TEST_P(ExecuteGrants, TheGrantOpensThePackage)
{
    // Given before the login, so the user's session has the right from its start. Whether a
    // session that is already open notices a new grant is not tested here.
    owner->execute(QStringLiteral("GRANT EXECUTE ON VORKA.PKG_TESTE TO %1").arg(user()));
    auto s = login();
    // The same text as in the test above, now with the rows it must give. Since nothing but the
    // grant differs, the pair shows that the error there came from the missing right and not from
    // the statement.
    runCase(s.get(), Case{.name = GetParam().name, .sql = GetParam().sql}, GetParam().withGrant);
}

// The function at the end names each test after its case, as in
// Packages/ExecuteGrants.TheGrantOpensThePackage/procedure_in_block. Without it the tests would be
// numbered, and a row added in the middle of the table would rename those after it.
INSTANTIATE_TEST_SUITE_P(Packages, ExecuteGrants, ::testing::ValuesIn(kGrantCases),
                         [](const ::testing::TestParamInfo<GrantCase>& info) { return std::string(info.param.name); });

// one table of cases, two backends: the embedded one here, the server in oradb_server_tests
#ifdef ORADB_SERVER_TESTS
INSTANTIATE_TEST_SUITE_P(Oracle, ServerConformance, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
#else
// Makes one test of each row, such as Oracle/Conformance.Statement/dual_star, so a single case can
// be run by a filter on its name. A new row in the table needs no change here.
INSTANTIATE_TEST_SUITE_P(Oracle, Conformance, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
#endif

}  // namespace
