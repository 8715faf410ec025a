#pragma once
// Device traffic capture for support: with the setting CAPTURA_DISPOSITIVOS (environment, or the
// key of that name in desossa.ini) every byte received from or sent to a scale or reader (serial
// ports and network scale sockets) is appended to a capture file in the work folder, so that a
// weighing fault can be replayed on a desk (`scale-sim --replay FILE`).
//
// Setting values: empty, "0", "N", "NAO", "FALSE", "OFF" = off; "1", "S", "SIM", "TRUE", "ON" =
// on, into "captura_dispositivos.txt"; any other text = on, into that file name (its last path
// component only: the file always stays inside the work folder).
//
// File format: one line per chunk, fields separated by a tab:
//   2026-12-15 05:52:20.123 <TAB> ComPortBalanca(COM1) <TAB> RX <TAB> \x02  12.50E\x03
// RX = received from the device, TX = sent to it. Bytes 0x20..0x7E stand as themselves except
// the backslash ("\\"); every other byte is written "\xHH".
#include "platform/serial/CapturaFormato.h"

#include <QString>

namespace platform::captura {

// Whether capturing is on (the setting is read once; recarrega() reads it again).
bool ativa();
// Path of the capture file (empty when off).
QString arquivo();
void recarrega();

// Appends one chunk (no-op when off or when bytes is empty). Thread-safe.
void registra(const QString& dispositivo, Direcao direcao, const QByteArray& bytes);

// Name under which a device appears: "objectName(port)", or the port alone.
QString nomeDispositivo(const QString& componente, const QString& porta);

}  // namespace platform::captura
