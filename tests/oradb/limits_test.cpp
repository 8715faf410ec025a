// Hostile texts: nesting, operator chains and huge results end in ORA errors, never in a crash;
// texts just inside the limits still run.
#include "fuzz/seeds.h"
#include "oradb_test_util.h"

#include <gtest/gtest.h>

using namespace oradbtest;

namespace {

// Brings the repetition helper to QString, so that the literals around it in the case tables join
// by QString's own operators. The parts used here are plain ASCII, which the UTF-8 conversion
// leaves as they are.
QString rep(const char* part, int n) { return QString::fromStdString(repeated(part, n)); }

// The value, or the error with the engine's detail so a failure shows its cause.
QString valueOrError(oradb::Session& s, const QString& sql)
{
    try {
        return valueText(s.scalar(sql));
    } catch (const oradb::Error& e) {
        // The detail is cut to 300 characters to keep a failure readable. Only the layer's own
        // error type is turned into text; another exception leaves the function and fails the test
        // through gtest.
        return e.message() + " / " + e.technical().left(300);
    }
}

// Runs the statement for its error alone. Zero stands for "no error", so a case that expects a
// non-zero code also fails when the statement is accepted.
int errorCode(oradb::Session& s, const QString& sql)
{
    try {
        s.execute(sql);
    } catch (const oradb::Error& e) {
        return e.code();
    }
    return 0;
}

// The cases share one session on purpose: a refusal that damaged it would show up in the cases
// after it or in the final scalar. Code 36 is expected for depth and length, code 1489 for strings
// that grow too long. Those last cases sit just past the edge or well over it: 4000 + 1
// characters, 4000 * 2 = 8000, and 32767 + 1 in PL/SQL.
TEST(Limits, DeepNestingAndLongChainsAreRefused)
{
    auto s = fixtureSession();
    const struct {
        const char* what;
        QString sql;
        int code;
    } cases[] = {
        {"10,000 parentheses", "SELECT " + rep("(", 10000) + "1" + rep(")", 10000) + " FROM DUAL", 36},
        {"20,000-term sum", "SELECT 1" + rep(" + 1", 20000) + " FROM DUAL", 36},
        {"20,000-term concatenation", "SELECT 'a'" + rep(" || 'a'", 20000) + " FROM DUAL", 36},
        {"20,000 ANDs", "SELECT 1 FROM DUAL WHERE 1 = 1" + rep(" AND 1 = 1", 20000), 36},
        {"10,000 NOTs", "SELECT 1 FROM DUAL WHERE " + rep("NOT ", 10000) + "1 = 1", 36},
        {"10,000 signs", "SELECT " + rep("- ", 10000) + "1 FROM DUAL", 36},
        {"10,000 IS NULL", "SELECT 1 FROM DUAL WHERE 1" + rep(" IS NULL", 10000), 36},
        {"10,000 nested NVL", "SELECT " + rep("NVL(", 10000) + "1" + rep(", 2)", 10000) + " FROM DUAL", 36},
        {"5,000 nested CASE", "SELECT " + rep("CASE WHEN 1 = 1 THEN ", 5000) + "1" + rep(" END", 5000) + " FROM DUAL", 36},
        {"5,000 scalar subqueries", "SELECT " + rep("(SELECT ", 5000) + "1" + rep(" FROM DUAL)", 5000) + " FROM DUAL", 36},
        {"5,000 IN subqueries", "SELECT 1 FROM DUAL WHERE 1 IN " + rep("(SELECT 1 FROM DUAL WHERE 1 IN ", 5000) + "(1)" + rep(")", 5000), 36},
        {"5,000 inline views", "SELECT * FROM " + rep("(SELECT * FROM ", 5000) + "DUAL" + rep(")", 5000), 36},
        {"5,000 nested blocks", rep("BEGIN ", 5000) + "NULL;" + rep(" END;", 5000), 36},
        {"5,000 nested IFs", "BEGIN " + rep("IF 1 = 1 THEN ", 5000) + "NULL;" + rep(" END IF;", 5000) + " END;", 36},
        {"PL/SQL initial value", "DECLARE v NUMBER := " + rep("(", 10000) + "1" + rep(")", 10000) + "; BEGIN NULL; END;", 36},
        {"SQL concatenation past 4000", "SELECT RPAD('x', 4000) || 'y' FROM DUAL", 1489},
        {"SQL REPLACE past 4000", "SELECT REPLACE(RPAD('x', 4000, 'x'), 'x', 'xx') FROM DUAL", 1489},
        {"PL/SQL concatenation past 32767", "DECLARE v VARCHAR2(32767); BEGIN v := RPAD('x', 32767) || 'y'; END;", 1489},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorCode(*s, c.sql), c.code);
    }
    // what the parser lets through but the engine cannot nest ends in the same error
    EXPECT_EQ(errorCode(*s, "SELECT 1" + rep(" * 1", 200) + " FROM DUAL"), 36);
    // Forty levels fail here while eight levels run in the next test, so the limit for nested
    // scalar subqueries lies between the two. Likewise 200 multiplications are refused above,
    // though a sum of 200 terms is accepted below.
    EXPECT_EQ(errorCode(*s, "SELECT " + rep("(SELECT ", 40) + "4" + rep(" FROM DUAL)", 40) + " FROM DUAL"), 36);
    // the session is still usable afterwards
    EXPECT_EQ(s->scalar("SELECT 1 + 1 FROM DUAL").toInt(), 2);
}

// The counterpart of the refusals: a limit set too low fails here. Expected values follow from the
// counts: 1 plus 199 further ones is 200, and 3999 characters plus one is exactly 4000, one less
// than the concatenation refused above. Each NVL passes its first argument on because 3 is not
// null. RPAD and LPAD shorten an oversized count to 4000 instead of raising an error.
TEST(Limits, TextsWithinTheLimitsRun)
{
    auto s = fixtureSession();
    const struct {
        const char* what;
        QString sql;
        QString expected;
    } cases[] = {
        {"60 parentheses", "SELECT " + rep("(", 60) + "7" + rep(")", 60) + " FROM DUAL", "7"},
        {"200-term sum (one call for the whole chain)", "SELECT 1" + rep(" + 1", 199) + " FROM DUAL", "200"},
        {"200-term concatenation", "SELECT LENGTH('a'" + rep(" || 'a'", 199) + ") FROM DUAL", "200"},
        {"20 nested NVL", "SELECT " + rep("NVL(", 20) + "3" + rep(", 2)", 20) + " FROM DUAL", "3"},
        {"8 nested subqueries", "SELECT " + rep("(SELECT ", 8) + "4" + rep(" FROM DUAL)", 8) + " FROM DUAL", "4"},
        {"RPAD capped at 4000 in SQL", "SELECT LENGTH(RPAD('x', 2000000000)) FROM DUAL", "4000"},
        {"LPAD of a huge count capped", "SELECT LENGTH(LPAD('x', 1e125, 'ab')) FROM DUAL", "4000"},
        {"concatenation of exactly 4000", "SELECT LENGTH(RPAD('x', 3999) || 'y') FROM DUAL", "4000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueOrError(*s, c.sql), c.expected);
    }
    // PL/SQL expressions reach 32767
    oradb::Query q(s.get());
    // The requested 40000 is cut to 32767, which just fits the variable. In a SELECT the same
    // function stops at 4000, so the cap depends on where the expression is evaluated.
    q.SQL.setText("DECLARE v VARCHAR2(32767); BEGIN v := RPAD('x', 40000); :R := LENGTH(v); END;");
    // Makes R a numeric bind before the block runs. The zero is only a starting value, and the
    // block's assignment replaces it.
    q.ParamByName("R").setAsFloat(0);
    q.ExecSQL();
    EXPECT_EQ(valueText(q.ParamByName("R").Value), "32767");
}

}  // namespace
