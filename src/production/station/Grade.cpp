// The refresh after a booking without reading the order again: the booked rows are read by
// their ids through the grid's own text and put where its order puts them, and their weights
// and counts are added to the totals. Only when provably what a new read would show: no other
// connection committed since the last read, and this connection wrote nothing the two read
// except the booked rows. Otherwise the caller reads both again.
#include "db/Rotinas.h"
#include "oradb/database.h"
#include "production/station/PesagemDesossaDetalhe.h"

#include <QSet>

namespace {

// Rows one refresh adds at most; a bigger batch is read again whole.
constexpr int kMaxGravadas = 16;

// Tables the totals and the grid read, besides the booked rows' own.
const QSet<QString>& tabelasLidas() {
    static const QSet<QString> t{
        QStringLiteral("VORKA_PEC.ESPECIE_GADO"),     QStringLiteral("VORKA_PEC.TIPIFICACAO_GADO"),
        QStringLiteral("VORKA_PEC.QUALIDADE_CARCACA"), QStringLiteral("VORKA_PCP.PARAMETRO_LOTE"),
        QStringLiteral("VORKA_VEN.PRODUTO"),          QStringLiteral("VORKA_PCP.ORDEM_PRODUCAO"),
        QStringLiteral("VORKA_PCP.TABELA_PCP"),       QStringLiteral("VORKA_PCP.LINHA_PRODUCAO")};
    return t;
}
const QString kPesagem = QStringLiteral("VORKA_PEC.PESAGEM_DESOSSA");

// `n` binds for the ids. The engine picks its plan from their number: the grid's text reads the
// booked rows by their ids only with as many binds as ids (with more it reads the whole order by
// its index), the totals' text groups them cheaply only with all 16 (with one it plans the
// grouping of the day's orders first).
QString listaIds(const QString& coluna, int n) {
    QStringList p;
    for (int i = 1; i <= n; ++i) p << QStringLiteral(":ID_GRAVADA_%1").arg(i);
    return coluna + QStringLiteral(" IN (") + p.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The text with a condition on the booked ids put before `antes` (its last occurrence); empty
// when the text has no such place.
QString restrita(const QString& texto, const QString& antes, const QString& condicao) {
    const qsizetype at = texto.lastIndexOf(antes);
    if (at < 0) return {};
    return texto.left(at) + condicao + QLatin1Char('\n') + texto.mid(at);
}

// The ids into the text's binds, the binds left over null.
void ligaIds(oradb::Query& q, const std::vector<double>& ids, int n) {
    for (int i = 1; i <= n; ++i) {
        oradb::Param& p = q.ParamByName(QStringLiteral("ID_GRAVADA_%1").arg(i));
        if (i <= int(ids.size())) p.setAsFloat(ids[size_t(i - 1)]);
        else {
            p.setAsFloat(0);
            p.Clear();
        }
    }
}

// ORDER BY NUMERO DESC, ID_PESAGEM_DESOSSA DESC: true when a comes before b.
bool antes(const oradb::Variant& na, const oradb::Variant& ia, const oradb::Variant& nb, const oradb::Variant& ib) {
    if (na.toDouble() != nb.toDouble()) return na.toDouble() > nb.toDouble();
    return ia.toDouble() > ib.toDouble();
}

}  // namespace

bool TF_PesagemDesossaDetalhe::acrescentaGravadas() {
    const std::vector<double> ids = gravadasSemLer_;
    if (ids.empty() || int(ids.size()) > kMaxGravadas || !marcaGrade_) return false;
    if (!Q_Total.Active() || !Q_Principal.Active()) return false;
    oradb::Database* base = oradb::Database::find(db::kDataBase);
    oradb::Session* s = base ? base->session() : nullptr;
    if (!s) return false;
    // 1. nothing written since the read but the booked rows
    const auto marca = s->dataMark();
    if (!marca || marca->others != marcaGrade_->others) return false;
    const auto escritas = s->ownWritesSince(*marcaGrade_);
    if (!escritas) return false;
    QSet<qint64> novas;  // rows of the booked table written since, each first inserted
    for (const auto& w : *escritas) {
        if (w.table == kPesagem) {
            if (!novas.contains(w.row)) {
                if (w.op != 'I') return false;
                novas.insert(w.row);
            }
        } else if (tabelasLidas().contains(w.table)) {
            return false;
        }
    }
    if (novas.size() != qsizetype(ids.size())) return false;

    // 2. the booked rows through the grid's text, and what they add to the totals
    if (idsGravadas_ != int(ids.size())) {
        const int n = int(ids.size());
        const QString g = restrita(Q_Principal.SQL.Text(), QStringLiteral("ORDER BY"), QStringLiteral("   AND ") + listaIds(QStringLiteral("P.ID_PESAGEM_DESOSSA"), n));
        const QString t = restrita(Q_Total.SQL.Text(), QStringLiteral("GROUP BY PD.ID_ORDEM_PRODUCAO"),
                                   QStringLiteral("           AND ") + listaIds(QStringLiteral("PD.ID_PESAGEM_DESOSSA"), kMaxGravadas));
        if (g.isEmpty() || t.isEmpty()) return false;
        gradeGravadas_.Close();
        totalGravadas_.Close();
        gradeGravadas_.setDatabaseName(db::kDataBase);
        gradeGravadas_.SQL.setText(g);
        totalGravadas_.setDatabaseName(db::kDataBase);
        totalGravadas_.SQL.setText(t);
        idsGravadas_ = n;
    }
    for (auto [q, origem] : {std::pair{&gradeGravadas_, &Q_Principal}, std::pair{&totalGravadas_, &Q_Total}}) {
        q->Close();
        const oradb::ParamList& params = origem->Params();
        for (const oradb::Param& p : params.items()) q->ParamByName(p.Name).setValue(p.Value);
        ligaIds(*q, ids, q == &gradeGravadas_ ? idsGravadas_ : kMaxGravadas);
        q->Open();
    }
    if (s->changedByOthersSince(*marca)) return false;

    // 3. the rows read are the booked ones, new to the grid, and the totals' blocks the same
    const int numero = Q_Principal.FieldByName(QStringLiteral("NUMERO")).Index;
    const int id = Q_Principal.FieldByName(QStringLiteral("ID_PESAGEM_DESOSSA")).Index;
    if (gradeGravadas_.RecordCount() != int(ids.size()) || gradeGravadas_.FieldCount() != Q_Principal.FieldCount()) return false;
    QSet<double> esperadas(ids.begin(), ids.end());
    for (int r = 0; r < gradeGravadas_.RecordCount(); ++r) {
        const oradb::Variant& n = gradeGravadas_.cell(r, numero);
        const oradb::Variant& i = gradeGravadas_.cell(r, id);
        if (n.isNull() || i.isNull() || !esperadas.remove(i.toDouble())) return false;
    }
    const QSet<double> gravadas(ids.begin(), ids.end());
    for (int r = 0; r < Q_Principal.RecordCount(); ++r)
        if (Q_Principal.cell(r, numero).isNull() || Q_Principal.cell(r, id).isNull() ||
            gravadas.contains(Q_Principal.cell(r, id).toDouble()))
            return false;
    const oradb::Field* tipo = Q_Total.FindField(QStringLiteral("TIPO"));
    if (!tipo || totalGravadas_.RecordCount() != Q_Total.RecordCount() || totalGravadas_.FieldCount() != Q_Total.FieldCount()) return false;
    std::vector<int> linhaTotal;
    const QStringList somadas{QStringLiteral("QTDE_REGISTRADA"), QStringLiteral("PESO_REGISTRADO")};
    for (int r = 0; r < totalGravadas_.RecordCount(); ++r) {
        int achada = -1;
        for (int k = 0; k < Q_Total.RecordCount() && achada < 0; ++k)
            if (Q_Total.cell(k, tipo->Index) == totalGravadas_.cell(r, tipo->Index)) achada = k;
        if (achada < 0) return false;
        for (int c = 0; c < Q_Total.FieldCount(); ++c)
            if (!somadas.contains(Q_Total.Fields(c).FieldName) && Q_Total.cell(achada, c) != totalGravadas_.cell(r, c)) return false;
        linhaTotal.push_back(achada);
    }

    // 4. merged: the grid's row shown during the booking goes back to what was read, the booked
    // rows go where the order puts them, the current row is the first as after a read
    if (Q_Principal.State() != oradb::DataSetState::Browse) Q_Principal.Cancel();
    for (int r = 0; r < gradeGravadas_.RecordCount(); ++r) {
        std::vector<oradb::Variant> linha;
        linha.reserve(size_t(gradeGravadas_.FieldCount()));
        for (int c = 0; c < gradeGravadas_.FieldCount(); ++c) linha.push_back(gradeGravadas_.cell(r, c));
        int at = 0;
        while (at < Q_Principal.RecordCount() &&
               antes(Q_Principal.cell(at, numero), Q_Principal.cell(at, id), linha[size_t(numero)], linha[size_t(id)]))
            ++at;
        Q_Principal.insertRow(at, std::move(linha));
    }
    Q_Principal.First();
    for (int r = 0; r < totalGravadas_.RecordCount(); ++r)
        for (const QString& campo : somadas) {
            const int c = Q_Total.FieldByName(campo).Index;
            Q_Total.setCell(linhaTotal[size_t(r)], c, oradb::sumOf(Q_Total.cell(linhaTotal[size_t(r)], c), totalGravadas_.cell(r, c)));
        }
    gradeGravadas_.Close();
    totalGravadas_.Close();
    marcaGrade_ = marca;
    return true;
}
