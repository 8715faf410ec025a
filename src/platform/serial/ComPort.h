#pragma once
// Serial port component, packet splitter and their error class (the scale and reader ports).
//
// Port names: "COMn" maps to /dev/ttyS(n-1); any other name is a device path (/dev/ttyUSB0, a
// pseudo-terminal). Names stored upper-cased ("/DEV/TTYUSB0") are resolved case-insensitively.
// Tests and demos may map a name to another device (setPortAlias or the environment variable
// DESOSSA_SERIAL_ALIASES="COM3=/dev/pts/4;COM7=/dev/pts/5").
//
// An open port is held exclusively (flock + TIOCEXCL): a second open of the same device, from
// this process or another, fails, so a port held elsewhere tests as missing.
//
// Received data is read on the thread that owns the component (a QSocketNotifier) and handed to
// the bound packet splitters; without a splitter it is buffered for ReadStr and announced
// by RxChar. ReadStr also reads the device directly, so polling works without an event loop.
#include "platform/serial/ClientSocket.h"

#include <QObject>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <stdexcept>

class QSocketNotifier;
class QDialog;
class QWidget;

namespace platform {

// Errors of the port library (open, settings, read/write). Callers that probe ports catch this
// class only.
class EComPort : public std::runtime_error {
public:
    explicit EComPort(const QString& message, int code = 0);
    QString message() const { return message_; }
    int code() const { return code_; }

private:
    QString message_;
    int code_;
};

enum class TBaudRate {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000
};
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TFlowControl { fcNone, fcHardware, fcSoftware };

// The fifteen rates; false for any other number.
bool BaudRateFromInt(int rate, TBaudRate& out);
int BaudRateToInt(TBaudRate rate);

class TComDataPacket;

class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    QString Port() const { return port_; }
    void setPort(const QString& name);  // reopens a connected port on the new device
    TBaudRate BaudRate() const { return baud_; }
    void setBaudRate(TBaudRate b);
    TDataBits DataBits() const { return dataBits_; }
    void setDataBits(TDataBits d);
    TStopBits StopBits() const { return stopBits_; }
    void setStopBits(TStopBits s);
    TParityBits Parity() const { return parity_; }
    void setParity(TParityBits p);
    TFlowControl FlowControl() const { return flow_; }
    void setFlowControl(TFlowControl f);
    // Null characters received are dropped while set.
    bool DiscardNull() const { return discardNull_; }
    void setDiscardNull(bool on) { discardNull_ = on; }

    void Open();  // raises EComPort
    void Close();
    bool Connected() const { return fd_ >= 0; }
    void setConnected(bool on) { on ? Open() : Close(); }

    void ClearBuffer(bool input, bool output);
    int InputCount();
    // Reads up to count characters without waiting; returns the number read.
    int ReadStr(QString& str, int count);
    // Writes the text (one byte per character); returns the number of bytes written.
    int WriteStr(const QString& str);

    // Settings in INI form, one section per component (its objectName, or "ComPort").
    void StoreSettings(const QString& iniFile) const;
    void LoadSettings(const QString& iniFile);

    // Setup dialog: port name, rate, data bits, stop bits, parity, flow control. The caller
    // shows it; on acceptance applySetupDialog copies its choices into the port.
    QDialog* createSetupDialog(QWidget* parent = nullptr);
    void applySetupDialog(QDialog* dialog);
    bool ShowSetupDialog();  // modal; true when accepted

    // Device path a port name refers to.
    static QString devicePath(const QString& name);
    static void setPortAlias(const QString& name, const QString& path);
    static void clearPortAliases();
    // True when the device can be opened exclusively right now (it is closed again at once).
    static bool deviceAvailable(const QString& name);
    // Why it cannot: 0 when it can, EBUSY when another program (or component) holds it open,
    // ENOENT when there is no such device, or the error of the open.
    static int deviceError(const QString& name);

    // While off, received data stays in the device for ReadStr (nothing reaches the packet
    // splitters): a port probe reads what the device answers. On by default.
    bool ReadNotifications() const { return notify_; }
    void setReadNotifications(bool on);

    // Bound packet splitters (TComDataPacket::setComPort manages this).
    void addLink(TComDataPacket* p);
    void removeLink(TComDataPacket* p);

signals:
    void RxChar(int count);
    void AfterOpen();
    void AfterClose();
    void Error(const QString& message);

private:
    void applySettings();
    void readAvailable();
    QByteArray readDevice(int max);
    void deliver(const QByteArray& data);

    QString port_;
    TBaudRate baud_ = TBaudRate::br9600;
    TDataBits dataBits_ = TDataBits::dbEight;
    TStopBits stopBits_ = TStopBits::sbOneStopBit;
    TParityBits parity_ = TParityBits::prNone;
    TFlowControl flow_ = TFlowControl::fcNone;
    bool discardNull_ = false;
    bool notify_ = true;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray input_;
    QList<QPointer<TComDataPacket>> links_;
};

// Splits the received stream into packets between a start string and a stop string. The
// stream comes from a bound serial port or a bound client socket (a network scale).
// Without a start string a packet starts at the first character received; without a stop
// string it ends where the next start string begins (or, with Size > 0, after Size characters;
// with neither, every chunk received is a packet).
class TComDataPacket : public QObject {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject* parent = nullptr);
    ~TComDataPacket() override;

    TComPort* ComPort() const { return port_; }
    void setComPort(TComPort* port);  // nullptr unbinds
    // Takes the stream of a network scale instead (unbinds a port); each new connection starts
    // with an empty buffer. nullptr unbinds.
    TClientSocket* ClientSocket() const { return socket_; }
    void setClientSocket(TClientSocket* socket);
    QString StartString() const { return start_; }
    void setStartString(const QString& s) { start_ = s; ResetBuffer(); }
    QString StopString() const { return stop_; }
    void setStopString(const QString& s) { stop_ = s; ResetBuffer(); }
    bool IncludeStrings() const { return include_; }
    void setIncludeStrings(bool on) { include_ = on; }
    int Size() const { return size_; }
    void setSize(int n) { size_ = n; }

    void ResetBuffer() { buffer_.clear(); inPacket_ = false; }
    // Feeds received text (the bound port calls this).
    void handleData(const QString& text);

signals:
    void Packet(const QString& str);

private:
    QPointer<TComPort> port_;
    QPointer<TClientSocket> socket_;
    QList<QMetaObject::Connection> socketLinks_;
    QString start_, stop_;
    bool include_ = false;
    int size_ = 0;
    QString buffer_;
    bool inPacket_ = false;
};

}  // namespace platform
