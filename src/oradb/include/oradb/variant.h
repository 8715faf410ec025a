#pragma once
// Values exchanged with the database: null, integer, double, text, date-time, blob.
// Date-times are days since 1899-12-30 with the time of day as the fraction, the way the
// screens compute with them (now - 0.125 is three hours earlier).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace oradb {

enum class DataType { Unknown, Integer, Float, String, DateTime, Blob };

class Variant {
public:
    enum Kind { Null, Int, Double, Text, Date, Blob };

    Variant() = default;
    Variant(int v) : kind_(Int), i_(v) {}
    Variant(qint64 v) : kind_(Int), i_(v) {}
    Variant(double v) : kind_(Double), d_(v) {}
    Variant(const QString& v) : kind_(Text), s_(v) {}
    Variant(const char* v) : kind_(Text), s_(QString::fromUtf8(v)) {}
    static Variant date(double days) { Variant r; r.kind_ = Date; r.d_ = days; return r; }
    static Variant blob(const QByteArray& b) { Variant r; r.kind_ = Blob; r.b_ = b; return r; }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Null; }
    bool isNumeric() const { return kind_ == Int || kind_ == Double; }

    // Conversions follow the Delphi variant rules: null gives 0 / "" / 0.0; a text that is not a
    // number raises an Error. Dates convert to text as "dd/mm/yyyy" (plus " hh:nn:ss" with time).
    qint64 toInt() const;
    double toDouble() const;
    QString toString() const;
    double toDateTime() const;
    QByteArray toBlob() const;

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    Kind kind_ = Null;
    qint64 i_ = 0;
    double d_ = 0;
    QString s_;
    QByteArray b_;
};

// Day numbers <-> Qt date-times (local, no time zone arithmetic).
double toDays(const QDateTime& dt);
QDateTime fromDays(double days);
double encodeDate(int year, int month, int day);
// The server's SUM of two partial sums: exact decimal; an integral value is an integer, as the engine's numeric results;
// null counts as nothing (both null: null).
Variant sumOf(const Variant& a, const Variant& b);
// Shortest decimal text of a number, as Oracle prints it: 1, 2.5, 0.1, -3.125, 1E+21 not used.
QString numberText(double v);

}  // namespace oradb
