#pragma once
// A device simulator (scale-sim by default, or reader-sim) as a child process: its first output
// line is the device path or the TCP address it serves; commands go to its standard input.
#include <QProcess>
#include <QString>
#include <QStringList>

class Simulador {
public:
    explicit Simulador(const QStringList& args, const QString& programa = QStringLiteral(SCALE_SIM_PATH))
    {
        processo.setProgram(programa);
        processo.setArguments(args);
        processo.start();
        if (processo.waitForStarted(5000))
            endereco = linha();
    }
    ~Simulador()
    {
        processo.write("quit\n");
        if (!processo.waitForFinished(3000))
            processo.kill();
        processo.waitForFinished(3000);
    }
    // The next line it prints (blocks the calling thread up to timeoutMs).
    QString linha(int timeoutMs = 5000)
    {
        while (!processo.canReadLine() && processo.waitForReadyRead(timeoutMs)) {
        }
        return QString::fromLocal8Bit(processo.readLine()).trimmed();
    }
    void comando(const char* texto)
    {
        processo.write(texto);
        processo.write("\n");
        processo.waitForBytesWritten(1000);
    }
    QProcess processo;
    QString endereco;
};
