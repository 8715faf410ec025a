#pragma once
// The TDatabase of the plug-in: found by name (case-insensitive), attached to a borrowed
// Session or connected by itself from its Params ("SERVER NAME" = database file,
// "USER NAME", "PASSWORD").
#include "oradb/session.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace oradb {

class Query;

class Database {
public:
    explicit Database(const QString& name = QString());
    ~Database();

    QString DatabaseName() const { return name_; }
    void setDatabaseName(const QString& name);
    static Database* find(const QString& name);

    // KEY=VALUE lines; replaced wholesale by the hand-over.
    QStringList Params;
    QString paramValue(const QString& key) const;  // first line with that key, or ""

    // A borrowed handle must be a live session of this process; it is never closed here.
    void attach(Session* handle);
    void detach();
    Session* session() const { return session_; }
    bool Connected() const { return session_ != nullptr; }
    // Lookups, connecting and the list of data sets are safe from any thread.

    void Open();   // connect by itself from Params, then AfterConnect
    void Close();  // closes the data sets; drops an owned connection
    std::function<void(Database&)> AfterConnect;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Data sets running on this database (closed by CloseDataSets / detach).
    void registerQuery(Query* q);
    void unregisterQuery(Query* q);
    void CloseDataSets();

private:
    QString name_;
    std::atomic<Session*> session_ = nullptr;
    std::unique_ptr<Session> owned_;
    mutable std::recursive_mutex mu_;  // connection and data-set list
    std::vector<Query*> queries_;
};

}  // namespace oradb
