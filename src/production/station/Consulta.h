#pragma once
// Screen queries of the station get their text once, on the screen's database; a later call keeps
// the text it already has (a query opened again keeps its prepared statement).
#include "db/Rotinas.h"
#include "oradb/query.h"

#include <QObject>
#include <QString>

namespace station {

// Text, name and owner of a screen query.
inline void prepara(oradb::Query& q, QObject* dono, const char* nome, const QString& sql) {
    if (!q.SQL.Text().isEmpty()) return;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(sql);
    q.setObjectName(QString::fromLatin1(nome));
    q.setParent(dono);
}

// Text only.
inline void texto(oradb::Query& q, const char* sql) {
    if (!q.SQL.Text().isEmpty()) return;
    q.setDatabaseName(db::kDataBase);
    q.SQL.setText(QString::fromUtf8(sql));
}

}  // namespace station
