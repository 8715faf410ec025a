// Oracle built-in functions as engine functions. Text results that would be empty are NULL,
// as in Oracle.
#include "decimal.h"
#include "session_p.h"


#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace oradb {

namespace {

SessionPrivate* sess(sqlite3_context* c) { return static_cast<SessionPrivate*>(sqlite3_user_data(c)); }

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
QString text(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return numberText(sqlite3_value_double(v));
    const unsigned char* t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v)) : QString();
}
void resultText(sqlite3_context* c, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(c);
        return;
    }
    QByteArray b = s.toUtf8();
    sqlite3_result_text(c, b.constData(), b.size(), SQLITE_TRANSIENT);
}
void resultNumber(sqlite3_context* c, double d)
{
    if (std::isnan(d) || std::isinf(d)) {
        sqlite3_result_error(c, "ORA-01426: numeric overflow", -1);
        return;
    }
    if (d == std::trunc(d) && std::fabs(d) < 9e15) sqlite3_result_int64(c, sqlite3_int64(d));
    else sqlite3_result_double(c, decimal::round15(d));
}
void raise(sqlite3_context* c, const Error& e)
{
    SessionPrivate* d = sess(c);
    if (d) d->pendingError = e;
    QByteArray m = e.message().toUtf8();
    sqlite3_result_error(c, m.constData(), m.size());
}

// Numeric value of an argument; text is converted as Oracle does (ORA-01722 when it is no number,
// raised to the function's guard).
bool number(sqlite3_context*, sqlite3_value* v, double& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    case SQLITE_NULL: return false;
    default: {
        bool ok = false;
        QString t = text(v).trimmed();
        out = t.toDouble(&ok);
        if (!ok) throw Error::ora(1722, QStringLiteral("invalid number"), t);
        return true;
    }
    }
}

template <class F>
void guarded(sqlite3_context* c, F f)
{
    try {
        f();
    } catch (const Error& e) {
        raise(c, e);
    } catch (const std::exception& e) {
        raise(c, Error::ora(600, QStringLiteral("internal error code, arguments: [%1]").arg(QString::fromUtf8(e.what()))));
    }
}

#define FN(name) void name(sqlite3_context* c, int argc, sqlite3_value** argv)
#define GUARD guarded(c, [&]

// Numbers as the server turns them into text: "0.5" is ".5".
QString oraNumberText(double d)
{
    QString s = numberText(d);
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}
QString sqlText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return oraNumberText(sqlite3_value_double(v));
    return text(v);
}

int textLimit(sqlite3_context* c)
{
    SessionPrivate* d = sess(c);
    return d ? d->textLimit : 4000;
}
void raiseTooLong(sqlite3_context* c, qint64 chars)
{
    raise(c, Error::ora(1489, QStringLiteral("result of string concatenation is too long"),
                        QStringLiteral("%1 characters, limit %2 bytes").arg(chars).arg(textLimit(c))));
}
// A text result longer than the server allows is refused as the server refuses it.
bool tooLong(sqlite3_context* c, const QString& s)
{
    const int limit = textLimit(c);
    if (s.size() <= limit / 3 || s.toUtf8().size() <= limit) return false;
    raiseTooLong(c, s.size());
    return true;
}

FN(fConcat)
{
    QString s;
    for (int i = 0; i < argc; ++i)
        if (!isNull(argv[i])) s += sqlText(argv[i]);
    if (!tooLong(c, s)) resultText(c, s);
}

FN(fNotNull)
{
    if (isNull(argv[0])) {
        raise(c, Error::ora(1400, QStringLiteral("cannot insert NULL into (%1.\"%2\")").arg(text(argv[1]), text(argv[2]))));
        return;
    }
    sqlite3_result_value(c, argv[0]);
}

FN(fCheckLen)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const int max = sqlite3_value_int(argv[1]);
        const QString s = text(argv[0]);
        const int bytes = sqlite3_value_bytes(argv[0]);
        if (bytes > max) {
            raise(c, Error::ora(12899, QStringLiteral("value too large for column %1.\"%2\" (actual: %3, maximum: %4)")
                                           .arg(text(argv[2]), text(argv[3])).arg(bytes).arg(max)));
            return;
        }
    }
    sqlite3_result_value(c, argv[0]);
}

FN(fDateDiff)
{
    GUARD {
        double a, b;
        if (!number(c, argv[0], a) || !number(c, argv[1], b)) { sqlite3_result_null(c); return; }
        // in whole milliseconds, so the difference carries no day-number rounding noise
        qint64 ms = std::llround(a * 86400000.0) - std::llround(b * 86400000.0);
        resultNumber(c, double(ms) / 86400000.0);
    });
}

FN(fDiv)
{
    GUARD {
        double a, b;
        if (!number(c, argv[0], a) || !number(c, argv[1], b)) { sqlite3_result_null(c); return; }
        if (b == 0) throw Error::ora(1476, QStringLiteral("divisor is equal to zero"));
        resultNumber(c, decimal::div(a, b));
    });
}

// + - * on decimal values; whole numbers stay integers while they fit.
template <bool (*Exact)(sqlite3_int64, sqlite3_int64, sqlite3_int64*), double (*Dec)(double, double)>
void arith(sqlite3_context* c, int, sqlite3_value** argv)
{
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        sqlite3_int64 r;
        if (!Exact(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r)) {
            sqlite3_result_int64(c, r);
            return;
        }
    }
    GUARD {
        double a, b;
        number(c, argv[0], a);
        number(c, argv[1], b);
        resultNumber(c, Dec(a, b));
    });
}
bool addOverflow(sqlite3_int64 a, sqlite3_int64 b, sqlite3_int64* r) { return __builtin_add_overflow(a, b, r); }

// a + b + c ... folded from the left exactly as nested ORA_ADD calls would be.
FN(fAddN)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(c);
            return;
        }
    GUARD {
        bool exact = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
        sqlite3_int64 n = exact ? sqlite3_value_int64(argv[0]) : 0;
        double d = 0;
        if (!exact) number(c, argv[0], d);
        for (int i = 1; i < argc; ++i) {
            sqlite3_int64 sum;
            if (exact && sqlite3_value_type(argv[i]) == SQLITE_INTEGER
                && !__builtin_add_overflow(n, sqlite3_value_int64(argv[i]), &sum)) {
                n = sum;
                continue;
            }
            if (exact) {
                d = double(n);
                exact = false;
            }
            double b;
            number(c, argv[i], b);
            d = decimal::add(d, b);
        }
        if (exact) sqlite3_result_int64(c, n);
        else resultNumber(c, d);
    });
}
bool subOverflow(sqlite3_int64 a, sqlite3_int64 b, sqlite3_int64* r) { return __builtin_sub_overflow(a, b, r); }
bool mulOverflow(sqlite3_int64 a, sqlite3_int64 b, sqlite3_int64* r) { return __builtin_mul_overflow(a, b, r); }

// A number brought to its decimal value (results of the engine's own window aggregates).
FN(fNum)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) resultNumber(c, sqlite3_value_double(argv[0]));
    else sqlite3_result_value(c, argv[0]);
}

// SUM and AVG add the terms' decimal values exactly.
struct SumCtx {
    bool started;
    sqlite3_int64 count;
    decimal::Sum sum;
};
SumCtx* sumContext(sqlite3_context* c, bool create)
{
    // the engine's buffer is zeroed but only 8-byte aligned; the sum needs 16
    void* raw = sqlite3_aggregate_context(c, create ? int(sizeof(SumCtx) + alignof(SumCtx)) : 0);
    if (!raw) return nullptr;
    auto* s = reinterpret_cast<SumCtx*>((reinterpret_cast<quintptr>(raw) + alignof(SumCtx) - 1) & ~quintptr(alignof(SumCtx) - 1));
    if (!s->started) {

        new (s) SumCtx{true, 0, decimal::Sum()};
    }
    return s;
}
void sumStep(sqlite3_context* c, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return;
    SumCtx* s = sumContext(c, true);
    if (!s) return;
    ++s->count;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        s->sum.add((long long)sqlite3_value_int64(argv[0]));
        return;
    }
    GUARD {
        double v;
        number(c, argv[0], v);
        s->sum.add(v);
    });
}
void sumFinal(sqlite3_context* c)
{
    SumCtx* s = sumContext(c, false);
    if (!s || s->count == 0) { sqlite3_result_null(c); return; }
    if (s->sum.integral()) { sqlite3_result_int64(c, s->sum.integer()); return; }
    resultNumber(c, s->sum.value());
}
void avgFinal(sqlite3_context* c)
{
    SumCtx* s = sumContext(c, false);
    if (!s || s->count == 0) { sqlite3_result_null(c); return; }
    resultNumber(c, decimal::div(s->sum.value(), double(s->count)));
}

FN(fSysdate) { sqlite3_result_double(c, sess(c)->now()); }
FN(fUser) { resultText(c, sess(c)->user); }

FN(fNextval)
{
    GUARD {
        SessionPrivate* d = sess(c);
        const QString seq = text(argv[0]);
        ExecFrame* f = d->running;
        if (!f || argc < 2) {
            resultNumber(c, double(d->nextval(seq)));
            return;
        }
        // the same row of the same statement asks again: same value
        const sqlite3_int64 key = sqlite3_value_int64(argv[1]);
        for (ExecFrame::Seq& s : f->seqs) {
            if (s.name != seq) continue;
            if (s.key != key) {
                s.value = d->nextval(seq);
                s.key = key;
            }
            sqlite3_result_int64(c, s.value);
            return;
        }
        const qint64 v = d->nextval(seq);
        f->seqs.push_back({seq, key, v});
        sqlite3_result_int64(c, v);
    });
}
FN(fCurrval)
{
    GUARD {
        QString seq = text(argv[0]);
        auto it = sess(c)->currval.constFind(seq);
        if (it == sess(c)->currval.constEnd())
            throw Error::ora(8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(seq));
        resultNumber(c, double(it.value()));
    });
}

Variant fromValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT: return Variant(text(v));
    case SQLITE_BLOB: return Variant::blob(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default: return Variant();
    }
}
void resultVariant(sqlite3_context* c, const Variant& v)
{
    switch (v.kind()) {
    case Variant::Null: sqlite3_result_null(c); break;
    case Variant::Int: sqlite3_result_int64(c, v.toInt()); break;
    case Variant::Double:
    case Variant::Date: sqlite3_result_double(c, v.toDouble()); break;
    case Variant::Text: resultText(c, v.toString()); break;
    case Variant::Blob: {
        QByteArray b = v.toBlob();
        sqlite3_result_blob(c, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

FN(fCall)
{
    GUARD {
        const QString name = text(argv[0]);
        const RoutineInfo* r = findRoutine(name);
        if (!r) throw Error::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(name));
        std::vector<Variant> args;
        for (int i = 1; i < argc; ++i) args.push_back(fromValue(argv[i]));
        SessionPrivate* d = sess(c);
        DepthGuard depth(d->depth);
        DefinerGuard definer(d->definer);
        resultVariant(c, r->fn(*d->q, args));
    });
}
FN(fPkgVar) { GUARD { resultVariant(c, sess(c)->pkgVar(text(argv[0]))); }); }

// The decimal and group characters of an NLS parameter text ("NLS_NUMERIC_CHARACTERS = ',.'").
QString numericCharacters(const QString& param)
{
    static const QRegularExpression re(QStringLiteral("^\\s*NLS_NUMERIC_CHARACTERS\\s*=\\s*'(.)(.)'\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(param);
    const QString chars = m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
    if (chars.size() != 2 || chars[0] == chars[1] || chars[0].isDigit() || chars[1].isDigit() || QStringLiteral("+-<>").contains(chars[0]) ||
        QStringLiteral("+-<>").contains(chars[1]))
        throw Error::ora(12702, QStringLiteral("invalid NLS parameter string used in SQL function"), param);
    return chars;
}

FN(fToCharDate)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        QString fmt = argc > 1 && !isNull(argv[1]) ? text(argv[1]) : sess(c)->nlsDateFormat;
        resultText(c, formatDate(d, fmt));
    });
}
FN(fToCharNum)
{
    GUARD {
        if (isNull(argv[0])) { sqlite3_result_null(c); return; }
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && argc == 1) { resultText(c, text(argv[0])); return; }
        double d;
        number(c, argv[0], d);
        QString nls = sess(c)->nlsNumericCharacters;
        if (argc > 2) {
            if (isNull(argv[2])) { sqlite3_result_null(c); return; }
            nls = numericCharacters(text(argv[2]));
        }
        if (argc > 1 && !isNull(argv[1])) resultText(c, formatNumber(d, text(argv[1]), nls));
        else resultText(c, oraNumberText(d).replace(QLatin1Char('.'), nls[0]));
    });
}
FN(fToDate)
{
    GUARD {
        if (isNull(argv[0])) { sqlite3_result_null(c); return; }
        int t = sqlite3_value_type(argv[0]);
        if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) { sqlite3_result_double(c, sqlite3_value_double(argv[0])); return; }
        QString fmt = argc > 1 && !isNull(argv[1]) ? text(argv[1]) : sess(c)->nlsDateFormat;
        auto d = parseDate(text(argv[0]), fmt);
        if (!d) throw Error::ora(1861, QStringLiteral("literal does not match format string"), text(argv[0]) + QStringLiteral(" / ") + fmt);
        sqlite3_result_double(c, *d);
    });
}
FN(fToNumber)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        resultNumber(c, d);
    });
}

// The unit a date format model of TRUNC/ROUND names.
enum class DateUnit { Day, Month, Year, Quarter, Hour, Minute, Week, IsoWeek, YearWeek, MonthWeek };

DateUnit dateUnit(const QString& model)
{
    static const QHash<QString, DateUnit> units{
        {"", DateUnit::Day},        {"DD", DateUnit::Day},       {"DDD", DateUnit::Day},      {"J", DateUnit::Day},
        {"MM", DateUnit::Month},    {"MON", DateUnit::Month},    {"MONTH", DateUnit::Month},  {"RM", DateUnit::Month},
        {"YYYY", DateUnit::Year},   {"SYYYY", DateUnit::Year},   {"YEAR", DateUnit::Year},    {"SYEAR", DateUnit::Year},
        {"YYY", DateUnit::Year},    {"YY", DateUnit::Year},      {"Y", DateUnit::Year},       {"Q", DateUnit::Quarter},
        {"HH", DateUnit::Hour},     {"HH12", DateUnit::Hour},    {"HH24", DateUnit::Hour},    {"MI", DateUnit::Minute},
        {"D", DateUnit::Week},      {"DY", DateUnit::Week},      {"DAY", DateUnit::Week},     {"IW", DateUnit::IsoWeek},
        {"WW", DateUnit::YearWeek}, {"W", DateUnit::MonthWeek}};
    const auto it = units.constFind(model.trimmed().toUpper());
    if (it == units.constEnd()) throw Error::ora(1898, QStringLiteral("too many precision specifiers"), model);
    return it.value();
}

double truncDate(double d, const QString& model)
{
    const DateUnit unit = dateUnit(model);
    const QDate date = fromDays(d).date();
    const double day = std::floor(d);
    switch (unit) {
    case DateUnit::Day: return day;
    case DateUnit::Month: return encodeDate(date.year(), date.month(), 1);
    case DateUnit::Year: return encodeDate(date.year(), 1, 1);
    case DateUnit::Quarter: return encodeDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
    case DateUnit::Hour: return std::floor(d * 24 + 1e-9) / 24;
    case DateUnit::Minute: return std::floor(d * 1440 + 1e-9) / 1440;
    case DateUnit::Week: return day - (date.dayOfWeek() % 7);  // weeks start on Sunday
    case DateUnit::IsoWeek: return day - (date.dayOfWeek() - 1);
    // weeks counted from the first day of the year / of the month
    case DateUnit::YearWeek: return day - std::fmod(day - encodeDate(date.year(), 1, 1), 7.0);
    case DateUnit::MonthWeek: return day - std::fmod(day - encodeDate(date.year(), date.month(), 1), 7.0);
    }
    return day;
}

// Oracle's ROUND of a date: the month rounds up from the 16th, the year from July 1st, the quarter
// from the 16th of its second month, a week from the middle of its fourth day.
double roundDate(double d, const QString& model)
{
    const DateUnit unit = dateUnit(model);
    const QDate date = fromDays(d).date();
    switch (unit) {
    case DateUnit::Day: return std::floor(d + 0.5);
    case DateUnit::Hour: return std::floor(d * 24 + 0.5 + 1e-9) / 24;
    case DateUnit::Minute: return std::floor(d * 1440 + 0.5 + 1e-9) / 1440;
    case DateUnit::Month: {
        const QDate first(date.year(), date.month(), 1);
        return encodeDate(first.year(), first.month(), 1) + (date.day() >= 16 ? first.daysInMonth() : 0);
    }
    case DateUnit::Year: return encodeDate(date.year() + (date.month() >= 7 ? 1 : 0), 1, 1);
    case DateUnit::Quarter: {
        const int inQuarter = (date.month() - 1) % 3;
        const QDate start = QDate(date.year(), date.month() - inQuarter, 1).addMonths(inQuarter == 2 || (inQuarter == 1 && date.day() >= 16) ? 3 : 0);
        return encodeDate(start.year(), start.month(), 1);
    }
    case DateUnit::Week:
    case DateUnit::IsoWeek:
    case DateUnit::YearWeek:
    case DateUnit::MonthWeek: {
        const double start = truncDate(d, model);
        return d - start >= 3.5 - 1e-9 ? start + 7 : start;
    }
    }
    return d;
}

FN(fTruncDate)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        sqlite3_result_double(c, truncDate(d, argc > 1 ? text(argv[1]) : QString()));
    });
}
FN(fRoundDate)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        sqlite3_result_double(c, roundDate(d, argc > 1 && !isNull(argv[1]) ? text(argv[1]) : QString()));
    });
}
FN(fTruncNum)
{
    GUARD {
        double d, p = 0;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        if (argc > 1 && !number(c, argv[1], p)) { sqlite3_result_null(c); return; }
        resultNumber(c, decimal::trunc(d, int(std::trunc(p))));
    });
}
FN(fRoundNum)
{
    GUARD {
        double d, p = 0;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        if (argc > 1 && !number(c, argv[1], p)) { sqlite3_result_null(c); return; }
        // half away from zero, on the decimal value the user sees
        resultNumber(c, decimal::round(d, int(std::trunc(p))));
    });
}

FN(fSubstr)
{
    GUARD {
        if (isNull(argv[0])) { sqlite3_result_null(c); return; }
        QString s = text(argv[0]);
        double pd, ld = 0;
        if (!number(c, argv[1], pd)) { sqlite3_result_null(c); return; }
        if (argc > 2 && !number(c, argv[2], ld)) { sqlite3_result_null(c); return; }
        qint64 pos = qint64(std::trunc(pd));
        if (pos == 0) pos = 1;
        if (pos < 0) pos = s.size() + pos + 1;
        if (pos < 1 || pos > s.size()) { sqlite3_result_null(c); return; }
        qint64 len = argc > 2 ? qint64(std::trunc(ld)) : s.size();
        if (len < 1) { sqlite3_result_null(c); return; }
        resultText(c, s.mid(int(pos - 1), int(qMin<qint64>(len, s.size()))));
    });
}
FN(fInstr)
{
    GUARD {
        if (isNull(argv[0]) || isNull(argv[1])) { sqlite3_result_null(c); return; }
        QString s = text(argv[0]), sub = text(argv[1]);
        double pd = 1, od = 1;
        if (argc > 2 && !number(c, argv[2], pd)) { sqlite3_result_null(c); return; }
        if (argc > 3 && !number(c, argv[3], od)) { sqlite3_result_null(c); return; }
        int pos = int(pd), occ = int(od);
        if (occ < 1) throw Error::ora(1428, QStringLiteral("argument '%1' is out of range").arg(occ));
        int found = -1;
        if (pos > 0) {
            int from = pos - 1;
            for (int k = 0; k < occ; ++k) {
                found = s.indexOf(sub, from);
                if (found < 0) break;
                from = found + 1;
            }
        } else if (pos < 0) {
            int from = s.size() + pos;
            for (int k = 0; k < occ; ++k) {
                found = s.lastIndexOf(sub, from);
                if (found < 0) break;
                from = found - 1;
                if (from < 0 && k + 1 < occ) { found = -1; break; }
            }
        }
        sqlite3_result_int64(c, found + 1);
    });
}
FN(fLength)
{
    if (isNull(argv[0])) { sqlite3_result_null(c); return; }
    QString s = text(argv[0]);
    if (s.isEmpty()) sqlite3_result_null(c);
    else sqlite3_result_int64(c, s.size());
}
FN(fUpper) { if (isNull(argv[0])) sqlite3_result_null(c); else resultText(c, text(argv[0]).toUpper()); }
FN(fLower) { if (isNull(argv[0])) sqlite3_result_null(c); else resultText(c, text(argv[0]).toLower()); }
FN(fInitcap)
{
    if (isNull(argv[0])) { sqlite3_result_null(c); return; }
    QString s = text(argv[0]).toLower();
    bool start = true;
    for (QChar& ch : s) {
        if (ch.isLetterOrNumber()) {
            if (start) ch = ch.toUpper();
            start = false;
        } else start = true;
    }
    resultText(c, s);
}
QString trimSet(const QString& s, const QString& set, bool left, bool right)
{
    int b = 0, e = s.size();
    if (left) while (b < e && set.contains(s[b])) ++b;
    if (right) while (e > b && set.contains(s[e - 1])) --e;
    return s.mid(b, e - b);
}
FN(fTrim)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) { sqlite3_result_null(c); return; }
    resultText(c, trimSet(text(argv[0]), argc > 1 ? text(argv[1]) : QStringLiteral(" "), true, true));
}
FN(fLtrim)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) { sqlite3_result_null(c); return; }
    resultText(c, trimSet(text(argv[0]), argc > 1 ? text(argv[1]) : QStringLiteral(" "), true, false));
}
FN(fRtrim)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) { sqlite3_result_null(c); return; }
    resultText(c, trimSet(text(argv[0]), argc > 1 ? text(argv[1]) : QStringLiteral(" "), false, true));
}
void pad(sqlite3_context* c, int argc, sqlite3_value** argv, bool left)
{
    GUARD {
        if (isNull(argv[0])) { sqlite3_result_null(c); return; }
        double nd;
        if (!number(c, argv[1], nd)) { sqlite3_result_null(c); return; }
        // the result is capped at the longest text the server returns (silently, as it does)
        const int n = std::isnan(nd) ? 0 : int(std::min(std::trunc(nd), double(textLimit(c))));
        QString s = text(argv[0]);
        QString p = argc > 2 ? (isNull(argv[2]) ? QString() : text(argv[2])) : QStringLiteral(" ");
        if (n <= 0 || p.isEmpty()) { sqlite3_result_null(c); return; }
        if (s.size() >= n) { resultText(c, s.left(n)); return; }
        QString fill;
        while (fill.size() < n - s.size()) fill += p;
        fill.truncate(n - s.size());
        resultText(c, left ? fill + s : s + fill);
    });
}
FN(fLpad) { pad(c, argc, argv, true); }
FN(fRpad) { pad(c, argc, argv, false); }
FN(fReplace)
{
    if (isNull(argv[0])) { sqlite3_result_null(c); return; }
    QString s = text(argv[0]);
    if (isNull(argv[1])) { resultText(c, s); return; }
    QString with = argc > 2 && !isNull(argv[2]) ? text(argv[2]) : QString();
    const QString from = text(argv[1]);
    // refuse before building a result that could not be returned anyway
    if (with.size() > from.size()) {
        const qint64 chars = qint64(s.count(from)) * (with.size() - from.size()) + s.size();
        if (chars > textLimit(c)) { raiseTooLong(c, chars); return; }
    }
    s.replace(from, with);
    if (!tooLong(c, s)) resultText(c, s);
}
FN(fTranslate)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) { sqlite3_result_null(c); return; }
    QString s = text(argv[0]), from = text(argv[1]), to = text(argv[2]), out;
    for (QChar ch : s) {
        int i = from.indexOf(ch);
        if (i < 0) out += ch;
        else if (i < to.size()) out += to[i];
    }
    resultText(c, out);
}
FN(fChr)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        resultText(c, QString(QChar(int(d))));
    });
}
FN(fAscii)
{
    if (isNull(argv[0])) { sqlite3_result_null(c); return; }
    QString s = text(argv[0]);
    if (s.isEmpty()) sqlite3_result_null(c);
    else sqlite3_result_int64(c, s[0].unicode());
}
template <double (*F)(double)>
void math1(sqlite3_context* c, int, sqlite3_value** argv)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        resultNumber(c, F(d));
    });
}
double sgn(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }
FN(fMod)
{
    GUARD {
        double a, b;
        if (!number(c, argv[0], a) || !number(c, argv[1], b)) { sqlite3_result_null(c); return; }
        resultNumber(c, b == 0 ? a : decimal::sub(a, decimal::mul(b, std::trunc(decimal::div(a, b)))));
    });
}
FN(fPower)
{
    GUARD {
        double a, b;
        if (!number(c, argv[0], a) || !number(c, argv[1], b)) { sqlite3_result_null(c); return; }
        resultNumber(c, std::pow(a, b));
    });
}
void extreme(sqlite3_context* c, int argc, sqlite3_value** argv, bool greatest)
{
    GUARD {
        for (int i = 0; i < argc; ++i)
            if (isNull(argv[i])) { sqlite3_result_null(c); return; }
        int best = 0;
        bool numeric = sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT;
        for (int i = 1; i < argc; ++i) {
            bool better;
            if (numeric) {
                double a, b;
                number(c, argv[i], a);
                number(c, argv[best], b);
                better = greatest ? a > b : a < b;
            } else {
                better = greatest ? text(argv[i]) > text(argv[best]) : text(argv[i]) < text(argv[best]);
            }
            if (better) best = i;
        }
        sqlite3_result_value(c, argv[best]);
    });
}
FN(fGreatest) { extreme(c, argc, argv, true); }
FN(fLeast) { extreme(c, argc, argv, false); }
FN(fAddMonths)
{
    GUARD {
        double d, m;
        if (!number(c, argv[0], d) || !number(c, argv[1], m)) { sqlite3_result_null(c); return; }
        QDateTime dt = fromDays(d);
        QDate date = dt.date();
        bool lastDay = date.day() == date.daysInMonth();
        QDate moved = date.addMonths(int(m));
        if (lastDay) moved = QDate(moved.year(), moved.month(), moved.daysInMonth());
        sqlite3_result_double(c, toDays(QDateTime(moved, dt.time())));
    });
}
FN(fLastDay)
{
    GUARD {
        double d;
        if (!number(c, argv[0], d)) { sqlite3_result_null(c); return; }
        QDateTime dt = fromDays(d);
        QDate date = dt.date();
        sqlite3_result_double(c, toDays(QDateTime(QDate(date.year(), date.month(), date.daysInMonth()), dt.time())));
    });
}
FN(fMonthsBetween)
{
    GUARD {
        double a, b;
        if (!number(c, argv[0], a) || !number(c, argv[1], b)) { sqlite3_result_null(c); return; }
        QDate da = fromDays(a).date(), db = fromDays(b).date();
        double months = (da.year() - db.year()) * 12 + (da.month() - db.month());
        bool bothLast = da.day() == da.daysInMonth() && db.day() == db.daysInMonth();
        if (da.day() != db.day() && !bothLast) months += ((a - std::floor(a)) - (b - std::floor(b)) + da.day() - db.day()) / 31.0;
        resultNumber(c, months);
    });
}

}  // namespace

void SessionPrivate::registerFunctions()
{
    struct F { const char* name; int argc; void (*fn)(sqlite3_context*, int, sqlite3_value**); bool det; };
    const F fns[] = {
        {"ORA_CONCAT", -1, fConcat, true}, {"ORA_DIV", 2, fDiv, true}, {"ORA_NUM", 1, fNum, true},
        {"ORA_ADD", 2, arith<addOverflow, decimal::add>, true}, {"ORA_ADDN", -1, fAddN, true}, {"ORA_SUB", 2, arith<subOverflow, decimal::sub>, true},
        {"ORA_MUL", 2, arith<mulOverflow, decimal::mul>, true},
        {"ORA_NOT_NULL", 3, fNotNull, true}, {"ORA_CHECK_LEN", 4, fCheckLen, true}, {"ORA_DATE_DIFF", 2, fDateDiff, true},
        {"ORA_SYSDATE", 0, fSysdate, false}, {"ORA_USER", 0, fUser, false},
        {"ORA_NEXTVAL", -1, fNextval, false}, {"ORA_CURRVAL", -1, fCurrval, false},
        {"ORA_CALL", -1, fCall, false}, {"ORA_PKGVAR", 1, fPkgVar, false},
        {"ORA_TO_CHAR_DATE", -1, fToCharDate, false}, {"ORA_TO_CHAR_NUM", -1, fToCharNum, true},
        {"ORA_TO_DATE", -1, fToDate, false}, {"ORA_TO_NUMBER", 1, fToNumber, true},
        {"ORA_TRUNC_DATE", -1, fTruncDate, true}, {"ORA_ROUND_DATE", -1, fRoundDate, true},
        {"ORA_TRUNC_NUM", -1, fTruncNum, true}, {"ORA_ROUND_NUM", -1, fRoundNum, true},
        {"ORA_SUBSTR", -1, fSubstr, true}, {"ORA_INSTR", -1, fInstr, true}, {"ORA_LENGTH", 1, fLength, true},
        {"ORA_UPPER", 1, fUpper, true}, {"ORA_LOWER", 1, fLower, true}, {"ORA_INITCAP", 1, fInitcap, true},
        {"ORA_TRIM", -1, fTrim, true}, {"ORA_LTRIM", -1, fLtrim, true}, {"ORA_RTRIM", -1, fRtrim, true},
        {"ORA_LPAD", -1, fLpad, true}, {"ORA_RPAD", -1, fRpad, true}, {"ORA_REPLACE", -1, fReplace, true},
        {"ORA_TRANSLATE", 3, fTranslate, true}, {"ORA_CHR", 1, fChr, true}, {"ORA_ASCII", 1, fAscii, true},
        {"ORA_MOD", 2, fMod, true}, {"ORA_FLOOR", 1, math1<std::floor>, true}, {"ORA_CEIL", 1, math1<std::ceil>, true},
        {"ORA_POWER", 2, fPower, true}, {"ORA_SIGN", 1, math1<sgn>, true}, {"ORA_SQRT", 1, math1<std::sqrt>, true},
        {"ORA_GREATEST", -1, fGreatest, true}, {"ORA_LEAST", -1, fLeast, true},
        {"ORA_ADD_MONTHS", 2, fAddMonths, true}, {"ORA_LAST_DAY", 1, fLastDay, true},
        {"ORA_MONTHS_BETWEEN", 2, fMonthsBetween, true},
    };
    for (const F& f : fns)
        sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8 | (f.det ? SQLITE_DETERMINISTIC : 0), this, f.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_SUM", 1, SQLITE_UTF8, this, nullptr, sumStep, sumFinal, nullptr);
    sqlite3_create_function_v2(db, "ORA_AVG", 1, SQLITE_UTF8, this, nullptr, sumStep, avgFinal, nullptr);
}

// ---- format models ----

namespace {
const char* kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

struct Elem { const char* tok; };
const char* kElems[] = {"YYYY", "RRRR", "SSSSS", "MONTH", "HH24", "HH12", "YY", "RR", "MM", "MON", "DDD", "DD", "DAY", "DY", "D", "HH", "MI", "SS", "AM", "PM", "A.M.", "P.M.", "FM", "J"};

QString casing(const QString& word, const QString& tok)
{
    if (tok.size() > 1 && tok[0].isUpper() && tok[1].isLower()) return word.left(1) + word.mid(1).toLower();
    if (tok[0].isLower()) return word.toLower();
    return word;
}
}  // namespace

QString formatDate(double days, const QString& model)
{
    const QDateTime dt = fromDays(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool fm = false;
    int i = 0;
    const QString up = model.toUpper();
    auto num = [&](int v, int width) { return fm ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    while (i < model.size()) {
        if (model[i] == QLatin1Char('"')) {
            int e = model.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0) e = model.size();
            out += model.mid(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        bool matched = false;
        for (const char* el : kElems) {
            QLatin1String e(el);
            if (up.mid(i, e.size()) == e) {
                QString tok = model.mid(i, e.size());
                i += e.size();
                matched = true;
                if (e == QLatin1String("FM")) fm = !fm;
                else if (e == QLatin1String("YYYY") || e == QLatin1String("RRRR")) out += num(d.year(), 4);
                else if (e == QLatin1String("YY") || e == QLatin1String("RR")) out += num(d.year() % 100, 2);
                else if (e == QLatin1String("MM")) out += num(d.month(), 2);
                else if (e == QLatin1String("MONTH")) {
                    QString m = QString::fromLatin1(kMonths[d.month() - 1]);
                    out += casing(fm ? m : m.leftJustified(9), tok);
                } else if (e == QLatin1String("MON")) out += casing(QString::fromLatin1(kMonths[d.month() - 1]).left(3), tok);
                else if (e == QLatin1String("DDD")) out += num(d.dayOfYear(), 3);
                else if (e == QLatin1String("DD")) out += num(d.day(), 2);
                else if (e == QLatin1String("DAY")) {
                    QString w = QString::fromLatin1(kDays[d.dayOfWeek() % 7]);
                    out += casing(fm ? w : w.leftJustified(9), tok);
                } else if (e == QLatin1String("DY")) out += casing(QString::fromLatin1(kDays[d.dayOfWeek() % 7]).left(3), tok);
                else if (e == QLatin1String("D")) out += QString::number(d.dayOfWeek() % 7 + 1);
                else if (e == QLatin1String("HH24")) out += num(t.hour(), 2);
                else if (e == QLatin1String("HH") || e == QLatin1String("HH12")) out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
                else if (e == QLatin1String("MI")) out += num(t.minute(), 2);
                else if (e == QLatin1String("SSSSS")) out += num(t.msecsSinceStartOfDay() / 1000, 5);
                else if (e == QLatin1String("SS")) out += num(t.second(), 2);
                else if (e == QLatin1String("AM") || e == QLatin1String("PM")) out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                else if (e == QLatin1String("A.M.") || e == QLatin1String("P.M.")) out += t.hour() < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M.");
                else if (e == QLatin1String("J")) out += QString::number(qint64(std::floor(days)) + 2415019);
                break;
            }
        }
        if (matched) continue;
        QChar ch = model[i];
        if (ch.isLetterOrNumber()) throw Error::ora(1821, QStringLiteral("date format not recognized"), model);
        out += ch;
        ++i;
    }
    return out;
}

std::optional<double> parseDate(const QString& textIn, const QString& model)
{
    const QString text = textIn.trimmed();
    const QString up = model.toUpper();
    int year = 1, month = 0, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, ampm = false, yearSet = false;
    int i = 0, p = 0;
    auto readNum = [&](int maxDigits, int& v) {
        int start = p;
        while (p < text.size() && p - start < maxDigits && text[p].isDigit()) ++p;
        if (p == start) return false;
        v = text.mid(start, p - start).toInt();
        return true;
    };
    while (i < model.size()) {
        if (model[i] == QLatin1Char('"')) {
            int e = model.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0) e = model.size();
            p += e - i - 1;
            i = e + 1;
            continue;
        }
        bool matched = false;
        for (const char* el : kElems) {
            QLatin1String e(el);
            if (up.mid(i, e.size()) != e) continue;
            i += e.size();
            matched = true;
            bool ok = true;
            if (e == QLatin1String("FM")) break;
            if (e == QLatin1String("YYYY") || e == QLatin1String("RRRR")) {
                int start = p;
                ok = readNum(4, year);
                if (ok && p - start <= 2) year += year < 50 ? 2000 : 1900;
                yearSet = true;
            } else if (e == QLatin1String("YY") || e == QLatin1String("RR")) {
                ok = readNum(2, year);
                year += year < 50 ? 2000 : 1900;
                yearSet = true;
            } else if (e == QLatin1String("MM")) ok = readNum(2, month);
            else if (e == QLatin1String("MON") || e == QLatin1String("MONTH")) {
                ok = false;
                for (int m = 0; m < 12; ++m) {
                    QString name = QString::fromLatin1(kMonths[m]);
                    if (text.mid(p).toUpper().startsWith(name)) { month = m + 1; p += name.size(); ok = true; break; }
                    if (text.mid(p, 3).toUpper() == name.left(3)) { month = m + 1; p += 3; ok = true; break; }
                }
            } else if (e == QLatin1String("DD")) ok = readNum(2, day);
            else if (e == QLatin1String("HH24")) ok = readNum(2, hour);
            else if (e == QLatin1String("HH") || e == QLatin1String("HH12")) { ok = readNum(2, hour); ampm = true; }
            else if (e == QLatin1String("MI")) ok = readNum(2, minute);
            else if (e == QLatin1String("SS")) ok = readNum(2, second);
            else if (e == QLatin1String("AM") || e == QLatin1String("PM")) {
                QString w = text.mid(p, 2).toUpper();
                pm = w == QLatin1String("PM");
                ampm = true;
                p += 2;
            } else return std::nullopt;
            if (!ok) return std::nullopt;
            break;
        }
        if (matched) continue;
        // separators match any punctuation; the text may end early (time parts default to 0)
        if (p < text.size() && !text[p].isLetterOrNumber()) ++p;
        ++i;
        if (p >= text.size()) break;
    }
    while (p < text.size() && text[p].isSpace()) ++p;
    if (p < text.size()) return std::nullopt;
    if (!yearSet) year = QDate::currentDate().year();
    if (month == 0) month = QDate::currentDate().month();
    if (ampm) {
        if (hour == 12) hour = 0;
        if (pm) hour += 12;
    }
    QDate d(year, month, day);
    QTime t(hour, minute, second);
    if (month < 1 || month > 12) throw Error::ora(1843, QStringLiteral("not a valid month"), text);
    if (!d.isValid()) throw Error::ora(1839, QStringLiteral("date not valid for month specified"), text);
    if (!t.isValid()) throw Error::ora(1850, QStringLiteral("hour must be between 0 and 23"), text);
    return toDays(QDateTime(d, t));
}

QString formatNumber(double v, const QString& modelIn, const QString& nls)
{
    QString model = modelIn.toUpper();
    bool fm = model.startsWith(QLatin1String("FM"));
    if (fm) model = model.mid(2);
    // '.' and ',' print as written; D and G print the session's (or the call's) characters
    const QChar decimalChar = model.contains(QLatin1Char('D')) ? nls[0] : QLatin1Char('.');
    model.replace(QLatin1Char('D'), QLatin1Char('.'));
    int dot = model.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? model : model.left(dot);
    QString fracPart = dot < 0 ? QString() : model.mid(dot + 1);
    int decimals = fracPart.size();
    double rounded = std::round(decimal::round15(std::fabs(v) * std::pow(10.0, decimals)));
    QString digits = QString::number(rounded, 'f', 0);
    while (digits.size() < decimals + 1) digits.prepend(QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - decimals);
    QString fracDigits = digits.right(decimals);
    // integer part, right to left over the mask
    QString outInt;
    int k = intDigits.size() - 1;
    int minDigits = 0;
    for (int i = 0; i < intPart.size(); ++i)
        if (intPart[i] == QLatin1Char('0')) { minDigits = intPart.size() - i; break; }
    int digitSlots = intPart.count(QLatin1Char('9')) + intPart.count(QLatin1Char('0'));
    if (intDigits.size() > digitSlots && !(intDigits == QLatin1String("0"))) return QString(model.size() + 1, QLatin1Char('#'));
    int slotsFromRight = 0;
    for (int i = intPart.size() - 1; i >= 0; --i) {
        QChar m = intPart[i];
        if (m == QLatin1Char('9') || m == QLatin1Char('0')) {
            ++slotsFromRight;
            if (k >= 0 && !(k == 0 && intDigits == QLatin1String("0") && slotsFromRight > minDigits && decimals > 0)) outInt.prepend(intDigits[k--]);
            else if (slotsFromRight <= minDigits) outInt.prepend(QLatin1Char('0'));
            else if (!fm) outInt.prepend(QLatin1Char(' '));
        } else if (m == QLatin1Char(',') || m == QLatin1Char('G')) {
            if (k >= 0) outInt.prepend(m == QLatin1Char('G') ? nls[1] : QLatin1Char(','));
            else if (!fm) outInt.prepend(QLatin1Char(' '));
        }
    }
    QString out = outInt;
    if (decimals > 0) out += decimalChar + fracDigits;
    if (fm && decimals > 0 && fracPart.endsWith(QLatin1Char('9'))) {
        while (out.endsWith(QLatin1Char('0'))) out.chop(1);
    }
    if (v < 0 && rounded != 0) {
        int firstNonSpace = 0;
        while (firstNonSpace < out.size() && out[firstNonSpace] == QLatin1Char(' ')) ++firstNonSpace;
        out.insert(firstNonSpace, QLatin1Char('-'));
    } else if (!fm) out.prepend(QLatin1Char(' '));
    return fm ? out.trimmed() : out;
}

}  // namespace oradb
