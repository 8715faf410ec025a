// Device parameters and port routines on a fresh embedded ERP database, real pseudo-terminals
// and loopback sockets.
#include "devices/Rotinas.h"
#include "erp/schema.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/app/Timer.h"
#include "platform/serial/ClientSocket.h"
#include "platform/serial/ComPort.h"
#include "platform/ui/Modal.h"
#include "pty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace devices;
using platform::TComDataPacket;
using platform::TComPort;

namespace {

const QString kEstacao = QStringLiteral("PESAGEM01");
const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

// Gives each test its own in-memory database and clears what outlives a test in the process or on
// disk: recorded messages, port aliases and PORT.INI. Tests count messages exactly, so a leftover
// one would fail them.
class Rotinas : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = oradb::Session::openOwner(":memory:");
        erp::createSchema(*session);
        // The routines under test take no database argument, so the session has to be attached
        // before the first of them is called.
        db = std::make_unique<oradb::Database>("Data_Base");
        db->attach(session.get());
        platform::modal::clearMessages();
        TComPort::clearPortAliases();
        // Some tests check that PORT.INI does not exist yet, and others read settings from it, so
        // a file from an earlier test would change their result.
        QFile::remove(PastaTemporaria() + "PORT.INI");
    }
    // Detaches while the session still exists; the members are destroyed only after this.
    void TearDown() override
    {
        TComPort::clearPortAliases();
        db->detach();
    }

    void exec(const QString& sql, const std::vector<std::pair<QString, oradb::Variant>>& binds = {})
    {
        session->execute(sql, binds);
    }

    // Station row with the given column values (names upper case).
    void estacao(int id, const QString& nome, int empresa, const QStringList& atribuicoes = {})
    {
        // The key columns are bound, while the assignments are pasted into the UPDATE as SQL text.
        // Text values therefore bring their own quotes, as in "PORTA = 'com1'".
        exec(QStringLiteral("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA) "
                            "VALUES (:ID, :ESTACAO, :EMPRESA)"),
             {{"ID", id}, {"ESTACAO", nome}, {"EMPRESA", empresa}});
        if (!atribuicoes.isEmpty())
            exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET %1 WHERE ID_PARAMETRO_BALANCA = %2")
                     .arg(atribuicoes.join(", "))
                     .arg(id));
    }
    // Same pattern as estacao; estacaoId is the id given to the station row, and it is what ties
    // the item to its station.
    void item(int id, int estacaoId, const QStringList& atribuicoes = {})
    {
        exec(QStringLiteral("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA) "
                            "VALUES (:ID, :P)"),
             {{"ID", id}, {"P", estacaoId}});
        if (!atribuicoes.isEmpty())
            exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETRO_BALANCA_ITEM SET %1 WHERE ID_PARAMETRO_BALANCA_ITEM = %2")
                     .arg(atribuicoes.join(", "))
                     .arg(id));
    }
    // Reads the table directly, so a test sees what was really stored and not what the loaded
    // parameters say.
    QString portaDoItem(int id)
    {
        return session
            ->scalar("SELECT PORTA FROM VORKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = :ID", {{"ID", id}})
            .toString();
    }
    std::vector<platform::ShownMessage> mensagens() { return platform::modal::messages(); }

    // Declared before db, which is attached to it, so that db is destroyed first.
    std::unique_ptr<oradb::Session> session;
    std::unique_ptr<oradb::Database> db;
};

// --- loading -----------------------------------------------------------------------------------

TEST_F(Rotinas, SemLinhaDevolvePadroes)
{
    const auto r = CarregaParametrosPeriferico(1, kEstacao);
    EXPECT_FALSE(r.Parametrizado);
    // Without a row the two stabilisation flags are 1, while numbers are 0 and texts empty. A row
    // that exists with a null column gives 0 instead, as the next test shows.
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_TRUE(r.PortaComunicacao.isEmpty());
    EXPECT_TRUE(r.TipoRotinaBalanca.isEmpty());
    EXPECT_EQ(r.BitsSegundos, 0);
    EXPECT_EQ(r.BitsParada, 0);
    EXPECT_EQ(r.Paridade, ppNenhum);
    EXPECT_EQ(r.ControleFluxo, cfNenhum);
    EXPECT_EQ(r.id_parametro_balanca_item.toInt(), 0);
    EXPECT_EQ(r.id_parametro_balanca.toInt(), 0);
}

// Three rows feed one result: the item wins over the station and over the scale model, and a
// column the item leaves null falls back to one of those two. The rows hold different values for
// the same setting so that the source of each result can be told.
TEST_F(Rotinas, ItemSobrepoeEstacaoEModeloDaONome)
{
    exec("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA, FORMA_ENVIO_PESO, "
         "POSICAO_INICIO_SEQ_PESAGEM, TAMANHO_SEQ_PESAGEM) VALUES (7, 'toledo prix', 'f', 1, 3, 4)");
    // Port names and keywords are written in mixed case on purpose, because the loader has to
    // accept them in any case.
    estacao(10, kEstacao, 1,
            {"BALANCA = 'generica'", "PORTA = 'com1'", "BITS_SEGUNDOS = 4800", "BITS_DADOS = 7",
             "BITS_PARADA = 2", "PARIDADE = 'par'", "CONTROLE_FLUXO = 'hardware'", "CARACTER_ESTAB = 'EST'",
             "CARACTER_ZERADA = 'Z'", "SLEEP = 15", "NUMERO_DECIMAIS = 3", "INICIO_STRING = 2",
             "FIM_STRING = 3", "POSICOES_PESO = 4", "POSICOES_ESTAB = 2", "TAMANHO_STRING = 6",
             "UTILIZA_ESTABILIZACAO_BALANCA = 0", "QUANTIDADE_VERIFICACAO_PESO = 3",
             "VARIACAO_VERIFICACAO_PESO = 2", "PORTA_LEITOR = 'com2'", "TIPO_LEITOR = 'S'",
             "STRING_INICIO_LEITOR = 'A'", "STRING_FIM_LEITOR = 'B'", "BITS_SEGUNDOS_LEITOR = 9600",
             "PARIDADE_LEITOR = 'ímpar'", "CONTROLE_FLUXO_LEITOR = 'Software'", "TERMINAL_SEM_PORTA_SERIAL = 0",
             "USA_SPOOL_IMPRESSAO_ETIQUETA = 1", "EQUIP_CLAS_PORTA = 'com9'", "EQUIP_CLAS_BITS_PARADA = 2",
             "PORTA_IMPRESSORA_1 = '\\\\srv\\zebra'"});
    // Leaves out data bits, parity and the weight sending form, so those must come from the
    // station or the model. TAMANHO_SEQ_PESAGEM is 9 here and 4 in the model, so 9 must win.
    item(11, 10,
         {"ID_BALANCA = 7", "PADRAO = 1", "PORTA = 'com3'", "BITS_SEGUNDOS = 115200", "COMUNICACAO = 'S'",
          "COMANDO_LEITURA_BALANCA = 5", "PROTOCOLO_CAPTURA_PESO = 1", "DETECTAR_PORTA_SERIAL = 1",
          "TAMANHO_BUFFER = 30", "TAMANHO_SEQ_PESAGEM = 9", "IP = '10.0.0.9'", "IP_PORTA = 40001"});

    const auto r = CarregaParametrosPeriferico(1, kEstacao);
    ASSERT_TRUE(r.Parametrizado);
    // The name comes from the model in upper case; the station's own text 'generica' is not used
    // once the item has a model.
    EXPECT_EQ(r.Balanca, "TOLEDO PRIX");
    EXPECT_EQ(r.TipoRotinaBalanca, "F");
    EXPECT_EQ(r.PortaComunicacao, "COM3");  // item over station, upper case
    EXPECT_EQ(r.BitsSegundos, 115200);      // item
    EXPECT_EQ(r.BitsDados, 7);              // station: item null
    EXPECT_EQ(r.BitsParada, 2.0);
    EXPECT_EQ(r.Paridade, ppPar);
    EXPECT_EQ(r.ControleFluxo, cfHardware);
    // The column holds 'EST', but only its first character is kept.
    EXPECT_EQ(r.CaracterEstab, "E");
    // Filled from the column CARACTER_ZERADA, whose name differs from the field's.
    EXPECT_EQ(r.CaracterOsc, "Z");
    EXPECT_EQ(r.TempoEspera, 15);
    EXPECT_EQ(r.NumeroDecimais, 3);
    EXPECT_EQ(r.CaracterInicio, 2);
    EXPECT_EQ(r.CaracterFim, 3);
    EXPECT_EQ(r.PosicoesInicioPeso, 4);
    EXPECT_EQ(r.PosicoesInicioEstab, 2);
    EXPECT_EQ(r.TamanhoString, 6);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 0);  // row found, column null
    EXPECT_EQ(r.QuantidadeVerificacaoPeso, 3);
    EXPECT_EQ(r.VariacaoVerificacaoPeso, 2.0);
    EXPECT_EQ(r.TamanhoBuffer, 30);
    EXPECT_EQ(r.FormaEnvioPeso, 1);                  // model: item null
    EXPECT_EQ(r.PosicaoInicioIndicadorPesagem, 3);   // model
    EXPECT_EQ(r.TamanhoIndicadorPesagem, 9);         // item
    EXPECT_EQ(r.PortaComunicacaoLeitor, "COM2");
    EXPECT_EQ(r.TipoLeitor, "S");
    EXPECT_EQ(r.StringInicioLeitor, "A");
    EXPECT_EQ(r.StringFimLeitor, "B");
    EXPECT_EQ(r.BitsSegundosLeitor, 9600);
    EXPECT_EQ(r.ParidadeLeitor, ppImpar);
    EXPECT_EQ(r.ControleFluxoLeitor, cfSoftware);
    EXPECT_EQ(r.ParidadeLeitor2, ppEspaco);  // null
    EXPECT_TRUE(r.UsaSpoolImpressaoEtiqueta);
    EXPECT_EQ(r.EquipClasPortaComunicacao, "COM9");
    EXPECT_EQ(r.EquipClasBitsParada, 2.0);
    // The table holds \\srv\zebra. Unlike the serial port names, the printer path keeps its lower
    // case.
    EXPECT_EQ(r.portaImpressora1, "\\\\srv\\zebra");
    EXPECT_EQ(r.ComandoLeituraPrix, 5);
    // Both protocol fields read 1 although the item sets only PROTOCOLO_CAPTURA_PESO.
    EXPECT_EQ(r.protocoloBalancaPrix, 1);
    EXPECT_EQ(r.protocoloCapturaPeso, 1);
    EXPECT_EQ(r.balancaComunicacao, "S");
    EXPECT_EQ(r.balancaIP, "10.0.0.9");
    // 40001 does not fit a signed 16-bit number and is held as -25535 (40001 - 65536); the cast to
    // unsigned gives 40001 back.
    EXPECT_EQ(quint16(r.balancaIpPorta), 40001);  // 16 bits: read back unsigned when connecting
    EXPECT_EQ(r.detectar_porta_serial, 1);
    EXPECT_EQ(r.id_parametro_balanca_item.toInt(), 11);
    EXPECT_EQ(r.id_parametro_balanca.toInt(), 10);
}

TEST_F(Rotinas, EscolhaDoItem)
{
    estacao(10, kEstacao, 1, {"PORTA = 'COM1'", "BALANCA = 'lider'"});
    item(11, 10, {"PADRAO = 0", "PORTA = 'COM5'"});
    item(12, 10, {"PORTA = 'COM6'"});  // PADRAO null counts as default
    estacao(20, "OUTRA", 1);
    item(21, 20, {"PORTA = 'COM8'"});
    // Shares the station name with row 10, so a lookup that ignored the company could return the
    // wrong row.
    estacao(30, kEstacao, 2, {"PORTA = 'COM4'"});  // same station, other company, no item

    // With no item id the default item is taken: 12, because 11 has PADRAO 0. Naming an id, as in
    // the next line, picks that item even when it is not the default.
    EXPECT_EQ(CarregaParametrosPerifericoPadrao(1, kEstacao).PortaComunicacao, "COM6");
    EXPECT_EQ(CarregaParametrosPeriferico(1, kEstacao, 11).PortaComunicacao, "COM5");
    // Without a model the routine falls back to "G", and the name comes from the station's own
    // text in upper case.
    EXPECT_EQ(CarregaParametrosPeriferico(1, kEstacao, 11).TipoRotinaBalanca, "G");  // no model
    EXPECT_EQ(CarregaParametrosPeriferico(1, kEstacao, 11).Balanca, "LIDER");
    // An item of another station: no row, defaults.
    const auto outra = CarregaParametrosPeriferico(1, kEstacao, 21);
    // Item 21 exists but hangs from station 20. The pair must match, otherwise the result is the
    // same as for a missing row, with the flag at 1.
    EXPECT_FALSE(outra.Parametrizado);
    EXPECT_EQ(outra.UtilizaEstabilizacaoBalanca, 1);
    // A station without items still loads (the item is outer-joined).
    const auto semItem = CarregaParametrosPerifericoPadrao(2, kEstacao);
    EXPECT_TRUE(semItem.Parametrizado);
    EXPECT_EQ(semItem.PortaComunicacao, "COM4");
    // The item id stays null and is not 0, so a caller can tell that there is no item to write to,
    // while the station id is still filled.
    EXPECT_TRUE(semItem.id_parametro_balanca_item.isNull());
    EXPECT_EQ(semItem.id_parametro_balanca.toInt(), 30);
}

TEST_F(Rotinas, TextosDeParidadeEFluxo)
{
    // Case does not matter, even for the accented letter, but the accent does: "impar" is not
    // recognised. Unknown, empty and null texts all give ppEspaco, not ppNenhum.
    struct { const char* texto; TParidadePeriferico esperado; } paridades[] = {
        {"nenhum", ppNenhum}, {"Par", ppPar}, {"ímpar", ppImpar}, {"ÍMPAR", ppImpar}, {"impar", ppEspaco},
        {"marca", ppMarca}, {"espaço", ppEspaco}, {"", ppEspaco}, {nullptr, ppEspaco}};
    // Runs on through both loops, so ids and station names never collide: P101 to P109, then F110
    // to F114.
    int id = 100;
    for (const auto& c : paridades) {
        ++id;
        const QString nome = QStringLiteral("P%1").arg(id);
        estacao(id, nome, 1);
        // A null text means no UPDATE, which leaves the columns null and tests that case.
        if (c.texto)
            exec("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET PARIDADE = :T, PARIDADE_LEITOR = :T, EQUIP_CLAS_PARIDADE = :T "
                 "WHERE ID_PARAMETRO_BALANCA = :ID",
                 {{"T", QString::fromUtf8(c.texto)}, {"ID", id}});
        // One text was written to three columns, so scale, reader and classifier must translate it
        // alike.
        const auto r = CarregaParametrosPeriferico(1, nome);
        EXPECT_EQ(r.Paridade, c.esperado) << (c.texto ? c.texto : "null");
        EXPECT_EQ(r.ParidadeLeitor, c.esperado) << (c.texto ? c.texto : "null");
        EXPECT_EQ(r.EquipClasParidade, c.esperado) << (c.texto ? c.texto : "null");
    }
    // Here unknown and null texts give cfNenhum, a harmless-looking but different rule from
    // parity, where the fallback is ppEspaco.
    struct { const char* texto; TControleFluxo esperado; } fluxos[] = {
        {"NENHUM", cfNenhum}, {"hardware", cfHardware}, {"Software", cfSoftware}, {"xon", cfNenhum}, {nullptr, cfNenhum}};
    for (const auto& c : fluxos) {
        ++id;
        const QString nome = QStringLiteral("F%1").arg(id);
        estacao(id, nome, 1);
        if (c.texto)
            exec("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET CONTROLE_FLUXO = :T, CONTROLE_FLUXO_LEITOR_PH = :T "
                 "WHERE ID_PARAMETRO_BALANCA = :ID",
                 {{"T", QString::fromUtf8(c.texto)}, {"ID", id}});
        const auto r = CarregaParametrosPeriferico(1, nome);
        EXPECT_EQ(r.ControleFluxo, c.esperado) << (c.texto ? c.texto : "null");
        EXPECT_EQ(r.ControleFluxoLeitorPH, c.esperado) << (c.texto ? c.texto : "null");
    }
}

// --- opening the scale and the reader ----------------------------------------------------------

TEST_F(Rotinas, AbrePortaBalancaAplicaParametros)
{
    Pty pty;
    // The first four fields are the stored parameters, the last four what the port must end up
    // with. A rate of 12345 or 0 and 9 data bits are not accepted and leave the port's own value;
    // stop bits other than 1 and 1.5 become two.
    struct Caso {
        int bits;
        double parada;
        int dados;
        TParidadePeriferico paridade;
        platform::TBaudRate taxa;
        platform::TStopBits stop;
        platform::TDataBits data;
        platform::TParityBits parity;
    } casos[] = {
        {115200, 1, 8, ppNenhum, platform::TBaudRate::br115200, platform::TStopBits::sbOneStopBit, platform::TDataBits::dbEight, platform::TParityBits::prNone},
        {14400, 1.5, 7, ppPar, platform::TBaudRate::br14400, platform::TStopBits::sbOne5StopBits, platform::TDataBits::dbSeven, platform::TParityBits::prEven},
        {12345, 3, 9, ppImpar, platform::TBaudRate::br4800, platform::TStopBits::sbTwoStopBits, platform::TDataBits::dbFive, platform::TParityBits::prOdd},
        {0, 0, 6, ppMarca, platform::TBaudRate::br4800, platform::TStopBits::sbTwoStopBits, platform::TDataBits::dbSix, platform::TParityBits::prMark},
        {9600, 2, 8, ppEspaco, platform::TBaudRate::br9600, platform::TStopBits::sbTwoStopBits, platform::TDataBits::dbEight, platform::TParityBits::prSpace},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bits);
        TComPort port;
        // Starting values that tell "kept" from "applied": the cases expecting 4800 or five data
        // bits pass parameters that do not name them.
        port.setBaudRate(platform::TBaudRate::br4800);
        port.setDataBits(platform::TDataBits::dbFive);
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        // Device paths are case sensitive on Linux, so the opening has to find the real device
        // behind the upper-case name.
        p.PortaComunicacao = pty.path.toUpper();  // as loaded from the table
        p.BitsSegundos = c.bits;
        p.BitsParada = c.parada;
        p.BitsDados = c.dados;
        p.Paridade = c.paridade;
        p.ControleFluxo = cfSoftware;
        EXPECT_TRUE(AbrePortaBalanca(&port, p));
        EXPECT_TRUE(port.Connected());
        EXPECT_EQ(port.BaudRate(), c.taxa);
        EXPECT_EQ(port.StopBits(), c.stop);
        EXPECT_EQ(port.DataBits(), c.data);
        EXPECT_EQ(port.Parity(), c.parity);
        EXPECT_EQ(port.FlowControl(), platform::TFlowControl::fcSoftware);
        // Frees the device for the next case, which opens the same pseudo-terminal and would
        // otherwise find it busy.
        FechaPorta(&port);
        EXPECT_FALSE(port.Connected());
    }
    EXPECT_TRUE(mensagens().empty());
}

TEST_F(Rotinas, BalancaLimpaBuffersAoAbrirERecebeQuadros)
{
    Pty pty;
    pty.write("\x02OLD\x03");  // stale frame: cleared when the port opens
    TComPort port;
    TComDataPacket packet;
    packet.setComPort(&port);
    packet.setStartString("\x02");
    packet.setStopString("\x03");
    // Keeps the delimiters in the packet text, which is why the expected frame below includes
    // them.
    packet.setIncludeStrings(true);
    QSignalSpy spy(&packet, &TComDataPacket::Packet);
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = pty.path;
    ASSERT_TRUE(AbrePortaBalanca(&port, p));
    // The P after \x02 ends the escape. A frame starting with a hex digit there would be swallowed
    // into it and need a split literal.
    pty.write("\x02P001250E\x03");
    ASSERT_TRUE(spy.wait(2000));
    // Looks at the very first packet: had the stale frame survived the opening, it would be found
    // here.
    EXPECT_EQ(spy.at(0).at(0).toString(), "\x02P001250E\x03");
}

TEST_F(Rotinas, PortaOcupadaOuInexistenteAvisa)
{
    Pty pty;
    // A second port object in this process plays the other program and holds the device until the
    // test ends.
    TComPort outroPrograma;
    outroPrograma.setPort(pty.path);
    outroPrograma.Open();
    // The device is there, yet the answer is false: a port that cannot be opened counts as
    // missing.
    EXPECT_FALSE(PortaExiste(pty.path));

    TComPort port;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = pty.path.toUpper();
    EXPECT_FALSE(AbrePortaBalanca(&port, p));
    EXPECT_FALSE(port.Connected());
    ASSERT_EQ(mensagens().size(), 1u);
    // held by another program: the warning says so
    EXPECT_EQ(mensagens()[0].text, "Porta de Comunicação parametrizada \"" + pty.path.toUpper() +
                                       "\" não existe ou está indisponível.\nA porta está em uso por outro programa.");
    EXPECT_EQ(mensagens()[0].caption, kAdvertencia);
    EXPECT_EQ(mensagens()[0].icon, platform::MsgIcon::Warning);

    platform::modal::clearMessages();
    p.PortaComunicacao = "COM1";
    // The alias leads to a device that does not exist, so the warning must come without the line
    // about another program.
    TComPort::setPortAlias("COM1", "/dev/nao-existe-tty");
    EXPECT_FALSE(AbrePortaBalanca(&port, p));
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].text, "Porta de Comunicação parametrizada \"COM1\" não existe ou está indisponível.");

    // No port configured: false, silently.
    platform::modal::clearMessages();
    p.PortaComunicacao.clear();
    EXPECT_FALSE(AbrePortaBalanca(&port, p));
    EXPECT_TRUE(mensagens().empty());
}

TEST_F(Rotinas, SemParametrosUsaPortIni)
{
    Pty pty;
    TComPort salvo;
    // The object name is the section in PORT.INI. The reader and the scale below take the same
    // name in order to find these settings.
    salvo.setObjectName("ComPortLeitor");
    salvo.setPort(pty.path);
    salvo.setBaudRate(platform::TBaudRate::br38400);
    GravaConfiguracaoPorta(&salvo, "  ", "PORT.INI");  // blank folder: the temporary folder
    ASSERT_TRUE(QFile::exists(PastaTemporaria() + "PORT.INI"));

    TParametrizacaoPeriferico p;  // no configuration row
    TComPort leitor;
    leitor.setObjectName("ComPortLeitor");
    TComDataPacket packet;
    // With Parametrizado false the settings come from PORT.INI, and the port name is also written
    // back into p.
    EXPECT_TRUE(AbrePortaLeitor(&leitor, &packet, p));
    EXPECT_EQ(p.PortaComunicacaoLeitor, pty.path);
    EXPECT_EQ(leitor.BaudRate(), platform::TBaudRate::br38400);
    EXPECT_TRUE(leitor.Connected());
    // Releases the device, so that the scale's failure below cannot be blamed on a busy port.
    FechaPorta(&leitor);

    // The scale takes the stored settings but has no port name to open.
    TComPort balanca;
    balanca.setObjectName("ComPortLeitor");
    EXPECT_FALSE(AbrePortaBalanca(&balanca, p));
    EXPECT_FALSE(balanca.Connected());
    // The stored settings did reach the port; the result is false only because p.PortaComunicacao
    // is empty, and that case gives no message.
    EXPECT_EQ(balanca.Port(), pty.path);
    EXPECT_TRUE(mensagens().empty());
}

TEST_F(Rotinas, AbrePortaLeitor)
{
    Pty pty;
    TComPort port;
    // Not the rate asked for below, so an unaccepted rate shows up as an unchanged 1200.
    port.setBaudRate(platform::TBaudRate::br1200);
    TComDataPacket packet;
    QSignalSpy spy(&packet, &TComDataPacket::Packet);
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = pty.path.toUpper();
    p.BitsSegundosLeitor = 115200;  // a reader accepts six rates: keeps 1200
    p.BitsDadosLeitor = 7;
    p.BitsParadaLeitor = 1.5;
    p.ParidadeLeitor = ppPar;
    // An empty start string leaves the terminator alone to delimit a code.
    p.StringInicioLeitor = "";
    p.StringFimLeitor = "\r\n";
    ASSERT_TRUE(AbrePortaLeitor(&port, &packet, p));
    EXPECT_EQ(port.BaudRate(), platform::TBaudRate::br1200);
    EXPECT_EQ(port.DataBits(), platform::TDataBits::dbSeven);
    EXPECT_EQ(port.StopBits(), platform::TStopBits::sbOne5StopBits);
    EXPECT_EQ(port.Parity(), platform::TParityBits::prEven);
    EXPECT_EQ(packet.ComPort(), &port);
    pty.write("7891234567895\r\n");
    ASSERT_TRUE(spy.wait(2000));
    // IncludeStrings is not set here, so the terminator is cut from the code.
    EXPECT_EQ(spy.at(0).at(0).toString(), "7891234567895");

    p.BitsSegundosLeitor = 19200;
    ASSERT_TRUE(AbrePortaLeitor(&port, &packet, p));  // closes and reopens
    EXPECT_EQ(port.BaudRate(), platform::TBaudRate::br19200);

    // Busy reader: the warning, and the port stays closed.
    FechaPorta(&port);
    TComPort outro;
    outro.setPort(pty.path);
    outro.Open();
    EXPECT_FALSE(AbrePortaLeitor(&port, &packet, p));
    EXPECT_FALSE(port.Connected());
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].text, "Leitor Serial parametrizado \"" + pty.path.toUpper() +
                                       "\" não existe ou está indisponível.\nA porta está em uso por outro programa.");
    EXPECT_EQ(mensagens()[0].caption, kAdvertencia);
}

TEST_F(Rotinas, DispositivoDesconhecido)
{
    // Neither a serial port nor a socket. Opening it must give a message and false, even with a
    // null packet, while closing it does nothing and adds no message.
    QObject qualquer;
    TParametrizacaoPeriferico p;
    EXPECT_FALSE(AbrePortaBalanca(&qualquer, p));
    EXPECT_FALSE(AbrePortaLeitor(&qualquer, nullptr, p));
    ASSERT_EQ(mensagens().size(), 2u);
    EXPECT_EQ(mensagens()[0].text, "Dispositivo desconhecido.\nEntre em contato com o suporte técnico!");
    EXPECT_EQ(mensagens()[1].caption, kAdvertencia);
    FechaPorta(&qualquer);  // ignored
}

TEST_F(Rotinas, FechaPortaGravaConfiguracao)
{
    Pty pty;
    TComPort port;
    port.setObjectName("ComPortBalanca");
    port.setPort(pty.path);
    port.setBaudRate(platform::TBaudRate::br19200);
    FechaPorta(&port);  // closed: nothing stored
    EXPECT_FALSE(QFile::exists(PastaTemporaria() + "PORT.INI"));
    port.Open();
    FechaPorta(&port);
    EXPECT_FALSE(port.Connected());
    // Opened after the close, so it reads what was stored. The rate is kept as the number 19200,
    // not as the position of the value in its enum.
    QSettings ini(PastaTemporaria() + "PORT.INI", QSettings::IniFormat);
    EXPECT_EQ(ini.value("ComPortBalanca/Port").toString(), pty.path);
    EXPECT_EQ(ini.value("ComPortBalanca/BaudRate").toInt(), 19200);
}

// --- detection ---------------------------------------------------------------------------------

class Deteccao : public Rotinas {
protected:
    // The base runs first because it clears the aliases and creates the tables used here. Manual
    // timers come last, so nothing in the search moves until a test advances the clock.
    void SetUp() override
    {
        Rotinas::SetUp();
        // Points COM1 to COM20 at missing devices, so a search never touches real ports of the
        // machine. COM3 and COM7 are then led to the two pseudo-terminals.
        for (int i = 1; i <= 20; ++i)
            TComPort::setPortAlias(QStringLiteral("COM%1").arg(i), QStringLiteral("/dev/nao-existe-com%1").arg(i));
        TComPort::setPortAlias("COM3", configurada.path);
        TComPort::setPortAlias("COM7", outra.path);
        estacao(1, kEstacao, 1);
        item(5, 1, {"PORTA = 'COM3'", "DETECTAR_PORTA_SERIAL = 1"});
        parametros = CarregaParametrosPeriferico(1, kEstacao);
        ASSERT_EQ(parametros.PortaComunicacao, "COM3");
        ASSERT_EQ(parametros.detectar_porta_serial, 1);
        port.setPort("COM3");
        platform::timers::setManual(true);
    }
    // The timer mode outlives the test, so it goes back to real time before the base cleans up.
    void TearDown() override
    {
        platform::timers::setManual(false);
        Rotinas::TearDown();
    }
    // Runs the search to its end on the virtual clock (the probes' 4 ms reads) and returns the
    // port it reports; entreLeituras runs between the steps (the screen's event loop).
    QString detecta(const std::function<void()>& entreLeituras = {})
    {
        // An empty optional means "no answer yet", which differs from an empty string, the answer
        // for "no scale found".
        std::optional<QString> achada;
        DetectaPortaSerialBalanca(parametros, &port, [&](const QString& p) { achada = p; });
        // the call returns at once: the search goes on in the screen's timers
        EXPECT_TRUE(DetectandoPortaSerial(&port));
        EXPECT_FALSE(achada);
        // Bounded at 5000 steps of 4 ms, 20 s of virtual time, so a search that never ends fails
        // the test and does not hang it.
        for (int passo = 0; passo < 5000 && !achada; ++passo) {
            if (entreLeituras)
                entreLeituras();
            QTest::qWait(1);  // the scale talks in real time
            platform::timers::advance(4);
        }
        EXPECT_FALSE(DetectandoPortaSerial(&port));
        // A text no port can have, so an unfinished search cannot pass for an empty result.
        return achada.value_or(QStringLiteral("<não terminou>"));
    }
    // Declared before the port, so the port is destroyed while both pseudo-terminals are still
    // open.
    Pty configurada, outra;
    TParametrizacaoPeriferico parametros;
    TComPort port;
};

TEST_F(Deteccao, BalancaEmOutraPortaEGravadaPeloPacote)
{
    // Being local, the feeder stops and joins its thread before the fixture closes the descriptor
    // it writes to.
    ScaleFeeder balanca(outra, "\x02P001250E\x03");
    EXPECT_EQ(detecta(), "COM7");
    // The search stores the port it found in the item row, and leaves the port open for use.
    EXPECT_EQ(portaDoItem(5), "COM7");
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), "COM7");
    EXPECT_TRUE(mensagens().empty());
}

TEST_F(Deteccao, BalancaNaPortaConfiguradaNaoGravaNada)
{
    // Both ports answer, and the search must settle on the configured one and leave the table as
    // it was.
    ScaleFeeder balanca(configurada, "\x02P001250E\x03");
    ScaleFeeder tambem(outra, "\x02P001250E\x03");
    EXPECT_EQ(detecta(), "COM3");
    EXPECT_EQ(portaDoItem(5), "COM3");
    EXPECT_EQ(port.Port(), "COM3");
    EXPECT_TRUE(port.Connected());
}

TEST_F(Deteccao, NenhumaBalancaAvisa)
{
    // Nobody writes to either terminal, so the search tries the ports in vain and reports an empty
    // name. The stored port is kept, while the port object is left on the last one tried, COM20.
    EXPECT_EQ(detecta(), "");
    EXPECT_EQ(portaDoItem(5), "COM3");
    EXPECT_EQ(port.Port(), "COM20");
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].text,
              "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!");
    EXPECT_EQ(mensagens()[0].icon, platform::MsgIcon::Warning);
}

TEST_F(Deteccao, SemDeteccaoNaoProcura)
{
    parametros.detectar_porta_serial = 0;
    // A scale is talking on COM7, so the untouched, closed port shows that no search took place
    // and not that nothing was found.
    ScaleFeeder balanca(outra, "x");
    DetectaPortaSerialBalanca(parametros, &port);
    EXPECT_EQ(port.Port(), "COM3");
    EXPECT_FALSE(port.Connected());
}

TEST_F(Deteccao, TestaPortaSerial)
{
    ScaleFeeder balanca(outra, "[12.50]");
    // Runs one probe to its end and returns the text read with the virtual time it took. The count
    // goes up by 4 after each advance, so it equals the time on the clock.
    auto testa = [&](const QString& nome) {
        std::optional<QString> lido;
        TestaPortaSerial(&port, nome, [&](const QString& l) { lido = l; });
        int ms = 0;
        for (; ms < 1000 && !lido; ms += 4) {
            QTest::qWait(1);  // the scale talks in real time
            platform::timers::advance(4);
        }
        EXPECT_TRUE(lido) << nome.toStdString();
        return std::make_pair(lido.value_or(QString()), ms);
    };
    const QString lido = testa("COM7").first;
    // Checks for the frame inside the text, because the stream may be joined midway and several
    // frames may be read together.
    EXPECT_TRUE(lido.contains("[12.50]")) << lido.toStdString();
    const auto silenciosa = testa("COM3");
    EXPECT_EQ(silenciosa.first, QString());
    EXPECT_EQ(silenciosa.second, 31 * 4);  // 31 reads, 4 ms apart on the screen's timers
    EXPECT_TRUE(port.Connected());
    // A device that cannot be opened still calls back, with an empty text, so the caller is not
    // left waiting.
    EXPECT_EQ(testa("COM11").first, QString());  // missing device
}

// The station binds its packet splitter before the search: the probe still sees the answer (it
// is not handed to the splitter), and once the scale is found its frames reach the splitter.
TEST_F(Deteccao, SeparadorLigadoNaoEscondeAResposta)
{
    TComDataPacket pacote;
    pacote.setComPort(&port);
    pacote.setStartString("\x02");
    pacote.setStopString("\x03");
    QSignalSpy quadros(&pacote, &TComDataPacket::Packet);
    ScaleFeeder balanca(outra, "\x02P001250E\x03");
    // Handling events between the steps gives the port the chance to pass data to the splitter,
    // which is what the next check rules out during the search.
    EXPECT_EQ(detecta([] { QCoreApplication::processEvents(); }), "COM7");
    EXPECT_EQ(quadros.count(), 0);
    // After the search the same port feeds the splitter again, without being bound a second time.
    EXPECT_TRUE(quadros.wait(2000));
}

// Opening the port again (the operator picks another scale) or closing it stops a search.
TEST_F(Deteccao, AbrirOuFecharAPortaCancela)
{
    for (bool fecha : {false, true}) {
        platform::modal::clearMessages();
        DetectaPortaSerialBalanca(parametros, &port);
        // Ten steps of 4 ms, well short of the 124 ms a silent port takes, so the search is surely
        // still running.
        platform::timers::advance(40);
        ASSERT_TRUE(DetectandoPortaSerial(&port));
        if (fecha) {
            FechaPorta(&port);
        } else {
            AbrePortaBalanca(&port, parametros);
            EXPECT_TRUE(port.Connected());
            EXPECT_EQ(port.Port(), "COM3");
        }
        EXPECT_FALSE(DetectandoPortaSerial(&port));
        // Long enough for a live search to end: twenty ports at 124 ms each take about 2.5 s. If
        // it had survived, it would show its warning and move the port to COM20.
        platform::timers::advance(5000);
        EXPECT_TRUE(mensagens().empty());
        EXPECT_EQ(port.Connected(), !fecha);
        EXPECT_EQ(port.Port(), "COM3");
    }
}

TEST_F(Deteccao, GravaPortaDetectadaIgnoraNomeEmBranco)
{
    // A blank name must leave the stored port alone, otherwise the station would lose its
    // configuration.
    GravaPortaSerialDetectada(parametros, "  ");
    EXPECT_EQ(portaDoItem(5), "COM3");
    GravaPortaSerialDetectada(parametros, "COM12");
    EXPECT_EQ(portaDoItem(5), "COM12");
}

// --- network scale -----------------------------------------------------------------------------

TEST_F(Rotinas, BalancaDeRede)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    platform::TClientSocket socket;
    QSignalSpy leu(&socket, &platform::TClientSocket::Read);
    TParametrizacaoPeriferico p;
    p.balancaComunicacao = "I";
    p.balancaIP = "127.0.0.1";
    // The field has 16 signed bits, so a port above 32767 goes in negative and has to be read back
    // as unsigned when connecting.
    p.balancaIpPorta = int16_t(server.serverPort());
    // False does not mean failure for a socket: the connection is still under way, and
    // VerificaConexaoBalancaIP gives the answer later through its callback.
    EXPECT_FALSE(AbrePortaBalanca(&socket, p));  // the check says whether it stands
    std::optional<bool> conectada;
    VerificaConexaoBalancaIP(&socket, [&](bool ok) { conectada = ok; });
    EXPECT_FALSE(conectada);  // nothing waits: the answer comes with the connection
    EXPECT_TRUE(QTest::qWaitFor([&] { return conectada.has_value(); }, 2000));
    EXPECT_EQ(conectada, std::optional<bool>(true));
    EXPECT_TRUE(mensagens().empty());
    // The event loop above may already have accepted the connection; waiting then would be for a
    // second one that never comes.
    if (!server.hasPendingConnections()) {
        ASSERT_TRUE(server.waitForNewConnection(2000));
    }
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("[12.50]");
    peer->flush();
    ASSERT_TRUE(leu.wait(2000));
    EXPECT_EQ(leu.at(0).at(0).toString(), "[12.50]");
    FechaPorta(&socket);
    EXPECT_FALSE(socket.Active());
}

TEST_F(Rotinas, BalancaDeRedeInalcancavelAvisaDepoisDaEspera)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Listening and closing again yields a port number with no listener behind it, so the
    // connection is refused.
    const quint16 livre = server.serverPort();
    server.close();
    platform::TClientSocket socket;
    TParametrizacaoPeriferico p;
    p.balancaIP = "127.0.0.1";
    p.balancaIpPorta = int16_t(livre);
    platform::timers::setManual(true);
    EXPECT_FALSE(AbrePortaBalanca(&socket, p));
    EXPECT_TRUE(mensagens().empty());
    std::optional<bool> conectada;
    VerificaConexaoBalancaIP(&socket, [&](bool ok) { conectada = ok; });
    QTest::qWait(50);  // the refusal arrives; the answer still waits for its 600 ms
    // Checks the limit from both sides: nothing at 599 ms, the answer and the warning at 600 ms.
    platform::timers::advance(599);
    EXPECT_FALSE(conectada);
    EXPECT_TRUE(mensagens().empty());
    platform::timers::advance(1);
    // This fixture does not reset the timer mode, so it is done here, before an assertion can
    // leave the test early.
    platform::timers::setManual(false);
    EXPECT_EQ(conectada, std::optional<bool>(false));
    ASSERT_EQ(mensagens().size(), 1u);
    // The port appears as its unsigned number, although the field may hold it as a negative one.
    EXPECT_EQ(mensagens()[0].text, QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está "
                                                  "indisponível.").arg(livre));
    EXPECT_EQ(mensagens()[0].caption, kAdvertencia);
}

TEST_F(Rotinas, BalancaDeRedeSemEnderecoMostraErro)
{
    platform::TClientSocket socket;
    TParametrizacaoPeriferico p;
    p.balancaIpPorta = 4001;
    EXPECT_FALSE(AbrePortaBalanca(&socket, p));
    // With no address the error comes at once from the opening itself, with no connection check
    // needed.
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].text.startsWith("Não foi possível abrir a porta de comunicação \":4001\n"))
        << mensagens()[0].text.toStdString();
    // Only asks that some reason follows the fixed first line, without tying the test to its
    // wording.
    EXPECT_GT(mensagens()[0].text.size(), QString("Não foi possível abrir a porta de comunicação \":4001\n").size());
}

// --- small routines ----------------------------------------------------------------------------

TEST(RotinasTexto, Utilitarios)
{
    // frames as the operator sees them: escaped, short, the length named when cut
    EXPECT_EQ(TrechoQuadro("\x02P001250E\x03"), "\\x02P001250E\\x03");
    // Without a second argument the cut comes after 24 characters, followed by the full length.
    EXPECT_EQ(TrechoQuadro(QString(5000, '7')), QString(24, '7') + "... (5000 caracteres)");
    // The limit counts characters of the frame, not of the escaped text: six characters fit a
    // limit of 8 although the result is longer. The length is given explicitly to the conversion.
    EXPECT_EQ(TrechoQuadro(QString::fromLatin1("a\\b\xff\r\n", 6), 8), "a\\\\b\\xff\\x0d\\x0a");
    EXPECT_EQ(TrechoQuadro(QString::fromUtf16(u"ação€")), "a\\xe7\\xe3o\\u20ac");
    EXPECT_EQ(SomenteNumeros("a1-2.3 4é5"), "12345");
    EXPECT_EQ(SomenteNumeros(""), "");
    EXPECT_EQ(SubstituiCaractere("1,234,5", ',', '.'), "1.234.5");
    EXPECT_EQ(NvlVariant(oradb::Variant(), oradb::Variant(7)).toInt(), 7);
    // Only null is replaced; a stored 0 is a value and must survive.
    EXPECT_EQ(NvlVariant(oradb::Variant(0), oradb::Variant(7)).toInt(), 0);
    EXPECT_EQ(NvlVariant(oradb::Variant("x"), oradb::Variant()).toString(), "x");
    const QString pasta = PastaTemporaria();
    // The trailing slash lets callers append a file name directly, as the tests do with
    // "PORT.INI".
    EXPECT_TRUE(pasta.endsWith("/QUILLFEN/"));
    EXPECT_TRUE(QDir(pasta).exists());
    EXPECT_TRUE(pasta.startsWith(QDir::tempPath()));
}

}  // namespace
