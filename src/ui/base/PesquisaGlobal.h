#pragma once
// Global search dialogs: the operator picks one row of an arbitrary query, optionally narrowing
// it by a value typed for a chosen column. The typed value is always bound as a parameter and
// the column is one of the query's own field names, so nothing typed becomes statement text.
//
// The four dialogs are created once when the library loads and reused for every search.
#include "oradb/query.h"
#include "platform/grid/DBGrid.h"
#include "platform/ui/Form.h"
#include "ui/base/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

enum pgStyle { pgSingle, pgWordSearch };

// Common frame: tool bar, search panel, grid and query.
class TPesquisaGlobalBase : public platform::Form {
    Q_OBJECT
public:
    explicit TPesquisaGlobalBase(QWidget* owner, const QString& searchCaption, const QStringList& operators);

    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;  // "&Localizar" (B_Pesquisa "&Pesquisar" in the variants)
    QToolButton* B_Tabela;
    QFrame* Panel1;
    QLineEdit* Word_Search;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    platform::grid::DBGrid* DBGrid1;
    oradb::Query Query;
    QMenu* PopupMenu1;
    QAction* Localizar1;
    QAction* OK1;
    QAction* Cancela1;
    QAction* LocalizarBusca;  // the search box's own menu entry

    int ResultField = 1;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    virtual void B_LocalizaClick() = 0;
    void B_OKClick() { setModalResult(platform::mrOk); }
    void B_CancelaClick() { setModalResult(platform::mrCancel); }
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

protected:
    void showEvent(QShowEvent* e) override;
    // Grid columns from the open query's fields (ROWID hidden when asked).
    void MontaColunas(bool hideRowid);
    void setSearchMode(bool search);
    ToolBarPanel bar_;
};

// Shared search rules.
namespace pesquisa {
// Marker lines of the wrapped statement.
inline const QString kWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");
// Name of the bound search value.
inline const QString kValor = QStringLiteral("PG_VALOR_PESQUISA");
// Column as a quoted identifier; refuses names that are not plain field names.
QString ColunaCitada(const QString& field);
// Replaces the previous search condition by "WHERE <expr> <condition>" (exactly one line).
void TrocaClausulaWhere(oradb::Strings& sql, const QString& whereLine);
}  // namespace pesquisa

class TF_PesquisaGlobal5 : public TPesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    // Returns column ResultField (from 1) of the chosen row, or null.
    oradb::Variant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                        const QString& orderField = QString(),
                        const std::vector<std::pair<QString, oradb::Variant>>& binds = {});
    // Condition for one column; the value goes to `bound` (to be bound as kValor).
    static QString Predicado(const QString& operador, const QString& valor, QString& bound);

    void B_LocalizaClick() override;

protected:
    bool autoAccept_ = true;
    bool hideRowid_ = true;
};

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
    QToolButton* B_Pesquisa;  // same button as B_Localiza
    oradb::Variant Open(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style);
};

// The caller prepares Query (with a text parameter WordSearch) and ResultField beforehand.
class TF_PesquisaGlobal : public TPesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    QToolButton* B_Pesquisa;
    std::vector<oradb::Variant> Results;

    oradb::Variant Open();
    oradb::Variant GetResults(int index) const;  // from 1
    void B_LocalizaClick() override;
    void TituloClick(const QString& field);

private:
    QString sortField_;
    bool sortDesc_ = false;
};

struct TParametrosPesquisa {
    QString Sql;
    oradb::Variant ResultField = 1;
    oradb::Variant DefaultField = 2;
    oradb::Variant DefaultOperator = 3;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    TParametrosPesquisa parametrosPesquisa;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    QToolButton* B_MarcaTodos;
    QToolButton* B_DesmarcaTodos;
    QToolButton* B_Inverte;

    // Chosen values (null optional when cancelled).
    std::optional<QStringList> Open();
    void B_LocalizaClick() override;
    bool Selecionado(int row) const;
    void setSelecionado(int row, bool on);

private:
    QString campoAtivo_;
    std::vector<char> sel_;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
