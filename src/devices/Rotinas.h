#pragma once
// Workstation device parameters and the routines that open, test, detect and close the scale
// and reader ports. The components belong to the calling screen; these routines keep no state
// beyond a detection in progress (held by the port it probes). All of them run on the
// user-interface thread and none blocks it: their waits are the screens' timers
// (platform::timers), and their outcome comes back through a callback.
#include "oradb/variant.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace platform {
class TComPort;
class TComDataPacket;
class TClientSocket;
}  // namespace platform

namespace devices {

enum TParidadePeriferico { ppNenhum = 0, ppPar = 1, ppImpar = 2, ppMarca = 3, ppEspaco = 4 };
enum TControleFluxo { cfNenhum = 0, cfHardware = 1, cfSoftware = 2 };

// One station's scale (one item) and reader configuration. A value type: holders copy it.
class TBalanca;

struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    int32_t TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    int32_t UtilizaEstabilizacaoBalanca = 1;
    int32_t UtilizaEstabilizacaoBalancao = 1;
    int32_t TamanhoBuffer = 0;
    int32_t TamanhoString = 0;
    int32_t NumeroDecimais = 0;
    int32_t CaracterInicio = 0;
    int32_t CaracterFim = 0;
    int32_t PosicoesInicioPeso = 0;
    int32_t PosicoesInicioEstab = 0;
    int32_t QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    int32_t BitsSegundos = 0;
    int32_t BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int32_t IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    int32_t BitsSegundosLeitor = 0;
    int32_t BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int32_t EnviarFeedBackLeitorSerial = 0;
    int32_t FormaEnvioPeso = 0;
    int32_t PosicaoInicioIndicadorPesagem = 0;
    int32_t TamanhoIndicadorPesagem = 0;
    int32_t AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    int32_t BitsSegundosLeitor2 = 0;
    int32_t BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int32_t EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    int32_t BitsSegundosLeitorPH = 0;
    int32_t BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int32_t TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    int32_t TamanhoMedicaoPH = 0;
    int32_t PosicaoInicioMedicaoPH = 0;
    int32_t NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    int32_t TerminalSemPortaSerial = 0;
    int32_t utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    int32_t EquipClasBitsSegundos = 0;
    int32_t EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    int16_t PosicaoInicialToucinho = 0;
    int16_t TamanhoToucinho = 0;
    int16_t PosicaoInicialLombo = 0;
    int16_t TamanhoLombo = 0;
    int16_t PosicaoCarneMagra = 0;
    int16_t TamanhoCarneMagra = 0;
    int16_t ComandoLeituraPrix = 0;
    int16_t protocoloBalancaPrix = 0;
    int16_t trocarProdBalancaZerada = 0;
    int16_t protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;
    QString balancaIP;
    int16_t balancaIpPorta = 0;
    int16_t terminalDIF = 0;
    int16_t detectar_porta_serial = 0;
    oradb::Variant id_parametro_balanca_item = oradb::Variant(0);
    oradb::Variant id_parametro_balanca = oradb::Variant(0);
};

// Text of the loading query (the item condition depends on whether an item key is given).
QString SqlCarregaParametrosPeriferico(bool porItem);

TParametrizacaoPeriferico CarregaParametrosPeriferico(int CodigoEmpresa, const QString& NomeEstacao,
                                                      int ItemBalanca = 0);
TParametrizacaoPeriferico CarregaParametrosPerifericoPadrao(int CodigoEmpresa, const QString& NomeEstacao);

// Parity and flow texts of the configuration tables.
TParidadePeriferico ParidadeDeTexto(const QString& texto);
TControleFluxo ControleFluxoDeTexto(const QString& texto);

// Device: a platform::TComPort (serial scale) or a platform::TClientSocket (network scale).
// Serial: true when opened. Socket: always false (ask VerificaConexaoBalancaIP).
bool AbrePortaBalanca(QObject* Dispositivo, const TParametrizacaoPeriferico& Parametros);
// Without configuration the record takes the port name stored in PORT.INI.
bool AbrePortaLeitor(QObject* ComPort, platform::TComDataPacket* DataPacket,
                     TParametrizacaoPeriferico& Parametros);
void FechaPorta(QObject* Dispositivo);
// The frame decoder set to the workstation's scale parameters.
void ConfiguraBalanca(TBalanca& Balanca, const TParametrizacaoPeriferico& Parametros);
void GravaConfiguracaoPorta(platform::TComPort* ComPort, const QString& Pasta, const QString& NomeArquivo);
bool PortaExiste(const QString& Porta);
// Whether the socket's connection stands: true as soon as it connects, else false (with the
// warning) after 600 ms. Resposta runs once; nothing runs once the socket is gone.
void VerificaConexaoBalancaIP(platform::TClientSocket* Socket, std::function<void(bool)> Resposta = {});
// Port search (only when detectar_porta_serial is 1): the component's port first, then COM1 to
// COM20, one probe after the other. Concluido runs once at the end with the port that answered
// (empty when none, after the warning). A new detection, AbrePortaBalanca or FechaPorta on the
// same component cancels one in progress.
void DetectaPortaSerialBalanca(const TParametrizacaoPeriferico& Parametros, platform::TComPort* ComPort,
                               std::function<void(const QString&)> Concluido = {});
bool DetectandoPortaSerial(const platform::TComPort* ComPort);
// One probe: opens the component on the port and reads it every 4 ms, up to 31 times; Resposta
// runs with what was read (empty when nothing came or the port would not open). The component
// stays open on the port.
void TestaPortaSerial(platform::TComPort* ComPort, const QString& Porta, std::function<void(const QString&)> Resposta);
void GravaPortaSerialDetectada(const TParametrizacaoPeriferico& Parametros, const QString& Porta);

// The library's temporary folder (created on demand), ending in a separator.
QString PastaTemporaria();
QString SomenteNumeros(const QString& Texto);
QString SubstituiCaractere(const QString& Texto, QChar Caractere, QChar Substituto);
// A received frame as an operator may see it: at most Maximo characters, control and non-ASCII
// characters escaped (\x02), and the whole length named when it was cut.
QString TrechoQuadro(const QString& Quadro, int Maximo = 24);
oradb::Variant NvlVariant(const oradb::Variant& A, const oradb::Variant& B);

}  // namespace devices
