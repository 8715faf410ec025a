// Device traffic capture: the setting, the line codec, and a weighing captured from the scale
// simulator and played back by it.
#include "platform/files/Paths.h"
#include "platform/serial/Captura.h"
#include "platform/serial/ComPort.h"
#include "simulador.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace captura = platform::captura;

namespace {

// Work folder and capture setting of one test; both restored afterwards.
struct CapturaNaPasta {
    // Members are destroyed after the destructor body, so the folder still exists while the
    // setting is being restored.
    QTemporaryDir pasta;
    explicit CapturaNaPasta(const char* valor)
    {
        platform::files::setWorkFolder(pasta.path());
        // The environment is read again only on recarrega, so the variable has to be set before
        // that call.
        qputenv("CAPTURA_DISPOSITIVOS", valor);
        captura::recarrega();
    }
    ~CapturaNaPasta()
    {
        // The variable goes first and the reload follows, which leaves capture off for the next
        // test.
        qunsetenv("CAPTURA_DISPOSITIVOS");
        captura::recarrega();
        platform::files::setWorkFolder(QString());
    }
};

TEST(Captura, SettingChoosesAFileInsideTheWorkFolder)
{
    struct Caso {
        const char* valor;
        const char* arquivo;  // nullptr: off
    } casos[] = {
        {"", nullptr},
        {"0", nullptr},
        {"n", nullptr},
        {"1", "captura_dispositivos.txt"},
        {"S", "captura_dispositivos.txt"},
        {"balanca.txt", "balanca.txt"},
        {"../../etc/balanca.txt", "balanca.txt"},
        {"C:\\Work\\linha2.txt", "linha2.txt"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        CapturaNaPasta cfg(c.valor);
        if (!c.arquivo) {
            EXPECT_FALSE(captura::ativa());
            continue;
        }
        EXPECT_EQ(captura::arquivo(), cfg.pasta.path() + "/" + c.arquivo);
    }
}

TEST(Captura, FileIsPrivateAndNeverFollowsALink)
{
    auto modo = [](const QString& p) {
        struct stat st {};
        // lstat describes a link itself rather than its target. A missing file gives -1, which
        // cannot match a mode.
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    {
        // new file, and an older one left readable by everybody
        CapturaNaPasta cfg("captura.txt");
        captura::registra("ComPortBalanca(COM1)", captura::Direcao::Recebido, "12.50");
        EXPECT_EQ(modo(cfg.pasta.filePath("captura.txt")), 0600);
    }
    {
        CapturaNaPasta cfg("antiga.txt");
        // The file gets mode 0644 explicitly, so the result does not depend on the umask. Writing
        // one record must tighten it to 0600.
        QFile antiga(cfg.pasta.filePath("antiga.txt"));
        ASSERT_TRUE(antiga.open(QIODevice::WriteOnly));
        antiga.write("linha antiga\n");
        antiga.close();
        ::chmod(QFile::encodeName(antiga.fileName()).constData(), 0644);
        captura::registra("ComPortBalanca(COM1)", captura::Direcao::Recebido, "12.50");
        EXPECT_EQ(modo(antiga.fileName()), 0600);
        ASSERT_TRUE(antiga.open(QIODevice::ReadOnly));
        const QByteArray conteudo = antiga.readAll();
        EXPECT_TRUE(conteudo.startsWith("linha antiga\n"));  // appended, not truncated
        EXPECT_TRUE(conteudo.contains("12.50"));
    }
    {
        // a link planted under the capture's name is not written through
        QTemporaryDir fora;
        // The target lies in another folder and starts empty, so any byte in it must have come
        // through the link.
        const QString alvo = fora.filePath("alvo.txt");
        QFile a(alvo);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.close();
        CapturaNaPasta cfg("link.txt");
        ASSERT_TRUE(QFile::link(alvo, cfg.pasta.filePath("link.txt")));
        captura::registra("ComPortBalanca(COM1)", captura::Direcao::Recebido, "12.50");
        EXPECT_EQ(QFileInfo(alvo).size(), 0);
    }
}

// A raw newline inside the data would split a record in two, so escaping has to remove it and
// still give back all 256 byte values.
TEST(Captura, EveryByteSurvivesTheLineFormat)
{
    QByteArray todos;
    for (int i = 0; i < 256; ++i)
        todos += char(i);
    const QByteArray texto = captura::escapa(todos);
    EXPECT_FALSE(texto.contains('\n'));
    EXPECT_FALSE(texto.contains('\t'));
    QByteArray volta;
    ASSERT_TRUE(captura::desescapa(texto, volta));
    EXPECT_EQ(volta, todos);

    // A damaged line between two good ones is skipped instead of ending the read, and the last
    // record ends in CR LF to show that the extra carriage return is tolerated.
    const QByteArray arquivo = captura::formataLinha(1000, "ComPortBalanca(COM1)", captura::Direcao::Recebido, "\x02 12.50E\x03") +
                               "\nlinha estragada\n" +
                               captura::formataLinha(1250, "ComPortBalanca(COM1)", captura::Direcao::Enviado, "\x05") + "\r\n";
    const auto regs = captura::le(arquivo);
    // Stops here on a wrong count, because the checks below index both records.
    ASSERT_EQ(regs.size(), 2);
    EXPECT_EQ(regs[0].bytes, QByteArray("\x02 12.50E\x03"));
    EXPECT_EQ(regs[0].direcao, captura::Direcao::Recebido);
    EXPECT_EQ(regs[1].msDesdeEpoca - regs[0].msDesdeEpoca, 250);
    EXPECT_EQ(regs[1].direcao, captura::Direcao::Enviado);
    EXPECT_EQ(regs[1].dispositivo, "ComPortBalanca(COM1)");
}

// A generic-format scale port as the station opens it, collecting whole frames.
struct PortaBalanca {
    // Declared before the packet that points to it, so it is destroyed after the packet.
    platform::TComPort porta;
    platform::TComDataPacket pacote;
    QStringList quadros;
    // Arrival times in milliseconds, one for each entry in quadros at the same index.
    QList<qint64> chegadas;
    QElapsedTimer relogio;

    explicit PortaBalanca(const QString& caminho)
    {
        relogio.start();
        // The capture writes this name before the port path, and the replay selects its records by
        // it.
        porta.setObjectName("ComPortBalanca");
        porta.setPort(caminho);
        pacote.setComPort(&porta);
        pacote.setStartString("\x02");
        pacote.setStopString("\x03");
        // Frames keep their start and stop characters, so the expected strings contain both.
        pacote.setIncludeStrings(true);
        QObject::connect(&pacote, &platform::TComDataPacket::Packet, &pacote, [this](const QString& q) {
            quadros << q;
            chegadas << relogio.elapsed();
        });
        // Opened last, once the packet is configured and connected, so the first frame is not
        // missed.
        porta.Open();
    }
    // QTest::qWait runs the event loop, without which no packet would arrive while waiting. The
    // condition is tested once more at the end, so a frame that came in during the last wait still
    // counts.
    bool espera(const std::function<bool()>& pronto, int timeoutMs = 8000)
    {
        QElapsedTimer t;
        t.start();
        while (!pronto() && t.elapsed() < timeoutMs)
            QTest::qWait(10);
        return pronto();
    }
    bool esperaQuadro(const QString& quadro)
    {
        // The search covers frames that arrive from now on. Otherwise the second wait for 000000E
        // would be met at once by the zero seen at the start.
        const qsizetype desde = quadros.size();
        return espera([&] { return quadros.indexOf(quadro, desde) >= 0; });
    }
};

TEST(Captura, WeighingCapturedFromTheSimulatorReplaysTheSameFrames)
{
    CapturaNaPasta cfg("pesagem.txt");
    QStringList capturados;
    {
        Simulador sim({"--format", "generic", "--weight", "0", "--interval", "15"});
        ASSERT_TRUE(sim.endereco.startsWith("/dev/")) << sim.endereco.toStdString();
        PortaBalanca balanca(sim.endereco);
        ASSERT_TRUE(balanca.esperaQuadro("\x02" "000000E\x03"));
        // Puts 12.5 on the scale as unstable, which shows as M; the S command below turns the same
        // weight into E.
        sim.comando("12.5 U");
        ASSERT_TRUE(balanca.esperaQuadro("\x02" "001250M\x03"));
        sim.comando("S");
        ASSERT_TRUE(balanca.esperaQuadro("\x02" "001250E\x03"));
        sim.comando("0");
        ASSERT_TRUE(balanca.esperaQuadro("\x02" "000000E\x03"));
        // Closed before the list is copied, so no further frame can join it.
        balanca.porta.Close();
        capturados = balanca.quadros;
    }
    QFile arquivo(cfg.pasta.filePath("pesagem.txt"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const auto registros = captura::le(arquivo.readAll());
    ASSERT_FALSE(registros.isEmpty());
    EXPECT_TRUE(registros.first().dispositivo.startsWith("ComPortBalanca(/dev/"));
    const qint64 duracao = registros.last().msDesdeEpoca - registros.first().msDesdeEpoca;

    // Capture goes off before the replay; left on, the second port would append to the file being
    // played back.
    qunsetenv("CAPTURA_DISPOSITIVOS");
    captura::recarrega();
    Simulador sim({"--replay", cfg.pasta.filePath("pesagem.txt"), "--device", "ComPortBalanca"});
    ASSERT_TRUE(sim.endereco.startsWith("/dev/")) << sim.endereco.toStdString();
    // The port is listening before play is sent, so the first replayed bytes have a reader.
    PortaBalanca balanca(sim.endereco);
    sim.comando("play");
    // The replay takes about as long as the capture did, so the limit is that duration plus eight
    // seconds.
    EXPECT_TRUE(balanca.espera([&] { return balanca.quadros.size() >= capturados.size(); }, int(duracao) + 8000));
    EXPECT_EQ(sim.linha(), QString("replayed %1").arg(registros.size()));
    EXPECT_EQ(balanca.quadros, capturados);
    // played with the capture's timing, not in one burst
    ASSERT_FALSE(balanca.chegadas.isEmpty());
    // The frames must spread over at least 80% of the captured time: a capture of 1000 ms needs
    // 800 ms between first and last. The margin absorbs scheduling differences between the two
    // runs.
    EXPECT_GE(balanca.chegadas.last() - balanca.chegadas.first(), duracao * 8 / 10);
}

}  // namespace
