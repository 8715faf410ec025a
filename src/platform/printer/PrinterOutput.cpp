/*
 * Turns a printer name into a Target and sends raw bytes to it over TCP, a device, a work folder
 * file, a CUPS queue or the default printer. write() resolves the name, then writeNamed() passes
 * the job to the installed Output, by default SystemOutput, which picks the writer by kind.
 * Failures travel as PrinterError: writeNamed() adds the printer's name, and write() and the
 * public writeSpooler() journal them before passing them on. Aliases, timeouts and overrides share
 * stateMutex, which is held for short reads and changes, not while printing.
 */
#include "platform/printer/PrinterOutput.h"

#include "oradb/settings.h"
#include "platform/app/Journal.h"
#include "platform/files/Paths.h"
#include "platform/serial/ComPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace platform::printer {

// For failures raised where the printer's name is not at hand. printer() stays empty, which tells
// writeNamed() to add the name.
PrinterError::PrinterError(const QString& detail, bool writing)
    : std::runtime_error(detail.toStdString()), detail_(detail), writing_(writing)
{
}

namespace {
// The flag tells a failed open from a failed transfer. Printer LPT1 with detail "x" and writing
// false gives "A impressora LPT1 não pôde ser aberta: x".
QString naming(const QString& printer, const QString& detail, bool writing)
{
    return (writing ? QStringLiteral("Falha ao enviar dados para a impressora ") + printer
                    : QStringLiteral("A impressora ") + printer + QStringLiteral(" não pôde ser aberta"))
           + QStringLiteral(": ") + detail;
}
}  // namespace

// what() carries the whole sentence while detail() keeps the bare cause.
PrinterError::PrinterError(const QString& printer, const QString& detail, bool writing)
    : std::runtime_error(naming(printer, detail, writing).toStdString()), detail_(detail), writing_(writing),
      printer_(printer)
{
}

namespace {

QMutex stateMutex;
std::shared_ptr<Output> installed;
QHash<QString, QString> aliases;
// Zero means no override: the time-outs then come from the settings.
int connectMs = 0, writeMs = 0;
// -1 leaves the choice to the setting; 1 forces the check on, and 0 forces it off.
int statusOverride = -1;
// An empty list is still an override and stands for no queues at all; without a value CUPS is
// asked.
std::optional<QStringList> queueOverride;

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Aliases given to setAlias() win over the setting, a list such as "BOX=COM1;LABEL=LPT2". Names
// are compared trimmed and without regard to case. An empty result means no alias, and an entry
// set to an empty text hides one of the same name in the setting.
QString aliasOf(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    {
        QMutexLocker lock(&stateMutex);
        auto it = aliases.constFind(key);
        if (it != aliases.constEnd())
            return it.value();
    }
    const QString env = oradb::installationSetting("DESOSSA_PRINTER_ALIASES");
    for (const QString& item : env.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && item.left(eq).trimmed().toUpper() == key)
            return item.mid(eq + 1).trimmed();
    }
    return QString();
}

bool isCharDevice(const QString& path)
{
    struct stat st {};
    // stat() follows links, so a link to a character device counts; a folder, a plain file or a
    // missing path does not.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QStringList queues()
{
    {
        QMutexLocker lock(&stateMutex);
        if (queueOverride)
            return *queueOverride;
    }
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names.append(QString::fromUtf8(dests[i].name));
    // The names are already copied into QStrings, so the CUPS list can go.
    cupsFreeDests(n, dests);
    return names;
}

bool cupsQueueExists(const QString& name)
{
    for (const QString& q : queues())
        if (q.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The work folder's real path (no links), "" when it does not exist.
QString realWorkFolder() { return QFileInfo(files::workFolder()).canonicalFilePath(); }

// The added slash keeps neighbours out: with root /work, /work2/a is outside. The root itself does
// not count as inside, and an empty root contains nothing.
bool insideFolder(const QString& path, const QString& root) { return !root.isEmpty() && path.startsWith(root + QLatin1Char('/')); }

QString queueList()
{
    const QStringList q = queues();
    return q.isEmpty() ? QStringLiteral("nenhuma") : q.join(QStringLiteral(", "));
}

// A file of the work folder. The name is resolved to its real path: a link (to a file or to a
// folder on the way) that leads out of the work folder is refused. Without `create` the file
// must exist: a name that is nothing else is a mistyped printer, never a new file.
Target fileTarget(Target t, const QString& name, bool create)
{
    const QString root = realWorkFolder();
    if (root.isEmpty()) {
        t.refusal = QStringLiteral("A pasta de trabalho ") + files::workFolder() + QStringLiteral(" não existe: a porta ") + t.name
                    + QStringLiteral(" foi recusada.");
        return t;
    }
    const QString leaves = QStringLiteral("A porta de impressão ") + t.name + QStringLiteral(" leva para fora da pasta de trabalho ")
                           + root + QStringLiteral(" e foi recusada.");
    // cleanPath() folds ".." as text without looking at the disk, so "../x" ends up beside the
    // root and has to be caught by the folder tests below.
    const QString candidate = QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(root + QLatin1Char('/') + name);
    const QFileInfo fi(candidate);
    // exists() is false for a dangling link, so isSymLink() is needed to keep such a link from
    // being treated as a new file name.
    if (fi.exists() || fi.isSymLink()) {
        const QString real = fi.canonicalFilePath();  // empty for a dangling link
        if (!insideFolder(real, root)) {
            t.refusal = leaves;
            return t;
        }
        if (QFileInfo(real).isDir()) {
            t.refusal = QStringLiteral("A porta de impressão ") + t.name + QStringLiteral(" é uma pasta.");
            return t;
        }
        t.kind = Kind::File;
        t.path = real;
        return t;
    }
    if (!create) {
        // Both branches refuse. A relative name that climbs out of the folder is told so; other
        // names get the longer text with the list of queues.
        if (!QDir::isAbsolutePath(name) && !insideFolder(candidate, root)) {
            t.refusal = leaves;
            return t;
        }
        t.refusal = QStringLiteral("A impressora ") + t.name
                    + QStringLiteral(" não existe: não é porta de impressora, dispositivo, fila de impressão, apelido nem arquivo da "
                                     "pasta de trabalho ")
                    + root + QStringLiteral(". Filas de impressão: ") + queueList()
                    + QStringLiteral(". Para gravar em um arquivo novo da pasta de trabalho, use file:") + name + QStringLiteral(".");
        return t;
    }
    // A new file has no real path yet, so its parent is resolved instead. The parent may be the
    // root itself, which insideFolder() does not count, hence the separate comparison. Missing
    // folders are not created.
    const QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (parent != root && !insideFolder(parent, root)) {
        t.refusal = parent.isEmpty() ? QStringLiteral("A pasta da porta de impressão ") + t.name + QStringLiteral(" não existe.") : leaves;
        return t;
    }
    t.kind = Kind::File;
    t.path = parent + QLatin1Char('/') + fi.fileName();
    // Tells writeFile() that it may create the file; targets that already exist are opened without
    // that permission.
    t.create = true;
    return t;
}

// Forms are tried in a fixed order and the first match wins, so an alias can redirect even a name
// like LPT1. `given` stays the name shown in messages while `name` follows the aliases. A return
// without a kind or refusal is completed by resolve().
Target resolveName(const QString& given, const QString& name, int depth)
{
    Target t;
    t.name = given;
    const QString n = name.trimmed();
    if (n.isEmpty())
        return t;
    // An alias may lead to another, for three steps at most. With A=B and B=A the walk is A, B, A,
    // B, and the last B is then judged as a plain name, so a circle ends instead of recursing.
    if (depth < 3) {
        const QString alias = aliasOf(n);
        if (!alias.isEmpty())
            return resolveName(given, alias, depth + 1);
    }
    if (n.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString file = n.mid(5).trimmed();
        if (file.isEmpty()) {
            t.refusal = QStringLiteral("A porta de impressão ") + given + QStringLiteral(" não nomeia um arquivo.");
            return t;
        }
        return fileTarget(t, file, true);
    }
    // Digits are required after the colon, so "LPT1:" and "COM1:" do not match here and reach
    // their own patterns.
    static const QRegularExpression tcp(QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:]+\\]):([0-9]{1,5})$"));
    static const QRegularExpression lpt(QStringLiteral("^LPT([0-9]+):?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+):?$"), QRegularExpression::CaseInsensitiveOption);
    if (n == QLatin1String("TSPRN")) {
        t.kind = Kind::TextPrinter;
        return t;
    }
    if (n.toUpper() == QLatin1String("GENERIC")) {
        // The path stays empty, which writeSpooler() takes as the default CUPS queue.
        t.kind = Kind::Spooler;
        return t;
    }
    if (auto m = tcp.match(n); m.hasMatch()) {
        const int port = m.captured(2).toInt();
        // Five digits reach 99999. Without this test 70000 would wrap to 4464 in the cast to
        // quint16.
        if (port < 1 || port > 65535)
            return t;
        t.kind = Kind::Tcp;
        t.host = m.captured(1);
        // The brackets separate an IPv6 address from the port; getaddrinfo() takes the address
        // without them.
        if (t.host.startsWith('['))
            t.host = t.host.mid(1, t.host.size() - 2);
        t.port = quint16(port);
        return t;
    }
    if (auto m = lpt.match(n); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        // toInt() gives 0 for a number too large for an int, so that case is refused together with
        // LPT0.
        if (number < 1)
            return t;
        const QString usb = QStringLiteral("/dev/usb/lp%1").arg(number - 1);
        t.kind = Kind::Device;
        // Ports count from 1 and device nodes from 0: LPT1 is /dev/usb/lp0 when that exists, else
        // /dev/lp0. The second path is not tested here, so its absence shows when the device is
        // opened.
        t.path = QFileInfo::exists(usb) ? usb : QStringLiteral("/dev/lp%1").arg(number - 1);
        return t;
    }
    if (auto m = com.match(n); m.hasMatch()) {
        t.kind = Kind::Device;
        t.path = TComPort::devicePath(n.endsWith(':') ? n.chopped(1) : n);
        return t;
    }
    if (n.startsWith(QLatin1String("/dev/"))) {
        const QString path = QDir::cleanPath(n);
        // The prefix is tested again after cleaning: "/dev/../tmp/x" becomes "/tmp/x" and stays
        // invalid.
        if (path.startsWith(QLatin1String("/dev/")) && isCharDevice(path)) {
            t.kind = Kind::Device;
            t.path = path;
        }
        return t;
    }
    static const QRegularExpression queueName(QStringLiteral("^[A-Za-z0-9_.@-]+$"));
    // A name with a dot goes on to the file rule even when a queue has that name. CUPS is asked
    // last, so names that cannot match cost no query.
    if (queueName.match(n).hasMatch() && !n.contains('.') && cupsQueueExists(n)) {
        t.kind = Kind::Spooler;
        t.path = n;
        return t;
    }
    return fileTarget(t, n, false);
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll() takes a negative time as waiting without end, so a deadline already past must give 0.
    return left > 0 ? int(left) : 0;
}

// Owns one descriptor and closes it on each way out of a scope, a throw included; a negative value
// means none. Copying is barred because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over without closing it; the caller then has to close it.
    int release()
    {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Waits for the descriptor; false on time-out.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    // A signal can interrupt poll(). The next round waits for what is left until the deadline, not
    // for the full time again.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        // Also true when poll() reports an error or a hang-up; the call that follows on the
        // descriptor then brings out the cause.
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            throw PrinterError(errnoText(errno));
    }
}

// One deadline covers the whole job rather than each piece, so a printer that takes bytes very
// slowly still times out. Failures are marked as writing errors, since part of the job may already
// be with the printer.
void writeAll(int fd, const QByteArray& bytes, Clock::time_point deadline, bool socket)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            throw PrinterError(QStringLiteral("tempo esgotado ao enviar dados"), true);
        // Without MSG_NOSIGNAL, sending to a connection the printer has closed would raise
        // SIGPIPE, which ends the process by default, instead of returning an error.
        const ssize_t n = socket ? ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL)
                                 : ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw PrinterError(errnoText(errno), true);
        }
        // A call may take part of the bytes: of 5000 with 2000 taken, the next round sends the
        // remaining 3000 from offset 2000.
        done += n;
    }
}

// Tries the host's addresses in turn and returns the first descriptor that connects, which the
// caller must own. It stays non-blocking, so reads and writes on it need waitFor().
int connectTcp(const Target& t)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(t.host.toUtf8().constData(), QByteArray::number(t.port).constData(), &hints, &res);
    if (rc != 0)
        throw PrinterError(QString::fromLocal8Bit(gai_strerror(rc)));
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(res, ::freeaddrinfo);
    // Counted from after the name lookup, which is not limited by it, and shared by all addresses.
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectTimeout());
    QString lastError = QStringLiteral("sem endereço");
    for (addrinfo* a = res; a; a = a->ai_next) {
        Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (fd.get() < 0) {
            lastError = errnoText(errno);
            continue;
        }
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0)
            return fd.release();
        // A non-blocking connect normally answers EINPROGRESS and finishes later. Other errors are
        // final for this address, and the next one is tried.
        if (errno != EINPROGRESS) {
            lastError = errnoText(errno);
            continue;
        }
        if (!waitFor(fd.get(), POLLOUT, deadline)) {
            lastError = QStringLiteral("tempo esgotado na conexão");
            // The shared deadline has run out, so further addresses would have no time left.
            break;
        }
        // Writable means the attempt has ended, not that it worked; SO_ERROR holds its result,
        // with 0 for connected.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0)
            return fd.release();
        lastError = errnoText(err);
    }
    throw PrinterError(lastError);
}

void writeTcp(const Target& t, const QByteArray& bytes)
{
    Fd fd(connectTcp(t));
    // Starts after the connection is made, and covers both the sending and the wait for the
    // printer to close.
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeout());
    writeAll(fd.get(), bytes, deadline, true);
    // End of job: the printer closes its side once it has read everything. A reset instead means
    // it dropped the connection before taking all the bytes.
    ::shutdown(fd.get(), SHUT_WR);
    char buf[256];
    for (;;) {
        if (!waitFor(fd.get(), POLLIN, deadline))
            return;  // still open: the bytes were handed over
        // What the printer sends back is discarded; the loop looks for its close, an error or the
        // deadline.
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n == 0)
            return;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw PrinterError(errnoText(errno), true);
        }
    }
}

void writeDevice(const Target& t, const QByteArray& bytes)
{
    // O_NONBLOCK keeps a device that is not ready from holding the thread, leaving the waiting to
    // writeAll() and its deadline. O_NOCTTY keeps a serial port from becoming the controlling
    // terminal.
    Fd fd(::open(QFile::encodeName(t.path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw PrinterError(t.path + ": " + errnoText(errno));
    writeAll(fd.get(), bytes, Clock::now() + std::chrono::milliseconds(writeTimeout()), false);
}

QString openError(const QString& name, int e)
{
    // Opening a link with O_NOFOLLOW fails with ELOOP, or with ENOTDIR when O_DIRECTORY is given
    // too.
    if (e == ELOOP || e == ENOTDIR)
        return name + QStringLiteral(": link simbólico recusado");
    return name + QStringLiteral(": ") + errnoText(e);
}

// Opens the file again from the work folder down, one component at a time and never through a
// link: a link planted after resolve() makes the open fail instead of leading elsewhere.
void writeFile(const Target& t, const QByteArray& bytes)
{
    const QString root = realWorkFolder();
    // The root is resolved again here, so a target from before the work folder moved is refused.
    if (!insideFolder(t.path, root))
        throw PrinterError(t.path + QStringLiteral(": fora da pasta de trabalho"));
    // With root /work, the path /work/a/b/x.txt gives a, b and x.txt: two folders to walk through
    // and then the file.
    const QStringList parts = t.path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        throw PrinterError(openError(root, errno));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(dir.get(), QFile::encodeName(parts[i]).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            throw PrinterError(openError(parts[i], errno));
        // The parent is closed once the child is open, because openat() needs it until then.
        dir.reset(next);
    }
    // O_TRUNC is left out on purpose of order: the old content must survive until the checks on
    // the opened file have passed.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (t.create ? O_CREAT : 0);
    Fd fd(::openat(dir.get(), QFile::encodeName(parts.value(parts.size() - 1)).constData(), flags, 0600));
    if (fd.get() < 0)
        throw PrinterError(openError(t.path, errno));
    struct stat st {};
    // A second hard link would give the same content another name, perhaps outside the work
    // folder, and resolving paths cannot reveal that. The test runs on the open descriptor, so the
    // file cannot be swapped between test and write.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1)
        throw PrinterError(t.path + QStringLiteral(": não é um arquivo comum da pasta de trabalho"));
    if (::ftruncate(fd.get(), 0) != 0)
        throw PrinterError(t.path + QStringLiteral(": ") + errnoText(errno));
    writeAll(fd.get(), bytes, Clock::now() + std::chrono::milliseconds(writeTimeout()), false);
    // Closed by hand because a late write error may surface here, and the destructor would drop
    // it. release() keeps the descriptor from being closed twice.
    if (::close(fd.release()) != 0)
        throw PrinterError(errnoText(errno), true);
}

void writeSpooler(const Target& t, const QByteArray& bytes)
{
    QByteArray queue = t.path.toUtf8();
    if (queue.isEmpty()) {
        const char* def = cupsGetDefault();
        if (!def)
            throw PrinterError(QStringLiteral("nenhuma fila de impressão padrão"));
        queue = def;
    }
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), "Spooler Document Name", 0, nullptr);
    if (job == 0)
        throw PrinterError(QString::fromUtf8(cupsLastErrorString()));
    // The raw format has CUPS pass the bytes on without converting them, as printer commands need.
    // The final 1 marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, "Spooler Document Name", CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        // The text is copied before the cancel, whose own request would replace the last error.
        // The cancel keeps an empty job from staying in the queue.
        const QString e = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw PrinterError(e);
    }
    const http_status_t w = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()));
    // Finished even after a failed write, so that the open request is closed; both results are
    // judged below.
    const ipp_status_t done = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
    if (w != HTTP_STATUS_CONTINUE || done > IPP_STATUS_OK_CONFLICTING)
        throw PrinterError(QString::fromUtf8(cupsLastErrorString()));
}

void writeTextPrinter(const QByteArray& bytes)
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrinterError(QStringLiteral("nenhuma impressora padrão"));
    QPrinter printer(info);
    printer.setDocName(QStringLiteral("Etiqueta"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrinterError(QStringLiteral("a impressora padrão não pôde ser aberta"));
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int lineHeight = painter.fontMetrics().lineSpacing();
    // drawText() takes y as the baseline, so starting at 0 would put the first line above the
    // page.
    int y = lineHeight;
    const QRect page = painter.viewport();
    for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"))) {
        // On a page 1000 high with lines of 40, y runs from 40 to 1000, which is 25 lines; the
        // next, at 1040, starts a new page.
        if (y > page.height()) {
            printer.newPage();
            y = lineHeight;
        }
        painter.drawText(0, y, line);
        y += lineHeight;
    }
    if (!painter.end())
        throw PrinterError(QStringLiteral("falha ao concluir a impressão"));
}

// The caller gets its own share of the output, so a setOutput() during a print does not destroy
// the one in use. After a null output, the next call here makes a SystemOutput again.
std::shared_ptr<Output> currentOutput()
{
    QMutexLocker lock(&stateMutex);
    if (!installed)
        installed = std::make_shared<SystemOutput>();
    return installed;
}

int settingMs(const char* env, const QString& key, int fallback)
{
    bool ok = false;
    const int v = files::setting(key, env).toInt(&ok);
    // Text that is no number, zero and negative values all give the fallback, so a time-out from
    // here stays above zero.
    return ok && v > 0 ? v : fallback;
}

}  // namespace

// An invalid target leaves here with a refusal text, which write() uses as its message.
Target resolve(const QString& name)
{
    Target t = resolveName(name, name, 0);
    if (t.kind == Kind::Invalid && t.refusal.isEmpty())
        t.refusal = QStringLiteral("A porta de impressão ") + (name.trimmed().isEmpty() ? QStringLiteral("(vazia)") : name)
                    + QStringLiteral(" não é válida.");
    return t;
}

QStringList spoolerQueues() { return queues(); }

void SystemOutput::write(const Target& t, const QByteArray& bytes)
{
    switch (t.kind) {
    case Kind::Tcp:
        // The check uses a connection of its own, closed before the job's is opened. When it
        // throws, no byte of the job is sent.
        if (statusCheckEnabled())
            checkStatus(t);
        writeTcp(t, bytes);
        break;
    case Kind::Device:
        writeDevice(t, bytes);
        break;
    case Kind::File:
        writeFile(t, bytes);
        break;
    case Kind::Spooler:
        writeSpooler(t, bytes);
        break;
    case Kind::TextPrinter:
        writeTextPrinter(bytes);
        break;
    case Kind::Invalid:
        throw PrinterError(t.refusal.isEmpty() ? QStringLiteral("porta não permitida: ") + t.name : t.refusal);
    }
}

void RecordingOutput::write(const Target& t, const QByteArray& bytes)
{
    // Invalid targets are refused as in SystemOutput, so they do not appear among the jobs.
    if (t.kind == Kind::Invalid)
        throw PrinterError(t.refusal.isEmpty() ? QStringLiteral("porta não permitida: ") + t.name : t.refusal);
    std::lock_guard lock(m_);
    jobs_.push_back({t.name, bytes});
}

std::vector<Job> RecordingOutput::jobs() const
{
    std::lock_guard lock(m_);
    return jobs_;
}

void RecordingOutput::clear()
{
    std::lock_guard lock(m_);
    jobs_.clear();
}

void FailingOutput::write(const Target& t, const QByteArray& bytes)
{
    // With failAfter_ at 10, a job of 25 bytes really sends its first 10 and then fails, while one
    // of 10 bytes or fewer goes through whole. At 0, a job with any bytes fails before sending.
    if (bytes.size() > failAfter_) {
        if (failAfter_ > 0)
            SystemOutput().write(t, bytes.left(failAfter_));
        throw PrinterError(QStringLiteral("falha de escrita após %1 bytes").arg(failAfter_), true);
    }
    SystemOutput().write(t, bytes);
}

namespace {
// The output's failure with the printer's name in its message.
void writeNamed(const Target& t, const QByteArray& bytes)
{
    try {
        currentOutput()->write(t, bytes);
    } catch (const PrinterStatusError&) {
        throw;  // names the printer already
    } catch (const PrinterError& e) {
        // Refusals of invalid targets name the port in their own text, so wrapping them would name
        // it twice.
        if (!e.printer().isEmpty() || t.kind == Kind::Invalid)
            throw;
        throw PrinterError(t.name, e.detail(), e.writing());
    }
}
}  // namespace

void write(const QString& port, const QByteArray& bytes)
{
    try {
        const Target t = resolve(port);
        // Thrown inside the try, so a refused name is journalled like a failed print.
        if (t.kind == Kind::Invalid)
            throw PrinterError(t.refusal);
        writeNamed(t, bytes);
    } catch (const std::exception& e) {
        journal::printerFailure(port, QString::fromUtf8(e.what()));
        // A bare throw keeps the exception's own type, so callers can still catch
        // PrinterStatusError apart.
        throw;
    }
}

QString spoolerQueue(const QString& part)
{
    // The first queue in list order wins, and an empty part matches the first queue there is.
    for (const QString& q : queues())
        if (q.toUpper().contains(part.toUpper()))
            return q;
    return QString();
}

void writeSpooler(const QString& queue, const QByteArray& bytes)
{
    // The target is built by hand, without resolve(): aliases do not apply, and the name is not
    // looked up among the queues first. An empty name goes to the default queue.
    Target t;
    t.kind = Kind::Spooler;
    t.name = queue;
    t.path = queue;
    try {
        writeNamed(t, bytes);
    } catch (const std::exception& e) {
        journal::printerFailure(queue, QString::fromUtf8(e.what()));
        throw;
    }
}

void setSpoolerQueues(const std::optional<QStringList>& q)
{
    QMutexLocker lock(&stateMutex);
    queueOverride = q;
}

void setOutput(std::shared_ptr<Output> output)
{
    QMutexLocker lock(&stateMutex);
    installed = std::move(output);
}

void setAlias(const QString& name, const QString& target)
{
    QMutexLocker lock(&stateMutex);
    // The key is stored in the form aliasOf() searches for, and setting the same name again
    // replaces its target.
    aliases.insert(name.trimmed().toUpper(), target);
}

void clearAliases()
{
    QMutexLocker lock(&stateMutex);
    aliases.clear();
}

void setTimeouts(int c, int w)
{
    // Zero or less gives that time-out back to the settings.
    QMutexLocker lock(&stateMutex);
    connectMs = c;
    writeMs = w;
}

int connectTimeout()
{
    {
        // The lock covers just the override and ends before the settings are read. The order is
        // override, setting, then 3000 ms.
        QMutexLocker lock(&stateMutex);
        if (connectMs > 0)
            return connectMs;
    }
    return settingMs("DESOSSA_PRINTER_CONNECT_TIMEOUT", QStringLiteral("Impressora/TempoConexao"), 3000);
}

int writeTimeout()
{
    {
        QMutexLocker lock(&stateMutex);
        if (writeMs > 0)
            return writeMs;
    }
    return settingMs("DESOSSA_PRINTER_WRITE_TIMEOUT", QStringLiteral("Impressora/TempoEscrita"), 10000);
}

// Picks out three strings framed by STX and ETX and reads flags from the first two. False also
// means "not complete yet", so checkStatus() can call it again after each read; status is left
// alone until the whole answer has passed.
bool parseHostStatus(const QByteArray& answer, Status& status)
{
    QList<QByteArray> strings;
    qsizetype pos = 0;
    while (strings.size() < 3) {
        const qsizetype stx = answer.indexOf('\x02', pos);
        if (stx < 0)
            return false;
        const qsizetype etx = answer.indexOf('\x03', stx);
        if (etx < 0)
            return false;
        strings.append(answer.mid(stx + 1, etx - stx - 1));
        pos = etx + 1;
    }
    const QList<QByteArray> s1 = strings[0].split(',');
    const QList<QByteArray> s2 = strings[1].split(',');
    // More fields are required than are read, so a short answer counts as incomplete and
    // checkStatus() goes on waiting until its deadline.
    if (s1.size() < 12 || s2.size() < 11)
        return false;
    // A first string that begins "030,0,1" gives paperOut false and paused true.
    status.paperOut = s1[1].trimmed() == "1";
    status.paused = s1[2].trimmed() == "1";
    status.headOpen = s2[2].trimmed() == "1";
    status.ribbonOut = s2[3].trimmed() == "1";
    return true;
}

void checkStatus(const Target& t)
{
    Fd fd(connectTcp(t));
    // One deadline for the question and the answer together, of the same length as the write
    // time-out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeout());
    writeAll(fd.get(), QByteArrayLiteral("~HS"), deadline, true);
    QByteArray answer;
    Status st;
    char buf[512];
    // TCP may deliver the answer in pieces, so the bytes are gathered and parsed from the start
    // each time.
    while (!parseHostStatus(answer, st)) {
        if (!waitFor(fd.get(), POLLIN, deadline))
            throw PrinterStatusError(QStringLiteral("A impressora ") + t.name
                                     + QStringLiteral(" não respondeu à consulta de status! Etiqueta não impressa."));
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n == 0)
            throw PrinterStatusError(QStringLiteral("A impressora ") + t.name
                                     + QStringLiteral(" não respondeu à consulta de status! Etiqueta não impressa."));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // Thrown without the printer's name, which writeNamed() adds when the check runs as
            // part of a print.
            throw PrinterError(errnoText(errno));
        }
        answer.append(buf, n);
    }
    // One problem is reported, in the order tested: a printer both paused and out of paper is
    // reported as out of paper.
    QString problem;
    if (st.paperOut)
        problem = QStringLiteral("está sem papel");
    else if (st.ribbonOut)
        problem = QStringLiteral("está sem fita (ribbon)");
    else if (st.headOpen)
        problem = QStringLiteral("está com a cabeça de impressão aberta");
    else if (st.paused)
        problem = QStringLiteral("está em pausa");
    if (!problem.isEmpty())
        throw PrinterStatusError(QStringLiteral("A impressora ") + t.name + " " + problem
                                 + QStringLiteral("! Etiqueta não impressa."));
}

bool statusCheckEnabled()
{
    {
        QMutexLocker lock(&stateMutex);
        if (statusOverride >= 0)
            return statusOverride == 1;
    }
    const QString v = files::setting(QStringLiteral("CONSULTA_STATUS_IMPRESSORA"), "CONSULTA_STATUS_IMPRESSORA")
                          .trimmed()
                          .toUpper();
    // Any other text, an empty or missing setting included, leaves the check off.
    return v == "1" || v == "S" || v == "SIM" || v == "TRUE" || v == "ON";
}

void setStatusCheck(int on)
{
    QMutexLocker lock(&stateMutex);
    statusOverride = on;
}

}  // namespace platform::printer
