#pragma once
// ZPL template labels: the named values a caller knows, the template printing of a layout, and
// the two low-level senders of the label printing (a port, a raw spooler job).
#include "oradb/variant.h"

#include <QString>
#include <memory>
#include <vector>

struct TParametrosEtiqueta {
    QString nome;
    oradb::Variant valor;
    oradb::DataType tipoDados = oradb::DataType::String;
};
using PParametrosEtiqueta = TParametrosEtiqueta*;

// Ordered list that owns its items; duplicate names allowed, lookups return the first match.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList&) = delete;
    TParametrosEtiquetaList& operator=(const TParametrosEtiquetaList&) = delete;

    int Add(PParametrosEtiqueta Value);  // takes ownership
    int Add(const QString& nome, oradb::DataType tipo, const oradb::Variant& valor);
    PParametrosEtiqueta Get(int Index) const { return items_.at(size_t(Index)).get(); }
    int Count() const { return int(items_.size()); }
    PParametrosEtiqueta GetParam(const QString& ParamName) const;

    // Prints one label per row of the layout's statement; raises with the operator's message.
    bool ImprimirLayoutZPL(const QString& porta, const QString& sqlLayout, const QString& resolucao, double idLayout);

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> items_;
};

// Sends one label text (UTF-8 + CR LF) to a port, the raw spooler ("GENERIC") or the text
// printer ("TSPRN"). Raises with the port message; a printer whose status refuses the label
// raises with the status message.
void EnviarParaPorta(const QString& texto, const QString& porta);

// RAW job on the first spooler queue whose name contains nomeImpressora (case-insensitive);
// that queue becomes the selected printer. Raises when no queue matches or the job fails.
void ImprimirSpoolerRaw(const QString& nomeImpressora, const QString& texto);

// Printer selected by the last raw spooler job (the application's selected printer; "" = the
// first queue).
QString ImpressoraSelecionada();
void SelecionaImpressora(const QString& fila);

// Layout identifier as written in messages: the shortest decimal text of the number.
QString TextoIdLayout(double id);
