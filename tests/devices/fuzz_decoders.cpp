// Fuzz target for the frame decoders: processarString under every configuration family, frame
// assembly and the fixed-position layouts. Built for libFuzzer with DESOSSA_FUZZ (clang);
// otherwise fuzz_driver.cpp replays the corpus and random inputs for a bounded time.
#include "devices/U_RotinaBalanca.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t sel = data[0];
    const int16_t a = int16_t(int8_t(data[1]));
    const int16_t b = int16_t(int8_t(data[2]));
    const uint8_t c = data[3];
    data += 4;
    size -= 4;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Serial text arrives one byte per character; a socket frame may also be read as UTF-8.
    const QString frame = (sel & 0x80) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    devices::TBalanca bal;
    bal.setPosicaoInicioPeso(a);
    bal.setTamanhoPeso(b);
    bal.setCasasDecimaisPeso(int16_t(c % 40) - 5);
    bal.setPosicaoCaracterEstabilizacao(int16_t(c));
    bal.setCaracterPesoEstavel(frame.left(1));
    bal.setUtilizaEstabilizacaoBalanca(int16_t(sel & 3));
    bal.setQuantidadeVerificacoesPeso(int16_t((sel >> 2) & 3));
    bal.setUtilizaProtocoloPrt1(sel & 0x10);
    bal.setProtocoloCapturaPeso((sel & 0x20) ? 2 : 0);
    bal.setFormaEnvioPeso((sel & 0x40) ? 1 : 0);
    bal.setPosicaoInicioIndicadorPesagem(a);
    bal.setTamanhoBuffer(int16_t(b < 0 ? -b : b));
    bal.setCaracterInicioString((sel & 0x40) ? int32_t(c) : 2);
    for (int i = 0; i < 4; ++i)
        bal.processarString(QVariant(frame));
    // Assembly: the frame delivered in uneven chunks.
    qsizetype pos = 0, step = 1 + c % 7;
    while (pos < frame.size()) {
        const QString q = bal.geraStringLeitura(frame.mid(pos, step));
        if (!q.isEmpty())
            bal.processarString(QVariant(q));
        pos += step;
        step = 1 + (step * 5 + 3) % 31;
    }
    if (bal.BufferMontagem().size() > 200 && bal.BufferMontagem().size() > bal.TamanhoBuffer() + 25)
        __builtin_trap();

    static const char* const nomes[] = {"TOLEDO", "LIDER", "DIGITRON", "OUTRA"};
    devices::TConfiguracaoLeituraFixa cfg;
    cfg.Balanca = QString::fromLatin1(nomes[sel & 3]);
    cfg.InicioString = (sel & 4) ? 0 : 2;
    cfg.FimString = (sel & 8) ? c : 3;
    cfg.PosicoesEstab = a;
    cfg.PosicoesPeso = b;
    cfg.TamanhoString = c;
    cfg.CaracterEstab = QStringLiteral("E");
    cfg.NumeroDecimais = int(c % 12) - 2;
    (void)devices::DecodificaLeituraFixa(frame, cfg);
    return 0;
}
