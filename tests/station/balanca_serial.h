// A station whose scale is a serial scale on a pseudo-terminal (its configured port COM7 points
// at the pty), and the simulator's frames to put on it.
#pragma once

#include "fixture.h"

#include "devices/pty.h"
#include "platform/serial/ComPort.h"
#include "scale-sim/frames.h"

#include <memory>

namespace stationtest {

inline QByteArray quadro(scalesim::Formato formato, double kg, bool estavel = true) {
    scalesim::Estado e;
    e.peso = kg;
    e.estavel = estavel;
    return scalesim::quadro(formato, e);
}

inline QByteArray generico(double kg, bool estavel = true) { return quadro(scalesim::Formato::Generico, kg, estavel); }

class EstacaoSerial : public Estacao {
protected:
    std::unique_ptr<Pty> pty;
    void SetUp() override {
        Estacao::SetUp();
        produtosPesaveis();
        pty = std::make_unique<Pty>();
        platform::TComPort::setPortAlias(QStringLiteral("COM7"), pty->path);
    }
    void TearDown() override {
        platform::TComPort::clearPortAliases();
        Estacao::TearDown();
    }
};

}  // namespace stationtest
