#include "oradb/database.h"

#include "oradb/error.h"
#include "oradb/query.h"

#include <QHash>
#include <algorithm>
#include <mutex>

namespace oradb {

namespace {
std::mutex& regMutex()
{
    static std::mutex m;
    return m;
}
// The databases by name, upper case; a handful at most, looked up on every statement: a list
// compared in place, no key made for each lookup.
struct Registro {
    std::vector<std::pair<QString, Database*>> itens;
    Database* value(const QString& name) const
    {
        for (const auto& [n, d] : itens)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return d;
        return nullptr;
    }
    void remove(const QString& name)
    {
        itens.erase(std::remove_if(itens.begin(), itens.end(), [&](const auto& i) { return i.first.compare(name, Qt::CaseInsensitive) == 0; }),
                    itens.end());
    }
    void insert(const QString& name, Database* d)
    {
        remove(name);
        itens.emplace_back(name.toUpper(), d);
    }
};
Registro& byName()
{
    static Registro r;
    return r;
}
}  // namespace

Database::Database(const QString& name)
{
    setDatabaseName(name);
}

Database::~Database()
{
    CloseDataSets();
    std::lock_guard lock(regMutex());
    if (!name_.isEmpty() && byName().value(name_) == this) byName().remove(name_);
}

void Database::setDatabaseName(const QString& name)
{
    std::lock_guard lock(regMutex());
    if (!name_.isEmpty() && byName().value(name_) == this) byName().remove(name_);
    name_ = name;
    if (!name_.isEmpty()) byName().insert(name_, this);
}

Database* Database::find(const QString& name)
{
    std::lock_guard lock(regMutex());
    return byName().value(name);
}

QString Database::paramValue(const QString& key) const
{
    for (const QString& line : Params) {
        int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return QString();
}

void Database::attach(Session* handle)
{
    if (!handle || !Session::isLive(handle)) throw Error(0, QStringLiteral("Database handle owned by a different session"));
    std::lock_guard lock(mu_);
    if (session_ == handle) return;
    detach();
    session_ = handle;
}

void Database::detach()
{
    std::lock_guard lock(mu_);
    CloseDataSets();
    session_ = nullptr;
    owned_.reset();
}

void Database::Open()
{
    std::lock_guard lock(mu_);
    if (session_) return;
    const QString file = paramValue(QStringLiteral("SERVER NAME"));
    if (file.isEmpty()) throw Error::ora(12162, QStringLiteral("TNS:net service name is incorrectly specified"));
    owned_ = Session::open(file, paramValue(QStringLiteral("USER NAME")), paramValue(QStringLiteral("PASSWORD")));
    session_ = owned_.get();
    if (AfterConnect) AfterConnect(*this);
}

void Database::Close()
{
    detach();
}

void Database::StartTransaction()
{
    Session* s = session_;
    if (!s) throw Error(0, QStringLiteral("Database %1 is not connected").arg(name_));
    s->startTransaction();
}

void Database::Commit()
{
    if (Session* s = session_) s->commit();
}

void Database::Rollback()
{
    if (Session* s = session_) s->rollback();
}

bool Database::InTransaction() const
{
    Session* s = session_;
    return s && s->inTransaction();
}

void Database::registerQuery(Query* q)
{
    std::lock_guard lock(mu_);
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void Database::unregisterQuery(Query* q)
{
    std::lock_guard lock(mu_);
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void Database::CloseDataSets()
{
    std::vector<Query*> copy;
    {
        std::lock_guard lock(mu_);
        copy = queries_;
    }
    for (Query* q : copy) q->Close();
}

}  // namespace oradb
