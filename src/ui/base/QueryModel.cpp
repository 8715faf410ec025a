#include "ui/base/QueryModel.h"

QueryModel::QueryModel(oradb::Query* query, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), query_(query), columns_(std::move(columns)) {
    connect(query, &oradb::Query::opened, this, &QueryModel::reload);
    connect(query, &oradb::Query::closed, this, &QueryModel::reload);
    reload();
}

void QueryModel::reload() {
    beginResetModel();
    index_.clear();
    for (auto& c : columns_) {
        oradb::Field* f = query_ && query_->Active() ? query_->FindField(c.field) : nullptr;
        index_.push_back(f ? f->Index : -1);
    }
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !query_ || !query_->Active()) return 0;
    return query_->rowCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !query_ || !index.isValid()) return {};
    int col = index_.at(index.column());
    if (col < 0 || index.row() >= query_->rowCount()) return {};
    return query_->cell(index.row(), col).toString();
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < int(columns_.size()))
        return columns_[section].caption;
    if (o == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, o, role);
}
