#include "platform/app/Journal.h"

#include "platform/app/Secrets.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <sys/uio.h>
#include <vector>

#ifdef DESOSSA_HAVE_SYSTEMD
#include <systemd/sd-journal.h>
#else
#include <syslog.h>
#endif

namespace platform::journal {

namespace {

QMutex mutex;
QString sinkOverride;
bool sinkSet = false;

QString sinkFile()
{
    if (sinkSet)
        return sinkOverride;
    return qEnvironmentVariable("DESOSSA_JOURNAL_FILE");
}

QByteArray line(const QByteArray& name, const QString& value)
{
    // one line per field in the file; the journal itself takes the value as it is
    QByteArray v = value.toUtf8();
    v.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
    return name + '=' + v + '\n';
}

}  // namespace

void write(Priority priority, const QByteArray& event, const QString& message, const Fields& fields)
{
    Fields all;
    all.reserve(fields.size() + 5);
    // passwords never leave the process, not even into the journal
    all.append({"MESSAGE", secrets::scrub(message)});
    all.append({"PRIORITY", QString::number(int(priority))});
    all.append({"SYSLOG_IDENTIFIER", QString::fromLatin1(kIdentifier)});
    all.append({"DESOSSA_EVENT", QString::fromLatin1(event)});
    if (QCoreApplication::instance())
        all.append({"DESOSSA_PROGRAM", QCoreApplication::applicationName()});
    for (const auto& f : fields)
        all.append({f.first, secrets::scrub(f.second)});

    QMutexLocker lock(&mutex);
    const QString file = sinkFile();
    if (!file.isEmpty()) {
        QByteArray entry;
        for (const auto& f : all)
            entry += line(f.first, f.second);
        QFile out(file);
        if (out.open(QIODevice::Append))
            out.write(entry + '\n');
        return;
    }
#ifdef DESOSSA_HAVE_SYSTEMD
    std::vector<QByteArray> texts;
    texts.reserve(size_t(all.size()));
    for (const auto& f : all)
        texts.push_back(f.first + '=' + f.second.toUtf8());
    std::vector<iovec> iov;
    iov.reserve(texts.size());
    for (auto& t : texts)
        iov.push_back({t.data(), size_t(t.size())});
    sd_journal_sendv(iov.data(), int(iov.size()));  // no journal (a container): nothing to do
#else
    syslog(int(priority), "%s", all.front().second.toUtf8().constData());
#endif
}

void errorShown(const QString& text, const QString& technical, const QString& form)
{
    Fields f{{"DESOSSA_FORM", form}};
    if (!technical.isEmpty())
        f.append({"DESOSSA_TECHNICAL", technical});
    write(Priority::Error, "error-shown", technical.isEmpty() || technical == text ? text : text + QStringLiteral(" — ") + technical, f);
}

void booking(const QString& what, const Fields& ids, const QString& box, double weightKg, const QString& labelState)
{
    Fields f = ids;
    f.append({"DESOSSA_BOX", box});
    f.append({"DESOSSA_WEIGHT_KG", QString::number(weightKg, 'f', 3)});
    f.append({"DESOSSA_LABEL_STATE", labelState});
    QStringList idText;
    for (const auto& i : ids)
        idText << QString::fromLatin1(i.first).remove(QStringLiteral("DESOSSA_")).toLower() + QLatin1Char(' ') + i.second;
    write(Priority::Info, "booking",
          QStringLiteral("%1 booked: box %2, %3 kg, %4; labels %5").arg(what, box, QString::number(weightKg, 'f', 3), idText.join(QStringLiteral(", ")), labelState),
          f);
}

void device(bool connected, const QString& kind, const QString& port, const QString& detail)
{
    Fields f{{"DESOSSA_DEVICE", kind}, {"DESOSSA_PORT", port}};
    if (!detail.isEmpty())
        f.append({"DESOSSA_TECHNICAL", detail});
    QString text = connected ? QStringLiteral("%1 connected on %2").arg(kind, port) : QStringLiteral("%1 lost on %2").arg(kind, port);
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    write(connected ? Priority::Info : Priority::Warning, connected ? "device-connected" : "device-lost", text, f);
}

void printerFailure(const QString& port, const QString& detail)
{
    write(Priority::Error, "printer-failure", QStringLiteral("label printer %1: %2").arg(port, detail),
          {{"DESOSSA_PORT", port}, {"DESOSSA_TECHNICAL", detail}});
}

QString fileSink()
{
    QMutexLocker lock(&mutex);
    return sinkOverride;
}

void setFileSink(const QString& path)
{
    QMutexLocker lock(&mutex);
    sinkOverride = path;
    sinkSet = !path.isEmpty();
}

}  // namespace platform::journal
