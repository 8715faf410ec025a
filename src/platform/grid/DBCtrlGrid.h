#pragma once
// Control grid: the rows of a query shown as tiles, ColCount × RowCount per page, each tile a
// panel with a word-wrapped label holding one field's text. The scroll bar moves the page by a
// row of tiles; a click on a tile's label makes its row the query's current row and is handed
// to the screen. The screen colours each label when its tile is filled (OnPaintPanel).
#include "oradb/query.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <vector>

namespace platform::grid {

class DBCtrlGrid : public QFrame {
    Q_OBJECT
public:
    explicit DBCtrlGrid(QWidget* parent = nullptr);

    void setDataSet(oradb::Query* query, const QString& field);
    oradb::Query* DataSet() const { return query_; }
    void setLayout(int colCount, int rowCount, QSize panelSize);
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    QSize PanelSize() const { return panelSize_; }

    // First record (0-based) on the page, and scrolling by rows of tiles.
    int TopRecord() const { return top_ * cols_; }
    void ScrollToRow(int tileRow);
    QScrollBar* ScrollBar() const { return bar_; }

    // Tiles of the page, in reading order; a tile past the last record is hidden.
    int PanelCount() const { return int(panels_.size()); }
    QFrame* Panel(int i) const { return panels_.at(i); }
    QLabel* Label(int i) const { return labels_.at(i); }
    // The label showing a record, or null when the record is not on the page.
    QLabel* LabelOfRecord(int record) const;
    int RecordOfLabel(const QLabel* label) const;  // -1 when not one of the tiles'

    std::function<void(int record, QLabel* label)> OnPaintPanel;  // a tile was filled
    std::function<void(int record, QLabel* label)> OnLabelClick;
    std::function<void()> OnScroll;  // the page moved

    // Fills the tiles again from the query (OnPaintPanel runs for each one).
    void Repaint();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void build();
    void reload();
    void ensureCurrentVisible();
    int tileRows() const;
    QPointer<oradb::Query> query_;
    QString field_;
    std::vector<QMetaObject::Connection> links_;
    int cols_ = 1, rows_ = 5;
    QSize panelSize_{196, 82};
    int top_ = 0;
    QWidget* page_;
    QScrollBar* bar_;
    std::vector<QFrame*> panels_;
    std::vector<QLabel*> labels_;
};

}  // namespace platform::grid
