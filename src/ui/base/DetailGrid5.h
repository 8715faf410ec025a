#pragma once
// Base of record-editing screens: tool bar "&Novo" / "&Grava" / "&Sair", the new / edit /
// delete / consult protocol on a master query with cached updates, one transaction per save
// (with the OnCommit hook inside it), the question before unsaved changes are lost, the
// read-only view for users without the right to change, and the RFID tag routines.
#include "oradb/query.h"
#include "platform/i18n/Lang.h"
#include "ui/base/BaseForms.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <functional>

class QAbstractItemView;

struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void()> OnShow;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(int&, Qt::KeyboardModifiers)> OnKeyDown;
    int editTriggers = 0;  // grids: edit triggers before the read-only view
};

class TF_DetailGrid5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* owner = nullptr);
    ~TF_DetailGrid5() override;

    QFrame* Template_Separator1;
    QToolButton* B_Novo;
    QToolButton* B_Grava;
    QFrame* Template_Separator2;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Sair1;
    QMenu* PopupMenu2;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;
    platform::siLang* siLang_F_DetailGrid5;

    oradb::Query* MainTable = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    QPointer<QWidget> FirstTabField;
    std::function<void(bool deleting)> OnCommit;
    bool SaveObjectsNow = false;
    static constexpr int kSavedObjects = 513;
    std::vector<TSavedObject> SavedObjects;  // kSavedObjects entries
    int SavedObjectsCount = 0;
    // The form's show event (entry 0 of SavedObjects while the read-only view is on).
    std::function<void()> OnShow;

    // Translated texts: delete and save questions.
    QString IDS_0() const;
    QString IDS_1() const;

    void NovoRegistro(oradb::Query& master);
    void AlteraRegistro(oradb::Query& master);
    void ExcluiRegistro(oradb::Query& master, bool ask, int answer);
    void ConsultaRegistro(oradb::Query& master);
    virtual void Novo();
    virtual void Altera();
    virtual void Grava();
    virtual void Cancela();
    void ExecutaOnExit();
    void CliqueTitulo(oradb::Query& query, const QString& fieldName);

    void AtualizaTagRFID(const QString& tag, double idRegistroAbate, double idLoteEntrada, double idCarcacaPesagem,
                         double banda, double codigoEmpresa);
    void VinculaTagRFID(const QString& coluna, double banda, double valor, double idTag);
    double InsereTagRFID(const QString& tag, double codigoEmpresa);

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click() { B_Novo->click(); }
    void Grava1Click() { B_Grava->click(); }
    void Sair1Click() { B_Sair->click(); }

    void FormKeyPress(QChar& Key) override;
    // Close question; false keeps the form open.
    bool FormCloseQuery();

protected:
    virtual void FormShow();
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void done(int r) override;
    // Switches to the read-only view (activation while SaveObjectsNow).
    void AtivaVisualizacao();
    void DesfazVisualizacao();
    void LeRestricoes();
    oradb::Database* database() const;

private:
    bool closing_ = false;
};
