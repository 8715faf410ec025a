#pragma once
// Data grid of the screens: a read-only table over an oradb::Query with bands above the column
// titles, a footer with sums and counts, per-cell colouring by the screen, grouping by one field
// (groups shown expanded) and title clicks handed to the screen (which re-sorts its query).
//
// The grid's current row and the query's current row move together: clicking a row moves the
// query (setRecNo), and a query that scrolls moves the grid's selection. Reopening the query
// reloads the rows and footer.
#include "oradb/query.h"
#include "platform/format/Format.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace platform::grid {

enum class Summary { None, Sum, Count };

struct Band {
    QString caption;
    QColor background;  // invalid: the style's band colour
    QColor textColor;
    bool bold = false;
};

struct Column {
    QString name;         // component name ("cxGrid1DBBandedTableView1QUANTIDADE")
    QString field;        // field of the query
    QString caption;
    int band = 0;
    bool visible = true;
    QString displayFormat;  // FormatFloat mask for numbers, FormatDateTime for dates
    Summary footer = Summary::None;
    QString footerFormat;   // mask of the footer value ("0")
    int width = 80;
    // separators of this column's numbers; none: the process-wide ones
    std::optional<FormatSettings> numberFormat;
};

// Look of one cell as the screen's draw handler leaves it.
struct CellStyle {
    QColor background;
    QColor textColor;
    QFont font;
};

class DataSetModel;

// One display row: a data row of the query or a group header.
struct DisplayRow {
    bool group = false;
    int dataRow = -1;     // query row (0-based) for data rows
    QString groupText;    // group caption
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    void setQuery(oradb::Query* q);
    oradb::Query* query() const { return query_; }
    std::vector<Column>& columns() { return columns_; }
    const std::vector<Column>& columns() const { return columns_; }
    void setColumns(std::vector<Column> cols);

    // Group by one field ("" = no grouping); groups are built expanded in data order.
    void setGroupField(const QString& field);
    const QString& groupField() const { return groupField_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const DisplayRow& displayRow(int row) const { return rows_.at(size_t(row)); }
    int displayRowOfData(int dataRow) const;
    // Text of a query cell with the column's display format.
    QString cellText(int dataRow, const Column& c) const;
    int fieldIndex(const Column& c) const;
    // Footer value of a column (sum or count of the query's rows), formatted; "" without summary.
    QString footerText(const Column& c) const;
    double footerValue(const Column& c) const;

    void reload();
    void insertDataRow(int dataRow);  // a row the query put at dataRow
    void dataRowChanged(int dataRow);  // the values of one row

private:
    QPointer<oradb::Query> query_;
    std::vector<Column> columns_;
    QString groupField_;
    std::vector<DisplayRow> rows_;
};

class BandHeader;
class Footer;

class DBGrid : public QWidget {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr, const QString& name = QString());

    void setQuery(oradb::Query* q);
    oradb::Query* query() const { return model_->query(); }

    int addBand(const Band& b);
    std::vector<Band>& bands() { return bands_; }
    Column& addColumn(const Column& c);
    Column* column(const QString& field);          // by field
    Column* columnByName(const QString& name);     // by component name
    void setColumnVisible(const QString& field, bool visible);
    bool columnVisible(const QString& field) const;
    void setColumnCaption(const QString& field, const QString& caption);

    void setGroupField(const QString& field);  // "" ungroups
    QString groupField() const { return model_->groupField(); }
    void FullExpand() {}                       // groups are always built expanded

    // Cell colours: called for every data cell before it is drawn (selected tells whether the
    // row is the current one). The style comes in with the grid's defaults.
    std::function<void(int dataRow, const Column& column, bool selected, CellStyle& style)> OnCustomDrawCell;
    // A click on a column title.
    std::function<void(Column& column)> OnTitleClick;
    std::function<void()> OnDblClick;

    QTableView* view() const { return view_; }
    DataSetModel* model() const { return model_; }
    QString footerText(const QString& field) const;
    // Style sheet look of the grid.
    QColor contentColor{Qt::white};
    QColor evenColor{241, 240, 237};
    QColor selectionColor{10, 36, 106};
    QColor selectionTextColor{Qt::white};
    QColor headerColor{222, 222, 188};
    QColor footerColor{212, 208, 200};
    QColor bandColor{212, 208, 200};
    QColor groupColor{58, 110, 165};
    QFont contentFont;
    QFont bandFont;

    // Effective style of a data cell (defaults plus OnCustomDrawCell), used by the painter.
    CellStyle cellStyle(int dataRow, const Column& c, bool selected) const;
    // Row the view shows as current, in query rows (-1 none).
    int currentDataRow() const;
    void selectDataRow(int dataRow);

private:
    void syncFromQuery();
    void syncToQuery(const QModelIndex& idx);
    void applyColumns();
    void reload();

    DataSetModel* model_;
    QTableView* view_;
    BandHeader* bandHeader_;
    Footer* footer_;
    std::vector<Band> bands_;
    bool syncing_ = false;
    QMetaObject::Connection openedConn_, closedConn_, scrolledConn_, changedConn_, insertedConn_;
};

}  // namespace platform::grid
