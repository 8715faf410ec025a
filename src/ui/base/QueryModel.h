#pragma once
// Read-only table model over an open query's fetched rows, with chosen columns and captions.
#include "oradb/query.h"

#include <QAbstractTableModel>
#include <QPointer>

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString caption;
        QString field;
    };
    QueryModel(oradb::Query* query, std::vector<Column> columns, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void reload();  // after the query reopened

private:
    QPointer<oradb::Query> query_;
    std::vector<Column> columns_;
    std::vector<int> index_;  // field index per column, -1 when missing
};
