#pragma once
// Client socket of a network scale: non-blocking; every chunk received is delivered as text
// (one byte per character) through Read; failures through Error.
//
// A scale's TCP stream does not keep its frames apart: one read may hold a frame and a half.
// Bind a packet splitter to the socket (TComDataPacket::setClientSocket) and take the frames
// from its Packet signal, exactly as for a serial scale; a new connection drops any half frame.
//
// Keeping the connection: with ReconnectInterval > 0, a connection that was opened (Open) and
// not closed by the program (Close) is re-established after it is lost or refused: the socket
// emits ConnectionLost once, tries again every ReconnectInterval ms (an attempt that does not
// connect within ConnectTimeout ms fails) and emits Connect when it stands again. The screen
// shows its "disconnected" state between the two, without a modal box.
//
//   ssClientBalanca->setReconnectInterval(2000);
//   ssClientBalanca->setConnectTimeout(3000);
//   ComDataPacketBalanca->setClientSocket(ssClientBalanca);   // start/stop from the parameters
//   connect(ComDataPacketBalanca, &TComDataPacket::Packet, station, &ssClientBalancaRead);
//   connect(ssClientBalanca, &TClientSocket::ConnectionLost, station, <show disconnected>);
//   connect(ssClientBalanca, &TClientSocket::Connect, station, <hide it>);
#include <QObject>
#include <QString>

class QTcpSocket;

namespace platform {

class TTimer;

class TClientSocket : public QObject {
    Q_OBJECT
public:
    explicit TClientSocket(QObject* parent = nullptr);
    ~TClientSocket() override;

    QString Host() const { return host_; }
    void setHost(const QString& h) { host_ = h; }
    int Port() const { return port_; }
    void setPort(int p) { port_ = p; }

    // Starts connecting; raises std::runtime_error when host or port are missing.
    void Open();
    // Sends the disconnect notification (when connected) and closes; no reconnection follows.
    void Close();
    // True while the connection stands.
    bool Active() const;
    void setActive(bool on) { on ? Open() : Close(); }
    int SendText(const QString& text);
    QTcpSocket* socket() const { return socket_; }

    // Milliseconds between reconnection attempts; 0 (the default) = never reconnect.
    int ReconnectInterval() const { return reconnectInterval_; }
    void setReconnectInterval(int ms);
    // Milliseconds an attempt may take to connect; 0 (the default) = the system's own time-out.
    int ConnectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(int ms) { connectTimeout_ = ms; }
    // True from ConnectionLost until the connection stands again (or Close).
    bool Lost() const { return lost_; }

signals:
    void Read(const QString& text);
    void Error(const QString& message, int code);
    void Connect();
    void Disconnect();
    // A connection the program wanted is down (dropped, refused or timed out); once per loss.
    void ConnectionLost(const QString& reason);

private:
    QString nomeCaptura() const;
    void connectNow();
    void failed(const QString& reason);
    QString host_;
    int port_ = 0;
    QTcpSocket* socket_;
    TTimer* retry_;         // waits go through the screens' timers (tests fast-forward them)
    TTimer* connectTimer_;
    int reconnectInterval_ = 0;
    int connectTimeout_ = 0;
    bool wanted_ = false;
    bool lost_ = false;
};

}  // namespace platform
