#pragma once
// Line format of the device capture file (see Captura.h). Qt Core only: the replay tool uses it.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::captura {

enum class Direcao { Recebido, Enviado };

struct Registro {
    qint64 msDesdeEpoca = 0;  // local time stamp, milliseconds
    QString dispositivo;
    Direcao direcao = Direcao::Recebido;
    QByteArray bytes;
};

// One line without its line end.
QByteArray formataLinha(qint64 msDesdeEpoca, const QString& dispositivo, Direcao direcao, const QByteArray& bytes);
QByteArray escapa(const QByteArray& bytes);
bool desescapa(const QByteArray& texto, QByteArray& bytes);
// Parses a capture file; lines that do not parse are skipped.
QList<Registro> le(const QByteArray& conteudo);

}  // namespace platform::captura
