#include "plugin/DataModule.h"

#include "db/Rotinas.h"
#include "oradb/query.h"
#include "platform/app/Application.h"
#include "platform/app/Environment.h"
#include "platform/app/Secrets.h"
#include "platform/files/Paths.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

TDataModule_Library* DataModule_Library = nullptr;

namespace {
// A password setting. One handed over in the environment is taken out of it at its first
// reading (children must not inherit it) and kept here for the next connection.
QString passwordSetting(const QString& key, const char* envVar) {
    static QMutex mutex;
    static QHash<QByteArray, QString> taken;
    QMutexLocker lock(&mutex);
    if (qEnvironmentVariableIsSet(envVar)) taken.insert(envVar, platform::environment::takeSecret(envVar));
    const auto it = taken.constFind(envVar);
    const QString value = it != taken.constEnd() ? it.value() : platform::files::setting(key, nullptr);
    platform::secrets::add(value);
    return value;
}
}  // namespace

TDataModule_Library::TDataModule_Library()
    : Database1(QStringLiteral("Data_Base")),
      siLangDispatcher_Main(platform::LangDispatcher::instance()),
      cxLocalizer(platform::Localizer::instance()) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1.Params = DesignParams();
    Database1.AfterConnect = [this](oradb::Database& d) { Database1AfterConnect(d); };
    // the language chosen at DBSync also selects Qt's own texts (dialog buttons, editor menus)
    platform::connect(&siLangDispatcher_Main, &platform::LangDispatcher::languageChanged, this,
                      [this](int language) { cxLocalizer.setQtLanguage(language); });
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    Database1.AfterConnect = nullptr;
    Database1.CloseDataSets();
    if (Database1.Connected()) Database1.Close();
}

QStringList TDataModule_Library::DesignParams() {
    QStringList p = {
        QStringLiteral("NET PROTOCOL=TNS"),      QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),   QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),     QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),  QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),       QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),     QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"), QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),        QStringLiteral("DEFAULT COMPANY=1"),
    };
    // Installation settings; nothing is built in.
    using platform::files::setting;
    p << QStringLiteral("SERVER NAME=") + setting(QStringLiteral("Database/ServerName"), "DESOSSA_SERVER_NAME");
    p << QStringLiteral("USER NAME=") + setting(QStringLiteral("Database/UserName"), "DESOSSA_USER_NAME");
    p << QStringLiteral("PASSWORD=") + passwordSetting(QStringLiteral("Database/Password"), "DESOSSA_PASSWORD");
    return p;
}

void TDataModule_Library::DataModuleCreate() {
    const QString file = platform::files::hostFolder() + QStringLiteral("/traducaodevexpress.ini");
    if (!QFileInfo::exists(file)) return;  // the kit keeps its built-in texts
    if (!cxLocalizer.LoadFromFile(file)) return;
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

void TDataModule_Library::Database1AfterConnect(oradb::Database& database) {
    // The role password is an installation setting; it goes to the session directly, never into
    // an SQL text that could end up in a log or an error message.
    const QString rolePassword = passwordSetting(QStringLiteral("Database/RolePassword"), "DESOSSA_ROLE_PASSWORD");
    if (oradb::Session* s = database.session()) s->setRole(QStringLiteral("VORKA_USER"), rolePassword);

    oradb::Query q;
    q.setDatabaseName(database.DatabaseName());
    q.SQL.Add(QStringLiteral("BEGIN VORKA.SET_NLS_PARAMETERS; END;"));
    q.ExecSQL();
    q.SQL.Clear();
    q.SQL.Add(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:empresa); END;"));
    bool ok = false;
    double empresa = database.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok) empresa = 1.0;
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double empresa) {
    oradb::Query q;
    q.setDatabaseName(db::kDataBase);
    q.SQL.Add(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.ExecSQL();
}
