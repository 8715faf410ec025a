#pragma once
// Scale frame decoders. TBalanca is the generic routine: positions and lengths come from the
// station's scale configuration and it keeps the short history that decides stability by
// repeated readings. DecodificaLeituraFixa is the fixed-position routine with the built-in
// layouts of the Toledo, Lider and Digitron scales. Neither raises nor shows anything: a frame
// that cannot be decoded leaves the previous weight (generic) or gives no weight (fixed).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace devices {

class TBalanca {
public:
    TBalanca();  // the creation values

    // Decodes one frame (a variant holding text); updates Peso, PesoEstavel, StringProcessada.
    void processarString(const QVariant& stringBalanca);
    // Appends received text to the assembly buffer; returns the next complete frame or "".
    QString geraStringLeitura(const QString& recebido);

    int16_t PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(int16_t v) { FPosicaoCaracterEstabilizacao = v; }
    QString CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString& v) { FCaracterPesoEstavel = v; }
    int16_t PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(int16_t v) { FPosicaoInicioPeso = v; }
    int16_t TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(int16_t v) { FTamanhoPeso = v; }
    int16_t CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(int16_t v) { FCasasDecimaisPeso = v; }
    int16_t UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(int16_t v) { FUtilizaEstabilizacaoBalanca = v; }
    int16_t QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(int16_t v) { FQuantidadeVerificacoesPeso = v; }
    long double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    int16_t ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(int16_t v) { FProtocoloCapturaPeso = v; }
    int32_t CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(int32_t v) { FCaracterInicioString = v; }
    QDateTime UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(const QDateTime& v) { FUltimaLeituraBalanca = v; }
    int16_t TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(int16_t v) { FTamanhoBuffer = v; }
    int16_t FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(int16_t v) { FFormaEnvioPeso = v; }
    int16_t PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(int16_t v) { FPosicaoInicioIndicadorPesagem = v; }
    int16_t TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(int16_t v) { FTamanhoIndicadorPesagem = v; }

    // Text waiting in the frame-assembly buffer.
    QString BufferMontagem() const { return FBuffer; }

    // Weight-field decoding of positional frames; `anterior` when the field is not a number.
    long double decodificaCampoPeso(const QString& frame, long double anterior) const;

private:
    long double decodificaColchetes(const QString& frame);
    long double leIndicadorPesagem(const QString& frame);
    bool preVerificacaoColchetes(const QString& frame) const;

    int16_t FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    int16_t FPosicaoInicioPeso = 0;
    int16_t FTamanhoPeso = 0;
    int16_t FCasasDecimaisPeso = 0;
    int16_t FUtilizaEstabilizacaoBalanca = 0;
    int16_t FQuantidadeVerificacoesPeso = 0;
    long double FPeso = 0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FUtilizaProtocoloPrt1 = false;
    int16_t FProtocoloCapturaPeso = 0;
    int32_t FCaracterInicioString = 0;
    QDateTime FUltimaLeituraBalanca;
    int16_t FTamanhoBuffer = 0;
    int16_t FFormaEnvioPeso = 0;
    int16_t FPosicaoInicioIndicadorPesagem = 0;
    int16_t FTamanhoIndicadorPesagem = 0;

    long double FPesoAnterior = 0;
    bool FPesoEstavelAnterior = false;
    long double FPesoAnteriorColchetes = 0;
    int32_t FContadorPesoIgual = 0;
    int32_t FContadorColchetesIgual = 0;
    long double FIndicadorAnterior = 0;
    QString FBuffer;
};

// Settings of the fixed-position routine, as the production list holds them for the station.
struct TConfiguracaoLeituraFixa {
    int32_t InicioString = 0;   // character code that starts a frame
    int32_t FimString = 0;      // character code that ends a frame
    int32_t PosicoesEstab = 0;  // Digitron: position of the stability character
    int32_t PosicoesPeso = 0;   // Digitron: position of the weight in the kept frame
    int32_t TamanhoString = 0;  // Digitron: length of the weight
    QString Balanca;            // "TOLEDO", "LIDER", "DIGITRON"
    QString CaracterEstab;      // the stability character
    int32_t NumeroDecimais = 2;
};

struct TLeituraFixa {
    bool Qualifica = false;  // the frame was decoded at all
    QString Peso;            // weight text W
    QString Estabilidade;    // stability character S ("" when none)
    bool PesoValido = false; // W reads as a number
    double Valor = 0;        // W / 10^NumeroDecimais when PesoValido
    bool Estavel = false;    // S equals CaracterEstab
};

TLeituraFixa DecodificaLeituraFixa(const QString& frame, const TConfiguracaoLeituraFixa& cfg);
// Text between the last complete pair of start and end characters ("" when none).
QString UltimoParCompleto(const QString& frame, QChar inicio, QChar fim);

// Delphi-style helpers used by the decoders (1-based positions, out-of-range gives "").
QString copia(const QString& s, qint64 pos, qint64 count);
// Reads a decimal number with '.' as separator: optional sign, digits, optional fraction and
// exponent, blanks around it; false when the text is anything else.
bool leNumero(const QString& text, long double& out);

}  // namespace devices
