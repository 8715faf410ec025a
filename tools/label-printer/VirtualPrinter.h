#pragma once
// A virtual ZPL label printer on a raw TCP port (9100 by convention).
//
// Each connection's bytes become one job: kept in memory and, with a folder, written as
// "job_NNNNNN_yyyyMMdd_HHmmsszzz.prn". The host status query "~HS" is answered at once with the
// three status strings (STX ... ETX CR LF each) and is not part of the job; a connection that
// sent only status queries leaves no job. Faults for tests and demos: refuse every connection
// (reset), reset after N bytes, paper out / pause / head open / ribbon out in the status, and a
// silent printer that never answers the status query.
#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace labelprinter {

struct Options {
    quint16 port = 9100;
    QString listen = QStringLiteral("127.0.0.1");
    QString folder;           // empty: jobs only in memory
    bool refuse = false;
    qint64 closeAfter = -1;   // reset the connection once this many bytes arrived
    bool paperOut = false;
    bool paused = false;
    bool headOpen = false;
    bool ribbonOut = false;
    bool silent = false;      // never answer "~HS"
    bool keepInMemory = true; // false: jobs are only counted (long runs)
};

// The status answer for the given conditions.
QByteArray hostStatus(const Options& o);

class VirtualPrinter : public QObject {
    Q_OBJECT
public:
    explicit VirtualPrinter(const Options& options, QObject* parent = nullptr);
    ~VirtualPrinter() override;

    bool start(QString* error = nullptr);  // listens; serverPort() tells the port
    quint16 serverPort() const;

    // Thread-safe views of what arrived.
    QList<QByteArray> jobs() const;
    int statusQueries() const;
    int jobCount() const;
    // Waits (on the caller's thread) until `count` jobs arrived or `ms` passed.
    bool waitForJobs(int count, int ms) const;
    void setOptions(const Options& o);
    Options options() const;

    // Job files of a folder in their order.
    static QStringList jobFiles(const QString& folder);

private:
    void onConnection();
    void onData(QTcpSocket* s);
    void finish(QTcpSocket* s);
    void storeJob(const QByteArray& bytes);

    mutable QMutex mutex_;
    mutable QWaitCondition arrived_;
    Options options_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QTcpSocket*, qint64> received_;
    QList<QByteArray> jobs_;
    int statusQueries_ = 0;
    int nextNumber_ = 1;
    int jobCount_ = 0;
};

// Runs a VirtualPrinter on its own thread (tests: the code under test writes blocking sockets
// from the test's thread).
class PrinterThread {
public:
    explicit PrinterThread(const Options& options);
    ~PrinterThread();
    bool ok() const { return port_ != 0; }
    quint16 port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    VirtualPrinter* printer() const { return printer_; }

private:
    QThread thread_;
    VirtualPrinter* printer_ = nullptr;
    quint16 port_ = 0;
};

}  // namespace labelprinter
