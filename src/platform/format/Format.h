#pragma once
// Number and date formatting with the desktop run time's masks and the process-wide
// separators. Dates are day numbers (days since 1899-12-30, time as fraction).
//
//   FormatFloat("##,###,##0.000", 1234.5) == "1.234,500"   (with the default separators)
//   FormatFloat("0000", 7) == "0007"
//   FormatDateTime("dd/mm/yyyy hh:nn:ss", d)
#include <QChar>
#include <QString>

namespace platform {

// Process-wide formatting settings. The scale screens set '.' and ','.
extern QChar DecimalSeparator;   // default ','
extern QChar ThousandSeparator;  // default '.'
extern QChar DateSeparator;      // default '/'
extern QChar TimeSeparator;      // default ':'
extern QString ShortDateFormat;  // default "dd/mm/yyyy"
extern QString LongTimeFormat;   // default "hh:nn:ss"
extern QString ShortTimeFormat;  // default "hh:nn"
void resetFormatSettings();

// Separators given to one call, whatever the process-wide ones are (a screen with its own).
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
};
FormatSettings CurrentFormatSettings();  // the process-wide separators

// Mask sections "positive;negative;zero"; '0' digit, '#' optional digit, '.' decimal point,
// ',' thousands grouping, quoted text and other characters copied.
QString FormatFloat(const QString& mask, double value);
QString FormatFloat(const QString& mask, double value, const FormatSettings& settings);
QString FloatToStr(double value);                 // up to 15 significant digits
QString FloatToStr(double value, const FormatSettings& settings);
double StrToFloat(const QString& text);           // raises Exception on bad text
bool TryStrToFloat(const QString& text, double& value);
QString IntToStr(qint64 v);

QString FormatDateTime(const QString& format, double dateTime);
QString DateToStr(double d);
QString TimeToStr(double d);
QString DateTimeToStr(double d);
double StrToDate(const QString& text);            // by ShortDateFormat's order; raises Exception
bool TryStrToDate(const QString& text, double& value);
double StrToDateTime(const QString& text);        // date [time]
double EncodeDate(int y, int m, int d);
double EncodeTime(int h, int n, int s, int ms = 0);
void DecodeDate(double dt, int& y, int& m, int& d);
void DecodeTime(double dt, int& h, int& n, int& s, int& ms);

}  // namespace platform
