/*
 * Gives the screen tests a temporary database, the plug-in library, scripted answers to modal
 * widgets and captured diagnostics. The database helpers work through the owner session opened by
 * the constructor, while openAs adds sessions on the same database. The click, result and key
 * helpers wrap their action in a lambda and pass it to answerNext, so they are called before the
 * code that opens the modal widget. The guard classes take over a process-wide hook in their
 * constructor and give it up in their destructor, so their scope decides what they observe.
 */
#include "support/Support.h"

#include "platform/app/Journal.h"
#include <QFile>
#include "erp/package.h"
#include "erp/schema.h"
#include "platform/app/Clock.h"
#include "platform/media/Sound.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMutex>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace testsupport {

// ---------------------------------------------------------------- database

TestDatabase::TestDatabase() : TestDatabase(QString()) {}

TestDatabase::TestDatabase(const QString& databaseName) {
    erp::registerPackages();
    // An empty name selects erp.db inside dir_; any other name is used as it stands and dir_ stays
    // unused.
    file_ = databaseName.isEmpty() ? dir_.filePath(QStringLiteral("erp.db")) : databaseName;
    owner_ = oradb::Session::openOwner(file_);
    erp::createSchema(*owner_);
}

// Members are destroyed in reverse order of declaration, so the owner session goes before dir_
// removes the folder holding its file.
TestDatabase::~TestDatabase() = default;

std::unique_ptr<oradb::Session> TestDatabase::openAs(const QString& user, const QString& password) {
    return oradb::Session::open(file_, user, password);
}

void TestDatabase::insert(const QString& table, const Row& row) {
    QStringList cols, binds;
    std::vector<std::pair<QString, oradb::Variant>> values;
    int i = 0;
    for (auto& [col, value] : row) {
        cols << col;
        QString b = QStringLiteral("b%1").arg(i++);
        binds << QLatin1Char(':') + b;
        values.push_back({b, value});
    }
    // Table and column names become part of the SQL text, while values travel as binds.
    // addHandOver, for instance, gives "insert into VORKA.VORKA_SESSION (NAME,C_VALUE,N_VALUE)
    // values (:b0,:b1,:b2)". The three-argument arg() replaces in one pass, so a percent sign in a
    // name is not taken for a placeholder.
    owner_->execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QLatin1Char(',')), binds.join(QLatin1Char(','))),
                    values);
}

// The condition is pasted in without binds and must not contain the word "where" itself; an empty
// one counts the whole table.
qint64 TestDatabase::count(const QString& table, const QString& where) {
    QString sql = QStringLiteral("select count(*) from ") + table;
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where;
    return owner_->scalar(sql).toInt();
}

oradb::Variant TestDatabase::scalar(const QString& sql, const Row& binds) { return owner_->scalar(sql, binds); }

void TestDatabase::exec(const QString& sql, const Row& binds) { owner_->execute(sql, binds); }

void TestDatabase::addHandOver(const QString& name, const QString& value, double order) {
    insert(QStringLiteral("VORKA.VORKA_SESSION"),
           {{QStringLiteral("NAME"), name}, {QStringLiteral("C_VALUE"), value}, {QStringLiteral("N_VALUE"), order}});
}

void TestDatabase::addEmpresa(double codigo, const QString& razaoSocial) {
    insert(QStringLiteral("VORKA_FIS.EMPRESA"),
           {{QStringLiteral("CODIGO_EMPRESA"), codigo}, {QStringLiteral("RAZAO_SOCIAL"), razaoSocial}});
}

void TestDatabase::addUser(const QString& name, const QString& password, const QStringList& roles) {
    owner_->createUser(name, password, roles);
}

SharedDatabase::SharedDatabase(oradb::Session& s) : db(QStringLiteral("Data_Base")) { db.attach(&s); }
SharedDatabase::~SharedDatabase() {
    // Data sets close while the session is still attached. The Connected check covers a test that
    // has already detached the database itself.
    db.CloseDataSets();
    if (db.Connected()) db.detach();
}

// ---------------------------------------------------------------- plug-in

QString Plugin::path() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libdesossa.so"); }

Plugin::Plugin() {
    // RTLD_NOW makes an unresolved function symbol fail here instead of at its first call. After a
    // failed load the entry points stay null, and ok() tells the caller so.
    lib_ = dlopen(path().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
        ADD_FAILURE() << "dlopen: " << dlerror();
        return;
    }
    dbSync_ = reinterpret_cast<decltype(dbSync_)>(dlsym(lib_, "DBSync"));
    ex_ = reinterpret_cast<decltype(ex_)>(dlsym(lib_, "Ex_F_PesagemDesossa"));
    libExit_ = reinterpret_cast<decltype(libExit_)>(dlsym(lib_, "LibExit"));
    if (!ok()) ADD_FAILURE() << "libdesossa.so lacks an entry point";
}

// Runs the export at most once per DBSync, which clears exited_ again. After DBSync and an
// explicit LibExit the destructor does nothing; after a second DBSync it calls the export once
// more.
void Plugin::LibExit() {
    if (libExit_ && !exited_) libExit_();
    exited_ = true;
}

Plugin::~Plugin() { LibExit(); }

// ---------------------------------------------------------------- modal answers

QWidget* findWidget(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    // findChild searches descendants only, so the root is compared first.
    if (root->objectName() == name) return root;
    return root->findChild<QWidget*>(name);
}

void answerNext(std::function<void(QWidget*)> fn) { platform::modal::answerNext(std::move(fn)); }

void answerClick(const QString& buttonName) {
    // The name is captured by value because the lambda runs after answerClick has returned.
    answerNext([buttonName](QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(findWidget(w, buttonName));
        if (!b) {
            ADD_FAILURE() << "no button " << buttonName.toStdString() << " on " << w->objectName().toStdString();
            // The failure is already recorded; Cancel ends the dialog so that the test can run on.
            if (auto* d = qobject_cast<QDialog*>(w)) d->done(platform::mrCancel);
            return;
        }
        b->click();
    });
}

void answerResult(int modalResult) {
    answerNext([modalResult](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->done(modalResult);
    });
}

void answerKey(int key, Qt::KeyboardModifiers mods) {
    answerNext([key, mods](QWidget* w) {
        // focusWidget() is the child that has, or would get, the focus in this window, so it works
        // in an inactive window too. With no such child the widget gets the key itself.
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, Qt::Key(key), mods);
    });
}

std::vector<platform::ShownMessage> messages() { return platform::modal::messages(); }
void clearMessages() { platform::modal::clearMessages(); }
QStringList unanswered() { return platform::modal::unanswered(); }

// ---------------------------------------------------------------- error sink

ErrorSink::ErrorSink() {
    platform::modal::setInterceptor([this](QDialog* d) -> std::optional<int> {
        // No value leaves every other dialog to its normal handling.
        if (d->objectName() != QLatin1String("F_Erro")) return std::nullopt;
        QString text;
        if (auto* memo = d->findChild<QWidget*>(QStringLiteral("Memo1")))
            text = memo->property("plainText").toString();
        errors_ << text;
        // Each dialog uses up one allowance: after expect(1) the first passes and the second fails
        // the test. The text is recorded in both cases.
        if (allowed_ > 0) --allowed_;
        else ADD_FAILURE() << "unexpected error dialog: " << text.toStdString();
        return platform::mrOk;
    });
}

// The interceptor captures this, so it must not outlive the sink.
ErrorSink::~ErrorSink() { platform::modal::setInterceptor(nullptr); }

// ---------------------------------------------------------------- Qt warnings

namespace {
// Qt may call the handler from any thread, so the mutex guards the list. The list and the previous
// handler are shared by the process, so only one guard may live at a time.
QMutex warnMutex;
QStringList warned;
QtMessageHandler previous = nullptr;
void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains(QLatin1String("exception"), Qt::CaseInsensitive) && type != QtDebugMsg) {
        QMutexLocker lock(&warnMutex);
        warned << msg;
    }
    if (previous) previous(type, ctx, msg);
}
}  // namespace

QtWarningGuard::QtWarningGuard() {
    QMutexLocker lock(&warnMutex);
    warned.clear();
    previous = qInstallMessageHandler(handler);
}

QtWarningGuard::~QtWarningGuard() {
    // The handler is removed first, so the list no longer grows while it is being reported.
    qInstallMessageHandler(previous);
    QMutexLocker lock(&warnMutex);
    for (const QString& w : warned) ADD_FAILURE() << "Qt warning: " << w.toStdString();
}

QStringList QtWarningGuard::warnings() {
    QMutexLocker lock(&warnMutex);
    return warned;
}

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        // The condition gets a last look after the deadline, since it may have become true since
        // the check above.
        if (deadline.hasExpired()) return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void resetSeams() {
    // An answer left over from one test would otherwise act on the first modal widget of the next.
    platform::modal::clearAnswers();
    platform::modal::clearMessages();
    platform::modal::clearUnanswered();
    platform::sound::clearHistory();
    platform::clock::reset();
}

void runIdle() {
    // Emitting the signal by hand runs the slots connected to it without making the loop wait.
    if (auto* d = QAbstractEventDispatcher::instance()) emit d->aboutToBlock();
}

// dir_ is declared before file_, so the folder exists when the path is built. The old sink is read
// before the body replaces it.
JournalCapture::JournalCapture() : file_(dir_.filePath(QStringLiteral("journal"))), previous_(platform::journal::fileSink()) {
    platform::journal::setFileSink(file_);
}

JournalCapture::~JournalCapture() { platform::journal::setFileSink(previous_); }

std::vector<JournalCapture::Entry> JournalCapture::entries(const QByteArray& event) const {
    std::vector<Entry> all = readJournal(file_), picked;
    for (auto& e : all)
        if (event.isEmpty() || e.value("DESOSSA_EVENT") == QLatin1String(event)) picked.push_back(e);
    return picked;
}

std::vector<QMap<QByteArray, QString>> readJournal(const QString& file) {
    std::vector<QMap<QByteArray, QString>> entries;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    QMap<QByteArray, QString> current;
    // A blank line ends an entry. "A=1\n\n" splits into "A=1" and two empty pieces: the first
    // stores the entry, the second finds nothing to store.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) entries.push_back(current);
            current.clear();
            continue;
        }
        // Only the first equals sign separates, so a value may contain more of them.
        const qsizetype eq = line.indexOf('=');
        QByteArray value = line.mid(eq + 1);
        QByteArray plain;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // A backslash followed by n or r becomes a line break or carriage return, and before
            // another character it yields that character, so two backslashes give one. A lone
            // backslash at the end is kept.
            if (value[i] == '\\' && i + 1 < value.size()) {
                const char c = value[++i];
                plain += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            } else {
                plain += value[i];
            }
        }
        current.insert(line.left(eq), QString::fromUtf8(plain));
    }
    // The last entry counts even when no blank line follows it.
    if (!current.isEmpty()) entries.push_back(current);
    return entries;
}

}  // namespace testsupport
