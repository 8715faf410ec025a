#include "oradb/transaction.h"

#include "oradb/database.h"
#include "oradb/error.h"
#include "session_p.h"

namespace oradb {

namespace {
Session& connected(Database& db)
{
    if (!db.Connected()) db.Open();
    return *db.session();
}
}  // namespace

Transaction::Transaction(Session& session) : session_(&session)
{
    // decided under the session's lock: another thread may be starting one at the same time
    std::lock_guard lock(session.d()->mu);
    if (session.d()->explicitTxn) return;
    session.startTransaction();
    owner_ = true;
}

Transaction::Transaction(Database& database) : Transaction(connected(database)) {}

Transaction::~Transaction()
{
    if (!owner_ || done_) return;
    try {
        session_->rollback();
    } catch (...) {
        // nothing to report from a destructor: the engine drops the transaction with the connection
    }
}

void Transaction::commit()
{
    if (!owner_ || done_) return;
    session_->commit();
    done_ = true;
}

void Transaction::rollback()
{
    if (!owner_ || done_) return;
    done_ = true;
    session_->rollback();
}

}  // namespace oradb
