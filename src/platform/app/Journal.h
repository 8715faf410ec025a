#pragma once
// The system journal (sd-journal): what a plant's IT reads afterwards with
// `journalctl -t desossa`. Every entry carries the identifier "desossa", a priority and the
// event's kind in DESOSSA_EVENT, plus its own fields.
//
// Tests (and a support person) send the entries to a file instead: setFileSink(), or the
// environment variable DESOSSA_JOURNAL_FILE. The file receives the journal's export format, one
// FIELD=value line each (line breaks inside a value written as "\n") and a blank line after
// each entry.
#include <QList>
#include <QPair>
#include <QString>

namespace platform::journal {

// syslog levels
enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

using Fields = QList<QPair<QByteArray, QString>>;  // upper-case names: A-Z, 0-9, _

inline constexpr char kIdentifier[] = "desossa";

void write(Priority priority, const QByteArray& event, const QString& message, const Fields& fields = {});

// An error an operator was shown, with the technical text behind it (may be empty).
void errorShown(const QString& text, const QString& technical, const QString& form);
// A booked box (or rack, pallet...): its ids, box number, weight and the state of its labels.
void booking(const QString& what, const Fields& ids, const QString& box, double weightKg, const QString& labelState);
// A scale, reader or printer connection opened, lost or refused.
void device(bool connected, const QString& kind, const QString& port, const QString& detail = QString());
// A label that did not reach its printer.
void printerFailure(const QString& port, const QString& detail);

// Entries go to `path` instead of the journal; empty: back to the environment / the journal.
void setFileSink(const QString& path);
QString fileSink();  // the file set by setFileSink (empty when none)

}  // namespace platform::journal
