#include "plugin/Library.h"

#include "db/Rotinas.h"
#include "oradb/session.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/app/Secrets.h"
#include "platform/format/Format.h"
#include "platform/i18n/Lang.h"
#include "platform/i18n/Localizer.h"
#include "platform/ui/Modal.h"
#include "plugin/DataModule.h"
#include "production/PesagemDesossa.h"
#include "ui/base/Erro.h"
#include "ui/base/PesquisaGlobal.h"

#include <QApplication>
#include <cmath>

namespace plugin {
namespace {
bool loaded = false;
}

bool Loaded() { return loaded; }

void Load() {
    if (loaded || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    loaded = true;
    auto& app = platform::Application::instance();
    F_PesquisaGlobal = app.CreateForm<TF_PesquisaGlobal>();
    F_PesquisaGlobal2 = app.CreateForm<TF_PesquisaGlobal2>();
    F_PesquisaGlobal5 = app.CreateForm<TF_PesquisaGlobal5>();
    F_PesquisaGlobal5Report = app.CreateForm<TF_PesquisaGlobal5Report>();
    F_Erro = app.CreateForm<TF_Erro>();
    DataModule_Library = new TDataModule_Library();
    platform::ShortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void EnsureLoaded() {
    Load();
    if (!loaded) throw platform::Exception(QStringLiteral("desossa: no QApplication in the host process"));
}

void DBSync(oradb::Session* handle) {
    EnsureLoaded();
    auto& app = platform::Application::instance();
    app.setOnException([](QObject* sender, const std::exception& e) {
        if (F_Erro) F_Erro->Translate(sender, e);
    });
    oradb::Database& db = DataModule_Library->Database1;
    db.CloseDataSets();
    db.Close();
    if (db.Connected()) db.detach();
    db.attach(handle);  // refuses a handle of another session registry

    const QString params = db::ParametrosSessaoBDE();
    db.detach();
    db.Params = params.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    db.attach(handle);
    platform::secrets::add(db.paramValue(QStringLiteral("PASSWORD")));

    bool ok = false;
    int language = db.paramValue(QStringLiteral("LANGUAGE")).toInt(&ok);
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(ok ? language : 1);
}

bool ClocksTooFarApart(double server, double local) {
    // whole milliseconds, so that exactly three hours is not lost to rounding
    const long long diff = std::llround((server - local) * 86400000.0);
    return std::llabs(diff) > 3LL * 3600 * 1000;
}

void Ex_F_PesagemDesossa(bool modal) {
    EnsureLoaded();
    auto* f = platform::Application::instance().CreateForm<TF_PesagemDesossa>();
    F_PesagemDesossa = f;
    if (!modal) {
        f->show();
        return;
    }
    try {
        const double server = db::DataHoraServidor();
        const double local = platform::clock::Now();
        if (ClocksTooFarApart(server, local))
            platform::MessageBox(ClockWarning(), QStringLiteral("Aviso"), platform::MsgIcon::Warning, QMessageBox::Ok);
        else
            f->ShowModal();
    } catch (...) {
        delete f;
        throw;
    }
    delete f;
}

void LibExit() {
    if (!loaded) return;
    auto& app = platform::Application::instance();
    app.setOnException(nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                                      F_PesquisaGlobal5Report})
        delete w;
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_PesquisaGlobal5Report = nullptr;
    TF_Erro* erro = F_Erro;
    F_Erro = nullptr;
    delete erro;
    TDataModule_Library* dm = DataModule_Library;
    DataModule_Library = nullptr;
    delete dm;
    // Screens still owned by the application object must not outlive the library's code.
    app.releaseForms();
    platform::Localizer::instance().reset();
    loaded = false;
}

}  // namespace plugin
