/*
 * Loads a station's device parameters from the database, applies them to serial ports and TCP
 * sockets, and searches for the port on which a scale answers. CarregaParametrosPeriferico fills
 * one record, which the open routines, the port search and ConfiguraBalanca then read. Opening a
 * device first closes it, and closing a connected serial port stores its settings in PORT.INI,
 * from which a port without loaded parameters is set up. Port probes, the search and the socket
 * check return at once and answer later through a callback run from the event loop.
 */
#include "devices/Rotinas.h"

#include "devices/Aviso.h"
#include "devices/U_RotinaBalanca.h"
#include "oradb/query.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace devices {

using platform::TClientSocket;
using platform::TComDataPacket;
using platform::TComPort;

namespace {

const QString kBancoDados = QStringLiteral("Data_Base");
const QString kArquivoPortas = QStringLiteral("PORT.INI");

// Columns that the scale item overrides over the station's row.
const char* const kColunasSeriaisBalanca[] = {
    "ARMAZENA_BUFFER", "BITS_DADOS", "BITS_PARADA", "BITS_SEGUNDOS", "CARACTER_ESTAB",
    "CARACTER_ZERADA", "CASAS_DECIMAIS_ARREDONDA_PESO", "CONTROLE_FLUXO", "FIM_STRING",
    "INICIO_STRING", "INTERVALO_PESO", "MASCARA_STRING_PESO", "NUMERO_DECIMAIS", "PARIDADE",
    "PORTA", "POSICOES_ESTAB", "POSICOES_PESO", "QUANTIDADE_VERIFICACAO_PESO", "SLEEP",
    "TAMANHO_STRING", "UTILIZA_ESTABILIZACAO_BALANCA", "VARIACAO_VERIFICACAO_PESO"};

// Taken from the station's row alone, without the item override. Each name goes into the SELECT as
// it stands, so it must be a column of PARAMETRO_BALANCA.
const char* const kColunasEstacao[] = {
    "UTILIZA_ESTABILIZACAO_BALANCAO",
    "PORTA_LEITOR", "TIPO_LEITOR", "STRING_INICIO_LEITOR", "STRING_FIM_LEITOR",
    "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR", "BITS_PARADA_LEITOR", "PARIDADE_LEITOR",
    "CONTROLE_FLUXO_LEITOR", "ENVIAR_FEEDBACK_LEITOR_SERIAL",
    "ATIVA_LEITOR_2", "PORTA_LEITOR_2", "TIPO_LEITOR_2", "STRING_INICIO_LEITOR_2",
    "STRING_FIM_LEITOR_2", "BITS_SEGUNDOS_LEITOR_2", "BITS_DADOS_LEITOR_2",
    "BITS_PARADA_LEITOR_2", "PARIDADE_LEITOR_2", "CONTROLE_FLUXO_LEITOR_2",
    "ENV_FEEDBACK_LEITOR_SERIAL_2",
    "PORTA_LEITOR_PH", "TIPO_LEITOR_PH", "BITS_SEGUNDOS_LEITOR_PH", "BITS_DADOS_LEITOR_PH",
    "BITS_PARADA_LEITOR_PH", "PARIDADE_LEITOR_PH", "CONTROLE_FLUXO_LEITOR_PH",
    "UTILIZA_LEITOR_PH", "STRING_INICIO_LEITOR_PH", "STRING_FIM_LEITOR_PH",
    "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH", "NUMERO_DECIMAIS_MEDICAO_PH",
    "USA_SPOOL_IMPRESSAO_ETIQUETA", "TERMINAL_SEM_PORTA_SERIAL", "UTILIZA_RFID",
    "EQUIP_CLAS_CONFIRMACAO_AUTO", "EQUIP_CLAS_CARC_INI_STR", "EQUIP_CLAS_CARC_FIM_STR",
    "EQUIP_CLAS_PORTA", "EQUIP_CLAS_BITS_SEGUNDOS", "EQUIP_CLAS_BITS_DADOS",
    "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE", "EQUIP_CLAS_CONTROLE_FLUXO",
    "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO", "EQUIP_CLAS_INICIO_LOMBO",
    "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM", "EQUIP_CLAS_TAMANHO_PCM",
    "TROCAR_PROD_BALANCA_ZERADA", "PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2", "TERMINAL_DIF"};

QString aspas(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString mensagemPortaIndisponivel(const QString& prefixo, const QString& porta)
{
    return prefixo + aspas(porta) + QStringLiteral(" não existe ou está indisponível.");
}

// The same warning for a serial port, naming the cause when the port exists but is held open.
QString mensagemPortaSerialIndisponivel(const QString& prefixo, const QString& porta, int erro)
{
    QString m = mensagemPortaIndisponivel(prefixo, porta);
    if (erro == EBUSY)
        m += QStringLiteral("\nA porta está em uso por outro programa.");
    return m;
}

// The object name doubles as the state of a search: a direct child of the port with this name is a
// search in progress. DeteccaoPorta sets it on construction and clears it on finishing;
// cancelaDeteccao and DetectandoPortaSerial look for it.
const char* const kNomeDeteccao = "DeteccaoPortaSerialBalanca";

// Stops a search in progress without calling its callback. The probe and its timer live under the
// search, so the delete takes them along and no late read can touch a port that the caller is
// about to close or set up anew.
void cancelaDeteccao(TComPort* porta)
{
    for (QObject* d : porta->findChildren<QObject*>(QLatin1String(kNomeDeteccao), Qt::FindDirectChildrenOnly)) {
        // The deleted probe never reaches fim, which would have turned the notifications back on.
        porta->setReadNotifications(true);
        delete d;
    }
}

// Deletes an object once the current event is over, on every path out of a scope.
struct Descarta {
    // Not owned; both uses pass this. Declared first in a function, the guard is destroyed after
    // the other locals, and also when a callback throws.
    QObject* objeto;
    ~Descarta() { objeto->deleteLater(); }
};

// One probe of a port, read through the screens' timers. Lives under the port it probes (the
// timers die with it) and deletes itself once it answered.
class SondaPorta : public QObject {
public:
    // Closes the port and reopens it under nome. The probe neither closes the port afterwards nor
    // restores the earlier name, so a port that answered stays open. The callback receives the
    // text read, or an empty text both for silence and for a port that would not open.
    SondaPorta(QObject* dono, TComPort* porta, const QString& nome, std::function<void(const QString&)> resposta)
        : QObject(dono), porta_(porta), resposta_(std::move(resposta))
    {
        try {
            porta_->Close();
            porta_->setPort(nome);
            porta_->Open();
        } catch (const platform::EComPort&) {
            // Even a failed open answers through the event loop, so the callback runs after the
            // constructor has returned, and a search across absent ports does not nest one probe
            // inside another.
            platform::timers::after(this, 0, [this] { fim(QString()); });
            return;
        }
        // What the device answers stays for the probe (ReadStr), not for the bound splitters.
        porta_->setReadNotifications(false);
        platform::timers::after(this, kIntervalo, [this] { le(); });
    }

private:
    static constexpr int kIntervalo = 4;
    // Together with kIntervalo this bounds the wait on a silent port: 31 reads 4 ms apart take
    // about 124 ms.
    static constexpr int kLeituras = 31;

    void le()
    {
        QString lido;
        try {
            porta_->ReadStr(lido, 1024);
        } catch (const platform::EComPort&) {
            fim(QString());
            return;
        }
        // Any text ends the probe, however short. The counter moves only on empty reads, because
        // the left test is taken first: the 31st empty read brings it to 31 and ends the probe
        // with an empty text.
        if (!lido.isEmpty() || ++leituras_ >= kLeituras) {
            fim(lido);
            return;
        }
        platform::timers::after(this, kIntervalo, [this] { le(); });
    }
    void fim(const QString& lido)
    {
        // Gone only after the answer: whatever the answer runs (a message's own event loop
        // included) must not delete the timer it runs in.
        const Descarta descarta{this};
        // Has to come before the answer: in a search the answer builds the next SondaPorta on the
        // same port, which may turn the notifications off again, and restoring them afterwards
        // would undo that.
        porta_->setReadNotifications(true);
        auto resposta = std::move(resposta_);
        if (resposta)
            resposta(lido);
    }

    TComPort* porta_;
    std::function<void(const QString&)> resposta_;
    int leituras_ = 0;
};

// The port search: the component's port, then COM1 to COM20, until one answers.
class DeteccaoPorta : public QObject {
public:
    // Lists 21 names but probes nothing until proxima is called. With the component on COM3 the
    // order is COM3, COM1, COM2, COM3 and so on, so COM3 gets two tries. If every port opens and
    // stays silent, the search takes about 21 times 124 ms, some 2.6 s.
    DeteccaoPorta(TComPort* porta, const TParametrizacaoPeriferico& parametros, std::function<void(const QString&)> concluido)
        : QObject(porta), porta_(porta), parametros_(parametros), concluido_(std::move(concluido))
    {
        setObjectName(QLatin1String(kNomeDeteccao));
        nomes_ << porta->Port();
        for (int i = 1; i <= 20; ++i)
            nomes_ << QStringLiteral("COM%1").arg(i);
    }
    // Starts one probe and returns; the answer, coming from the event loop, either ends the search
    // or moves on to the next name. When termina runs, indice_ therefore still marks the port that
    // answered, or equals the size of the list when none did.
    void proxima()
    {
        if (indice_ >= nomes_.size()) {
            termina(QString());
            return;
        }
        const QString nome = nomes_[indice_];
        new SondaPorta(this, porta_, nome, [this, nome](const QString& lido) {
            if (!lido.isEmpty()) {
                termina(nome);
                return;
            }
            ++indice_;
            proxima();
        });
    }

private:
    void termina(const QString& encontrada)
    {
        // No longer in progress (a new search may start from here on); gone once all is done.
        const Descarta descarta{this};
        // Cleared before the warning, because its modal event loop can run code that calls
        // cancelaDeteccao; with the name still set, that would delete this object in the middle of
        // the method.
        setObjectName(QString());
        // A port is stored only if it is neither the component's own (indice_ 0) nor the one in
        // the parameters. With COM3 in both and an answer from COM5, indice_ is 5 and COM5 is
        // written. The comparison is case-sensitive, which fits the upper-case name stored by
        // CarregaParametrosPeriferico.
        if (encontrada.isEmpty())
            MostraAviso(TipoAviso::Padrao,
                        QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e "
                                       "conectada na Estação de Trabalho!!"));
        else if (indice_ > 0 && encontrada != parametros_.PortaComunicacao)
            GravaPortaSerialDetectada(parametros_, encontrada);
        auto concluido = std::move(concluido_);
        if (concluido)
            concluido(encontrada);
    }

    TComPort* porta_;
    // A copy, because the search goes on after the call that started it has returned.
    TParametrizacaoPeriferico parametros_;
    std::function<void(const QString&)> concluido_;
    QStringList nomes_;
    qsizetype indice_ = 0;
};

// Applies the line settings for scale and reader alike. Data bits outside 5 to 8 leave the
// component's value alone, while stop bits and parity are set on each call: any stop-bit value
// other than 1 or 1.5, 0 included, selects two.
void aplicaDadosPorta(TComPort* porta, int bitsDados, double bitsParada, TParidadePeriferico paridade,
                      TControleFluxo fluxo)
{
    // The enumeration counts from five data bits: 5 maps to 0 and 8 to 3.
    if (bitsDados >= 5 && bitsDados <= 8)
        porta->setDataBits(platform::TDataBits(bitsDados - 5));
    if (bitsParada == 1)
        porta->setStopBits(platform::TStopBits::sbOneStopBit);
    else if (bitsParada == 1.5)
        porta->setStopBits(platform::TStopBits::sbOne5StopBits);
    else
        porta->setStopBits(platform::TStopBits::sbTwoStopBits);
    switch (paridade) {
    case ppNenhum: porta->setParity(platform::TParityBits::prNone); break;
    case ppPar: porta->setParity(platform::TParityBits::prEven); break;
    case ppImpar: porta->setParity(platform::TParityBits::prOdd); break;
    case ppMarca: porta->setParity(platform::TParityBits::prMark); break;
    default: porta->setParity(platform::TParityBits::prSpace); break;
    }
    switch (fluxo) {
    case cfNenhum: porta->setFlowControl(platform::TFlowControl::fcNone); break;
    case cfHardware: porta->setFlowControl(platform::TFlowControl::fcHardware); break;
    case cfSoftware: porta->setFlowControl(platform::TFlowControl::fcSoftware); break;
    }
}

}  // namespace

// Builds the SELECT for one station and company. The outer joins keep the station's row when it
// has no scale item or the item has no model; PBI or B columns are then null and the NVLs supply
// their fallback. With porItem, the test on PBI removes that row, so an unknown item yields
// nothing.
QString SqlCarregaParametrosPeriferico(bool porItem)
{
    QStringList colunas;
    colunas << QStringLiteral("P.ID_PARAMETRO_BALANCA")
            << QStringLiteral("PBI.ID_PARAMETRO_BALANCA_ITEM")
            << QStringLiteral("NVL(B.NOME_MODELO_BALANCA, P.BALANCA) BALANCA")
            << QStringLiteral("NVL(B.ROTINA, 'G') ROTINA");
    // The arg call replaces each %1 in the text, so PORTA gives NVL(PBI.PORTA,P.PORTA) PORTA. The
    // alias keeps the plain name by which the field is read later.
    for (const char* c : kColunasSeriaisBalanca)
        colunas << QStringLiteral("NVL(PBI.%1,P.%1) %1").arg(QLatin1String(c));
    colunas << QStringLiteral("NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER")
            << QStringLiteral("NVL(PBI.FORMA_ENVIO_PESO,B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO")
            << QStringLiteral("NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM,B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM")
            << QStringLiteral("NVL(PBI.TAMANHO_SEQ_PESAGEM,B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM")
            << QStringLiteral("PBI.COMANDO_LEITURA_BALANCA")
            << QStringLiteral("PBI.PROTOCOLO_CAPTURA_PESO")
            << QStringLiteral("PBI.COMUNICACAO")
            << QStringLiteral("PBI.IP")
            << QStringLiteral("PBI.IP_PORTA")
            << QStringLiteral("PBI.DETECTAR_PORTA_SERIAL");
    for (const char* c : kColunasEstacao)
        colunas << QStringLiteral("P.") + QLatin1String(c);

    QString sql = QStringLiteral("SELECT /*ROTINASBALANCA*/\n       ") +
                  colunas.join(QStringLiteral(",\n       ")) +
                  QStringLiteral("\n  FROM VORKA_PCP.PARAMETRO_BALANCA P,\n"
                                 "       VORKA_PCP.PARAMETRO_BALANCA_ITEM PBI,\n"
                                 "       VORKA_PCP.BALANCA B\n"
                                 " WHERE PBI.ID_BALANCA = B.ID_BALANCA(+)\n"
                                 "   AND P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+)\n"
                                 "   AND P.ESTACAO = :NOME_ESTACAO\n"
                                 "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
    // Without an item the default one is chosen: a null PADRAO counts as default, which also lets
    // through a station with no item. Comparing :ITEM_BALANCA with itself filters nothing for a
    // number, but keeps the parameter in the text, so the caller can set the same three in both
    // forms.
    if (porItem)
        sql += QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA\n");
    else
        sql += QStringLiteral("   AND NVL(PBI.PADRAO, 1) = 1\n"
                              "   AND :ITEM_BALANCA = :ITEM_BALANCA\n");
    return sql;
}

// Ignores case but not the accent: Ímpar matches, the unaccented spelling does not. Text that
// matches none of the four names, empty text included, means space parity.
TParidadePeriferico ParidadeDeTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("NENHUM"))
        return ppNenhum;
    if (t == QStringLiteral("PAR"))
        return ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QStringLiteral("MARCA"))
        return ppMarca;
    return ppEspaco;
}

// Here unknown or empty text means no flow control.
TControleFluxo ControleFluxoDeTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("HARDWARE"))
        return cfHardware;
    if (t == QStringLiteral("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}

// Copies the first row of the query into the record; ItemBalanca 0 asks for the station's default
// item. When no row matches, the record keeps its initial values and Parametrizado is not set
// here, which is what the open routines test to choose between these parameters and PORT.INI.
TParametrizacaoPeriferico CarregaParametrosPeriferico(int CodigoEmpresa, const QString& NomeEstacao,
                                                      int ItemBalanca)
{
    TParametrizacaoPeriferico r;
    oradb::Query q;
    q.setDatabaseName(kBancoDados);
    q.SQL.setText(SqlCarregaParametrosPeriferico(ItemBalanca != 0));
    q.ParamByName(QStringLiteral("NOME_ESTACAO")).setAsString(NomeEstacao);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CodigoEmpresa);
    q.ParamByName(QStringLiteral("ITEM_BALANCA")).setAsInteger(ItemBalanca);
    q.Open();
    if (q.IsEmpty())
        return r;
    q.First();

    // These readers fix the conversion for each kind of column: um is true just for 1, and i16
    // keeps the low 16 bits.
    auto f = [&q](const char* nome) -> oradb::Field& { return q.FieldByName(QLatin1String(nome)); };
    auto i32 = [&](const char* nome) { return int32_t(f(nome).AsInteger()); };
    auto i16 = [&](const char* nome) { return int16_t(f(nome).AsInteger()); };
    auto txt = [&](const char* nome) { return f(nome).AsString(); };
    auto maiusc = [&](const char* nome) { return f(nome).AsString().toUpper(); };
    auto real = [&](const char* nome) { return f(nome).AsFloat(); };
    auto um = [&](const char* nome) { return f(nome).AsInteger() == 1; };
    auto paridade = [&](const char* nome) { return ParidadeDeTexto(txt(nome)); };
    auto fluxo = [&](const char* nome) { return ControleFluxoDeTexto(txt(nome)); };

    r.Parametrizado = true;
    r.ArmazenaBuffer = um("ARMAZENA_BUFFER");
    r.Balanca = maiusc("BALANCA");
    r.TipoRotinaBalanca = maiusc("ROTINA");
    // The upper case is needed by the port search, which compares this name with its own COM1 to
    // COM20.
    r.PortaComunicacao = maiusc("PORTA");
    r.TempoEspera = i32("SLEEP");
    r.CaracterEstab = txt("CARACTER_ESTAB").left(1);
    r.CaracterOsc = txt("CARACTER_ZERADA").left(1);
    r.MascaraStringPeso = txt("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = i32("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = i32("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = i32("TAMANHO_BUFFER");
    r.TamanhoString = i32("TAMANHO_STRING");
    r.NumeroDecimais = i32("NUMERO_DECIMAIS");
    r.CaracterInicio = i32("INICIO_STRING");
    r.CaracterFim = i32("FIM_STRING");
    r.PosicoesInicioPeso = i32("POSICOES_PESO");
    r.PosicoesInicioEstab = i32("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = i32("QUANTIDADE_VERIFICACAO_PESO");
    r.VariacaoVerificacaoPeso = double(f("VARIACAO_VERIFICACAO_PESO").AsInteger());
    r.BitsSegundos = i32("BITS_SEGUNDOS");
    r.BitsDados = i32("BITS_DADOS");
    r.BitsParada = real("BITS_PARADA");
    r.Paridade = paridade("PARIDADE");
    r.ControleFluxo = fluxo("CONTROLE_FLUXO");
    r.IntervaloPeso = i32("INTERVALO_PESO");
    r.PortaComunicacaoLeitor = maiusc("PORTA_LEITOR");
    r.TipoLeitor = txt("TIPO_LEITOR");
    r.StringInicioLeitor = txt("STRING_INICIO_LEITOR");
    r.StringFimLeitor = txt("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = i32("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = i32("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = paridade("PARIDADE_LEITOR");
    r.ControleFluxoLeitor = fluxo("CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = i32("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    r.FormaEnvioPeso = i32("FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = i32("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = i32("TAMANHO_SEQ_PESAGEM");
    r.AtivaLeitor2 = i32("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = maiusc("PORTA_LEITOR_2");
    r.TipoLeitor2 = txt("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = txt("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = txt("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = i32("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = i32("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = paridade("PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = fluxo("CONTROLE_FLUXO_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = i32("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = maiusc("PORTA_LEITOR_PH");
    r.TipoLeitorPH = txt("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = i32("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = i32("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = paridade("PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = fluxo("CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = i32("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = txt("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = txt("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = i32("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = i32("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = i32("NUMERO_DECIMAIS_MEDICAO_PH");
    r.UsaSpoolImpressaoEtiqueta = um("USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = i32("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = i32("UTILIZA_RFID");
    r.EquipClasConfirmacaoAuto = um("EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = txt("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = txt("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = maiusc("EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = i32("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = i32("EQUIP_CLAS_BITS_DADOS");
    r.EquipClasBitsParada = double(f("EQUIP_CLAS_BITS_PARADA").AsInteger());
    r.EquipClasParidade = paridade("EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = fluxo("EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = i16("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = i16("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = i16("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = i16("EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = i16("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = i16("EQUIP_CLAS_TAMANHO_PCM");
    r.ComandoLeituraPrix = i16("COMANDO_LEITURA_BALANCA");
    r.protocoloBalancaPrix = i16("PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = i16("TROCAR_PROD_BALANCA_ZERADA");
    // The same column also fills protocoloBalancaPrix, which is the one ConfiguraBalanca reads.
    r.protocoloCapturaPeso = i16("PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = txt("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = txt("PORTA_IMPRESSORA_2");
    r.balancaComunicacao = txt("COMUNICACAO");
    r.balancaIP = txt("IP");
    // A port above 32767 wraps to a negative number: 40000 is held as -25536. The cast to quint16
    // in AbrePortaBalanca gives 40000 back, so other readers of this field need that cast too.
    r.balancaIpPorta = i16("IP_PORTA");
    r.terminalDIF = i16("TERMINAL_DIF");
    r.detectar_porta_serial = i16("DETECTAR_PORTA_SERIAL");
    // The outer join can leave this column null, which a plain number could not express.
    r.id_parametro_balanca_item = f("ID_PARAMETRO_BALANCA_ITEM").Value();
    r.id_parametro_balanca = f("ID_PARAMETRO_BALANCA").Value();
    return r;
}

TParametrizacaoPeriferico CarregaParametrosPerifericoPadrao(int CodigoEmpresa, const QString& NomeEstacao)
{
    return CarregaParametrosPeriferico(CodigoEmpresa, NomeEstacao, 0);
}

// Closes the device, sets it up from the parameters and opens it. The result is true only for a
// serial port that was opened. A socket gives false on each path, since its connection is settled
// later on the event loop; VerificaConexaoBalancaIP reports that outcome.
bool AbrePortaBalanca(QObject* Dispositivo, const TParametrizacaoPeriferico& Parametros)
{
    if (auto* porta = qobject_cast<TComPort*>(Dispositivo)) {
        try {
            const QString pasta = PastaTemporaria();
            cancelaDeteccao(porta);
            FechaPorta(porta);
            if (Parametros.Parametrizado) {
                porta->setPort(Parametros.PortaComunicacao);
                // A rate that BaudRateFromInt does not know leaves the component's own rate in
                // place.
                platform::TBaudRate taxa;
                if (platform::BaudRateFromInt(Parametros.BitsSegundos, taxa))
                    porta->setBaudRate(taxa);
                aplicaDadosPorta(porta, Parametros.BitsDados, Parametros.BitsParada, Parametros.Paridade,
                                 Parametros.ControleFluxo);
            } else {
                porta->LoadSettings(pasta + kArquivoPortas);
            }
            if (Parametros.PortaComunicacao.isEmpty())
                return false;
            // Asked before Open to learn the cause as an error code: 0 lets the port be opened,
            // and EBUSY adds a line to the warning. An exception from the steps around it, Open
            // included, ends in false with no message.
            const int erro = TComPort::deviceError(Parametros.PortaComunicacao);
            if (erro == 0) {
                porta->Open();
                porta->ClearBuffer(true, true);
                return true;
            }
            MostraAviso(TipoAviso::Advertencia,
                        mensagemPortaSerialIndisponivel(QStringLiteral("Porta de Comunicação parametrizada "),
                                                        Parametros.PortaComunicacao, erro));
        } catch (...) {
        }
        return false;
    }
    if (auto* socket = qobject_cast<TClientSocket*>(Dispositivo)) {
        try {
            // Close drops the old connection at once: the new one needs no pause before it.
            socket->Close();
            socket->setHost(Parametros.balancaIP);
            // The record holds the TCP port in 16 bits; ports above 32767 come back negative.
            socket->setPort(quint16(Parametros.balancaIpPorta));
            socket->Open();
        } catch (const std::exception& e) {
            MostraAviso(TipoAviso::Advertencia,
                        QStringLiteral("Não foi possível abrir a porta de comunicação \"") + Parametros.balancaIP +
                            QLatin1Char(':') + QString::number(quint16(Parametros.balancaIpPorta)) + QLatin1Char('\n') +
                            QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
    MostraAviso(TipoAviso::Advertencia,
                QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
    return false;
}

// Opens a reader's serial port. Parametros is not const because, without loaded parameters, the
// port name read from PORT.INI is written back into it, so the availability test, the warning and
// the caller see the name in use. A null device or one of another type gets the warning and false.
bool AbrePortaLeitor(QObject* ComPort, TComDataPacket* DataPacket, TParametrizacaoPeriferico& Parametros)
{
    auto* porta = qobject_cast<TComPort*>(ComPort);
    if (!porta) {
        MostraAviso(TipoAviso::Advertencia,
                    QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
        return false;
    }
    try {
        const QString pasta = PastaTemporaria();
        FechaPorta(porta);
        if (!Parametros.Parametrizado) {
            porta->LoadSettings(pasta + kArquivoPortas);
            Parametros.PortaComunicacaoLeitor = porta->Port();
        }
        // Tested before the new settings are applied: with loaded parameters, an unavailable port
        // leaves the component closed but otherwise configured as it was.
        const int erro = TComPort::deviceError(Parametros.PortaComunicacaoLeitor);
        if (erro != 0) {
            MostraAviso(TipoAviso::Advertencia,
                        mensagemPortaSerialIndisponivel(QStringLiteral("Leitor Serial parametrizado "),
                                                        Parametros.PortaComunicacaoLeitor, erro));
            return false;
        }
        if (Parametros.Parametrizado) {
            porta->setPort(Parametros.PortaComunicacaoLeitor);
            // A reader accepts six rates; any other keeps the component's rate.
            switch (Parametros.BitsSegundosLeitor) {
            case 2400: case 4800: case 9600: case 14400: case 19200: case 38400: {
                platform::TBaudRate taxa;
                platform::BaudRateFromInt(Parametros.BitsSegundosLeitor, taxa);
                porta->setBaudRate(taxa);
                break;
            }
            default: break;
            }
            aplicaDadosPorta(porta, Parametros.BitsDadosLeitor, Parametros.BitsParadaLeitor,
                             Parametros.ParidadeLeitor, Parametros.ControleFluxoLeitor);
        }
        // Bound before Open, so that the first bytes to arrive already meet the packet's start and
        // stop strings. A null DataPacket skips this step.
        if (DataPacket) {
            DataPacket->setComPort(porta);
            DataPacket->setStartString(Parametros.StringInicioLeitor);
            DataPacket->setStopString(Parametros.StringFimLeitor);
        }
        porta->Open();
        porta->ClearBuffer(true, true);
        return true;
    } catch (...) {
        return false;
    }
}

// Null and other kinds of device are ignored. An error from closing the serial port reaches the
// caller, while one from closing a socket is swallowed.
void FechaPorta(QObject* Dispositivo)
{
    if (auto* porta = qobject_cast<TComPort*>(Dispositivo)) {
        // Comes before the Connected test, because a search can have its port closed at this
        // moment, after a name that would not open.
        cancelaDeteccao(porta);
        if (!porta->Connected())
            return;
        // GravaConfiguracaoPorta swallows its own errors, but PastaTemporaria is evaluated outside
        // it; a failure there must not leave the port open.
        try {
            GravaConfiguracaoPorta(porta, PastaTemporaria(), kArquivoPortas);
        } catch (...) {
        }
        try {
            porta->ClearBuffer(true, true);
        } catch (...) {
        }
        porta->Close();
        return;
    }
    if (auto* socket = qobject_cast<TClientSocket*>(Dispositivo)) {
        try {
            if (socket->Active())
                socket->Close();
        } catch (...) {
        }
    }
}

// Callers get no sign of a failed save. A blank folder means the temporary one, and a missing
// slash is added, so /tmp/x and /tmp/x/ name the same place.
void GravaConfiguracaoPorta(TComPort* ComPort, const QString& Pasta, const QString& NomeArquivo)
{
    try {
        QString pasta = Pasta.trimmed().isEmpty() ? PastaTemporaria() : Pasta;
        if (!pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        ComPort->StoreSettings(pasta + NomeArquivo);
    } catch (...) {
    }
}

bool PortaExiste(const QString& Porta)
{
    return TComPort::deviceAvailable(Porta);
}

// Answers at most once, on the Connect event or when the timer fires, whichever comes first. For a
// failed connection the warning is shown before the callback runs. Both waits hang on Socket, so
// destroying it drops the answer.
void VerificaConexaoBalancaIP(TClientSocket* Socket, std::function<void(bool)> Resposta)
{
    // The connect event arrives through the event loop: the answer waits for it, at most 600 ms.
    struct Estado {
        bool feito = false;
        QMetaObject::Connection conexao;
        std::function<void(bool)> resposta;
    };
    // Shared by the copies of responde in the event connection and in the timer, so each sees
    // whether the other has answered.
    auto estado = std::make_shared<Estado>();
    estado->resposta = std::move(Resposta);
    auto responde = [Socket, estado](bool conectado) {
        if (estado->feito)
            return;
        // Set before the warning, whose event loop could otherwise deliver a late Connect and
        // answer a second time.
        estado->feito = true;
        QObject::disconnect(estado->conexao);
        const auto resposta = std::move(estado->resposta);
        if (!conectado)
            MostraAviso(TipoAviso::Advertencia,
                        mensagemPortaIndisponivel(QStringLiteral("Porta de Comunicação parametrizada "),
                                                  Socket->Host() + QLatin1Char(':') + QString::number(Socket->Port())));
        if (resposta)
            resposta(conectado);
    };
    if (!Socket->Active())
        estado->conexao = QObject::connect(Socket, &TClientSocket::Connect, Socket, [responde] { responde(true); });
    // A socket that is already connected is answered by the timer alone, after 0 ms but still
    // through the event loop. Asking Active again at the end counts a connection made in the
    // meantime as success.
    platform::timers::after(Socket, Socket->Active() ? 0 : 600, [Socket, responde] { responde(Socket->Active()); });
}

// The probe belongs to ComPort and deletes itself. It bears no search name, so
// DetectandoPortaSerial does not count it.
void TestaPortaSerial(TComPort* ComPort, const QString& Porta, std::function<void(const QString&)> Resposta)
{
    new SondaPorta(ComPort, ComPort, Porta, std::move(Resposta));
}

// Unless detectar_porta_serial is 1, nothing happens and Concluido is not called. Otherwise an
// earlier search on the port is dropped without its callback, and the new one answers with the
// port's name or, after a warning, with an empty text.
void DetectaPortaSerialBalanca(const TParametrizacaoPeriferico& Parametros, TComPort* ComPort,
                               std::function<void(const QString&)> Concluido)
{
    if (Parametros.detectar_porta_serial != 1)
        return;
    cancelaDeteccao(ComPort);
    (new DeteccaoPorta(ComPort, Parametros, std::move(Concluido)))->proxima();
}

// False for a null port, and already false while a finished search shows its warning or runs its
// callback, since the name is cleared first.
bool DetectandoPortaSerial(const TComPort* ComPort)
{
    return ComPort && ComPort->findChild<QObject*>(QLatin1String(kNomeDeteccao), Qt::FindDirectChildrenOnly);
}

// Stores the port for the scale item whose id the record holds. A blank name is skipped, so it
// cannot replace the stored port; database errors reach the caller.
void GravaPortaSerialDetectada(const TParametrizacaoPeriferico& Parametros, const QString& Porta)
{
    if (Porta.trimmed().isEmpty())
        return;
    oradb::Query q;
    q.setDatabaseName(kBancoDados);
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(QStringLiteral("  vorka_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                             ":p_id_parametro_balanca_item, :p_porta);"));
    q.SQL.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("p_id_parametro_balanca_item")).setAsFloat(Parametros.id_parametro_balanca_item.toDouble());
    q.ParamByName(QStringLiteral("p_porta")).setAsString(Porta);
    q.ExecSQL();
}

// The open routines append PORT.INI to this text directly, so it must end in a separator for them
// to find the file that GravaConfiguracaoPorta writes.
QString PastaTemporaria()
{
    return platform::files::tempFolder();
}

// Keeps just the ASCII digits; signs and separators vanish too, so 1.234,5 kg becomes 12345. Text
// without digits gives an empty result.
QString SomenteNumeros(const QString& Texto)
{
    QString r;
    for (QChar c : Texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r.append(c);
    return r;
}

QString SubstituiCaractere(const QString& Texto, QChar Caractere, QChar Substituto)
{
    QString r = Texto;
    r.replace(Caractere, Substituto);
    return r;
}

// Only null gives way to B; a zero in A is returned as it is.
oradb::Variant NvlVariant(const oradb::Variant& A, const oradb::Variant& B)
{
    return A.isNull() ? B : A;
}

// Makes a device frame readable: the characters 02 hex, 1, 2 and 0D hex come out as \x0212\x0d.
// Backslashes are doubled, so an escape cannot be confused with text that the device sent. Maximo
// counts characters of the frame, not of the result, which grows with each escape; a negative
// value counts as 0.
QString TrechoQuadro(const QString& Quadro, int Maximo)
{
    QString r;
    const qsizetype n = std::min<qsizetype>(Quadro.size(), std::max(0, Maximo));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = Quadro[i].unicode();
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c >= 0x20 && c < 0x7f)
            r += QChar(c);
        else if (c < 0x100)
            r += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            r += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
    }
    // Gives the full length, not the part left out: 300 characters with Maximo 80 show the first
    // 80 and then the number 300.
    if (Quadro.size() > n)
        r += QStringLiteral("... (%1 caracteres)").arg(Quadro.size());
    return r;
}

}  // namespace devices

// Hands the scale its reading layout from a loaded record; settings not named here stay as Balanca
// has them. The integer values are cut to 16 bits, so they have to lie within -32768 to 32767 to
// arrive unchanged.
void devices::ConfiguraBalanca(TBalanca& Balanca, const TParametrizacaoPeriferico& p)
{
    Balanca.setPosicaoCaracterEstabilizacao(int16_t(p.PosicoesInicioEstab));
    Balanca.setCaracterPesoEstavel(p.CaracterEstab);
    Balanca.setPosicaoInicioPeso(int16_t(p.PosicoesInicioPeso));
    Balanca.setTamanhoPeso(int16_t(p.TamanhoString));
    Balanca.setCasasDecimaisPeso(int16_t(p.NumeroDecimais));
    Balanca.setUtilizaEstabilizacaoBalanca(int16_t(p.UtilizaEstabilizacaoBalanca));
    Balanca.setQuantidadeVerificacoesPeso(int16_t(p.QuantidadeVerificacaoPeso));
    // Just protocol 1 turns this on; 0 and other numbers turn it off.
    Balanca.setUtilizaProtocoloPrt1(p.protocoloBalancaPrix == 1);
}
