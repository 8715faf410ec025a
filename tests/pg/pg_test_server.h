#pragma once
// The tests' private PostgreSQL server (scripts/pg-server.sh) and scratch databases on it.
//
//   const std::string base = pgtest::serverUrl();       // starts the server when needed
//   pgtest::ScratchDatabase db;                          // a fresh database, dropped at the end
//   PGconn* c = PQconnectdb(db.url().c_str());
#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace pgtest {

inline std::string serverDir()
{
    const char* dir = std::getenv("DESOSSA_PG_DIR");
    return dir && *dir ? dir : DESOSSA_PG_DIR;
}

// postgresql://desossa@%2F...%2Fsock:PORT/desossa: the superuser of the test server on its
// socket (the system user who started it logs in without a password).
inline std::string serverUrl()
{
    static std::once_flag once;
    static std::string url, error;
    std::call_once(once, [] {
        const std::string cmd = std::string("'") + DESOSSA_PG_SCRIPT + "' start '" + serverDir() + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            error = "cannot run " + cmd;
            return;
        }
        std::string out;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        const int rc = pclose(p);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        if (rc != 0 || out.rfind("postgresql://", 0) != 0) error = "the test server did not start: " + out;
        else url = out;
    });
    if (url.empty()) throw std::runtime_error(error);
    return url;
}

// The server's URL with another database name.
inline std::string urlOf(const std::string& database)
{
    const std::string base = serverUrl();
    return base.substr(0, base.rfind('/') + 1) + database;
}

// The same URL logging in as another user with its password.
inline std::string loginUrl(const std::string& url, const std::string& user, const std::string& password)
{
    return "postgresql://" + user + ":" + password + url.substr(url.find('@'));
}

// Runs statements on a connection; throws with the server's message when one fails.
inline void exec(PGconn* c, const std::string& sql)
{
    PGresult* r = PQexec(c, sql.c_str());
    const auto status = PQresultStatus(r);
    std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw std::runtime_error(message);
}

// A connection closed at scope end.
class Connection {
public:
    explicit Connection(const std::string& url) : c_(PQconnectdb(url.c_str()))
    {
        if (PQstatus(c_) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(c_);
            PQfinish(c_);
            throw std::runtime_error("cannot connect to " + url + ": " + message);
        }
        PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);  // no "already exists" chatter
    }
    ~Connection() { PQfinish(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    PGconn* get() const { return c_; }
    void exec(const std::string& sql) const { pgtest::exec(c_, sql); }

private:
    PGconn* c_;
};

// A fresh, empty database on the test server, dropped (with its connections) at scope end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::string& prefix = "t")
    {
        static std::atomic<int> counter{0};
        name_ = prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        Connection admin(serverUrl());
        admin.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        admin.exec("CREATE DATABASE " + name_ + " TEMPLATE template0");
    }
    ~ScratchDatabase()
    {
        try {
            Connection admin(serverUrl());
            admin.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
            // the server is gone already: nothing left to drop
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    const std::string& name() const { return name_; }
    std::string url() const { return urlOf(name_); }

private:
    std::string name_;
};

}  // namespace pgtest
