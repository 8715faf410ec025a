// The refresh after a booking without reading the order again: the booked rows are read by
// their ids through the grid's own text and put where its order puts them, and their counts and
// weights are added to each block of the totals the order belongs to (the blocks' orders are
// read once after each whole read). Only when provably what a new read would show: no other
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

// One bind per id: with more binds than rows the engine would rather read the whole order by its
// index than look the booked rows up by their ids.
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

void ligaIds(oradb::Query& q, const std::vector<double>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) q.ParamByName(QStringLiteral("ID_GRAVADA_%1").arg(i + 1)).setAsFloat(ids[i]);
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

    // 2. the booked rows through the grid's text; the blocks of the totals, once after a read
    if (idsGravadas_ != int(ids.size())) {
        const int n = int(ids.size());
        const QString g = restrita(Q_Principal.SQL.Text(), QStringLiteral("ORDER BY"), QStringLiteral("   AND ") + listaIds(QStringLiteral("P.ID_PESAGEM_DESOSSA"), n));
        if (g.isEmpty()) return false;
        gradeGravadas_.setDatabaseName(db::kDataBase);
        gradeGravadas_.SQL.setText(g);
        idsGravadas_ = n;
    }
    gradeGravadas_.Close();
    for (const oradb::Param& p : Q_Principal.Params().items()) gradeGravadas_.ParamByName(p.Name).setValue(p.Value);
    ligaIds(gradeGravadas_, ids);
    gradeGravadas_.Open();
    if (!membrosLidos_) {
        if (blocosTotal_.SQL.Text().isEmpty()) {
            blocosTotal_.setDatabaseName(db::kDataBase);
            blocosTotal_.SQL.setText(QStringLiteral("SELECT X.TIPO, X.ID_ORDEM_PRODUCAO FROM (") + sqlBlocosTotal() + QStringLiteral(") X"));
        }
        blocosTotal_.Close();
        for (oradb::Param& p : blocosTotal_.Params().items()) {
            const oradb::Param* origem = Q_Total.Params().FindParam(p.Name);
            if (!origem) return false;
            p.setValue(origem->Value);
        }
        blocosTotal_.Open();
        membrosTotal_.clear();
        for (int r = 0; r < blocosTotal_.RecordCount(); ++r)
            membrosTotal_.emplace_back(blocosTotal_.cell(r, 0).toString(), blocosTotal_.cell(r, 1).toDouble());
        blocosTotal_.Close();
        membrosLidos_ = true;
    }
    if (s->changedByOthersSince(*marca)) return false;

    // 3. the rows read are the booked ones and new to the grid
    const int numero = Q_Principal.FieldByName(QStringLiteral("NUMERO")).Index;
    const int id = Q_Principal.FieldByName(QStringLiteral("ID_PESAGEM_DESOSSA")).Index;
    const oradb::Field* peso = Q_Principal.FindField(QStringLiteral("PESO"));
    if (!peso || gradeGravadas_.RecordCount() != int(ids.size()) || gradeGravadas_.FieldCount() != Q_Principal.FieldCount()) return false;
    const QSet<double> gravadas(ids.begin(), ids.end());
    QSet<double> esperadas = gravadas;
    for (int r = 0; r < gradeGravadas_.RecordCount(); ++r) {
        const oradb::Variant& n = gradeGravadas_.cell(r, numero);
        const oradb::Variant& i = gradeGravadas_.cell(r, id);
        if (n.isNull() || i.isNull() || !esperadas.remove(i.toDouble())) return false;
    }
    for (int r = 0; r < Q_Principal.RecordCount(); ++r)
        if (Q_Principal.cell(r, numero).isNull() || Q_Principal.cell(r, id).isNull() ||
            gravadas.contains(Q_Principal.cell(r, id).toDouble()))
            return false;
    // The grid reads one order: every booked row it found is of that order. The totals count
    // and sum each order's rows once per block row of that order.
    const oradb::Param* ordem = Q_Principal.Params().FindParam(QStringLiteral("ID_ORDEM_PRODUCAO"));
    const oradb::Field* tipo = Q_Total.FindField(QStringLiteral("TIPO"));
    const oradb::Field* qtde = Q_Total.FindField(QStringLiteral("QTDE_REGISTRADA"));
    const oradb::Field* registrado = Q_Total.FindField(QStringLiteral("PESO_REGISTRADO"));
    if (!ordem || ordem->Value.isNull() || !tipo || !qtde || !registrado) return false;
    std::vector<std::pair<int, int>> somas;  // (row of the totals, times the order counts in it)
    for (int k = 0; k < Q_Total.RecordCount(); ++k) {
        int vezes = 0;
        for (const auto& [bloco, o] : membrosTotal_)
            if (o == ordem->Value.toDouble() && Q_Total.cell(k, tipo->Index) == oradb::Variant(bloco)) ++vezes;
        if (vezes > 0) somas.emplace_back(k, vezes);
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
    for (const auto& [linha, vezes] : somas) {
        oradb::Variant q = Q_Total.cell(linha, qtde->Index), p = Q_Total.cell(linha, registrado->Index);
        for (int v = 0; v < vezes; ++v)
            for (int r = 0; r < gradeGravadas_.RecordCount(); ++r) {
                q = oradb::sumOf(q, oradb::Variant(1));
                const oradb::Variant& w = gradeGravadas_.cell(r, peso->Index);
                if (!w.isNull()) p = oradb::sumOf(p, w);
            }
        Q_Total.setCell(linha, qtde->Index, q);
        Q_Total.setCell(linha, registrado->Index, p);
    }
    gradeGravadas_.Close();
    marcaGrade_ = marca;
    return true;
}
