#include "VirtualPrinter.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace labelprinter {

namespace {

// Closes with a reset: the sender learns that its bytes were not all taken.
void resetConnection(QTcpSocket* s)
{
    linger l{1, 0};
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    s->abort();
}

const QByteArray kStatusQuery = QByteArrayLiteral("~HS");

}  // namespace

QByteArray hostStatus(const Options& o)
{
    auto flag = [](bool b) { return b ? '1' : '0'; };
    QByteArray s1 = QByteArrayLiteral("030,") + flag(o.paperOut) + ',' + flag(o.paused) + QByteArrayLiteral(",0812,000,0,0,0,000,0,0,0");
    QByteArray s2 = QByteArrayLiteral("001,0,") + flag(o.headOpen) + ',' + flag(o.ribbonOut) + QByteArrayLiteral(",1,2,6,0,00000000,1,000");
    QByteArray s3 = QByteArrayLiteral("1234,0");
    QByteArray out;
    for (const QByteArray& s : {s1, s2, s3})
        out += '\x02' + s + '\x03' + QByteArrayLiteral("\r\n");
    return out;
}

VirtualPrinter::VirtualPrinter(const Options& options, QObject* parent) : QObject(parent), options_(options) {}

VirtualPrinter::~VirtualPrinter() = default;

bool VirtualPrinter::start(QString* error)
{
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &VirtualPrinter::onConnection);
    if (!options_.folder.isEmpty()) {
        QDir().mkpath(options_.folder);
        nextNumber_ = int(jobFiles(options_.folder).size()) + 1;
    }
    if (!server_->listen(QHostAddress(options_.listen), options_.port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

quint16 VirtualPrinter::serverPort() const { return server_ ? server_->serverPort() : 0; }

void VirtualPrinter::onConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (options().refuse) {
            resetConnection(s);
            s->deleteLater();
            continue;
        }
        buffers_.insert(s, QByteArray());
        received_.insert(s, 0);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { finish(s); });
    }
}

void VirtualPrinter::onData(QTcpSocket* s)
{
    if (!buffers_.contains(s))
        return;
    const Options o = options();
    QByteArray data = s->readAll();
    qint64& got = received_[s];
    bool cut = false;
    if (o.closeAfter >= 0 && got + data.size() >= o.closeAfter) {
        data.truncate(o.closeAfter - got);
        cut = true;
    }
    got += data.size();
    QByteArray& buf = buffers_[s];
    buf += data;
    for (qsizetype i; (i = buf.indexOf(kStatusQuery)) >= 0;) {
        buf.remove(i, kStatusQuery.size());
        {
            QMutexLocker lock(&mutex_);
            ++statusQueries_;
        }
        if (!o.silent) {
            s->write(hostStatus(o));
            s->flush();
        }
    }
    if (cut) {
        const QByteArray job = buffers_.take(s);
        received_.remove(s);
        if (!job.isEmpty())
            storeJob(job);
        resetConnection(s);
        s->deleteLater();
    }
}

void VirtualPrinter::finish(QTcpSocket* s)
{
    if (!buffers_.contains(s))
        return;
    if (s->bytesAvailable() > 0)
        onData(s);
    if (!buffers_.contains(s))
        return;
    const QByteArray job = buffers_.take(s);
    received_.remove(s);
    if (!job.isEmpty())
        storeJob(job);
    s->deleteLater();
}

void VirtualPrinter::storeJob(const QByteArray& bytes)
{
    const QString folder = options().folder;
    if (!folder.isEmpty()) {
        const QString name = QStringLiteral("job_%1_%2.prn")
                                 .arg(nextNumber_, 6, 10, QLatin1Char('0'))
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmsszzz")));
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    ++nextNumber_;
    QMutexLocker lock(&mutex_);
    ++jobCount_;
    if (options_.keepInMemory)
        jobs_.append(bytes);
    arrived_.wakeAll();
}

QList<QByteArray> VirtualPrinter::jobs() const
{
    QMutexLocker lock(&mutex_);
    return jobs_;
}

int VirtualPrinter::statusQueries() const
{
    QMutexLocker lock(&mutex_);
    return statusQueries_;
}

bool VirtualPrinter::waitForJobs(int count, int ms) const
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&mutex_);
    while (jobCount_ < count)
        if (!arrived_.wait(&mutex_, deadline))
            return jobCount_ >= count;
    return true;
}

int VirtualPrinter::jobCount() const
{
    QMutexLocker lock(&mutex_);
    return jobCount_;
}

void VirtualPrinter::setOptions(const Options& o)
{
    QMutexLocker lock(&mutex_);
    options_ = o;
}

Options VirtualPrinter::options() const
{
    QMutexLocker lock(&mutex_);
    return options_;
}

QStringList VirtualPrinter::jobFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList({QStringLiteral("job_*.prn")}, QDir::Files, QDir::Name);
    for (QString& f : files)
        f = QDir(folder).filePath(f);
    return files;
}

PrinterThread::PrinterThread(const Options& options)
{
    Options o = options;
    printer_ = new VirtualPrinter(o);
    printer_->moveToThread(&thread_);
    thread_.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        printer_, [&] { port = printer_->start() ? printer_->serverPort() : 0; }, Qt::BlockingQueuedConnection);
    port_ = port;
}

PrinterThread::~PrinterThread()
{
    QMetaObject::invokeMethod(printer_, [this] { delete printer_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

}  // namespace labelprinter
