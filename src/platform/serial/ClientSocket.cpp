#include "platform/serial/ClientSocket.h"

#include "platform/serial/Captura.h"

#include <QTcpSocket>
#include <stdexcept>

namespace platform {

TClientSocket::TClientSocket(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = socket_->readAll();
        if (data.isEmpty())
            return;
        if (captura::ativa())
            captura::registra(nomeCaptura(), captura::Direcao::Recebido, data);
        emit Read(QString::fromLatin1(data));
    });
    connect(socket_, &QTcpSocket::connected, this, [this] { emit Connect(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { emit Disconnect(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        emit Error(socket_->errorString(), int(e));
    });
}

TClientSocket::~TClientSocket()
{
    socket_->blockSignals(true);
    socket_->abort();
}

void TClientSocket::Open()
{
    if (host_.trimmed().isEmpty())
        throw std::runtime_error("Host name not specified");
    if (port_ <= 0 || port_ > 65535)
        throw std::runtime_error("Invalid port " + std::to_string(port_));
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    socket_->connectToHost(host_.trimmed(), quint16(port_));
}

void TClientSocket::Close()
{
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
