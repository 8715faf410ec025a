/*
 * Checks the conversions between numbers or dates and text, in both directions. The separators are
 * process-wide variables, so a test first puts them in a known state, then compares exact strings
 * or expects an Exception for text that cannot be read. The tables cover rounding, mask sections
 * and date specifiers; the other checks change a separator and see whether the result follows.
 */
#include "platform/format/Format.h"

#include "platform/app/Exception.h"

#include "support/Support.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// The destructor goes back to the defaults, not to the values found at construction, so an outer
// guard would lose its separators when an inner one ends.
struct Separators {
    Separators(QChar dec, QChar thou) { DecimalSeparator = dec; ThousandSeparator = thou; }
    ~Separators() { resetFormatSettings(); }
};
}  // namespace

TEST(FormatFloat, MasksWithScaleSeparators) {
    Separators s('.', ',');
    // A negative section brings its own sign: -3.14159 with "0.00;(0.00)" gives (3.14) without a
    // minus. The zero section is chosen after rounding: 0.001 becomes 0.00 and so takes the third
    // one.
    struct Case { const char* mask; double value; const char* expected; } cases[] = {
        {"##,###,##0.000", 1234.5, "1,234.500"},
        {"##,###,##0.000", 0, "0.000"},
        {"##,###,##0.000", 1234567.8915, "1,234,567.892"},
        {"##,###,##0.000", -12.3456, "-12.346"},
        {"##,###,##0.000", 1.0005, "1.001"},      // decimal rounding, not binary
        {"##,###,##0.000", 2.675, "2.675"},
        {"0000", 7, "0007"},
        {"0000", 12345, "12345"},
        {"0000", 7.5, "0008"},                      // half away from zero
        {"0000", -7.5, "-0008"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1, "1"},                            // no separator without decimals
        {"#", 0, ""},
        {"Total:,0", 1234, "Total:1,234"},
        {"Total:,0", 0, "Total:0"},
        {"0.00;(0.00)", -3.14159, "(3.14)"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"'Peso: '0.000' kg'", 12.5, "Peso: 12.500 kg"},
        {"", 2.5, "2.5"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
            << c.mask << " " << c.value;
}

TEST(FormatFloat, ProcessSeparatorsAreUsed) {
    resetFormatSettings();  // ',' decimal, '.' thousands
    EXPECT_QEQ(FormatFloat("##,###,##0.000", 1234.5), "1.234,500");
    EXPECT_QEQ(FloatToStr(2.5), "2,5");
    EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("2.5"), Exception);
    // From here to the end of the test '.' is the decimal sign; blanks around the number are
    // accepted.
    Separators s('.', ',');
    EXPECT_DOUBLE_EQ(StrToFloat(" 12.75 "), 12.75);
    EXPECT_THROW(StrToFloat("abc"), Exception);
}

// Separators given to the call win over the process-wide ones, which the call leaves alone.
TEST(FormatFloat, SeparatorsOfTheCall) {
    const FormatSettings ponto{QLatin1Char('.'), QLatin1Char(',')};
    for (const QChar dec : {QLatin1Char(','), QLatin1Char('.')}) {
        Separators s(dec, dec == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','));
        EXPECT_QEQ(FormatFloat("##,###,##0.000", 1234.5, ponto), "1,234.500");
        EXPECT_QEQ(FormatFloat("", 2.5, ponto), "2.5");
        EXPECT_QEQ(FloatToStr(17.99, ponto), "17.99");
        // A default-constructed FormatSettings keeps the ',' decimal in both rounds, also in the
        // second, where the process uses '.'.
        EXPECT_QEQ(FormatFloat("0.00", -3.14159, FormatSettings{}), "-3,14");
        EXPECT_EQ(DecimalSeparator, dec);
    }
}

TEST(FormatDateTime, DelphiSpecifiers) {
    resetFormatSettings();
    // Dates count whole days and times are a fraction of a day, so the sum is 14:07:09.045 on 5
    // March.
    const double d = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct Case { const char* fmt; const char* expected; } cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"hh:nn:ss", "14:07:09"},
        {"dd/mm/yyyy hh:nn", "05/03/2024 14:07"},
        {"d/m/yy", "5/3/24"},
        {"hh:mm", "14:07"},  // m after h is minutes
        {"yyyymmdd", "20240305"},
        {"zzz", "045"},
        {"dd 'de' mmmm", "05 de março"},
        {"c", "05/03/2024 14:07:09"},
    };
    for (auto& c : cases) EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), d), QString::fromUtf8(c.expected)) << c.fmt;
    EXPECT_QEQ(DateToStr(EncodeDate(1899, 12, 30)), "30/12/1899");
    EXPECT_QEQ(FormatDateTime("c", EncodeDate(2024, 1, 2)), "02/01/2024");  // no time part at midnight
}

TEST(FormatDateTime, SeparatorsAndParsing) {
    resetFormatSettings();
    const double d = EncodeDate(2024, 12, 31);
    EXPECT_DOUBLE_EQ(StrToDate("31/12/2024"), d);
    EXPECT_DOUBLE_EQ(StrToDate("31/12/24"), d);
    // A day the month does not have is refused, not carried over into March.
    EXPECT_THROW(StrToDate("31/02/2024"), Exception);
    EXPECT_THROW(StrToDate("2024-12-31"), Exception);
    EXPECT_DOUBLE_EQ(StrToDateTime("31/12/2024 23:59:58"), d + EncodeTime(23, 59, 58));
    DateSeparator = '-';
    EXPECT_QEQ(DateToStr(d), "31-12-2024");
    // Restores '/' by hand, since no guard does it here and the last check expects it. That check
    // starts less than a microsecond before midnight: 1e-11 of a day is 0.00000086 s.
    resetFormatSettings();
    // a time that rounds up to midnight carries into the next day
    EXPECT_QEQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", d + 0.99999999999), "01/01/2025 00:00:00");
}
