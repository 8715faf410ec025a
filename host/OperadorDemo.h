#pragma once
// The demo operator: drives the list and the weighing station through the widgets' names, as a
// person would, and puts boxes on the simulated scale by writing weights to its control file.
#include <QList>
#include <QString>

struct CaixaDemo {
    double kg = 0;   // gross weight put on the scale
    int pecas = 1;   // pieces weighed together (the rack's count)
};

struct EstacaoDemo {
    QString screenshot;       // PNG of the station (after the last box, or with a live weight)
    double linha = 0;         // production line chosen in the list
    QString produto;          // product typed at the station
    QList<CaixaDemo> caixas;  // boxes booked in order; none: only the live weight is pictured
    QString controleBalanca;  // the scale simulator's input (a FIFO): one weight per line
    QString leitura;          // a raw-material label the serial reader sends (mode Leitor books it)
    QString controleLeitor;   // the reader simulator's input (a FIFO): one code per line
};

// "21.64,16.2,13.3/3" → three boxes, the last one of three pieces. Empty on a malformed list.
QList<CaixaDemo> lerCaixas(const QString& texto, bool* ok);

// Arms the operator on the application's event loop. *falhou is set when a box was not booked.
void armStation(const EstacaoDemo& demo, int* falhou);
