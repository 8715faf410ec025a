#pragma once
// Client socket of a network scale: non-blocking; every chunk received is delivered as text
// (one byte per character) through Read; failures through Error.
#include <QObject>
#include <QString>

class QTcpSocket;

namespace platform {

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
    // Sends the disconnect notification (when connected) and closes.
    void Close();
    // True while the connection stands.
    bool Active() const;
    void setActive(bool on) { on ? Open() : Close(); }
    int SendText(const QString& text);
    QTcpSocket* socket() const { return socket_; }

signals:
    void Read(const QString& text);
    void Error(const QString& message, int code);
    void Connect();
    void Disconnect();

private:
    QString nomeCaptura() const;
    QString host_;
    int port_ = 0;
    QTcpSocket* socket_;
};

}  // namespace platform
