#include "platform/format/Format.h"

#include "platform/app/Exception.h"

#include <QDate>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace platform {

QChar DecimalSeparator = QLatin1Char(',');
QChar ThousandSeparator = QLatin1Char('.');
QChar DateSeparator = QLatin1Char('/');
QChar TimeSeparator = QLatin1Char(':');
QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
QString LongTimeFormat = QStringLiteral("hh:nn:ss");
QString ShortTimeFormat = QStringLiteral("hh:nn");

FormatSettings CurrentFormatSettings() { return FormatSettings{DecimalSeparator, ThousandSeparator}; }

void resetFormatSettings() {
    DecimalSeparator = QLatin1Char(',');
    ThousandSeparator = QLatin1Char('.');
    DateSeparator = QLatin1Char('/');
    TimeSeparator = QLatin1Char(':');
    ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    LongTimeFormat = QStringLiteral("hh:nn:ss");
    ShortTimeFormat = QStringLiteral("hh:nn");
}

namespace {

// Decimal rounding of |v| to `decimals` places, half away from zero, on the value's
// 15-significant-digit decimal form (so 1.0005 rounds to 1.001 as written).
void decimalParts(double v, int decimals, QString& intDigits, QString& fracDigits) {
    v = std::fabs(v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±xx
    QString s = QString::fromLatin1(buf);
    int ePos = s.indexOf(QLatin1Char('e'));
    int exp = s.mid(ePos + 1).toInt();
    QString mant = s.left(ePos).remove(QLatin1Char('.'));  // 15 digits
    // digits with the decimal point after position exp+1
    int pointPos = exp + 1;
    QString digits = mant;
    if (pointPos <= 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    }
    while (digits.size() < pointPos + decimals + 1) digits += QLatin1Char('0');
    // round at pointPos + decimals
    int cut = pointPos + decimals;
    bool up = digits.at(cut).digitValue() >= 5;
    QString kept = digits.left(cut);
    if (up) {
        int i = kept.size() - 1;
        while (i >= 0) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    intDigits = kept.left(pointPos);
    fracDigits = kept.mid(pointPos);
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0'))) intDigits.remove(0, 1);
    if (intDigits == QLatin1String("0")) intDigits.clear();
}

QStringList splitSections(const QString& mask) {
    QStringList r;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            r << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    r << cur;
    return r;
}

QString groupThousands(const QString& digits, QChar separator) {
    if (separator.isNull()) return digits;
    QString r;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        r += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) r += separator;
    }
    return r;
}

QString formatSection(const QString& sec, double value, bool withSign, const FormatSettings& fs) {
    // Scan the placeholders.
    int intPlaces = 0, fracPlaces = 0, fracZeros = 0, intMin = 0;
    bool thousands = false, seenPoint = false, seenZero = false;
    QChar quote;
    for (QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; continue; }
        if (c == QLatin1Char('.')) {
            if (!seenPoint) seenPoint = true;
            continue;
        }
        if (c == QLatin1Char(',')) { if (!seenPoint) thousands = true; continue; }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (seenPoint) {
                ++fracPlaces;
                if (c == QLatin1Char('0')) fracZeros = fracPlaces;
            } else {
                ++intPlaces;
                if (c == QLatin1Char('0')) seenZero = true;
                if (seenZero) ++intMin;
            }
        }
    }
    QString intDigits, fracDigits;
    decimalParts(value, fracPlaces, intDigits, fracDigits);
    // optional trailing decimals
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);
    while (intDigits.size() < intMin) intDigits.prepend(QLatin1Char('0'));
    bool negative = withSign && value < 0 && !(intDigits.count(QLatin1Char('0')) == intDigits.size() &&
                                                 fracDigits.count(QLatin1Char('0')) == fracDigits.size());

    QString out;
    if (negative) out += QLatin1Char('-');
    int intIndex = 0, fracIndex = 0;
    seenPoint = false;
    quote = QChar();
    bool pointWritten = false;
    for (QChar c : sec) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) { quote = c; continue; }
        if (c == QLatin1Char(',')) continue;
        if (c == QLatin1Char('.')) {
            if (!seenPoint) {
                seenPoint = true;
                if (!fracDigits.isEmpty() && !pointWritten) {
                    out += fs.decimalSeparator;
                    pointWritten = true;
                }
            }
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!seenPoint) {
                if (thousands) {
                    if (intIndex == 0) out += groupThousands(intDigits, fs.thousandSeparator);
                } else {
                    // right-aligned: the first placeholder takes any surplus digits
                    int surplus = intDigits.size() - intPlaces;
                    if (intIndex == 0 && surplus > 0) out += intDigits.left(surplus + 1);
                    else {
                        int di = intIndex + surplus;
                        if (di >= 0 && di < intDigits.size()) out += intDigits[di];
                    }
                }
                ++intIndex;
            } else {
                if (fracIndex < fracDigits.size()) out += fracDigits[fracIndex];
                ++fracIndex;
            }
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

QString FormatFloat(const QString& mask, double value) { return FormatFloat(mask, value, CurrentFormatSettings()); }

QString FormatFloat(const QString& mask, double value, const FormatSettings& fs) {
    if (mask.isEmpty()) return FloatToStr(value, fs);
    QStringList secs = splitSections(mask);
    QString sec = secs.value(0);
    bool sign = true;
    if (value < 0 && secs.size() > 1 && !secs[1].isEmpty()) {
        sec = secs[1];
        sign = false;
    }
    if (secs.size() > 2 && !secs[2].isEmpty()) {
        // zero section: the value as rounded by the first section is zero
        QString a, b;
        int places = 0;
        int dot = secs[0].indexOf(QLatin1Char('.'));
        if (dot >= 0)
            for (int i = dot + 1; i < secs[0].size(); ++i)
                if (secs[0][i] == QLatin1Char('0') || secs[0][i] == QLatin1Char('#')) ++places;
        decimalParts(value, places, a, b);
        if (a.isEmpty() && b.count(QLatin1Char('0')) == b.size()) return formatSection(secs[2], 0, false, fs);
    }
    return formatSection(sec, value, sign, fs);
}

QString FloatToStr(double value) { return FloatToStr(value, CurrentFormatSettings()); }

QString FloatToStr(double value, const FormatSettings& fs) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = s.toUpper();
    }
    s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

bool TryStrToFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return false;
        t.replace(DecimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

double StrToFloat(const QString& text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString IntToStr(qint64 v) { return QString::number(v); }

double EncodeDate(int y, int m, int d) {
    static const QDate base(1899, 12, 30);
    QDate date(y, m, d);
    if (!date.isValid()) throw Exception(QStringLiteral("Invalid argument to date encode"));
    return double(base.daysTo(date));
}

double EncodeTime(int h, int n, int s, int ms) {
    return (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

namespace {
void split(double dt, QDate& date, qint64& msOfDay) {
    static const QDate base(1899, 12, 30);
    double day = std::floor(dt);
    msOfDay = std::llround((dt - day) * 86400000.0);
    if (msOfDay >= 86400000) {
        msOfDay -= 86400000;
        day += 1;
    }
    date = base.addDays(qint64(day));
}
}  // namespace

void DecodeDate(double dt, int& y, int& m, int& d) {
    QDate date;
    qint64 ms;
    split(dt, date, ms);
    y = date.year();
    m = date.month();
    d = date.day();
}

void DecodeTime(double dt, int& h, int& n, int& s, int& ms) {
    QDate date;
    qint64 t;
    split(dt, date, t);
    h = int(t / 3600000);
    n = int(t / 60000 % 60);
    s = int(t / 1000 % 60);
    ms = int(t % 1000);
}

namespace {
const char* shortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
const char* longMonths[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                            "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
const char* shortDays[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* longDays[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                          "quinta-feira", "sexta-feira", "sábado"};

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

void formatInto(QString& out, const QString& f, double dt, int depth) {
    int y, mo, d, h, n, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, n, s, ms);
    QDate date(y, mo, d);
    int dow = date.dayOfWeek() % 7;  // 0 = Sunday
    bool lastWasHour = false;
    int i = 0;
    const int len = f.size();
    auto count = [&](QChar c) {
        int k = 0;
        while (i + k < len && f[i + k].toLower() == c) ++k;
        return k;
    };
    while (i < len) {
        QChar c = f[i];
        QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = f.indexOf(c, i + 1);
            if (j < 0) j = len;
            out += f.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('/')) { out += DateSeparator; ++i; continue; }
        if (c == QLatin1Char(':')) { out += TimeSeparator; ++i; continue; }
        if (lc == QLatin1Char('c') && depth < 2) {
            formatInto(out, ShortDateFormat, dt, depth + 1);
            if (h || n || s) {
                out += QLatin1Char(' ');
                formatInto(out, LongTimeFormat, dt, depth + 1);
            }
            ++i;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            int k = count(QLatin1Char('d'));
            if (k == 1) out += QString::number(d);
            else if (k == 2) out += two(d);
            else if (k == 3) out += QString::fromUtf8(shortDays[dow]);
            else if (k == 4) out += QString::fromUtf8(longDays[dow]);
            else if (depth < 2) formatInto(out, ShortDateFormat, dt, depth + 1);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            int k = count(QLatin1Char('m'));
            if (lastWasHour && k <= 2) out += k == 1 ? QString::number(n) : two(n);
            else if (k == 1) out += QString::number(mo);
            else if (k == 2) out += two(mo);
            else if (k == 3) out += QString::fromUtf8(shortMonths[mo - 1]);
            else out += QString::fromUtf8(longMonths[mo - 1]);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            int k = count(QLatin1Char('y'));
            out += k <= 2 ? two(y % 100) : QString::number(y).rightJustified(4, QLatin1Char('0'));
            i += k;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            int k = count(QLatin1Char('h'));
            out += k == 1 ? QString::number(h) : two(h);
            i += k;
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            int k = count(QLatin1Char('n'));
            out += k == 1 ? QString::number(n) : two(n);
            i += k;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            int k = count(QLatin1Char('s'));
            out += k == 1 ? QString::number(s) : two(s);
            i += k;
            continue;
        }
        if (lc == QLatin1Char('z')) {
            int k = count(QLatin1Char('z'));
            out += k == 1 ? QString::number(ms) : QString::number(ms).rightJustified(3, QLatin1Char('0'));
            i += k;
            continue;
        }
        if (lc == QLatin1Char('t') && depth < 2) {
            int k = count(QLatin1Char('t'));
            formatInto(out, k == 1 ? ShortTimeFormat : LongTimeFormat, dt, depth + 1);
            i += k;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        out += c;
        ++i;
    }
}
}  // namespace

QString FormatDateTime(const QString& format, double dateTime) {
    QString out;
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, dateTime, 0);
    return out;
}

QString DateToStr(double d) { return FormatDateTime(ShortDateFormat, d); }
QString TimeToStr(double d) { return FormatDateTime(LongTimeFormat, d); }
QString DateTimeToStr(double d) { return FormatDateTime(QStringLiteral("c"), d); }

bool TryStrToDate(const QString& text, double& value) {
    // Order of day, month and year as in ShortDateFormat.
    QString order;
    for (QChar c : ShortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    if (order.size() != 3) order = QStringLiteral("dmy");
    QStringList parts = text.trimmed().split(DateSeparator);
    if (parts.size() != 3) return false;
    int vals[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        vals[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    int d = vals[order.indexOf(QLatin1Char('d'))], m = vals[order.indexOf(QLatin1Char('m'))];
    int yi = order.indexOf(QLatin1Char('y'));
    int y = vals[yi];
    if (parts[yi].trimmed().size() <= 2) y += y < 50 ? 2000 : 1900;
    if (!QDate(y, m, d).isValid()) return false;
    value = EncodeDate(y, m, d);
    return true;
}

double StrToDate(const QString& text) {
    double v = 0;
    if (!TryStrToDate(text, v)) throw Exception(QStringLiteral("'%1' is not a valid date").arg(text));
    return v;
}

double StrToDateTime(const QString& text) {
    QString t = text.trimmed();
    int sp = t.indexOf(QLatin1Char(' '));
    double d = StrToDate(sp < 0 ? t : t.left(sp));
    if (sp < 0) return d;
    QStringList hm = t.mid(sp + 1).trimmed().split(TimeSeparator);
    int h = hm.value(0).toInt(), n = hm.value(1).toInt(), s = hm.value(2).toInt();
    return d + EncodeTime(h, n, s);
}

}  // namespace platform
