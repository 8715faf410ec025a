#include "platform/grid/DBGrid.h"

#include "platform/app/Application.h"
#include "platform/format/Format.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace platform::grid {

namespace {
constexpr int kLinhaAltura = 20;       // height of every row
constexpr int kIndicadorLargura = 12;  // width of the row indicator on the left

// The column titles. Stretched sections are laid out again after every inserted or removed row,
// and each layout makes Qt measure every title again through the style sheet. The measure
// depends only on the titles, which sections show, the sort indicator, the font and the style:
// it is kept while none of them changes.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // as the header a table view makes for itself
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override {
        QStringList chave;
        chave.reserve(count() + 1);
        if (QAbstractItemModel* m = model())
            for (int i = 0; i < count(); ++i)
                chave << (isSectionHidden(i) ? QStringLiteral("\x01") : m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
        chave << (isSortIndicatorShown() ? QStringLiteral("%1 %2").arg(sortIndicatorSection()).arg(int(sortIndicatorOrder()))
                                         : QString());
        if (!medida_.isValid() || chave != chave_) {
            medida_ = QHeaderView::sizeHint();
            chave_ = chave;
        }
        return medida_;
    }

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Polish:
        case QEvent::LocaleChange:
        case QEvent::LayoutDirectionChange:
            medida_ = QSize();
            break;
        default:
            break;
        }
        return QHeaderView::event(e);
    }

private:
    mutable QSize medida_;
    mutable QStringList chave_;
};

// The row indicator: fixed width, every row of the same height. Qt would ask every row's size
// again (up to 200 of them) at each layout of the rows for a measure that cannot change.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override { return count() > 0 ? QSize(kIndicadorLargura, kLinhaAltura) : QSize(0, 0); }
};
}  // namespace

// ---------------------------------------------------------------- model

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setQuery(oradb::Query* q) {
    query_ = q;
    reload();
}

void DataSetModel::setColumns(std::vector<Column> cols) {
    beginResetModel();
    columns_ = std::move(cols);
    endResetModel();
}

void DataSetModel::setGroupField(const QString& field) {
    groupField_ = field;
    reload();
}

int DataSetModel::fieldIndex(const Column& c) const {
    if (!query_ || !query_->Active()) return -1;
    oradb::Field* f = query_->FindField(c.field);
    return f ? f->Index : -1;
}

void DataSetModel::reload() {
    beginResetModel();
    rows_.clear();
    if (query_ && query_->Active()) {
        const int n = query_->rowCount();
        oradb::Field* g = groupField_.isEmpty() ? nullptr : query_->FindField(groupField_);
        if (!g) {
            rows_.reserve(size_t(n));
            for (int r = 0; r < n; ++r) rows_.push_back({false, r, {}});
        } else {
            // groups in the order their first row appears, all expanded
            std::vector<QString> keys;
            std::vector<std::vector<int>> members;
            for (int r = 0; r < n; ++r) {
                const QString k = query_->cell(r, g->Index).toString();
                auto it = std::find(keys.begin(), keys.end(), k);
                if (it == keys.end()) {
                    keys.push_back(k);
                    members.push_back({r});
                } else {
                    members[size_t(it - keys.begin())].push_back(r);
                }
            }
            for (size_t i = 0; i < keys.size(); ++i) {
                rows_.push_back({true, members[i].front(), keys[i]});
                for (int r : members[i]) rows_.push_back({false, r, {}});
            }
        }
    }
    endResetModel();
}

void DataSetModel::insertDataRow(int dataRow) {
    if (!groupField_.isEmpty()) {
        reload();
        return;
    }
    // without groups a display row is its data row
    beginInsertRows(QModelIndex(), dataRow, dataRow);
    for (DisplayRow& r : rows_)
        if (r.dataRow >= dataRow) ++r.dataRow;
    rows_.insert(rows_.begin() + dataRow, DisplayRow{false, dataRow, {}});
    endInsertRows();
}

void DataSetModel::dataRowChanged(int dataRow) {
    const int r = displayRowOfData(dataRow);
    // grouped rows may change group: all again
    if (!groupField_.isEmpty() || r < 0 || columns_.empty()) {
        reload();
        return;
    }
    emit dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
}

int DataSetModel::displayRowOfData(int dataRow) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].group && rows_[i].dataRow == dataRow) return int(i);
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString DataSetModel::cellText(int dataRow, const Column& c) const {
    const int idx = fieldIndex(c);
    if (idx < 0 || dataRow < 0 || dataRow >= query_->rowCount()) return {};
    const oradb::Variant& v = query_->cell(dataRow, idx);
    if (v.isNull()) return {};
    if (v.kind() == oradb::Variant::Date)
        return FormatDateTime(c.displayFormat.isEmpty() ? ShortDateFormat : c.displayFormat, v.toDateTime());
    if (v.isNumeric() && !c.displayFormat.isEmpty())
        return FormatFloat(c.displayFormat, v.toDouble(), c.numberFormat.value_or(CurrentFormatSettings()));
    if (v.isNumeric()) return oradb::numberText(v.toDouble());
    return v.toString();
}

double DataSetModel::footerValue(const Column& c) const {
    const int idx = fieldIndex(c);
    if (idx < 0) return 0;
    double total = 0;
    for (int r = 0; r < query_->rowCount(); ++r) {
        const oradb::Variant& v = query_->cell(r, idx);
        if (c.footer == Summary::Count) {
            if (!v.isNull()) total += 1;
        } else if (!v.isNull()) {
            total += v.toDouble();
        }
    }
    return total;
}

QString DataSetModel::footerText(const Column& c) const {
    if (c.footer == Summary::None || !query_ || !query_->Active()) return {};
    const double v = footerValue(c);
    const FormatSettings fs = c.numberFormat.value_or(CurrentFormatSettings());
    return c.footerFormat.isEmpty() ? FloatToStr(v, fs) : FormatFloat(c.footerFormat, v, fs);
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const DisplayRow& dr = rows_[size_t(index.row())];
    const Column& c = columns_.at(size_t(index.column()));
    if (dr.group) {
        if (role == Qt::DisplayRole && index.column() == 0) return dr.groupText;
        return {};
    }
    if (role == Qt::DisplayRole) return cellText(dr.dataRow, c);
    if (role == Qt::TextAlignmentRole) {
        const int idx = fieldIndex(c);
        if (idx >= 0 && query_->Fields(idx).dataType != oradb::DataType::String)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && section < int(columns_.size())) {
        if (role == Qt::DisplayRole) return columns_[size_t(section)].caption;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    }
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only cells
}

// ---------------------------------------------------------------- painting helpers

namespace {

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override {
        const DisplayRow& dr = grid_->model()->displayRow(idx.row());
        p->save();
        if (dr.group) {
            p->fillRect(opt.rect, grid_->headerColor);
            QFont f = grid_->contentFont;
            f.setBold(true);
            p->setFont(f);
            p->setPen(Qt::black);
            const QString caption = grid_->model()->columns().empty() ? QString() : dr.groupText;
            p->drawText(opt.rect.adjusted(6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
            p->restore();
            return;
        }
        const bool selected = dr.dataRow == grid_->currentDataRow();
        const Column& c = grid_->model()->columns().at(size_t(idx.column()));
        CellStyle st = grid_->cellStyle(dr.dataRow, c, selected);
        p->fillRect(opt.rect, st.background);
        p->setPen(QColor(200, 200, 200));
        p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        p->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        p->setFont(st.font);
        p->setPen(st.textColor);
        const int align = idx.data(Qt::TextAlignmentRole).toInt();
        p->drawText(opt.rect.adjusted(3, 0, -3, 0), align, idx.data(Qt::DisplayRole).toString());
        p->restore();
    }

private:
    DBGrid* grid_;
};

}  // namespace

// Band captions drawn above the title row, each across the visible columns of its band.
class BandHeader : public QWidget {
public:
    BandHeader(DBGrid* grid) : QWidget(grid), grid_(grid) { setFixedHeight(24); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), grid_->bandColor);
        QHeaderView* h = grid_->view()->horizontalHeader();
        const int offset = h->geometry().left() + grid_->view()->frameWidth();
        auto& cols = grid_->model()->columns();
        for (int b = 0; b < int(grid_->bands().size()); ++b) {
            int left = INT_MAX, right = INT_MIN;
            for (int i = 0; i < int(cols.size()); ++i) {
                if (cols[size_t(i)].band != b || h->isSectionHidden(i)) continue;
                const int x = h->sectionViewportPosition(i);
                left = std::min(left, x);
                right = std::max(right, x + h->sectionSize(i));
            }
            if (left == INT_MAX) continue;
            const Band& band = grid_->bands()[size_t(b)];
            QRect r(offset + left, 0, right - left, height() - 1);
            p.fillRect(r, band.background.isValid() ? band.background : grid_->bandColor);
            p.setPen(QColor(128, 128, 128));
            p.drawRect(r);
            QFont f = grid_->bandFont;
            f.setBold(band.bold);
            p.setFont(f);
            p.setPen(band.textColor.isValid() ? band.textColor : QColor(Qt::black));
            p.drawText(r, Qt::AlignCenter, band.caption);
        }
    }

private:
    DBGrid* grid_;
};

// Footer under the rows: each column's summary, aligned with its section.
class Footer : public QWidget {
public:
    Footer(DBGrid* grid) : QWidget(grid), grid_(grid) { setFixedHeight(22); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), grid_->footerColor);
        QHeaderView* h = grid_->view()->horizontalHeader();
        const int offset = h->geometry().left() + grid_->view()->frameWidth();
        auto& cols = grid_->model()->columns();
        p.setFont(grid_->contentFont);
        for (int i = 0; i < int(cols.size()); ++i) {
            if (h->isSectionHidden(i) || cols[size_t(i)].footer == Summary::None) continue;
            QRect r(offset + h->sectionViewportPosition(i) + 1, 2, h->sectionSize(i) - 3, height() - 5);
            p.setPen(QColor(128, 128, 128));
            p.drawRect(r);
            p.setPen(Qt::black);
            p.drawText(r.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                       grid_->model()->footerText(cols[size_t(i)]));
        }
    }

private:
    DBGrid* grid_;
};

// ---------------------------------------------------------------- grid

DBGrid::DBGrid(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    contentFont = QFont(QStringLiteral("Verdana"), 8);
    bandFont = QFont(QStringLiteral("Tahoma"), 10);
    model_ = new DataSetModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(name.isEmpty() ? QString() : name + QStringLiteral("View"));
    view_->setHorizontalHeader(new TitleHeader(view_));
    view_->setVerticalHeader(new RowIndicator(view_));
    view_->setModel(model_);
    view_->setItemDelegate(new CellDelegate(this));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->setDefaultSectionSize(kLinhaAltura);
    view_->verticalHeader()->setFixedWidth(kIndicadorLargura);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);  // columns fit the width
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(222,222,188); border: 1px solid gray; }"));
    view_->setFont(contentFont);
    bandHeader_ = new BandHeader(this);
    footer_ = new Footer(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bandHeader_);
    v->addWidget(view_, 1);
    v->addWidget(footer_);

    auto repaintBars = [this] {
        bandHeader_->update();
        footer_->update();
    };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, repaintBars);
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaintBars);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintBars);
    platform::connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick && section >= 0 && section < int(model_->columns().size()))
            OnTitleClick(model_->columns()[size_t(section)]);
    });
    platform::connect(view_, &QTableView::clicked, this, [this](const QModelIndex& idx) { syncToQuery(idx); });
    platform::connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& idx) {
        syncToQuery(idx);
        if (OnDblClick) OnDblClick();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                platform::guard(this, [&] { syncToQuery(cur); });
            });
}

void DBGrid::setQuery(oradb::Query* q) {
    for (auto* c : {&openedConn_, &closedConn_, &scrolledConn_, &changedConn_, &insertedConn_}) disconnect(*c);
    model_->setQuery(q);
    if (q) {
        openedConn_ = connect(q, &oradb::Query::opened, this, [this] { reload(); });
        closedConn_ = connect(q, &oradb::Query::closed, this, [this] { reload(); });
        scrolledConn_ = connect(q, &oradb::Query::scrolled, this, [this] { syncFromQuery(); });
        changedConn_ = connect(q, &oradb::Query::dataChanged, this, [this](int row) {
            if (!query() || query()->ControlsDisabled()) return;
            if (row < 0) {
                reload();
                return;
            }
            // one row's values: that row is drawn again, the rows and the header stay
            model_->dataRowChanged(row);
            footer_->update();
        });
        // an inserted row: the rows below move down, the header and columns stay as they are
        insertedConn_ = connect(q, &oradb::Query::rowInserted, this, [this](int row) {
            model_->insertDataRow(row);
            footer_->update();
            syncFromQuery();
        });
    }
    reload();
}

int DBGrid::addBand(const Band& b) {
    bands_.push_back(b);
    bandHeader_->update();
    return int(bands_.size()) - 1;
}

Column& DBGrid::addColumn(const Column& c) {
    auto cols = model_->columns();
    cols.push_back(c);
    model_->setColumns(std::move(cols));
    applyColumns();
    return model_->columns().back();
}

Column* DBGrid::column(const QString& field) {
    for (auto& c : model_->columns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

Column* DBGrid::columnByName(const QString& name) {
    for (auto& c : model_->columns())
        if (c.name == name) return &c;
    return nullptr;
}

void DBGrid::setColumnVisible(const QString& field, bool visible) {
    if (Column* c = column(field)) {
        c->visible = visible;
        applyColumns();
    }
}

bool DBGrid::columnVisible(const QString& field) const {
    for (auto& c : model_->columns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return c.visible;
    return false;
}

void DBGrid::setColumnCaption(const QString& field, const QString& caption) {
    if (Column* c = column(field)) {
        c->caption = caption;
        model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    }
}

void DBGrid::applyColumns() {
    auto& cols = model_->columns();
    for (int i = 0; i < int(cols.size()); ++i) view_->setColumnHidden(i, !cols[size_t(i)].visible);
    bandHeader_->update();
    footer_->update();
}

void DBGrid::setGroupField(const QString& field) {
    if (model_->groupField() == field) return;
    model_->setGroupField(field);
    reload();
}

QString DBGrid::footerText(const QString& field) const {
    for (auto& c : model_->columns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return model_->footerText(c);
    return {};
}

CellStyle DBGrid::cellStyle(int dataRow, const Column& c, bool selected) const {
    CellStyle st;
    const int displayRow = model_->displayRowOfData(dataRow);
    st.background = (displayRow % 2 == 1) ? evenColor : contentColor;
    st.textColor = Qt::black;
    st.font = contentFont;
    if (selected) {
        st.background = selectionColor;
        st.textColor = selectionTextColor;
    }
    if (OnCustomDrawCell) OnCustomDrawCell(dataRow, c, selected, st);
    return st;
}

int DBGrid::currentDataRow() const {
    oradb::Query* q = query();
    if (!q || !q->Active()) return -1;
    return q->currentRow();
}

void DBGrid::selectDataRow(int dataRow) {
    oradb::Query* q = query();
    if (!q || !q->Active() || dataRow < 0 || dataRow >= q->rowCount()) return;
    if (q->currentRow() != dataRow) q->setRecNo(dataRow + 1);
    else syncFromQuery();
}

void DBGrid::reload() {
    syncing_ = true;
    model_->reload();
    applyColumns();
    syncing_ = false;
    syncFromQuery();
}

void DBGrid::syncFromQuery() {
    if (syncing_) return;
    oradb::Query* q = query();
    syncing_ = true;
    const int dr = (q && q->Active()) ? model_->displayRowOfData(q->currentRow()) : -1;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->displayRow(i).group) view_->setSpan(i, 0, 1, model_->columnCount());
    if (dr >= 0) {
        const QModelIndex cur = view_->currentIndex();
        view_->setCurrentIndex(model_->index(dr, cur.isValid() ? cur.column() : 0));
    }
    view_->viewport()->update();
    syncing_ = false;
}

void DBGrid::syncToQuery(const QModelIndex& idx) {
    if (syncing_ || !idx.isValid()) return;
    oradb::Query* q = query();
    if (!q || !q->Active()) return;
    const DisplayRow& dr = model_->displayRow(idx.row());
    if (dr.group) return;
    if (q->currentRow() != dr.dataRow) q->setRecNo(dr.dataRow + 1);
    view_->viewport()->update();
}

}  // namespace platform::grid
