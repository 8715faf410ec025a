#pragma once
// Test support shared by the screen tests.
//
//   TestDatabase db;                       // temp-file database with the ERP schema
//   db.insert("VORKA_FIS.EMPRESA", {{"CODIGO_EMPRESA", 1}, {"RAZAO_SOCIAL", "Frigo"}});
//   SharedDatabase shared(db.owner());     // "Data_Base" on that session (no plug-in)
//   Plugin plugin; plugin.DBSync(&db.owner());  // or the plug-in, loaded as the host does
//   answerClick("B_Sair");                 // acts on the next modal widget
//   ErrorSink sink;                        // fails the test on an unexpected error dialog
#include "oradb/database.h"
#include "oradb/session.h"
#include "oradb/variant.h"
#include "platform/ui/Modal.h"

#include <QMap>
#include <QStringList>
#include <ostream>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

// Readable Qt texts in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
    *os << '}';
}

// Text comparison that prints both sides as text on failure.
#define EXPECT_QEQ(a, b) EXPECT_EQ(QString(a).toStdString(), QString(b).toStdString())
#define ASSERT_QEQ(a, b) ASSERT_EQ(QString(a).toStdString(), QString(b).toStdString())

namespace testsupport {

using Row = std::vector<std::pair<QString, oradb::Variant>>;

// A fresh database file in a temporary folder with the ERP schema, and an owner session on it.
class TestDatabase {
public:
    TestDatabase();
    // The schema on a given database (a server's URL) instead of a fresh file.
    explicit TestDatabase(const QString& databaseName);
    ~TestDatabase();
    oradb::Session& owner() { return *owner_; }
    QString file() const { return file_; }
    // A second session on the same file, logged in as a user of the stand-in.
    std::unique_ptr<oradb::Session> openAs(const QString& user, const QString& password);

    void insert(const QString& table, const Row& row);
    qint64 count(const QString& table, const QString& where = QString());
    oradb::Variant scalar(const QString& sql, const Row& binds = {});
    void exec(const QString& sql, const Row& binds = {});

    // Small builders.
    void addHandOver(const QString& name, const QString& value, double order);
    void addEmpresa(double codigo, const QString& razaoSocial);
    void addUser(const QString& name, const QString& password, const QStringList& roles = {QStringLiteral("VORKA_USER")});

private:
    QTemporaryDir dir_;
    QString file_;
    std::unique_ptr<oradb::Session> owner_;
};

// "Data_Base" attached to a session, for tests of routines and forms without the plug-in.
class SharedDatabase {
public:
    explicit SharedDatabase(oradb::Session& s);
    ~SharedDatabase();
    oradb::Database db;
};

// libdesossa.so from the test's folder, with its three exports.
class Plugin {
public:
    Plugin();   // dlopen; fails the test when the library or an export is missing
    ~Plugin();  // LibExit when it was not called; the library stays loaded (as Qt plug-ins do)
    bool ok() const { return dbSync_ && ex_ && libExit_; }
    void DBSync(oradb::Session* s) {
        exited_ = false;
        dbSync_(0, s, 0);
    }
    void Ex_F_PesagemDesossa(bool modal) { ex_(0, modal ? 1 : 0); }
    void LibExit();
    static QString path();

private:
    void* lib_ = nullptr;
    void (*dbSync_)(int32_t, void*, int32_t) = nullptr;
    void (*ex_)(int32_t, uint8_t) = nullptr;
    void (*libExit_)() = nullptr;
    bool exited_ = false;
};

// Answers to the next modal widget (queued in order of appearance).
void answerNext(std::function<void(QWidget*)> fn);
void answerClick(const QString& buttonName);  // clicks the child button with that objectName
void answerResult(int modalResult);            // closes it with that result
void answerKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);  // types a key into it
QWidget* findWidget(QWidget* root, const QString& name);

// Messages shown so far (text, caption, icon, font size, sound).
std::vector<platform::ShownMessage> messages();
void clearMessages();
// Modal widgets nobody answered (test mode closes them with Cancel).
QStringList unanswered();

// Fails the test when the error dialog appears unexpectedly; expect(n) allows n of them.
// Intercepted error dialogs are not shown: their text is read from lastErrors().
class ErrorSink {
public:
    ErrorSink();
    ~ErrorSink();
    void expect(int n = 1) { allowed_ += n; }
    const QStringList& errors() const { return errors_; }

private:
    int allowed_ = 0;
    QStringList errors_;
};

// Fails the test on Qt warnings about exceptions thrown through event handlers.
class QtWarningGuard {
public:
    QtWarningGuard();
    ~QtWarningGuard();
    static QStringList warnings();
};

// The system journal's entries of this process, read back through a file sink: while it lives,
// platform::journal writes into a fresh file instead of the journal.
class JournalCapture {
public:
    using Entry = QMap<QByteArray, QString>;  // FIELD -> value
    JournalCapture();
    ~JournalCapture();
    // every entry, or those of one DESOSSA_EVENT ("booking", "error-shown", ...)
    std::vector<Entry> entries(const QByteArray& event = {}) const;
    const QString& file() const { return file_; }

private:
    QTemporaryDir dir_;
    QString file_;
    QString previous_;
};
// Entries of a journal file sink, in order.
std::vector<QMap<QByteArray, QString>> readJournal(const QString& file);

// Processes events until the condition holds or the timeout passes; returns the condition.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000);

// Resets the process-wide seams between tests (answers, messages, sound history, clock).
void resetSeams();

// The event loop has nothing more to do: runs the application's idle hooks as a waiting loop does.
void runIdle();

}  // namespace testsupport
