#include "ui/base/PesquisaGlobal.h"

#include "db/Rotinas.h"
#include "platform/app/Application.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Widgets.h"
#include "ui/base/BaseForms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace pesquisa {

QString ColunaCitada(const QString& field) {
    // field names come from the query; anything else (quotes, spaces...) is refused
    // (letters of any alphabet: quoted aliases such as "Descrição" are field names too)
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}_$#][\\p{L}\\p{N}_$#. ]*$"));
    if (field.contains(QLatin1Char('"')) || !plain.match(field).hasMatch())
        throw platform::Exception(QStringLiteral("Coluna inválida: ") + field);
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void TrocaClausulaWhere(oradb::Strings& sql, const QString& whereLine) {
    int where = -1, order = -1;
    for (int i = 0; i < sql.Count(); ++i) {
        if (sql[i].contains(kWhere)) where = i;
        if (sql[i].contains(kOrderBy)) order = i;
    }
    QStringList lines = sql.lines();
    if (where < 0) {
        where = order >= 0 ? order : int(lines.size());
        lines.insert(where, kWhere);
        if (order >= 0) ++order;
    }
    if (order > where) lines.erase(lines.begin() + where, lines.begin() + order);
    else lines.removeAt(where);
    lines.insert(where, kWhere);
    lines.insert(where + 1, whereLine);
    sql.assign(lines);
}

}  // namespace pesquisa

// ---------------------------------------------------------------- frame

TPesquisaGlobalBase::TPesquisaGlobalBase(QWidget* owner, const QString& searchCaption, const QStringList& operators)
    : platform::Form(owner) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    setSizeGripEnabled(true);
    KeyPreview = true;
    resize(640, 420);
    Query.setDatabaseName(db::kDataBase);
    bar_ = makeToolBarPanel(this, QSize(70, 26));
    B_OK = ::addToolButton(bar_, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), QStyle::SP_DialogOkButton);
    B_Cancela = ::addToolButton(bar_, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                QStyle::SP_DialogCancelButton);
    ::addToolDivider(bar_, QStringLiteral("ToolButton1"));
    B_Localiza = ::addToolButton(bar_, QStringLiteral("B_Localiza"), searchCaption,
                                 QStringLiteral("Localiza um registro"), QStyle::SP_FileDialogContentsView);
    B_Tabela = ::addToolButton(bar_, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString(),
                               QStyle::SP_FileDialogDetailedView);
    B_Tabela->hide();
    for (QToolButton* b : {B_OK, B_Cancela, B_Localiza, B_Tabela})
        b->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(Panel1);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operators);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    g->addWidget(Word_Search, 0, 0, 1, 3);
    g->addWidget(ComboBox1, 1, 0);
    g->addWidget(ComboBox2, 1, 1);
    auto* radios = new QHBoxLayout();
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    g->addLayout(radios, 1, 2);

    DBGrid1 = new platform::grid::DBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->setQuery(&Query);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar_.Panel_ToolBar);
    v->addWidget(Panel1);
    v->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    Localizar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    platform::connect(this, &QWidget::customContextMenuRequested, this,
                      [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
    LocalizarBusca = new QAction(QStringLiteral("Localizar"), Word_Search);
    LocalizarBusca->setObjectName(QStringLiteral("LocalizarBusca"));
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);
    Word_Search->addAction(LocalizarBusca);

    B_Localiza->setEnabled(false);
    platform::connect(Word_Search, &QLineEdit::textChanged, this,
                      [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
    platform::connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    platform::connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    platform::connect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    platform::connect(Localizar1, &QAction::triggered, this, [this] {
        if (Localizar1->isEnabled()) B_LocalizaClick();
    });
    platform::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(); });
    platform::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(); });
    platform::connect(LocalizarBusca, &QAction::triggered, this, [this] {
        B_LocalizaClick();
        DBGrid1->view()->setFocus();
    });
    DBGrid1->OnDblClick = [this] { B_OKClick(); };
}

void TPesquisaGlobalBase::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        B_CancelaClick();
    } else if (Key == Qt::Key_F3) {
        Key = 0;
        if (Localizar1->isEnabled()) B_LocalizaClick();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        if (focusWidget() == Word_Search && WordSearch) B_LocalizaClick();
        else B_OKClick();
    }
}

void TPesquisaGlobalBase::showEvent(QShowEvent* e) {
    platform::Form::showEvent(e);
    if (property("tag").toInt() == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->view()->setFocus();
    }
}

void TPesquisaGlobalBase::setSearchMode(bool search) {
    WordSearch = search;
    Panel1->setVisible(search);
    B_Localiza->setVisible(search);
    Localizar1->setEnabled(search);
    setProperty("tag", search ? 1 : 0);
}

void TPesquisaGlobalBase::MontaColunas(bool hideRowid) {
    std::vector<platform::grid::Column> cols;
    if (Query.Active()) {
        for (int i = 0; i < Query.FieldCount(); ++i) {
            platform::grid::Column c;
            c.field = Query.Fields(i).FieldName;
            c.caption = Query.Fields(i).DisplayLabel;
            c.displayFormat = Query.Fields(i).DisplayFormat;
            c.visible = !(hideRowid && c.field.toUpper() == QLatin1String("ROWID"));
            cols.push_back(c);
        }
    }
    auto same = cols.size() == DBGrid1->model()->columns().size();
    for (size_t i = 0; same && i < cols.size(); ++i) same = cols[i].field == DBGrid1->model()->columns()[i].field;
    if (same) return;
    DBGrid1->model()->setColumns(cols);
    DBGrid1->setQuery(&Query);
}

// ---------------------------------------------------------------- TF_PesquisaGlobal5

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : TPesquisaGlobalBase(owner, QStringLiteral("&Localizar"),
                          {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                           QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                           QStringLiteral(">="), QStringLiteral("<>")}) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    DBGrid1->OnTitleClick = [this](platform::grid::Column& c) {
        platform::WaitCursor wait;
        QStringList lines = Query.SQL.lines();
        int order = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(pesquisa::kOrderBy)) order = i;
        if (order >= 0) lines = lines.mid(0, order);
        lines << pesquisa::kOrderBy << QStringLiteral("ORDER BY ") + pesquisa::ColunaCitada(c.field);
        Query.SQL.assign(lines);
        Query.Open();
    };
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor, QString& bound) {
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + pesquisa::kValor;
    if (operador == QLatin1String("Contendo")) {
        bound = QLatin1Char('%') + v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Iniciado")) {
        bound = v + QLatin1Char('%');
        return QStringLiteral("LIKE ") + param;
    }
    if (operador == QLatin1String("Finalizado")) {
        bound = QLatin1Char('%') + v;
        return QStringLiteral("LIKE ") + param;
    }
    static const QStringList ops = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                    QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    if (!ops.contains(operador)) throw platform::Exception(QStringLiteral("Operador inválido: ") + operador);
    bound = v;
    return operador + QLatin1Char(' ') + param;
}

oradb::Variant TF_PesquisaGlobal5::Open(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                        pgStyle style, const QString& orderField,
                                        const std::vector<std::pair<QString, oradb::Variant>>& binds) {
    ResultField = resultField;
    Query.Close();
    QStringList lines = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), pesquisa::kWhere,
                         pesquisa::kOrderBy};
    if (!orderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + pesquisa::ColunaCitada(orderField.trimmed());
    Query.SQL.assign(lines);
    for (const auto& [name, value] : binds) Query.ParamByName(name).setValue(value);
    {
        platform::WaitCursor wait;
        Query.Open();
    }
    MontaColunas(hideRowid_);
    const bool search = style == pgWordSearch;
    setSearchMode(search);
    if (search) {
        ComboBox1->clear();
        for (int i = 0; i < Query.FieldCount(); ++i) ComboBox1->addItem(Query.Fields(i).FieldName);
        ComboBox1->setCurrentIndex(defaultField - 1);
        if (hideRowid_) {
            for (int i = 0; i < ComboBox1->count(); ++i)
                if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID")) {
                    ComboBox1->removeItem(i);
                    break;
                }
        }
        ComboBox2->setCurrentIndex(defaultOperator - 1);
    }
    oradb::Variant result;
    const int r = ShowModal();
    if (r == platform::mrOk && Query.Active() && !Query.IsEmpty() && ResultField >= 1 &&
        ResultField <= Query.FieldCount())
        result = Query.Fields(ResultField - 1).Value();
    Query.Close();
    return result;
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    const QString field = ComboBox1->currentText();
    QString expr = pesquisa::ColunaCitada(field);
    QString valor = Word_Search->text();
    if (RadioMaiuscula->isChecked()) {
        valor = valor.toUpper();
        expr = QStringLiteral("UPPER(") + expr + QLatin1Char(')');
    } else if (RadioMinuscula->isChecked()) {
        valor = valor.toLower();
        expr = QStringLiteral("LOWER(") + expr + QLatin1Char(')');
    }
    QString bound;
    const QString cond = Predicado(ComboBox2->currentText(), valor, bound);
    {
        platform::WaitCursor wait;
        Query.Close();
        pesquisa::TrocaClausulaWhere(Query.SQL, QStringLiteral("WHERE ") + expr + QLatin1Char(' ') + cond);
        Query.ParamByName(pesquisa::kValor).setAsString(bound);
        Query.Open();
    }
    MontaColunas(hideRowid_);
    if (Query.RecordCount() == 1 && autoAccept_) {
        B_OKClick();
    } else if (Query.RecordCount() >= 2) {
        Query.First();
    }
}

// ---------------------------------------------------------------- TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : TF_PesquisaGlobal5(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    B_Pesquisa = B_Localiza;
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    ComboBox2->clear();
    ComboBox2->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    autoAccept_ = false;
    hideRowid_ = false;
}

oradb::Variant TF_PesquisaGlobal2::Open(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                        pgStyle style) {
    return TF_PesquisaGlobal5::Open(sql, resultField, defaultField, defaultOperator, style);
}

// ---------------------------------------------------------------- TF_PesquisaGlobal

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : TPesquisaGlobalBase(owner, QStringLiteral("&Pesquisar"),
                          {QStringLiteral("Conteúdo"), QStringLiteral("Iniciado por"),
                           QStringLiteral("Finalizado por")}) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    B_Pesquisa = B_Localiza;
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    ComboBox1->hide();
    DBGrid1->OnTitleClick = [this](platform::grid::Column& c) { TituloClick(c.field); };
}

oradb::Variant TF_PesquisaGlobal::Open() {
    Results.clear();
    Query.Close();
    {
        platform::WaitCursor wait;
        if (oradb::Param* p = Query.Params().FindParam(QStringLiteral("WordSearch")))
            if (p->IsNull()) p->setAsString(QStringLiteral("%"));
        Query.Open();
    }
    MontaColunas(true);
    setSearchMode(true);
    oradb::Variant result;
    if (ShowModal() == platform::mrOk && Query.Active() && !Query.IsEmpty()) {
        for (int i = 0; i < Query.FieldCount(); ++i) Results.push_back(Query.Fields(i).Value());
        if (ResultField >= 1 && ResultField <= Query.FieldCount()) result = Query.Fields(ResultField - 1).Value();
    }
    Query.Close();
    return result;
}

oradb::Variant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > int(Results.size())) return {};
    return Results[size_t(index - 1)];
}

void TF_PesquisaGlobal::B_LocalizaClick() {
    const QString t = Word_Search->text().trimmed().toUpper();
    QString v;
    switch (ComboBox2->currentIndex()) {
        case 1: v = t + QLatin1Char('%'); break;
        case 2: v = QLatin1Char('%') + t; break;
        default: v = QLatin1Char('%') + t + QLatin1Char('%'); break;
    }
    platform::WaitCursor wait;
    Query.Close();
    Query.ParamByName(QStringLiteral("WordSearch")).setAsString(v);
    Query.Open();
    MontaColunas(true);
}

void TF_PesquisaGlobal::TituloClick(const QString& field) {
    const QStringList before = Query.SQL.lines();
    sortDesc_ = (sortField_ == field) ? !sortDesc_ : false;
    sortField_ = field;
    try {
        platform::WaitCursor wait;
        QStringList lines = before;
        // the query's own ORDER BY part is replaced; its parameters stay
        int order = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed().startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive)) order = i;
        if (order >= 0) lines = lines.mid(0, order);
        lines << QStringLiteral("ORDER BY ") + pesquisa::ColunaCitada(field) +
                     (sortDesc_ ? QStringLiteral(" DESC") : QString());
        Query.SQL.assign(lines);
        Query.Open();
    } catch (...) {
        platform::MessageBox(QStringLiteral("Erro no filtro!"), QStringLiteral("Erro"), platform::MsgIcon::Error);
        Query.SQL.assign(before);
        platform::guard(this, [this] { Query.Open(); });
    }
}

// ---------------------------------------------------------------- TF_PesquisaGlobal5Report

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : TF_PesquisaGlobal5(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), Panel1);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), Panel1);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(chkAtivos, 2, 0);
    static_cast<QGridLayout*>(Panel1->layout())->addWidget(chkInativos, 2, 1);
    B_MarcaTodos = ::addToolButton(bar_, QStringLiteral("B_MarcaTodos"), QStringLiteral("Todos"), QString());
    B_DesmarcaTodos = ::addToolButton(bar_, QStringLiteral("B_DesmarcaTodos"), QStringLiteral("Nenhum"), QString());
    B_Inverte = ::addToolButton(bar_, QStringLiteral("B_Inverte"), QStringLiteral("Inverter"), QString());
    autoAccept_ = false;
    auto all = [this](int mode) {
        for (size_t i = 0; i < sel_.size(); ++i) sel_[i] = mode == 2 ? !sel_[i] : char(mode);
        DBGrid1->view()->viewport()->update();
    };
    platform::connect(B_MarcaTodos, &QToolButton::clicked, this, [all] { all(1); });
    platform::connect(B_DesmarcaTodos, &QToolButton::clicked, this, [all] { all(0); });
    platform::connect(B_Inverte, &QToolButton::clicked, this, [all] { all(2); });
    DBGrid1->OnDblClick = [this] {
        if (!parametrosPesquisa.utilizaMultiplasSelecao) return B_OKClick();
        const int r = Query.currentRow();
        setSelecionado(r, !Selecionado(r));
    };
    DBGrid1->OnCustomDrawCell = [this](int row, const platform::grid::Column&, bool selected, platform::grid::CellStyle& st) {
        if (Selecionado(row) && !selected) st.background = QColor(255, 255, 180);
    };
}

bool TF_PesquisaGlobal5Report::Selecionado(int row) const {
    return row >= 0 && row < int(sel_.size()) && sel_[size_t(row)];
}

void TF_PesquisaGlobal5Report::setSelecionado(int row, bool on) {
    if (row >= 0 && row < int(sel_.size())) sel_[size_t(row)] = on;
    DBGrid1->view()->viewport()->update();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    if (!campoAtivo_.isEmpty() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        platform::MessageBox(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                             QStringLiteral("Atenção"), platform::MsgIcon::Warning);
        return;
    }
    QString where;
    QString bound;
    if (!Word_Search->text().trimmed().isEmpty()) {
        QString expr = pesquisa::ColunaCitada(ComboBox1->currentText());
        QString valor = Word_Search->text();
        if (RadioMaiuscula->isChecked()) {
            valor = valor.toUpper();
            expr = QStringLiteral("UPPER(") + expr + QLatin1Char(')');
        } else if (RadioMinuscula->isChecked()) {
            valor = valor.toLower();
            expr = QStringLiteral("LOWER(") + expr + QLatin1Char(')');
        }
        where = QStringLiteral("WHERE ") + expr + QLatin1Char(' ') + Predicado(ComboBox2->currentText(), valor, bound);
    } else {
        where = QStringLiteral("WHERE 1 = 1");
    }
    if (!campoAtivo_.isEmpty() && chkAtivos->isChecked() != chkInativos->isChecked())
        where += QStringLiteral(" AND ") + pesquisa::ColunaCitada(campoAtivo_) +
                 (chkAtivos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
    platform::WaitCursor wait;
    Query.Close();
    pesquisa::TrocaClausulaWhere(Query.SQL, where);
    if (where.contains(QLatin1Char(':') + pesquisa::kValor)) Query.ParamByName(pesquisa::kValor).setAsString(bound);
    Query.Open();
    MontaColunas(true);
    sel_.assign(size_t(Query.RecordCount()), 0);
    if (Query.RecordCount() >= 2) Query.First();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    const TParametrosPesquisa p = parametrosPesquisa;
    ResultField = int(p.ResultField.toInt());
    Query.Close();
    Query.SQL.assign({QStringLiteral("SELECT * FROM ("), p.Sql, QStringLiteral(")"), pesquisa::kWhere,
                      pesquisa::kOrderBy});
    // the active-flag column, when the query has one
    Query.Open();
    campoAtivo_.clear();
    const QString ativo = p.nomeCampoAtivo.isEmpty() ? QStringLiteral("ATIVO") : p.nomeCampoAtivo;
    if (Query.FindField(ativo)) campoAtivo_ = Query.FindField(ativo)->FieldName;
    chkAtivos->setVisible(!campoAtivo_.isEmpty());
    chkInativos->setVisible(!campoAtivo_.isEmpty());
    const bool multi = p.utilizaMultiplasSelecao;
    B_MarcaTodos->setVisible(multi);
    B_DesmarcaTodos->setVisible(multi);
    B_Inverte->setVisible(multi);
    setSearchMode(p.Style == pgWordSearch);
    ComboBox1->clear();
    for (int i = 0; i < Query.FieldCount(); ++i) ComboBox1->addItem(Query.Fields(i).FieldName);
    ComboBox1->setCurrentIndex(int(p.DefaultField.toInt()) - 1);
    ComboBox2->setCurrentIndex(int(p.DefaultOperator.toInt()) - 1);
    std::optional<QStringList> result;
    struct Reset {
        TF_PesquisaGlobal5Report* f;
        ~Reset() {
            f->parametrosPesquisa = TParametrosPesquisa{};
            f->Query.Close();
        }
    } reset{this};
    B_LocalizaClick();  // the search runs when the dialog is shown
    if (ShowModal() != platform::mrOk || !Query.Active()) return result;
    QStringList values;
    const int col = ResultField - 1;
    if (col < 0 || col >= Query.FieldCount()) return values;
    if (multi && Query.RecordCount() > 1) {
        for (int r = 0; r < Query.RecordCount(); ++r)
            if (Selecionado(r)) values << Query.cell(r, col).toString();
    } else if (!Query.IsEmpty()) {
        values << Query.Fields(col).AsString();
    }
    return values;
}
