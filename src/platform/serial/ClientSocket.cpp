#include "platform/serial/ClientSocket.h"

#include "platform/app/Journal.h"
#include "platform/app/Timer.h"
#include "platform/serial/Captura.h"

#include <QTcpSocket>
#include <stdexcept>

namespace platform {

TClientSocket::TClientSocket(QObject* parent)
    : QObject(parent), socket_(new QTcpSocket(this)), retry_(new TTimer(this)), connectTimer_(new TTimer(this))
{
    retry_->setSingleShot(true);
    connectTimer_->setSingleShot(true);
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = socket_->readAll();
        if (data.isEmpty())
            return;
        if (captura::ativa())
            captura::registra(nomeCaptura(), captura::Direcao::Recebido, data);
        emit Read(QString::fromLatin1(data));
    });
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connectTimer_->setEnabled(false);
        lost_ = false;
        journal::device(true, QStringLiteral("network scale"), QStringLiteral("%1:%2").arg(host_.trimmed()).arg(port_));
        emit Connect();
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        emit Disconnect();
        if (wanted_)
            failed(QStringLiteral("The remote host closed the connection"));
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        const QString message = socket_->errorString();
        emit Error(message, int(e));
        // Errors of an established connection end in disconnected(); this covers failed attempts.
        if (wanted_ && socket_->state() != QAbstractSocket::ConnectedState)
            failed(message);
    });
    connectTimer_->OnTimer = [this] {
        if (socket_->state() == QAbstractSocket::ConnectedState)
            return;
        socket_->abort();
        failed(QStringLiteral("Connection timed out"));
    };
    retry_->OnTimer = [this] {
        if (wanted_ && socket_->state() != QAbstractSocket::ConnectedState)
            connectNow();
    };
}

TClientSocket::~TClientSocket()
{
    wanted_ = false;
    socket_->blockSignals(true);
    socket_->abort();
}

void TClientSocket::Open()
{
    if (host_.trimmed().isEmpty())
        throw std::runtime_error("Host name not specified");
    if (port_ <= 0 || port_ > 65535)
        throw std::runtime_error("Invalid port " + std::to_string(port_));
    wanted_ = true;
    retry_->setEnabled(false);
    connectNow();
}

void TClientSocket::connectNow()
{
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        // Dropping the old connection on purpose is no loss.
        const bool wanted = wanted_;
        wanted_ = false;
        socket_->abort();
        wanted_ = wanted;
    }
    socket_->connectToHost(host_.trimmed(), quint16(port_));
    if (connectTimeout_ > 0 && socket_->state() != QAbstractSocket::ConnectedState) {
        connectTimer_->setInterval(connectTimeout_);
        connectTimer_->setEnabled(true);
    }
}

void TClientSocket::failed(const QString& reason)
{
    connectTimer_->setEnabled(false);
    if (!lost_) {
        lost_ = true;
        journal::device(false, QStringLiteral("network scale"), QStringLiteral("%1:%2").arg(host_.trimmed()).arg(port_), reason);
        emit ConnectionLost(reason);
    }
    if (wanted_ && reconnectInterval_ > 0 && !retry_->Enabled()) {
        retry_->setInterval(reconnectInterval_);
        retry_->setEnabled(true);
    }
}

void TClientSocket::setReconnectInterval(int ms)
{
    reconnectInterval_ = ms < 0 ? 0 : ms;
    if (reconnectInterval_ == 0)
        retry_->setEnabled(false);
}

void TClientSocket::Close()
{
    wanted_ = false;
    lost_ = false;
    retry_->setEnabled(false);
    connectTimer_->setEnabled(false);
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        return;
    if (socket_->state() == QAbstractSocket::ConnectedState)
        socket_->disconnectFromHost();
    socket_->abort();
}

QString TClientSocket::nomeCaptura() const
{
    return captura::nomeDispositivo(objectName(), host_ + QLatin1Char(':') + QString::number(port_));
}

bool TClientSocket::Active() const { return socket_->state() == QAbstractSocket::ConnectedState; }

int TClientSocket::SendText(const QString& text)
{
    if (!Active())
        return 0;
    const QByteArray data = text.toLatin1();
    const qint64 n = socket_->write(data);
    socket_->flush();
    if (n > 0 && captura::ativa())
        captura::registra(nomeCaptura(), captura::Direcao::Enviado, data.left(n));
    return int(n);
}

}  // namespace platform
