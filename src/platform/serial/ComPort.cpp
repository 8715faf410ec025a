#include "platform/serial/ComPort.h"

#include "oradb/settings.h"
#include "platform/app/Journal.h"
#include "platform/serial/Captura.h"
#include "platform/serial/ClientSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

// Sets a rate that termios has no constant for (separate unit: its headers clash with termios.h).
bool serialSetCustomBaud(int fd, int rate);

namespace {

constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,
                          19200, 38400, 56000, 57600, 115200, 128000, 256000};

QMutex aliasMutex;
QHash<QString, QString>& aliases()
{
    static QHash<QString, QString> map;
    return map;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// Walks the path component by component, matching names case-insensitively.
QString resolveCaseInsensitive(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        QDir dir(current);
        QString found;
        if (QFileInfo::exists(dir.filePath(part))) {
            found = part;
        } else {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) { found = e; break; }
        }
        if (found.isEmpty())
            return path;
        current = dir.filePath(found);
    }
    return current;
}

speed_t standardSpeed(int rate)
{
    switch (rate) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

bool isPseudoTerminal(int fd)
{
    struct stat st;
    // Unix98 pseudo-terminal slaves use the majors 136 to 143.
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// Opens a device for exclusive use; returns the descriptor or -errno.
int openExclusive(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return -e;
    }
    struct termios t;
    if (::tcgetattr(fd, &t) != 0) {
        const int e = errno;
        ::close(fd);
        return -e;
    }
    return fd;
}

}  // namespace

EComPort::EComPort(const QString& message, int code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code)
{
}

bool BaudRateFromInt(int rate, TBaudRate& out)
{
    for (size_t i = 0; i < std::size(kRates); ++i)
        if (kRates[i] == rate) {
            out = TBaudRate(i);
            return true;
        }
    return false;
}

int BaudRateToInt(TBaudRate rate) { return kRates[int(rate)]; }

TComPort::TComPort(QObject* parent) : QObject(parent) {}

TComPort::~TComPort()
{
    for (auto& l : links_)
        if (l)
            l->setComPort(nullptr);
    Close();
}

QString TComPort::devicePath(const QString& name)
{
    const QString n = name.trimmed();
    {
        QMutexLocker lock(&aliasMutex);
        auto it = aliases().constFind(n.toUpper());
        if (it != aliases().constEnd())
            return it.value();
    }
    const QString env = oradb::installationSetting("DESOSSA_SERIAL_ALIASES");
    if (!env.isEmpty()) {
        for (const QString& item : env.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            if (eq > 0 && item.left(eq).trimmed().compare(n, Qt::CaseInsensitive) == 0)
                return item.mid(eq + 1).trimmed();
        }
    }
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(n);
    if (m.hasMatch()) {
        const int number = m.captured(1).toInt();
        if (number >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    if (n.isEmpty() || QFileInfo::exists(n))
        return n;
    return resolveCaseInsensitive(n);
}

void TComPort::setPortAlias(const QString& name, const QString& path)
{
    QMutexLocker lock(&aliasMutex);
    aliases().insert(name.trimmed().toUpper(), path);
}

void TComPort::clearPortAliases()
{
    QMutexLocker lock(&aliasMutex);
    aliases().clear();
}

bool TComPort::deviceAvailable(const QString& name) { return deviceError(name) == 0; }

int TComPort::deviceError(const QString& name)
{
    if (name.trimmed().isEmpty())
        return ENOENT;
    const int fd = openExclusive(devicePath(name));
    if (fd < 0)
        return -fd;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return 0;
}

void TComPort::setReadNotifications(bool on)
{
    notify_ = on;
    if (notifier_)
        notifier_->setEnabled(on);
}

void TComPort::setPort(const QString& name)
{
    if (name == port_)
        return;
    port_ = name;
    if (Connected()) {
        Close();
        Open();
    }
}

void TComPort::setBaudRate(TBaudRate b)
{
    baud_ = b;
    if (Connected())
        applySettings();
}

void TComPort::setDataBits(TDataBits d)
{
    dataBits_ = d;
    if (Connected())
        applySettings();
}

void TComPort::setStopBits(TStopBits s)
{
    stopBits_ = s;
    if (Connected())
        applySettings();
}

void TComPort::setParity(TParityBits p)
{
    parity_ = p;
    if (Connected())
        applySettings();
}

void TComPort::setFlowControl(TFlowControl f)
{
    flow_ = f;
    if (Connected())
        applySettings();
}

void TComPort::Open()
{
    if (Connected())
        return;
    if (port_.trimmed().isEmpty())
        throw EComPort(QStringLiteral("Unable to open com port: no port name"), EINVAL);
    const QString path = devicePath(port_);
    const int fd = openExclusive(path);
    if (fd < 0) {
        journal::device(false, QStringLiteral("serial port"), port_, errnoText(-fd));
        throw EComPort(QStringLiteral("Unable to open com port %1: %2").arg(port_, errnoText(-fd)), -fd);
    }
    fd_ = fd;
    ::ioctl(fd_, TIOCEXCL);
    try {
        applySettings();
    } catch (...) {
        Close();
        throw;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    notifier_->setEnabled(notify_);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    journal::device(true, QStringLiteral("serial port"), path == port_ ? port_ : port_ + QStringLiteral(" (") + path + QLatin1Char(')'));
    emit AfterOpen();
}

void TComPort::Close()
{
    if (!Connected())
        return;
    delete notifier_;
    notifier_ = nullptr;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    input_.clear();
    emit AfterClose();
}

void TComPort::applySettings()
{
    struct termios t;
    if (::tcgetattr(fd_, &t) != 0)
        throw EComPort(QStringLiteral("Unable to read settings of %1: %2").arg(port_, errnoText(errno)), errno);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    switch (dataBits_) {
    case TDataBits::dbFive: t.c_cflag |= CS5; break;
    case TDataBits::dbSix: t.c_cflag |= CS6; break;
    case TDataBits::dbSeven: t.c_cflag |= CS7; break;
    case TDataBits::dbEight: t.c_cflag |= CS8; break;
    }
    // termios has no one-and-a-half stop bits; the line then uses two.
    if (stopBits_ != TStopBits::sbOneStopBit)
        t.c_cflag |= CSTOPB;
    switch (parity_) {
    case TParityBits::prNone: break;
    case TParityBits::prOdd: t.c_cflag |= PARENB | PARODD; break;
    case TParityBits::prEven: t.c_cflag |= PARENB; break;
    case TParityBits::prMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case TParityBits::prSpace: t.c_cflag |= PARENB | CMSPAR; break;
    }
    switch (flow_) {
    case TFlowControl::fcNone: break;
    case TFlowControl::fcHardware: t.c_cflag |= CRTSCTS; break;
    case TFlowControl::fcSoftware: t.c_iflag |= IXON | IXOFF; break;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const int rate = BaudRateToInt(baud_);
    const speed_t sp = standardSpeed(rate);
    if (sp != 0) {
        ::cfsetispeed(&t, sp);
        ::cfsetospeed(&t, sp);
    }
    // The C library reports EINVAL when the driver ignores data bits or parity, which a
    // pseudo-terminal always does; the rest of the settings did apply.
    if (::tcsetattr(fd_, TCSANOW, &t) != 0 && !(errno == EINVAL && isPseudoTerminal(fd_)))
        throw EComPort(QStringLiteral("Unable to apply settings to %1: %2").arg(port_, errnoText(errno)), errno);
    if (sp == 0)
        serialSetCustomBaud(fd_, rate);  // best effort: pseudo-terminals ignore rates anyway
}

QByteArray TComPort::readDevice(int max)
{
    QByteArray out;
    if (fd_ < 0 || max <= 0)
        return out;
    char buf[4096];
    while (out.size() < max) {
        const ssize_t n = ::read(fd_, buf, std::min<qsizetype>(sizeof buf, max - out.size()));
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // 0: nothing waiting (raw mode without a minimum count), or the line hung up (a
        // pseudo-terminal's other side closed, a USB adapter pulled): poll tells them apart.
        bool hungUp = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        if (n == 0 && out.isEmpty()) {
            pollfd p{fd_, POLLIN, 0};
            hungUp = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
            if (hungUp) errno = EIO;
        }
        if (hungUp) {
            // Hang-up (the other side of a pseudo-terminal went away): stop watching.
            if (notifier_ && notifier_->isEnabled())
                journal::device(false, QStringLiteral("serial port"), port_, errnoText(errno));
            if (notifier_)
                notifier_->setEnabled(false);
        }
        break;
    }
    if (!out.isEmpty() && captura::ativa())
        captura::registra(captura::nomeDispositivo(objectName(), port_), captura::Direcao::Recebido, out);
    if (discardNull_)
        out.replace('\0', QByteArray());
    return out;
}

void TComPort::readAvailable()
{
    const QByteArray data = readDevice(1 << 16);
    if (data.isEmpty())
        return;
    deliver(data);
}

void TComPort::deliver(const QByteArray& data)
{
    bool linked = false;
    const auto links = links_;
    for (const auto& l : links)
        if (l) {
            linked = true;
            l->handleData(QString::fromLatin1(data));
        }
    if (!linked) {
        input_.append(data);
        emit RxChar(int(data.size()));
    }
}

int TComPort::InputCount()
{
    if (fd_ < 0)
        return int(input_.size());
    int pending = 0;
    ::ioctl(fd_, FIONREAD, &pending);
    return int(input_.size()) + pending;
}

int TComPort::ReadStr(QString& str, int count)
{
    if (!Connected())
        throw EComPort(QStringLiteral("Com port %1 is not open").arg(port_), EBADF);
    QByteArray got = input_.left(count);
    input_.remove(0, got.size());
    if (got.size() < count)
        got += readDevice(count - int(got.size()));
    str = QString::fromLatin1(got);
    return int(got.size());
}

int TComPort::WriteStr(const QString& str)
{
    if (!Connected())
        throw EComPort(QStringLiteral("Com port %1 is not open").arg(port_), EBADF);
    const QByteArray data = str.toLatin1();
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.constData() + done, data.size() - done);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue;
            throw EComPort(QStringLiteral("Write timeout on %1").arg(port_), ETIMEDOUT);
        }
        throw EComPort(QStringLiteral("Write error on %1: %2").arg(port_, errnoText(errno)), errno);
    }
    if (captura::ativa())
        captura::registra(captura::nomeDispositivo(objectName(), port_), captura::Direcao::Enviado, data);
    return int(done);
}

void TComPort::ClearBuffer(bool input, bool output)
{
    if (input)
        input_.clear();
    if (fd_ < 0)
        return;
    if (input && output)
        ::tcflush(fd_, TCIOFLUSH);
    else if (input)
        ::tcflush(fd_, TCIFLUSH);
    else if (output)
        ::tcflush(fd_, TCOFLUSH);
}

namespace {
const char* kParity[] = {"None", "Odd", "Even", "Mark", "Space"};
const char* kStop[] = {"1", "1.5", "2"};
const char* kFlow[] = {"None", "Hardware", "Software"};

template <size_t N>
int indexOf(const char* (&names)[N], const QString& v, int fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (v.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return fallback;
}
}  // namespace

void TComPort::StoreSettings(const QString& iniFile) const
{
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(objectName().isEmpty() ? QStringLiteral("ComPort") : objectName());
    ini.setValue(QStringLiteral("Port"), port_);
    ini.setValue(QStringLiteral("BaudRate"), BaudRateToInt(baud_));
    ini.setValue(QStringLiteral("DataBits"), int(dataBits_) + 5);
    ini.setValue(QStringLiteral("StopBits"), QString::fromLatin1(kStop[int(stopBits_)]));
    ini.setValue(QStringLiteral("Parity"), QString::fromLatin1(kParity[int(parity_)]));
    ini.setValue(QStringLiteral("FlowControl"), QString::fromLatin1(kFlow[int(flow_)]));
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw EComPort(QStringLiteral("Unable to store settings in %1").arg(iniFile), EIO);
}

void TComPort::LoadSettings(const QString& iniFile)
{
    QSettings ini(iniFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw EComPort(QStringLiteral("Unable to load settings from %1").arg(iniFile), EIO);
    ini.beginGroup(objectName().isEmpty() ? QStringLiteral("ComPort") : objectName());
    if (ini.contains(QStringLiteral("Port")))
        setPort(ini.value(QStringLiteral("Port")).toString());
    TBaudRate b;
    if (ini.contains(QStringLiteral("BaudRate")) && BaudRateFromInt(ini.value(QStringLiteral("BaudRate")).toInt(), b))
        setBaudRate(b);
    const int db = ini.value(QStringLiteral("DataBits"), 0).toInt();
    if (db >= 5 && db <= 8)
        setDataBits(TDataBits(db - 5));
    if (ini.contains(QStringLiteral("StopBits")))
        setStopBits(TStopBits(indexOf(kStop, ini.value(QStringLiteral("StopBits")).toString(), int(stopBits_))));
    if (ini.contains(QStringLiteral("Parity")))
        setParity(TParityBits(indexOf(kParity, ini.value(QStringLiteral("Parity")).toString(), int(parity_))));
    if (ini.contains(QStringLiteral("FlowControl")))
        setFlowControl(TFlowControl(indexOf(kFlow, ini.value(QStringLiteral("FlowControl")).toString(), int(flow_))));
    ini.endGroup();
}

void TComPort::addLink(TComDataPacket* p)
{
    for (const auto& l : links_)
        if (l == p)
            return;
    links_.append(p);
}

void TComPort::removeLink(TComDataPacket* p)
{
    links_.removeIf([p](const QPointer<TComDataPacket>& l) { return !l || l == p; });
}

// ---------------------------------------------------------------------------------------------

TComDataPacket::TComDataPacket(QObject* parent) : QObject(parent) {}

TComDataPacket::~TComDataPacket()
{
    if (port_)
        port_->removeLink(this);
}

void TComDataPacket::setComPort(TComPort* port)
{
    if (port_ == port)
        return;
    if (port)
        setClientSocket(nullptr);
    if (port_)
        port_->removeLink(this);
    port_ = port;
    if (port_)
        port_->addLink(this);
    ResetBuffer();
}

void TComDataPacket::setClientSocket(TClientSocket* socket)
{
    if (socket_ == socket)
        return;
    for (const auto& c : socketLinks_)
        disconnect(c);
    socketLinks_.clear();
    socket_ = socket;
    if (socket_) {
        setComPort(nullptr);
        socketLinks_ << connect(socket_, &TClientSocket::Read, this, &TComDataPacket::handleData)
                     << connect(socket_, &TClientSocket::Connect, this, &TComDataPacket::ResetBuffer);
    }
    ResetBuffer();
}

void TComDataPacket::handleData(const QString& text)
{
    constexpr qsizetype kMaxBuffer = 1 << 16;  // a stream without packet ends must not grow forever
    QPointer<TComDataPacket> self(this);
    buffer_ += text;
    while (self) {
        if (!inPacket_) {
            if (!start_.isEmpty()) {
                const qsizetype i = buffer_.indexOf(start_);
                if (i < 0) {
                    // Keep what could be the beginning of a split start string.
                    buffer_ = buffer_.right(start_.size() - 1);
                    return;
                }
                buffer_.remove(0, i);
            }
            if (buffer_.isEmpty())
                return;
            inPacket_ = true;
        }
        const qsizetype bodyStart = start_.size();
        QString packet;
        if (!stop_.isEmpty()) {
            const qsizetype j = buffer_.indexOf(stop_, bodyStart);
            if (j < 0)
                break;
            packet = include_ ? buffer_.left(j + stop_.size()) : buffer_.mid(bodyStart, j - bodyStart);
            buffer_.remove(0, j + stop_.size());
        } else if (size_ > 0) {
            if (buffer_.size() - bodyStart < size_)
                break;
            packet = include_ ? buffer_.left(bodyStart + size_) : buffer_.mid(bodyStart, size_);
            buffer_.remove(0, bodyStart + size_);
        } else if (!start_.isEmpty()) {
            const qsizetype j = buffer_.indexOf(start_, bodyStart);
            if (j < 0)
                break;
            packet = include_ ? buffer_.left(j) : buffer_.mid(bodyStart, j - bodyStart);
            buffer_.remove(0, j);
        } else {
            packet = buffer_;
            buffer_.clear();
        }
        inPacket_ = false;
        emit Packet(packet);
    }
    if (self && buffer_.size() > kMaxBuffer)
        ResetBuffer();
}

}  // namespace platform
