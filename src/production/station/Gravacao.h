#pragma once
// The recording statement of one weighed piece (`Q_PrincipalGrava`): one server block that
// consumes a composed box, makes the automatic quarter and its box, writes the production row
// and cancels the consumed box. The caller owns the transaction.
#include "oradb/query.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace station {

// The block's lines as the query holds them.
QStringList TextoGravacao();

// Values of one execution by parameter name (any letter case). The binder gives every
// parameter of the block its value or null, so nothing carries over from the previous piece.
class ValoresGravacao {
public:
    void set(const QString& nome, const oradb::Variant& v) { v_.insert(nome.isUpper() ? nome : nome.toUpper(), v); }
    // Zero becomes null (identifiers the station keeps as 0 when there is none).
    void setId(const QString& nome, double v) { set(nome, v != 0 ? oradb::Variant(v) : oradb::Variant()); }
    oradb::Variant get(const QString& nome) const {
        const auto it = v_.constFind(nome);  // the names are mostly given in upper case
        return it != v_.cend() ? *it : v_.value(nome.toUpper());
    }
    const QHash<QString, oradb::Variant>& valores() const { return v_; }

private:
    QHash<QString, oradb::Variant> v_;
};

// Sets every parameter of `q` (the recording statement) from `v`, typed as the block declares;
// a name `v` lacks is null. A value for a name the block does not have raises.
void VinculaGravacao(oradb::Query& q, const ValoresGravacao& v);

}  // namespace station
