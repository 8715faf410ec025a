// The Oracle built-ins installed into PostgreSQL (src/oradb/pg/compat.sql), through libpq on the
// private test server. Expected values are those the embedded engine gives for the same calls;
// numbers are compared without trailing zeros, dates in the server's text form.
#include "pg/pg_test_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct Case {
    const char* name;
    // Both statements of a SET pair travel in one string and so run on one connection, which is
    // what lets the setting reach the SELECT.
    const char* sql;     // one SELECT; or a SET followed by the SELECT
    // In decode_null_matches_null the text "1\t\tNULO\tVALOR" has an empty second cell, because
    // DECODE(1, 2, 'x') finds no match and has no default. NULL and an empty string look alike in
    // this form, so cases that care about the difference select IS NULL and expect "t".
    const char* expect;  // cells joined by tabs, rows by newlines, NULL as ""; or "ORA-nnnnn"
};

// Each row becomes one test, independent of the others' order. Some expected values follow from
// limits: 3000 + 1001 characters pass the 4000 limit and raise ORA-01489, but give 4001 once the
// session raises the limit. 'ação' takes 6 bytes in UTF-8 and fits a length of 6, while 'açãoo'
// takes 7 and does not. Quotients keep 15 significant digits, so 2 / 3 is 0.666666666666667 and
// three times that is 2.000000000000001. From 2 March 10:30 to 15 March 14:30 is 13 days and 4
// hours, hence 13.1666666666667 days or 316 hours.
const Case kCases[] = {
    // --- NVL, NVL2, DECODE ---
    {"nvl", "SELECT oradb.nvl(NULL::numeric, 0), oradb.nvl(0.1, 0), oradb.nvl('', 'SEM'), oradb.nvl('MAMINHA', 'SEM'), "
            "oradb.nvl(NULL::timestamp, timestamp '2024-03-15 00:00:00')",
     "0\t0.1\tSEM\tMAMINHA\t2024-03-15 00:00:00"},
    {"nvl2", "SELECT oradb.nvl2(NULL::numeric, 'S', 'N'), oradb.nvl2(5, 'S', 'N'), oradb.nvl2(''::text, 1, 0)", "N\tS\t0"},
    {"decode_values", "SELECT oradb.decode(n, 1, 'UM', 2, 'DOIS', 'OUTRO') FROM (VALUES (1), (2), (3), (NULL)) v(n)", "UM\nDOIS\nOUTRO\nOUTRO"},
    {"decode_null_matches_null",
     "SELECT oradb.decode(NULL::numeric, NULL, 1, 0), oradb.decode(1, 2, 'x'), oradb.decode(''::text, NULL, 'NULO', 'VALOR'), "
     "oradb.decode('a', '', 'NULO', 'VALOR')",
     "1\t\tNULO\tVALOR"},
    {"decode_mixed_number_types", "SELECT oradb.decode(3.0, 1, 10, 3, 20.5, 0), oradb.decode(0::numeric, 0, 12, 7)", "20.5\t12"},
    {"decode_dates", "SELECT oradb.decode(timestamp '2024-03-15 10:00:00', timestamp '2024-03-15 10:00:00', 'HOJE', 'OUTRO')", "HOJE"},
    {"decode_result_empty_is_null", "SELECT oradb.decode(1, 1, '', 'x') IS NULL", "t"},

    // --- concatenation ---
    {"concat", "SELECT oradb.ora_concat('A', NULL, 'B'), oradb.ora_concat('N', oradb.ora_text(5)), oradb.ora_concat(oradb.ora_text(1), oradb.ora_text(2)), "
               "oradb.ora_concat('X', oradb.ora_text(2.50)), oradb.ora_concat('', NULL) IS NULL",
     "AB\tN5\t12\tX2.5\tt"},
    {"concat_date_in_session_model", "SELECT oradb.ora_concat('Data: ', oradb.ora_text(timestamp '2024-03-15 14:30:00'))", "Data: 15/03/2024"},
    {"number_text_as_oracle_prints_it", "SELECT oradb.ora_text(0.5), oradb.ora_text(-0.25), oradb.ora_text(10.000), oradb.ora_text(-3)", ".5\t-.25\t10\t-3"},
    {"concat_too_long", "SELECT oradb.ora_concat(repeat('x', 3000), repeat('y', 1001))", "ORA-01489"},
    {"concat_limit_of_the_session", "SET oradb.text_limit = 32767; SELECT length(oradb.ora_concat(repeat('x', 3000), repeat('y', 1001)))", "4001"},

    // --- arithmetic ---
    {"date_plus_minus_days",
     "SELECT oradb.ora_date_add(t, 1), oradb.ora_date_sub(t, 0.5), oradb.ora_date_add(oradb.trunc(t), 30) "
     "FROM (SELECT timestamp '2024-03-15 14:30:00' t) s",
     "2024-03-16 14:30:00\t2024-03-15 02:30:00\t2024-04-14 00:00:00"},
    {"date_minus_date",
     "SELECT oradb.ora_date_diff(timestamp '2024-03-15 00:00:00', timestamp '2024-03-01 00:00:00'), "
     "oradb.ora_date_diff(timestamp '2024-03-15 14:30:00', timestamp '2024-03-02 10:30:00'), "
     "oradb.ora_date_diff(timestamp '2024-03-10 08:00:00', timestamp '2024-03-01 00:00:00'), "
     "oradb.trunc(oradb.ora_date_diff(timestamp '2024-03-15 14:30:00', timestamp '2024-03-02 10:30:00') * 24)",
     "14\t13.1666666666667\t9.33333333333333\t316"},
    {"division", "SELECT oradb.ora_div(1, 3), oradb.ora_div(10, 4), oradb.ora_div(2, 3) * 3", "0.333333333333333\t2.5\t2.000000000000001"},
    {"division_by_zero", "SELECT oradb.ora_div(1, 0)", "ORA-01476"},
    {"mod", "SELECT oradb.ora_mod(10.3, 0.1), oradb.ora_mod(7.5, 2), oradb.ora_mod(-7, 3), oradb.ora_mod(5, 0)", "0\t1.5\t-1\t5"},
    {"greatest_least_null_wins", "SELECT oradb.ora_greatest(1, 5, 3), oradb.ora_least('b', 'a'), oradb.ora_greatest(1, NULL, 3) IS NULL", "5\ta\tt"},
    {"roots_and_powers", "SELECT oradb.ora_sqrt(2), oradb.ora_power(2, 10), oradb.ora_sign(-4.5), oradb.ora_floor(-1.5), oradb.ora_ceil(1.2)",
     "1.4142135623731\t1024\t-1\t-2\t2"},

    // --- TRUNC and ROUND ---
    {"trunc_round_numbers",
     "SELECT oradb.trunc(15.79), oradb.trunc(15.79, 1), oradb.trunc(-1.5), oradb.round(2.5), oradb.round(-2.5), "
     "oradb.round(15.786, 2), oradb.round(1234.5, -2)",
     "15\t15.7\t-1\t3\t-3\t15.79\t1200"},
    {"round_trunc_at_the_half",
     "SELECT oradb.round(1.005, 2), oradb.round(2.675, 2), oradb.round(-2.675, 2), oradb.round(8.325, 2), oradb.round(0.5), "
     "oradb.round(-0.5), oradb.trunc(2.675, 2), oradb.trunc(-2.675, 2), oradb.trunc(0.29 * 100), oradb.round(1250, -2), "
     "oradb.trunc(1299.9, -2), oradb.round(0.285, 2)",
     "1.01\t2.68\t-2.68\t8.33\t1\t-1\t2.67\t-2.67\t29\t1300\t1200\t0.29"},
    {"round_trunc_null_places", "SELECT oradb.round(2.5, NULL) IS NULL, oradb.trunc(2.5, NULL) IS NULL", "t\tt"},
    {"trunc_round_dates",
     "SELECT oradb.trunc(t, 'MM'), oradb.round(t), oradb.trunc(t), oradb.trunc(t, 'YYYY'), oradb.trunc(t, 'HH24'), "
     "oradb.trunc(t, 'D'), oradb.round(timestamp '2024-03-15 11:59:59') FROM (SELECT timestamp '2024-03-15 14:30:45' t) s",
     "2024-03-01 00:00:00\t2024-03-16 00:00:00\t2024-03-15 00:00:00\t2024-01-01 00:00:00\t2024-03-15 14:00:00\t"
     "2024-03-10 00:00:00\t2024-03-15 00:00:00"},
    {"trunc_date_bad_model", "SELECT oradb.trunc(timestamp '2024-03-15 14:30:00', 'XX')", "ORA-01898"},

    // --- TO_CHAR of dates ---
    {"to_char_dates",
     "SELECT oradb.to_char(t, 'DD/MM/YYYY'), oradb.to_char(t, 'HH24:MI'), oradb.to_char(t, 'HH24:MI:SS'), "
     "oradb.to_char(t, 'DD/MM/YYYY HH24:MI:SS'), oradb.to_char(t, 'YYYYMMDD'), oradb.to_char(t, 'DD/MM/YY'), oradb.to_char(t) "
     "FROM (SELECT timestamp '2024-03-15 14:30:00' t) s",
     "15/03/2024\t14:30\t14:30:00\t15/03/2024 14:30:00\t20240315\t15/03/24\t15/03/2024"},
    {"to_char_date_names",
     "SELECT oradb.to_char(t, 'Day, fmDD Month YYYY'), oradb.to_char(t, 'DY MON'), oradb.to_char(t, 'dy mon'), "
     "oradb.to_char(t, 'fmHH:MI AM'), oradb.to_char(t, 'D DDD J SSSSS'), oradb.to_char(t, '\"Dia\" DD') "
     "FROM (SELECT timestamp '2024-03-15 14:30:00' t) s",
     "Friday   , 15 March 2024\tFRI MAR\tfri mar\t2:30 PM\t6 075 2460385 52200\tDia 15"},
    {"to_char_date_session_model", "SET oradb.nls_date_format = 'YYYY-MM-DD HH24:MI'; SELECT oradb.to_char(timestamp '2024-03-15 14:30:00')",
     "2024-03-15 14:30"},
    {"to_char_date_bad_model", "SELECT oradb.to_char(timestamp '2024-03-15 14:30:00', 'DD/QQ')", "ORA-01821"},

    // --- TO_CHAR of numbers ---
    {"to_char_numbers",
     "SELECT oradb.to_char(123), oradb.to_char(2.5), oradb.to_char(7, 'FM000'), oradb.to_char(1234.5, 'FM9999990.00'), "
     "oradb.to_char(12.3, 'FM990.000'), oradb.to_char(-3, 'FM990')",
     "123\t2.5\t007\t1234.50\t12.300\t-3"},
    {"to_char_nls_argument",
     "SELECT oradb.to_char(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS = '',.'''), oradb.to_char(1234.5, '9G990D00', 'nls_numeric_characters='',.'''), "
     "oradb.to_char(1234.5, 'FM9G990D00'), oradb.to_char(1234.5, 'FM9,990.00', 'NLS_NUMERIC_CHARACTERS = '',.''')",
     "1.234,50\t 1.234,50\t1,234.50\t1,234.50"},
    {"to_char_nls_argument_invalid", "SELECT oradb.to_char(1.5, '9D9', 'NLS_NUMERIC_CHARACTERS = ''..''')", "ORA-12702"},
    {"to_char_nls_of_the_session", "SET oradb.nls_numeric_characters = ',.'; SELECT oradb.to_char(1234.5, 'FM9G990D00'), oradb.to_char(2.5)",
     "1.234,50\t2,5"},
    {"to_char_number_sign_position", "SELECT oradb.to_char(5, '000'), oradb.to_char(0.5), oradb.to_char(-1234.5, '9G990D00'), oradb.to_char(-0.001, 'FM0.00')",
     " 005\t.5\t-1,234.50\t0.00"},
    {"to_char_at_the_half",
     "SELECT oradb.to_char(1.005, 'FM0.00'), oradb.to_char(2.675, 'FM0.00'), "
     "oradb.to_char(1234.5678, 'FM9G990D000', 'NLS_NUMERIC_CHARACTERS = '',.'''), oradb.to_char(0.1 + 0.2), oradb.to_char(5, 'FM999.99')",
     "1.01\t2.68\t1.234,568\t.3\t5."},
    {"to_char_overflow", "SELECT oradb.to_char(12345, '999'), oradb.to_char(0.25, '9.9')", "####\t  .3"},
    {"to_char_text_is_itself", "SELECT oradb.to_char('abc'), oradb.to_char(''::text) IS NULL", "abc\tt"},

    // --- TO_DATE and TO_NUMBER ---
    {"to_date",
     "SELECT oradb.to_date('15/03/2024', 'DD/MM/YYYY'), oradb.to_date('15/03/2024 08:05', 'DD/MM/YYYY HH24:MI'), "
     "oradb.to_date('20240102', 'YYYYMMDD'), oradb.to_date('', 'DD/MM/YYYY') IS NULL, oradb.to_date('15/03/2024'), "
     "oradb.to_date('15/03/2024', 'DD/MM/YYYY HH24:MI:SS'), oradb.to_date('15/03/24', 'DD/MM/YY')",
     "2024-03-15 00:00:00\t2024-03-15 08:05:00\t2024-01-02 00:00:00\tt\t2024-03-15 00:00:00\t2024-03-15 00:00:00\t2024-03-15 00:00:00"},
    {"to_date_names_and_half_days",
     "SELECT oradb.to_date('15-MAR-2024', 'DD-MON-YYYY'), oradb.to_date('15 march 2024', 'DD MONTH YYYY'), "
     "oradb.to_date('15/03/2024 03:15 PM', 'DD/MM/YYYY HH:MI AM'), oradb.to_date('15/03/2024 12:10 AM', 'DD/MM/YYYY HH:MI AM'), "
     "oradb.to_date('15.03.2024', 'DD/MM/YYYY'), oradb.to_date('15/03/99', 'DD/MM/RR')",
     "2024-03-15 00:00:00\t2024-03-15 00:00:00\t2024-03-15 15:15:00\t2024-03-15 00:10:00\t2024-03-15 00:00:00\t1999-03-15 00:00:00"},
    {"to_date_of_a_date_or_day_number",
     "SELECT oradb.ora_to_date(timestamp '2024-03-15 10:00:00'), oradb.ora_to_date(45366.5)",
     "2024-03-15 10:00:00\t2024-03-15 12:00:00"},
    {"to_date_invalid_day", "SELECT oradb.to_date('31/02/2024', 'DD/MM/YYYY')", "ORA-01839"},
    {"to_date_invalid_month", "SELECT oradb.to_date('15/13/2024', 'DD/MM/YYYY')", "ORA-01843"},
    {"to_date_invalid_hour", "SELECT oradb.to_date('15/03/2024 25:00', 'DD/MM/YYYY HH24:MI')", "ORA-01850"},
    {"to_date_not_a_date", "SELECT oradb.to_date('abc', 'DD/MM/YYYY')", "ORA-01861"},
    {"to_date_trailing_text", "SELECT oradb.to_date('15/03/2024 xyz', 'DD/MM/YYYY')", "ORA-01861"},
    {"to_number", "SELECT oradb.to_number('12.5'), oradb.to_number('-3'), oradb.to_number('') IS NULL, oradb.to_number(' 1e3 '), oradb.to_number('.5')",
     "12.5\t-3\tt\t1000\t0.5"},
    {"to_number_invalid", "SELECT oradb.to_number('12a')", "ORA-01722"},
    {"to_number_not_a_number_word", "SELECT oradb.to_number('NaN')", "ORA-01722"},

    // --- text functions ---
    {"substr",
     "SELECT oradb.substr('ABCDEF', 2, 3), oradb.substr('ABCDEF', -2), oradb.substr('ABCDEF', 0, 2), oradb.substr('ABC', 5) IS NULL, "
     "oradb.substr('ABCDEF', 3), oradb.substr('ABCDEF', 2, 0) IS NULL, oradb.substr('ABC', -5) IS NULL, oradb.substr('ABCDEF', 2.9, 2.9)",
     "BCD\tEF\tAB\tt\tCDEF\tt\tt\tBC"},
    {"instr",
     "SELECT oradb.instr('ABCABC', 'C'), oradb.instr('ABCABC', 'C', 4), oradb.instr('ABC', 'Z'), oradb.instr('ABCABC', 'B', 1, 2), "
     "oradb.instr('ABCABC', 'B', -1), oradb.instr('ABCABC', 'B', -1, 2), oradb.instr('ABCABC', 'B', -1, 3), oradb.instr('AAA', 'AA', 1, 2), "
     "oradb.instr('ABC', '') IS NULL, oradb.instr('ABC', 'A', 0)",
     "3\t6\t0\t5\t5\t2\t0\t2\tt\t0"},
    {"instr_occurrence_out_of_range", "SELECT oradb.instr('ABC', 'A', 1, 0)", "ORA-01428"},
    {"length", "SELECT oradb.length('ABC'), oradb.length('') IS NULL, oradb.length('ação'), oradb.length(oradb.ora_text(12.5))", "3\tt\t4\t4"},
    {"upper_lower_initcap",
     "SELECT oradb.ora_upper('picanha'), oradb.ora_lower('ALCATRA'), oradb.ora_upper('ação'), oradb.ora_lower('AÇÃO'), oradb.ora_initcap('fraldinha da costela')",
     "PICANHA\talcatra\tAÇÃO\tação\tFraldinha Da Costela"},
    {"trims",
     "SELECT oradb.ora_concat('[', oradb.ora_trim('  a b  '), ']'), oradb.ora_trim('   ') IS NULL, oradb.ora_ltrim('xxa', 'x'), "
     "oradb.ora_concat('[', oradb.ora_rtrim('a  '), ']'), oradb.ora_ltrim('  a'), oradb.ora_rtrim('a00', '0'), oradb.ora_trim('abc', NULL) IS NULL",
     "[a b]\tt\ta\t[a]\ta\ta\tt"},
    {"pads",
     "SELECT oradb.lpad('7', 3, '0'), oradb.lpad('12345', 3), oradb.rpad('ab', 4, '*'), oradb.ora_concat('[', oradb.lpad(oradb.ora_text(5), 4), ']'), "
     "oradb.ora_concat(oradb.rpad('x', 3), '|'), oradb.lpad('x', 0) IS NULL, oradb.lpad('x', 3, '') IS NULL, oradb.rpad('ab', 5, 'xy')",
     "007\t123\tab**\t[   5]\tx  |\tt\tt\tabxyx"},
    {"pad_capped_at_the_limit", "SELECT length(oradb.lpad('x', 1e300, 'ab'))", "4000"},
    {"replace",
     "SELECT oradb.ora_replace('a-b-c', '-', '/'), oradb.ora_replace('abc', 'b'), oradb.ora_replace('abc', 'b', ''), oradb.ora_replace('abc', NULL), "
     "oradb.ora_replace('b', 'b') IS NULL",
     "a/b/c\tac\tac\tabc\tt"},
    {"replace_too_long", "SELECT oradb.ora_replace(repeat('a', 2000), 'a', 'bbb')", "ORA-01489"},
    {"translate_chr_ascii", "SELECT oradb.ora_translate('a-b.c', '-.', '/'), oradb.ora_chr(65), oradb.ora_ascii('Ação'), oradb.ora_ascii('') IS NULL",
     "a/bc\tA\t65\tt"},

    // --- month arithmetic ---
    {"add_months",
     "SELECT oradb.add_months(timestamp '2024-01-31 10:00:00', 1), oradb.add_months(timestamp '2024-02-29 00:00:00', 1), "
     "oradb.add_months(timestamp '2024-01-15 10:00:00', -2), oradb.add_months(timestamp '2024-01-15 00:00:00', 1.9)",
     "2024-02-29 10:00:00\t2024-03-31 00:00:00\t2023-11-15 10:00:00\t2024-02-15 00:00:00"},
    {"last_day", "SELECT oradb.last_day(timestamp '2024-02-10 08:00:00'), oradb.last_day(timestamp '2023-12-31 00:00:00')",
     "2024-02-29 08:00:00\t2023-12-31 00:00:00"},
    {"months_between",
     "SELECT oradb.months_between(timestamp '2024-03-15 00:00:00', timestamp '2024-02-01 00:00:00'), "
     "oradb.months_between(timestamp '2024-03-31 00:00:00', timestamp '2024-02-29 00:00:00'), "
     "oradb.months_between(timestamp '2024-01-15 00:00:00', timestamp '2024-03-15 12:00:00'), "
     "oradb.months_between(timestamp '2024-03-02 12:00:00', timestamp '2024-03-01 00:00:00')",
     "1.45161290322581\t1\t-2\t0.0483870967741935"},

    // --- column checks ---
    {"not_null", "SELECT oradb.ora_not_null(NULL::numeric, 'VORKA_PCP.LOTE_ENTRADA', 'PESO')", "ORA-01400"},
    {"not_null_empty_text", "SELECT oradb.ora_not_null(''::text, 'VORKA_PCP.LOTE_ENTRADA', 'OBS')", "ORA-01400"},
    {"check_length", "SELECT oradb.ora_check_len('ação', 6, 'X', 'Y'), oradb.ora_check_len('açãoo', 6, 'X', 'Y')", "ORA-12899"},
};

// GoogleTest finds this overload by argument lookup, so it has to stay in the namespace of Case.
// Without it a failing test would show its parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Brings numeric text to one form, since PostgreSQL keeps the scale of a numeric: "2.50" becomes
// "2.5", "10.000" becomes "10", and "0.1" stays as it is.
std::string normalisedNumber(std::string s)
{
    // Zeros may be cut just after a decimal point: without this test "1200" would shrink to "12",
    // and "1.5e10" would lose a digit of its exponent.
    if (s.find('.') == std::string::npos || s.find_first_of("eE") != std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The loop stops at the point when all decimals were zeros, so "10.000" is "10." here and the
    // point goes as well.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The type number PostgreSQL's catalogue gives to numeric, as PQftype reports it for a result
// column.
constexpr Oid kNumericOid = 1700;

// Reads a whole file into memory. A file that cannot be opened gives an empty string rather than
// an exception, so the caller has to check for that.
std::string readFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the rows of kCases against one scratch database that the whole suite shares. The script is
// installed once for the suite, while each test opens a connection of its own.
class PgCompat : public ::testing::TestWithParam<Case> {
public:
    // GoogleTest calls this once before the suite's first test, which spares each case the cost of
    // creating a database and installing the script.
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<pgtest::ScratchDatabase>("compat");
        // Local to the setup, so this connection is gone before the first case opens its own.
        pgtest::Connection c(db_->url());
        const std::string script = readFile(DESOSSA_PG_COMPAT_SQL);
        // Stops the setup with the path in the message. Going on would leave the functions
        // uninstalled and bury the cause under a failure in each case.
        ASSERT_FALSE(script.empty()) << DESOSSA_PG_COMPAT_SQL;
        // installing again over an installed copy must work (every schema upgrade runs it)
        c.exec(script);
        c.exec(script);
    }
    // Releases the database while the test program is still running, not during static
    // destruction. The cases' connections have ended by then, because each lives inside its test
    // body; PostgreSQL does not normally drop a database that still has sessions.
    static void TearDownTestSuite() { db_.reset(); }

protected:
    // Static because GoogleTest builds a new fixture object for each test and the suite-level
    // setup has no object at all.
    static std::unique_ptr<pgtest::ScratchDatabase> db_;
};
std::unique_ptr<pgtest::ScratchDatabase> PgCompat::db_;

// Runs the row's SQL, flattens the answer or the error into one string, and compares that with the
// expected text. Both outcomes share the variable got, so an unexpected error appears in the
// failure message in place of the cells.
TEST_P(PgCompat, GivesTheEmbeddedEnginesResult)
{
    const Case& c = GetParam();
    // A new connection per case keeps a SET to its own case: the ',.' separators of
    // to_char_nls_of_the_session would otherwise change the number texts of later rows.
    pgtest::Connection conn(db_->url());
    // PQexec accepts several statements in one string and returns the last result. If one of them
    // fails the rest do not run, and the result is that error.
    PGresult* r = PQexec(conn.get(), c.sql);
    // the last result of a SET; SELECT pair is the select's
    const std::string expect = c.expect;
    std::string got;
    // A SELECT reports this status even when it returns no rows, in which case got stays empty.
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(r); ++row) {
            // Separators go before each row and cell except the first, so nothing trails at the
            // end: the four rows of decode_values give "UM\nDOIS\nOUTRO\nOUTRO".
            if (row) got += '\n';
            for (int col = 0; col < PQnfields(r); ++col) {
                if (col) got += '\t';
                // Comes after the tab has been added, so a NULL leaves an empty cell and the cells
                // after it keep their place.
                if (PQgetisnull(r, row, col)) continue;
                // Copies the text, because the pointer belongs to the result and is no longer
                // valid after PQclear.
                std::string v = PQgetvalue(r, row, col);
                // The column's type decides, not the look of the value: to_char(12.3, 'FM990.000')
                // returns text, and its "12.300" has to keep the zeros that a numeric column would
                // lose.
                got += PQftype(r, col) == kNumericOid ? normalisedNumber(v) : v;
            }
        }
    } else {
        // The message is copied as well, so it outlives the result freed below.
        got = PQresultErrorMessage(r);
    }
    // Frees the result once on both paths, after the last read from it and before the checks; got
    // and expect hold their own text.
    PQclear(r);
    // An rfind limited to position 0 is a prefix test. An expected text starting with "ORA-" marks
    // a case that has to fail on the server.
    if (expect.rfind("ORA-", 0) == 0) {
        // Checks the start of the message alone, for example "ERROR:  ORA-01476:", and leaves the
        // wording after it free. The two spaces are the server's own format, and the colon makes
        // sure the code ends there. If the SELECT succeeds, got holds its cells and the check
        // fails.
        EXPECT_EQ(got.rfind("ERROR:  " + expect + ":", 0), 0u) << got;
    } else {
        EXPECT_EQ(got, expect);
    }
}

// Makes one test per row and ends its name with the row's, as in
// Builtins/PgCompat.GivesTheEmbeddedEnginesResult/nvl, so a single case can be picked with a
// filter. For this the names in kCases must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Builtins, PgCompat, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
