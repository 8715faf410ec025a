#include "platform/grid/DBCtrlGrid.h"

#include "platform/app/Application.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace platform::grid {

DBCtrlGrid::DBCtrlGrid(QWidget* parent) : QFrame(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    page_ = new QWidget(this);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("ScrollBar"));
    h->addWidget(page_);
    h->addWidget(bar_);
    platform::connect(bar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollToRow(v); });
    build();
}

void DBCtrlGrid::setDataSet(oradb::Query* query, const QString& field) {
    for (auto& c : links_) disconnect(c);
    links_.clear();
    query_ = query;
    field_ = field;
    if (query) {
        auto fromTop = [this] {
            top_ = 0;  // other rows: the page starts again at the top
            reload();
        };
        links_.push_back(platform::connect(query, &oradb::Query::opened, this, fromTop));
        links_.push_back(platform::connect(query, &oradb::Query::closed, this, fromTop));
        links_.push_back(platform::connect(query, &oradb::Query::dataChanged, this, [this] { reload(); }));
        links_.push_back(platform::connect(query, &oradb::Query::scrolled, this, [this] { ensureCurrentVisible(); }));
    }
    reload();
}

void DBCtrlGrid::setLayout(int colCount, int rowCount, QSize panelSize) {
    cols_ = std::max(1, colCount);
    rows_ = std::max(1, rowCount);
    panelSize_ = panelSize;
    build();
    reload();
}

void DBCtrlGrid::build() {
    qDeleteAll(panels_);
    panels_.clear();
    labels_.clear();
    delete page_->layout();
    auto* g = new QGridLayout(page_);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    for (int i = 0; i < cols_ * rows_; ++i) {
        auto* panel = new QFrame(page_);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFixedSize(panelSize_);
        panel->setFrameShape(QFrame::Box);
        QSizePolicy keep = panel->sizePolicy();
        keep.setRetainSizeWhenHidden(true);  // tiles keep their places on a short page
        panel->setSizePolicy(keep);
        auto* v = new QHBoxLayout(panel);
        v->setContentsMargins(4, 2, 4, 2);
        auto* label = new QLabel(panel);
        label->setObjectName(QStringLiteral("Label%1").arg(i));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        v->addWidget(label);
        g->addWidget(panel, i / cols_, i % cols_);
        panels_.push_back(panel);
        labels_.push_back(label);
    }
    page_->setFixedSize(panelSize_.width() * cols_, panelSize_.height() * rows_);
}

int DBCtrlGrid::tileRows() const {
    const int n = query_ && query_->Active() ? query_->RecordCount() : 0;
    return (n + cols_ - 1) / cols_;
}

void DBCtrlGrid::reload() {
    const int last = std::max(0, tileRows() - rows_);
    const QSignalBlocker block(bar_);
    bar_->setRange(0, last);
    bar_->setPageStep(rows_);
    top_ = std::clamp(top_, 0, last);
    bar_->setValue(top_);
    Repaint();
}

void DBCtrlGrid::Repaint() {
    const int n = query_ && query_->Active() ? query_->RecordCount() : 0;
    const oradb::Field* f = n > 0 ? query_->FindField(field_) : nullptr;
    for (int i = 0; i < int(panels_.size()); ++i) {
        const int record = TopRecord() + i;
        const bool filled = record < n;
        panels_[i]->setVisible(filled);
        if (!filled) continue;
        labels_[i]->setText(f ? query_->cell(record, f->Index).toString() : QString());
        if (OnPaintPanel) OnPaintPanel(record, labels_[i]);
    }
}

void DBCtrlGrid::ScrollToRow(int tileRow) {
    tileRow = std::clamp(tileRow, 0, std::max(0, tileRows() - rows_));
    if (tileRow == top_) return;
    top_ = tileRow;
    {
        const QSignalBlocker block(bar_);
        bar_->setValue(top_);
    }
    Repaint();
    if (OnScroll) OnScroll();
}

void DBCtrlGrid::ensureCurrentVisible() {
    if (!query_ || !query_->Active() || query_->IsEmpty()) return;
    const int row = query_->currentRow() / cols_;
    if (row < top_) ScrollToRow(row);
    else if (row >= top_ + rows_) ScrollToRow(row - rows_ + 1);
}

QLabel* DBCtrlGrid::LabelOfRecord(int record) const {
    const int i = record - TopRecord();
    if (i < 0 || i >= int(labels_.size()) || !panels_[i]->isVisibleTo(this)) return nullptr;
    return labels_[i];
}

int DBCtrlGrid::RecordOfLabel(const QLabel* label) const {
    auto it = std::find(labels_.begin(), labels_.end(), label);
    return it == labels_.end() ? -1 : TopRecord() + int(it - labels_.begin());
}

bool DBCtrlGrid::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        auto* label = qobject_cast<QLabel*>(o);
        const int record = RecordOfLabel(label);
        if (record >= 0 && query_ && query_->Active() && record < query_->RecordCount()) {
            guard(this, [&] {
                query_->setRecNo(record + 1);
                if (OnLabelClick) OnLabelClick(record, label);
            });
            return true;
        }
    }
    return QFrame::eventFilter(o, e);
}

void DBCtrlGrid::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps) ScrollToRow(top_ - steps);
    e->accept();
}

}  // namespace platform::grid
