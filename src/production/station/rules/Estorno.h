#pragma once
// Label reversal without widgets: the station's scanned-label record and the reversal block that
// takes one entry of raw material back out of a production order.
#include "oradb/variant.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace station {

enum class TTipoEstornoValor { ETIQUETA, ULTIMA_PESAGEM };
struct TTipoEstorno {
    TTipoEstornoValor Estono = TTipoEstornoValor::ETIQUETA;
};

// The label the station reads or reverses (not the label thread's record).
struct TEtiqueta {
    TTipoEstorno tipoEstorno;
    QString CodigoBarras;  // traceability text; "R" + 13 digits of slaughter record + side digit
    int flagProdutoComposto = 0;
    double idLoteEntrada = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString tipoMovimento;
    double peso = 0;
    double idParametroLote = 0;
    double quantidade = 0;
    double idLinhaProducao = 0;
    double codigoAlmoxarifado = 0;
    double sequencialProduto = 0;
    int flagDesossa = 0;
    double idQuarteio = 0;
    double idPesagemDesossa = 0;
    QString codigoProduto;
    QString descricaoProduto;
    QString numeroLote;
    double dataProducao = 0;
    double pesoBruto = 0;
    double taraTotal = 0;
    bool ConfimadoEstorno = false;
};

// Empties the record; the kind of reversal and the production date stay.
void LimparEtiqueta(TEtiqueta& e);

// Slaughter record and side of a quarter label ("R", 13 digits, 1 digit); false when the text
// is not one.
bool RegistroAbateDaEtiqueta(const QString& codigo, double& registro, double& banda);

// What the block does beyond removing the entries.
struct OpcoesEstorno {
    std::vector<double> entradas;  // the deboning rows of this order to remove (never empty)
    double idOrdemProducao = 0;
    bool quarteio = false;          // mark the quartering row reversed and undo the automatic quartering
    bool registroDaEtiqueta = false;  // slaughter record and side bound from the quarter label
};

// The anonymous block and its bind values for one record. Statements commit with the caller's
// transaction (one block is one statement: it is all or nothing).
struct BlocoEstorno {
    QStringList texto;
    std::vector<std::pair<QString, oradb::Variant>> valores;
};
BlocoEstorno MontaEstorno(const TEtiqueta& e, const OpcoesEstorno& o, double agora, const QString& usuario);

}  // namespace station
