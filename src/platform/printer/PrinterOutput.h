#pragma once
// Printer output: one function opens a printer port by name and writes bytes.
//
// Port names:
//   "host:port"            raw TCP (port 9100 by convention); connect and write time-outs
//   "LPTn"                 /dev/usb/lp(n-1) when present, else /dev/lp(n-1)
//   "COMn"                 the serial port, mapped as for scales
//   "/dev/..."             the device
//   "TSPRN"                the system printer through QPrinter, as drawn text
//   "GENERIC", queue name  a CUPS raw job on that queue ("GENERIC": the default queue)
//   a plain file name      an existing regular file inside the work folder
//   "file:NAME"            a file inside the work folder, created when missing
// Aliases come first: DESOSSA_PRINTER_ALIASES="LPT1=127.0.0.1:9100;ZEBRA=/dev/usb/lp0" or
// setAlias. Anything else is refused before a byte is written: a mistyped printer name never
// becomes a new file. Files are resolved to their real path, refused when that path leaves the
// work folder, and opened component by component without following links.
//
// Bytes are written as given: callers encode (UTF-8 or the system code page) before calling.
// Every call blocks the calling thread at most for the time-outs; label threads call it off the
// screen's thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace platform::printer {

// A port that could not be opened or written. `detail` holds the system's reason.
// `writing`: the port was open and the failure came while sending. Raised by write(), the
// message (what()) names the printer as well: "Connection refused" alone tells the operator
// nothing about which of the line's printers to look at.
class PrinterError : public std::runtime_error {
public:
    explicit PrinterError(const QString& detail, bool writing = false);
    PrinterError(const QString& printer, const QString& detail, bool writing);
    QString detail() const { return detail_; }
    bool writing() const { return writing_; }
    QString printer() const { return printer_; }

private:
    QString detail_;
    bool writing_;
    QString printer_;
};

// The printer answered its status query with a condition that stops printing (or did not
// answer). The message is the operator's text.
class PrinterStatusError : public PrinterError {
public:
    using PrinterError::PrinterError;
};

enum class Kind { Invalid, Tcp, Device, TextPrinter, Spooler, File };

struct Target {
    Kind kind = Kind::Invalid;
    QString name;   // as given
    QString path;   // device or file path; spooler queue ("" = default queue)
    QString host;
    quint16 port = 0;
    bool create = false;  // File: may be created ("file:NAME")
    QString refusal;      // Invalid: why the name is refused, for the operator
};

// Maps a port name to its target (Kind::Invalid for names that are refused, with the reason).
Target resolve(const QString& name);
// The spooler's queue names (or the test list).
QStringList spoolerQueues();

// Writes bytes to the port (one job / one connection). Raises PrinterError.
void write(const QString& port, const QByteArray& bytes);

// Installed output: tests replace it with a recording or failing output.
class Output {
public:
    virtual ~Output() = default;
    virtual void write(const Target& target, const QByteArray& bytes) = 0;
};
class SystemOutput : public Output {
public:
    void write(const Target& target, const QByteArray& bytes) override;
};
struct Job {
    QString port;
    QByteArray bytes;
};
// Records each job instead of printing.
class RecordingOutput : public Output {
public:
    void write(const Target& target, const QByteArray& bytes) override;
    std::vector<Job> jobs() const;
    void clear();

private:
    mutable std::mutex m_;
    std::vector<Job> jobs_;
};
// Passes the first N bytes to the system output, then fails.
class FailingOutput : public Output {
public:
    explicit FailingOutput(qint64 failAfter) : failAfter_(failAfter) {}
    void write(const Target& target, const QByteArray& bytes) override;

private:
    qint64 failAfter_;
};
// Spooler queues: the first whose name contains `part` (case-insensitive), "" when none; a RAW
// job on a named queue through the installed output.
QString spoolerQueue(const QString& part);
void writeSpooler(const QString& queue, const QByteArray& bytes);
// Tests: the queue list instead of the spooler's ({} = ask the spooler again).
void setSpoolerQueues(const std::optional<QStringList>& queues);

// null = back to the system output.
void setOutput(std::shared_ptr<Output> output);

// Aliases of port names (upper-cased names).
void setAlias(const QString& name, const QString& target);
void clearAliases();

// Time-outs of raw TCP printing, milliseconds (settings DESOSSA_PRINTER_CONNECT_TIMEOUT,
// DESOSSA_PRINTER_WRITE_TIMEOUT, or Impressora/TempoConexao, Impressora/TempoEscrita in
// desossa.ini; 3000 / 10000 by default). Tests set them; 0 = back to the settings.
void setTimeouts(int connectMs, int writeMs);
int connectTimeout();
int writeTimeout();

// Host status of a ZPL printer (answer to "~HS").
struct Status {
    bool paperOut = false;
    bool paused = false;
    bool headOpen = false;
    bool ribbonOut = false;
};
// Parses the three status strings; false when the text is not a complete answer.
bool parseHostStatus(const QByteArray& answer, Status& status);
// Asks a raw TCP printer for its status. Raises PrinterStatusError when it does not answer in
// time or answers with a stopping condition, PrinterError when it cannot be reached.
void checkStatus(const Target& target);
// Setting CONSULTA_STATUS_IMPRESSORA (environment or desossa.ini): "1", "S", "SIM", "TRUE", "ON".
bool statusCheckEnabled();
void setStatusCheck(int on);  // tests: 1 on, 0 off, -1 back to the setting

}  // namespace platform::printer
