#pragma once
// A transaction owned by a scope. It starts one only when the session has none open; otherwise
// it joins the open one, and its commit and rollback do nothing (the owner decides). Leaving the
// scope without commit() rolls back what it started, so every error path undoes its writes.
#include "oradb/session.h"

namespace oradb {

class Database;

class Transaction {
public:
    explicit Transaction(Session& session);
    explicit Transaction(Database& database);  // on the database's session (connecting it if needed)
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool owner() const { return owner_; }  // started here (false: joined)
    void commit();    // a failing COMMIT raises and keeps the transaction open
    void rollback();

private:
    Session* session_;
    bool owner_ = false;
    bool done_ = false;
};

}  // namespace oradb
