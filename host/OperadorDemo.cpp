/*
 * Plays an operator from a 100 ms timer: each tick finds the windows afresh by object name, does
 * at most one step and returns, so the application's own event loops keep running, the modal
 * station's included. The path goes from the list to the product, then through load, weigh and
 * unload for each box, or through a single label read. Success and failure both end in the
 * picture, after which a second timer closes the windows. Failures are reported through the
 * caller's int, which must live as long as the timer.
 */
#include "OperadorDemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Hidden windows do not count, so null means not shown yet as well as already closed; the callers
// just try again on the next tick.
QWidget* janela(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// Passes a null window through as null, so janela's result can be used without a test of its own.
template <class T>
T* filho(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}

// One line to a simulator's input; never blocks (no reader: an error).
bool escreveLinha(const QString& arquivo, const QByteArray& texto) {
    // Opening a FIFO for writing normally waits for a reader, which would freeze the interface;
    // with O_NONBLOCK it fails at once instead.
    const int fd = ::open(arquivo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "desossa-host: simulator control %s: %s\n", qPrintable(arquivo), std::strerror(errno));
        return false;
    }
    const QByteArray linha = texto + '\n';
    // A partial write counts as a failure, since the simulator would get a line without its end.
    const bool ok = ::write(fd, linha.constData(), size_t(linha.size())) == linha.size();
    ::close(fd);
    return ok;
}

bool escreveBalanca(const QString& arquivo, double kg) { return escreveLinha(arquivo, QByteArray::number(kg, 'f', 2)); }

QString textosVisiveis(QWidget* w) {
    QStringList t;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) t << l->text();
    return t.join(QLatin1String(" / "));
}

// Leaves: answers whatever is still open, closes the station and the list; a screen that will
// not close still ends the run after a few seconds.
void encerra() {
    auto* closer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(closer, &QTimer::timeout, closer, [=] {
        // 50 ticks of 200 ms, about ten seconds. The exit code is 0 here; a failed box is reported
        // through falhou.
        if (++*tries > 50) {
            std::fprintf(stderr, "desossa-host: the station did not close; leaving\n");
            QCoreApplication::exit(0);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* st = janela("F_PesagemDesossaDetalhe");
        // One window per tick, from the inside out: first a dialog on top, then the station, then
        // the list. Those two can be the active modal window themselves, so they are excluded from
        // the first branch and closed in their turn.
        if (modal && modal != st && modal->objectName() != QLatin1String("F_PesagemDesossa")) modal->close();
        else if (st) st->close();
        else if (QWidget* list = janela("F_PesagemDesossa")) list->close();
        else closer->stop();
    });
    closer->start(200);
}

}  // namespace

// An empty text gives an empty list with ok true, which means no boxes; a malformed item gives an
// empty list with ok false. Callers must look at ok to tell them apart.
QList<CaixaDemo> lerCaixas(const QString& texto, bool* ok) {
    QList<CaixaDemo> r;
    *ok = true;
    for (const QString& item : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        CaixaDemo c;
        const QStringList partes = item.trimmed().split(QLatin1Char('/'));
        // b starts true because the pieces are optional: 16.2 keeps the default of one piece,
        // 13.3/3 sets three, and 13.3/ is refused because its empty count does not convert.
        bool a = false, b = true;
        c.kg = partes.value(0).toDouble(&a);
        if (partes.size() > 1) c.pecas = partes.at(1).toInt(&b);
        if (!a || !b || partes.size() > 2 || c.kg <= 0 || c.pecas < 1) {
            *ok = false;
            return {};
        }
        r << c;
    }
    return r;
}

void armStation(const EstacaoDemo& demo, int* falhou) {
    // With boxes: Lista, Produto, Abrindo, then Carrega, Pesa, Descarrega for each box, and Foto
    // straight after the last one's Pesa. Without boxes Abrindo leads to Foto. A label goes from
    // Produto through Le and Lido to Foto.
    enum class Fase { Lista, Produto, Abrindo, Carrega, Pesa, Descarrega, Le, Lido, Foto };
    // ticks counts tenths of a second within the current phase, caixa is the zero-based index of
    // the box, and registradas is the booked-count text as it stood before the box or label was
    // sent.
    struct Estado {
        Fase fase = Fase::Lista;
        int ticks = 0;
        int caixa = 0;
        QString registradas;
    };
    auto* timer = new QTimer(qApp);
    timer->setInterval(100);
    auto e = std::make_shared<Estado>();
    // Each change of phase has to go through here, or the waiting limits would count the ticks of
    // the phase before.
    auto vai = [e](Fase f) {
        e->fase = f;
        e->ticks = 0;
    };
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        ++e->ticks;
        if (e->fase == Fase::Lista) {
            QWidget* list = janela("F_PesagemDesossa");
            auto* box = filho<QComboBox>(list, "DBLookupComboBox2");
            auto* start = filho<QAbstractButton>(list, "btnIniciar");
            if (!box || !start) return;
            const int i = box->findData(demo.linha);
            // The line may not be in the list yet; the phase stays and the next tick looks again.
            if (i < 0) return;
            box->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so
            // the signal is raised by hand.
            QMetaObject::invokeMethod(box, "activated", Q_ARG(int, i));
            // The phase moves on before the click runs, because the click does not return while
            // the modal station is open.
            vai(Fase::Produto);
            // the station is modal: its steps run from this timer inside its loop
            QTimer::singleShot(0, start, [start] { start->click(); });
            return;
        }
        QWidget* station = janela("F_PesagemDesossaDetalhe");
        if (!station) return;
        auto* gross = filho<QLabel>(station, "Label8");
        auto* registradas = filho<QLabel>(station, "lblQtdeRegistradaOrdem");
        switch (e->fase) {
        case Fase::Lista: return;
        case Fase::Produto: {
            // A label takes the place of product and boxes: if both are given, the boxes are not
            // weighed.
            if (!demo.leitura.isEmpty()) {
                vai(Fase::Le);
                return;
            }
            auto* edit = filho<QLineEdit>(station, "Edit3");
            if (!edit) return;
            edit->setText(demo.produto);
            // setText alone does not emit editingFinished, so the station would not notice the
            // typed product.
            QMetaObject::invokeMethod(edit, "editingFinished");
            vai(Fase::Abrindo);
            return;
        }
        case Fase::Abrindo: {
            if (demo.caixas.isEmpty()) {
                // a few readings of the live weight, then the picture
                const bool live = gross && gross->text().toDouble() > 0;
                // Half a second once a weight shows, ten seconds at most without one; after that
                // the picture is taken anyway.
                if ((!live && e->ticks < 100) || (live && e->ticks < 5)) return;
                if (!live) std::fprintf(stderr, "desossa-host: the station showed no weight\n");
                vai(Fase::Foto);
                return;
            }
            auto* f1 = filho<QAbstractButton>(station, "SpeedButton10");
            // Waits at least half a second, then up to five seconds for the button to show that
            // the order is open, and goes on in either case.
            if (e->ticks < 5 || (f1 && f1->text() != QLatin1String("F1-E&ncerrar") && e->ticks < 50)) return;
            vai(Fase::Carrega);
            return;
        }
        case Fase::Carrega: {
            // the rack's count of pieces for this box, then the box on the scale
            const CaixaDemo& c = demo.caixas.at(e->caixa);
            auto* rack = filho<QCheckBox>(station, "cbGancheira");
            auto* pecas = filho<QSpinBox>(station, "SpinGancheira");
            // The click toggles, so it is made only when the box's need differs from the present
            // state: a box of one piece after one of three switches the rack off again.
            if (rack && rack->isChecked() != (c.pecas > 1) && rack->isEnabled()) rack->click();
            if (pecas && c.pecas > 1) pecas->setValue(c.pecas);
            // Must be read before the weight is sent: the automatic weighing could otherwise book
            // first, and the change Pesa waits for would be missed.
            e->registradas = registradas ? registradas->text() : QString();
            if (!escreveBalanca(demo.controleBalanca, c.kg)) {
                *falhou = 1;
                vai(Fase::Foto);
                return;
            }
            vai(Fase::Pesa);
            return;
        }
        case Fase::Pesa: {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog over the station is taken as a refusal. Its text goes to stderr and it
            // stays open until encerra closes it.
            if (modal && modal != station) {
                std::fprintf(stderr, "desossa-host: box %d: %s\n", e->caixa + 1, qPrintable(textosVisiveis(modal)));
                *falhou = 1;
                vai(Fase::Foto);
                return;
            }
            if (registradas && registradas->text() != e->registradas) {
                // booked: the last box is pictured as it was booked, the others leave the scale
                if (e->caixa + 1 == demo.caixas.size()) vai(Fase::Foto);
                else {
                    escreveBalanca(demo.controleBalanca, 0);
                    vai(Fase::Descarrega);
                }
                return;
            }
            // Fifteen seconds without a booking or a dialog.
            if (e->ticks > 150) {
                std::fprintf(stderr, "desossa-host: box %d was not booked\n", e->caixa + 1);
                *falhou = 1;
                vai(Fase::Foto);
            }
            return;
        }
        case Fase::Descarrega:
            // the empty scale's frame ("0.000"; a booking clears the display to "0.0")
            if (gross && gross->text() != QLatin1String("0.000") && e->ticks < 50) return;
            // The index moves once the scale is empty or five seconds have passed. The last box
            // does not come here, so Carrega finds an entry at the new index.
            ++e->caixa;
            vai(Fase::Carrega);
            return;
        case Fase::Le:
            // the reader sends the label once the station has settled
            if (e->ticks < 10) return;
            // As with a box, the count is remembered before the label is sent, so that Lido can
            // recognise the booking by its change.
            e->registradas = registradas ? registradas->text() : QString();
            if (!escreveLinha(demo.controleLeitor, demo.leitura.toLatin1())) {
                *falhou = 1;
                vai(Fase::Foto);
                return;
            }
            vai(Fase::Lido);
            return;
        case Fase::Lido: {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != station) {
                std::fprintf(stderr, "desossa-host: label %s: %s\n", qPrintable(demo.leitura), qPrintable(textosVisiveis(modal)));
                *falhou = 1;
                vai(Fase::Foto);
            } else if (registradas && registradas->text() != e->registradas) {
                vai(Fase::Foto);
            } else if (e->ticks > 150) {
                std::fprintf(stderr, "desossa-host: label %s was not booked\n", qPrintable(demo.leitura));
                *falhou = 1;
                vai(Fase::Foto);
            }
            return;
        }
        // Failed runs come here as well, so the picture shows the station as it stood when the run
        // ended.
        case Fase::Foto:
            if (e->ticks < 5) return;  // let it lay out and paint
            timer->stop();
            if (!station->grab().save(demo.screenshot, "PNG"))
                std::fprintf(stderr, "desossa-host: cannot write %s\n", qPrintable(demo.screenshot));
            // The timer's own handler is still running, so the deletion is left to the event loop.
            timer->deleteLater();
            encerra();
            return;
        }
    });
    timer->start();
}
