#pragma once
// The library's data module: the database "Data_Base" through which every query runs, the
// translation dispatcher and the grid kit's localizer.
#include "oradb/database.h"
#include "platform/i18n/Lang.h"
#include "platform/i18n/Localizer.h"

#include <QObject>

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    TDataModule_Library();
    ~TDataModule_Library() override;

    oradb::Database Database1;
    platform::LangDispatcher& siLangDispatcher_Main;
    platform::Localizer& cxLocalizer;

    void DataModuleCreate();
    // Runs only when Database1 opens a connection of its own (never after attaching a borrowed
    // handle): role, session formats and company.
    void Database1AfterConnect(oradb::Database& database);
    void SetEmpresa(double empresa);

    // Parameter list used when Database1 connects by itself: driver values, the default company
    // and the installation's SERVER NAME / USER NAME / PASSWORD settings.
    static QStringList DesignParams();
};

extern TDataModule_Library* DataModule_Library;
