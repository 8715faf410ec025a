#pragma once
// Base of the report screens: a small dialog with "&Visualiza" and "&Imprime" behind a click
// guard (one report action at a time), Enter as Tab, the preview of a report, and the exports
// (spreadsheet files and PDF) with the export dialog.
#include "oradb/query.h"
#include "platform/report/Report.h"
#include "platform/i18n/Lang.h"
#include "ui/base/BaseForms.h"

#include <QToolButton>
#include <functional>

class QPrintDialog;

class TF_Print_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr);

    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Exportar;  // hidden, no action in the base
    QToolButton* B_Envia;     // hidden, no action in the base
    QFrame* ToolButton1;
    QFrame* ToolButton6;
    // Texts in the three languages, switched by the language dispatcher.
    platform::siLang* siLang_F_Print_Form5;
    QPrintDialog* PrintDialog1();

    // Whether a guarded report action is running.
    bool BotaoClicado = false;
    // The descendant's click handlers behind the guard (by default the virtual handlers below);
    // a screen that runs one action for both buttons binds the same handler to both.
    std::function<void(QObject* sender)> EventoVisualizaFilho;
    std::function<void(QObject* sender)> EventoImprimeFilho;

    virtual void B_VisualizaClick(QObject* sender) {}
    virtual void B_ImprimeClick(QObject* sender) {}
    void B_ConfiguraClick();
    void ToolButton6Click() { Close(); }

    // Shows the report in a new preview form, released afterwards (also when showing fails).
    void Preview(QObject* sender, report::Report* report);

    // Exports. `NumeroTotalColunas` 0 = every field.
    void exportar_excel(oradb::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(oradb::Query& Q_Registro, const QString& caminho);
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);
    void exportar_relatorio(oradb::Query* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas);

    // How a spreadsheet is opened for the user: the desktop's program for the file, else the
    // office suite. Tests replace them.
    static std::function<bool(const QString& path)> AbreComProgramaPadrao;
    static std::function<bool(const QString& path)> AbreComOpenOffice;

    // The guarded click handlers (public so that tests can drive them like a click).
    void VisualizaProtegido(QObject* sender);
    void ImprimeProtegido(QObject* sender);

    // Text of a field as the screens show it (display format of numbers and dates applied).
    static QString DisplayText(oradb::Field& f);

private:
    void AbrePlanilha(const QString& caminho);
    bool AbrePlanilhaExcel(const QString& caminho);
    bool AbrePlanilhaOpenOffice(const QString& caminho);
    void Protegido(QObject* sender, const std::function<void(QObject*)>& handler);
    QPrintDialog* printDialog_ = nullptr;
};

// Texts of the report base's translation table (Portuguese, Spanish, English) that the preview
// and the export dialog show on their buttons too.
namespace textos_relatorio {
QStringList Sair();
QStringList DicaSair();
QStringList Imprime();
QStringList DicaImprime();
}  // namespace textos_relatorio

// Asks the overwrite question for an existing file; true = go on writing.
bool ConfirmaSobrescrever(const QString& caminho);
