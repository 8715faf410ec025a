/*
 * Converts a variant's value between integer, double, text, date and blob forms, and defines
 * equality and addition on variants. Dates are held as a double: whole days from a fixed epoch
 * plus the fraction of the day, so date and number conversions share the same field. The
 * conversions switch on the stored kind; null yields zero or empty, and text that cannot be read
 * as the wanted number or date throws. Equality and sumOf build on these conversions, which is why
 * they deal with null first.
 */
#include "oradb/variant.h"

#include "decimal.h"
#include "oradb/error.h"


#include <cmath>
#include <cstdio>

namespace oradb {

namespace {
const QDate kEpoch(1899, 12, 30);

double parseNumber(const QString& s)
{
    QString t = s.trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    // "1,5" fails the first parse and is read as 1.5; "1,234.5" becomes "1.234.5", fails again and
    // throws.
    if (!ok) {
        // the screens run with "," as decimal separator in some places
        QString u = t;
        u.replace(QLatin1Char(','), QLatin1Char('.'));
        v = u.toDouble(&ok);
    }
    if (!ok)
        throw Error(0, QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}
}  // namespace

double encodeDate(int year, int month, int day)
{
    return double(kEpoch.daysTo(QDate(year, month, day)));
}

double toDays(const QDateTime& dt)
{
    const QTime t = dt.time();
    return double(kEpoch.daysTo(dt.date())) + (t.msecsSinceStartOfDay() / 86400000.0);
}

QDateTime fromDays(double days)
{
    // Rounding down, not toward zero, keeps the time part positive before the epoch: -1.25 gives
    // day -2 and 0.75, which is 28/12/1899 18:00.
    double whole = std::floor(days);
    qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    // Rounding can reach a full 24 hours, which QTime cannot hold, so it carries into the next
    // day.
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    // wall-clock fields only: a fixed offset keeps Qt from consulting the time zone on every call
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

QString numberText(double v)
{
    if (std::isnan(v) || std::isinf(v))
        return QStringLiteral("~");
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    QString s = QString::fromLatin1(buf);
    // %.15g switches to an exponent for small values: 0.00001 gives "1e-05", is reprinted as
    // "0.000010000000000" and trimmed to "0.00001". Trimming stops at the point, so zeros of the
    // integer part survive.
    if (s.contains(QLatin1Char('e'))) {
        // plain decimal text, as Oracle prints it
        std::snprintf(buf, sizeof buf, "%.15f", v);
        s = QString::fromLatin1(buf);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

qint64 Variant::toInt() const
{
    switch (kind_) {
    case Null: return 0;
    case Int: return i_;
    case Double:
    case Date: return qint64(std::llround(d_));
    case Text: return qint64(std::llround(parseNumber(s_)));
    case Blob: throw Error(0, QStringLiteral("Invalid variant type conversion"));
    }
    return 0;
}

double Variant::toDouble() const
{
    switch (kind_) {
    case Null: return 0;
    case Int: return double(i_);
    case Double:
    case Date: return d_;
    // Blank text counts as 0; parseNumber would throw on it.
    case Text: return s_.trimmed().isEmpty() ? 0.0 : parseNumber(s_);
    case Blob: throw Error(0, QStringLiteral("Invalid variant type conversion"));
    }
    return 0;
}

QString Variant::toString() const
{
    switch (kind_) {
    case Null: return QString();
    case Int: return QString::number(i_);
    case Double: return numberText(d_);
    case Text: return s_;
    case Date: {
        const QDateTime dt = fromDays(d_);
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case Blob: return QString::fromUtf8(b_);
    }
    return QString();
}

double Variant::toDateTime() const
{
    switch (kind_) {
    case Null: return 0;
    case Int: return double(i_);
    case Double:
    case Date: return d_;
    case Text: {
        const QString t = s_.trimmed();
        for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
            if (dt.isValid())
                return toDays(dt);
        }
        throw Error(0, QStringLiteral("'%1' is not a valid date").arg(s_));
    }
    case Blob: throw Error(0, QStringLiteral("Invalid variant type conversion"));
    }
    return 0;
}

QByteArray Variant::toBlob() const
{
    if (kind_ == Blob)
        return b_;
    if (kind_ == Null)
        return QByteArray();
    return toString().toUtf8();
}

bool Variant::operator==(const Variant& o) const
{
    // Null equals only null. Without this test it would convert to 0 and match a numeric 0.
    if (kind_ == Null || o.kind_ == Null)
        return kind_ == o.kind_;
    if ((isNumeric() || kind_ == Date) && (o.isNumeric() || o.kind_ == Date)) {
        // Integers are compared directly because a double cannot tell all values beyond 2^53
        // apart.
        if (kind_ == Int && o.kind_ == Int)
            return i_ == o.i_;
        return decimal::round15(toDouble()) == decimal::round15(o.toDouble());
    }
    if (kind_ == Blob || o.kind_ == Blob)
        return toBlob() == o.toBlob();
    return toString() == o.toString();
}

Variant sumOf(const Variant& a, const Variant& b)
{
    // Null is neutral here, unlike in SQL's +: null and 5 give 5, and two nulls give null.
    if (a.isNull()) return b;
    if (b.isNull()) return a;
    decimal::Sum s;
    for (const Variant* v : {&a, &b}) {
        if (v->kind() == Variant::Int) s.add((long long)v->toInt());
        else s.add(v->toDouble());
    }
    if (s.integral()) return Variant(qint64(s.integer()));
    // as the engine's numeric results: integral values are integers
    const double v = s.value();
    // 0.5 and 1.5 give the integer 2. Below 9e15 a double still holds every whole number exactly.
    if (v == std::trunc(v) && std::fabs(v) < 9e15) return Variant(qint64(v));
    return Variant(decimal::round15(v));
}

}  // namespace oradb
