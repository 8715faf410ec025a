#pragma once
// Export dialog: the format ("Excel" or "PDF") and the target file of a query and its report;
// a hidden report form performs the export.
#include "oradb/query.h"
#include "platform/i18n/Lang.h"
#include "platform/report/Report.h"
#include "ui/base/BaseForms.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

class TF_Print_Form5;

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    QComboBox* cxComboFormaExportar;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QFileDialog* SaveDialog1;
    platform::siLang* siLang_F_RelatorioExportar;  // "&Sair" as the report base translates it

    oradb::Query* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    TF_Print_Form5* Exportador() const { return exportador_; }

    void b_arquivoClick();
    void B_LocalizaClick() override;

protected:
    void FormShow() override;

private:
    TF_Print_Form5* exportador_ = nullptr;
};
