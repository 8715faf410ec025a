// Users and the password-protected application role on the server (src/oradb/pg/roles.sql):
// a user reaches the ERP's tables only after enabling the role with its password.
#include "pg/pg_test_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Copies the file's bytes through the stream buffer. A path that cannot be opened yields "", and
// pgtest::exec throws on the empty query that results, so a missing script still stops the suite's
// setup.
std::string readFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the socket, port and database of db.url() and replaces only what stands before the '@'.
// User and password enter the URL unescaped, so they must not hold characters with a meaning
// there, such as '@', ':' or '/'.
std::string loginUrl(const pgtest::ScratchDatabase& db, const std::string& user, const std::string& password)
{
    return pgtest::loginUrl(db.url(), user, password);
}

// First line of the error of a statement, or "" when it succeeded.
std::string errorOf(PGconn* c, const std::string& sql)
{
    try {
        pgtest::exec(c, sql);
        return "";
    } catch (const std::exception& e) {
        std::string m = e.what();
        // Without a newline find() gives npos and the whole message is kept. Cutting drops the
        // CONTEXT lines the server adds to errors raised inside functions.
        return m.substr(0, m.find('\n'));
    }
}

// First column of the first row as text, or the server's message when the query fails, so that a
// failed comparison shows the reason. A null and an empty result both come out as "". The text is
// copied before PQclear, which frees the memory PQgetvalue points into.
std::string value(PGconn* c, const std::string& sql)
{
    PGresult* r = PQexec(c, sql.c_str());
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : PQresultErrorMessage(r);
    PQclear(r);
    return v;
}

// One scratch database and one set of roles serve the whole suite, while the tests open sessions
// of their own. What a test enables must therefore stay in its session and never be left behind in
// the database.
class PgRoles : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        db_ = std::make_unique<pgtest::ScratchDatabase>("roles");
        pgtest::Connection admin(db_->url());
        admin.exec(readFile(DESOSSA_PG_COMPAT_SQL));
        admin.exec(readFile(DESOSSA_PG_ROLES_SQL));
        admin.exec(readFile(DESOSSA_PG_ROLES_SQL));  // installing again changes nothing
        // roles live in the whole server: names of this process only
        admin.exec("SELECT oradb.create_role('" + role() + "', 'segredo'), oradb.create_role('" + openRole() + "', NULL), "
                   "oradb.create_user('" + user() + "', 'pw'), oradb.create_user('" + visitor() + "', 'pw2'), "
                   "oradb.grant_role('" + user() + "', '" + role() + "'), oradb.grant_role('" + user() + "', '" + openRole() + "')");
        // Only role() may read app.t. openRole() gets no privilege on it, which lets a later test
        // tell from a refused SELECT that role() is no longer in force.
        admin.exec("CREATE SCHEMA app; CREATE TABLE app.t (x int); INSERT INTO app.t VALUES (7); "
                   "GRANT USAGE ON SCHEMA app TO " + role() + "; GRANT SELECT ON app.t TO " + role());
    }
    static void TearDownTestSuite()
    {
        {
            pgtest::Connection admin(pgtest::serverUrl());
            // The database goes first: PostgreSQL refuses to drop a role that still holds
            // privileges on objects, and the grants on app vanish with the database. The admin
            // session is on the server's own database, so the forced drop does not cut it off.
            db_.reset();
            for (const std::string& r : {role(), openRole(), user(), visitor()}) admin.exec("DROP ROLE IF EXISTS " + r);
        }
    }
    static std::string suffix() { return std::to_string(getpid()); }
    // These names stay in lower case: SQL folds them when they appear unquoted, and the tests
    // compare them with current_user letter by letter.
    static std::string role() { return "vorka_user_" + suffix(); }
    static std::string openRole() { return "vorka_liberacao_" + suffix(); }
    static std::string user() { return "operador_" + suffix(); }
    static std::string visitor() { return "visita_" + suffix(); }

protected:
    static std::unique_ptr<pgtest::ScratchDatabase> db_;
};
std::unique_ptr<pgtest::ScratchDatabase> PgRoles::db_;

TEST_F(PgRoles, TheRoleNeedsItsGrantAndPassword)
{
    // Left open on purpose: an attempt appends the password argument and the closing parenthesis,
    // as in "'errada')" or "NULL)".
    const std::string enable = "SELECT oradb.set_role('" + role() + "', ";
    struct Attempt {
        const char* what;
        std::string login, password, sql, error;
    };
    const Attempt attempts[] = {
        {"tables before the role", user(), "pw", "SELECT x FROM app.t", "ERROR:  permission denied for schema app"},
        {"the role without its password", user(), "pw", "SET ROLE " + role(), "ERROR:  permission denied to set role"},
        {"a wrong password", user(), "pw", enable + "'errada')", "ERROR:  ORA-01979: missing or invalid password for role"},
        {"no password", user(), "pw", enable + "NULL)", "ERROR:  ORA-01979: missing or invalid password for role"},
        {"a role that does not exist", user(), "pw", "SELECT oradb.set_role('vorka_nada', 'x')", "ERROR:  ORA-01924: role 'VORKA_NADA' not granted or does not exist"},
        {"a user without the grant", visitor(), "pw2", enable + "'segredo')", "ERROR:  ORA-01924: role"},
        {"the user's own tools", user(), "pw", "GRANT " + role() + " TO " + user(), "ERROR:  must have admin option on role"},
    };
    for (const Attempt& a : attempts) {
        pgtest::Connection c(loginUrl(*db_, a.login, a.password));
        // rfind(text, 0) can match only at position 0, so a result of 0 means "starts with" and
        // the rest of the message is free to vary. The second errorOf runs only when the
        // expectation fails.
        EXPECT_EQ(errorOf(c.get(), a.sql).rfind(a.error, 0), 0u) << a.what << ": " << errorOf(c.get(), a.sql);
        // A refused attempt must also leave the session under its login name, without a half-made
        // switch.
        EXPECT_EQ(value(c.get(), "SELECT current_user"), a.login) << a.what;
    }
}

TEST_F(PgRoles, TheRightPasswordEnablesTheRoleForTheSessionOnly)
{
    pgtest::Connection c(loginUrl(*db_, user(), "pw"));
    c.exec("SELECT oradb.set_role('" + role() + "', 'segredo')");
    // Read in one statement: current_user has become the role, session_user is still the login,
    // and the 7 proves that the role's grant on app.t applies.
    EXPECT_EQ(value(c.get(), "SELECT current_user || ' ' || session_user || ' ' || x FROM app.t"), role() + " " + user() + " 7");
    EXPECT_EQ(value(c.get(), "SELECT x FROM app.t"), "7") << "the role stays after its statement committed";
    // the user was a member only for the switch: the next session starts without the role
    pgtest::Connection admin(db_->url());
    EXPECT_EQ(value(admin.get(), "SELECT pg_has_role('" + user() + "', '" + role() + "', 'MEMBER')"), "f");
    c.exec("RESET ROLE");
    // RESET ROLE returns to the login user, who is no member any more, so going back takes
    // set_role and the password again.
    EXPECT_EQ(errorOf(c.get(), "SET ROLE " + role()).rfind("ERROR:  permission denied to set role", 0), 0u);
}

TEST_F(PgRoles, EnablingInsideATransactionThatRollsBackEnablesNothing)
{
    pgtest::Connection c(loginUrl(*db_, user(), "pw"));
    // PQexec stops at the first failing statement and exec throws, so reaching the next line
    // proves that set_role itself succeeded and that ROLLBACK undid it.
    c.exec("BEGIN; SELECT oradb.set_role('" + role() + "', 'segredo'); ROLLBACK");
    EXPECT_EQ(value(c.get(), "SELECT current_user"), user());
}

TEST_F(PgRoles, ARoleWithoutPasswordTakesAnyAndSetRoleNamesTheOnlyEnabledRole)
{
    pgtest::Connection c(loginUrl(*db_, user(), "pw"));
    c.exec("SELECT oradb.set_role('" + role() + "', 'segredo')");
    // openRole() was created with a NULL password, hence any text is accepted. The call replaces
    // role() instead of adding to it, as the refused SELECT below confirms.
    c.exec("SELECT oradb.set_role('" + openRole() + "', 'qualquer')");
    EXPECT_EQ(value(c.get(), "SELECT current_user"), openRole());
    EXPECT_EQ(errorOf(c.get(), "SELECT x FROM app.t").rfind("ERROR:  permission denied", 0), 0u);
}

TEST_F(PgRoles, StatementLogsLeaveThePasswordsOut)
{
    pgtest::Connection c(loginUrl(*db_, user(), "pw"));
    // Zero keeps the values of bound parameters out of logged statements. It is read as an
    // ordinary user, whose sessions are the ones that send passwords.
    EXPECT_EQ(value(c.get(), "SHOW log_parameter_max_length"), "0");
}

TEST_F(PgRoles, AWrongLoginPasswordIsRefusedByTheServer)
{
    // The constructor throws when the connection is refused. This holds only while the server
    // demands a password from ordinary users on its socket, which the other tests here rely on
    // too.
    EXPECT_THROW(pgtest::Connection(loginUrl(*db_, user(), "errada")), std::runtime_error);
}

}  // namespace
