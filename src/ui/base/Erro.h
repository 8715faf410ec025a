#pragma once
// The error dialog, the library-wide handler of every exception no screen catches, and the
// list of accounting inconsistencies shown instead of it for errors of the online accounting.
#include "oradb/query.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"
#include "ui/base/BaseForms.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

class QueryModel;

class TF_Erro : public platform::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton1;  // "&OK"
    QMenu* PopupMenu1;
    QAction* CopiarInformacoesTecnicas1;
    QAction* Fechar1;
    QLabel* Image1;
    QString sMensagemTecnica;

    // Application exception event.
    void Translate(QObject* sender, const std::exception& e);
    // Text put on the clipboard by "Copiar informações técnicas".
    QString InformacoesTecnicas() const;
    void CopiarInformacoesTecnicasClick();
    void SpeedButton1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ContabilizacaoOnline();
};

// The one error dialog of the library (created at load, freed by LibExit).
extern TF_Erro* F_Erro;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);

    oradb::Query Q_Inconsistencia;
    QTableView* cxGrid1;
    QLabel* lblTotal;  // footer count of "Empresa"
    QToolButton* B_Imprime;
    QString sEmpresaContabil;
    QString sPeriodoContabil;
    report::Report Relatorio;  // the printed list (RelatorioInconsistencia.cpp)

    void AtualizaRodape();
    void B_ImprimeClick();

private:
    void MontaRelatorio();
    QueryModel* model_;
};
