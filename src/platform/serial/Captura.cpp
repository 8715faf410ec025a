#include "platform/serial/Captura.h"

#include "platform/files/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::captura {
namespace {

struct Estado {
    QMutex mutex;
    bool lido = false;
    QString caminho;
    std::unique_ptr<QFile> arquivo;
};

Estado& estado()
{
    static Estado e;
    return e;
}

QString caminhoDaConfiguracao()
{
    const QString valor = files::setting(QStringLiteral("CAPTURA_DISPOSITIVOS"), "CAPTURA_DISPOSITIVOS").trimmed();
    const QString v = valor.toUpper();
    if (v.isEmpty() || v == "0" || v == "N" || v == "NAO" || v == QStringLiteral("NÃO") || v == "FALSE" || v == "OFF")
        return QString();
    QString nome = QStringLiteral("captura_dispositivos.txt");
    if (!(v == "1" || v == "S" || v == "SIM" || v == "TRUE" || v == "ON")) {
        QString base = valor;
        base.replace(QLatin1Char('\\'), QLatin1Char('/'));
        base = QFileInfo(base).fileName();
        if (!base.isEmpty() && base != ".." && base != ".")
            nome = base;
    }
    return files::workFolder() + QLatin1Char('/') + nome;
}

// Called with the mutex held.
void carrega(Estado& e)
{
    if (e.lido)
        return;
    e.lido = true;
    e.caminho = caminhoDaConfiguracao();
}

}  // namespace

bool ativa() { return !arquivo().isEmpty(); }

QString arquivo()
{
    Estado& e = estado();
    QMutexLocker lock(&e.mutex);
    carrega(e);
    return e.caminho;
}

void recarrega()
{
    Estado& e = estado();
    QMutexLocker lock(&e.mutex);
    e.arquivo.reset();
    e.lido = false;
    e.caminho.clear();
}

QString nomeDispositivo(const QString& componente, const QString& porta)
{
    if (componente.isEmpty())
        return porta;
    return componente + QLatin1Char('(') + porta + QLatin1Char(')');
}

void registra(const QString& dispositivo, Direcao direcao, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    Estado& e = estado();
    QMutexLocker lock(&e.mutex);
    carrega(e);
    if (e.caminho.isEmpty())
        return;
    if (!e.arquivo || e.arquivo->fileName() != e.caminho) {
        // Readable by this user only, like the database: the bytes hold every label read. An
        // older capture file keeps its contents but loses the wider mode; a link is not followed.
        const int fd = ::open(QFile::encodeName(e.caminho).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        struct stat st {};
        const bool comum = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0600) == 0;
        e.arquivo = std::make_unique<QFile>(e.caminho);
        if (!comum || !e.arquivo->open(fd, QIODevice::Append | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0 && !e.arquivo->isOpen())
                ::close(fd);
            // Capture is a support aid: a folder that cannot be written stops it, silently.
            e.arquivo.reset();
            e.caminho.clear();
            return;
        }
    }
    QByteArray linha = formataLinha(QDateTime::currentMSecsSinceEpoch(), dispositivo, direcao, bytes);
    linha += '\n';
    e.arquivo->write(linha);
    e.arquivo->flush();
}

}  // namespace platform::captura
