#pragma once
// The demo plant in a temporary folder with the devices of its weighing terminal: the scale
// simulator on a pseudo-terminal standing in for COM1 and the virtual label printer on a free
// loopback port. Aceite adds the plug-in, loaded with QLibrary and synchronised with an
// operator's session as desossa-host does, and an operator that drives the list and the station
// through their components.
#include "oradb/session.h"
#include "support/Support.h"

#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QWidget;

namespace acceptance {

// A tool run as a child process; its first output line is its address (device path or host:port).
class Ferramenta {
public:
    ~Ferramenta();
    bool inicia(const QString& programa, const QStringList& args);
    void para();
    QString endereco;
    QProcess processo;
};

// The scale simulator reading its weight from a FIFO that this object holds open, so that other
// writers (desossa-host's demo operator) may come and go.
class Balanca {
public:
    ~Balanca();
    bool inicia(const QString& fifo);
    void pesa(double kg);
    QString fifo;
    Ferramenta simulador;

private:
    int fd_ = -1;
};

class Planta : public ::testing::Test {
protected:
    // the plant on a fresh file in the temporary folder, or on the database named (a server's URL)
    explicit Planta(const QString& banco = QString()) : banco_(banco) {}
    static constexpr double kLinhaBalanca = 3;  // "Desossa Balança", order 31 of product 1010
    static constexpr double kOrdem = 31;
    static constexpr const char* kTerminal = "ACEITE01";

    QTemporaryDir dir;
    QString arquivo;
    QString senha = QStringLiteral("aceite-op-7");
    QString senhaPapel = QStringLiteral("ACEITEPAPEL0123456789ABCDEFGH");
    std::unique_ptr<oradb::Session> dono;  // the schema owner: set-up and checks
    Balanca balanca;  // the terminal's COM1
    Ferramenta impressora;

    void SetUp() override;
    void TearDown() override;
    void pesa(double kg) { balanca.pesa(kg); }
    // The label jobs the virtual printer received, in order (waits until there are n).
    QList<QByteArray> etiquetas(int n);
    qint64 conta(const QString& sql, const testsupport::Row& binds = {});
    QString pasta(const QString& nome) const { return dir.filePath(nome); }

    // Product 1010 quartered automatically into numbered boxes, with a cap-off: a wholly booked
    // box is three production rows, three quarter rows with their consumed boxes and three
    // cap-off rows.
    void quarteioAutomatico();
    // What the database holds: every box of order 31 wholly booked, its pieces numbered together.
    // Returns the nets booked (grams), in piece-number order.
    std::vector<long long> verificaCaixas(const std::set<long long>& possiveis);

private:
    QString banco_;
    std::map<QString, qint64> inicial_;
};

// A station process (desossa-host with its demo operator) on the plant's line 3, product 1010,
// weighing the boxes it is given on its scale, each a rack of three pieces (net + the station's
// tare).
class Posto {
public:
    static constexpr double kTaras = 3.3;  // the station's trolley tare (the demo plant's rack adds none)
    void inicia(const QString& banco, const QString& senha, const QString& senhaPapel, const Balanca& balanca, const QString& trabalho,
                const QString& foto, const std::vector<double>& liquidos);
    QProcess processo;
};

long long gramas(double kg);

class Aceite : public Planta {
protected:
    using Planta::Planta;
    QLibrary biblioteca;
    std::unique_ptr<oradb::Session> sessao;
    void (*DBSync)(int32_t, void*, int32_t) = nullptr;
    void (*Ex_F_PesagemDesossa)(int32_t, uint8_t) = nullptr;
    void (*LibExit)() = nullptr;
    testsupport::ErrorSink erros;

    void SetUp() override;
    void TearDown() override;
    // The modal list: the line chosen, "I&niciar", the operator's steps inside the station; then
    // the station and the list are closed. False when the station did not open or close.
    bool naEstacao(double linha, const std::function<void(QWidget* estacao)>& operador);
    // Types the product and waits until the weighing is open.
    bool produto(QWidget* estacao, const QString& codigo);
    // One box on the scale, weighed together in `pecas` pieces on the rack; waits until its rows
    // are booked and the scale is empty again.
    bool caixa(QWidget* estacao, double kg, int pecas = 1);
};

}  // namespace acceptance
