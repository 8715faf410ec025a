#pragma once
// On-screen viewer of a report's pages: one page at a time at a chosen zoom, with dead space
// around the page, scroll bars, page navigation and a status text. Only the visible page is
// painted, straight from its display list.
#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <memory>

namespace report {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class Viewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);

    // Binds a report; its pages are laid out when first needed.
    void setReport(Report* r);
    Report* report() const { return report_; }
    // Lays out every page of the bound report (once per binding).
    void GenerateAll();
    bool generated() const { return doc_ != nullptr; }
    std::shared_ptr<Document> document() const { return doc_; }

    int DeadSpace = 30;  // pixels around the page
    QColor PageColor;

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    int ZoomPercentage() const;  // effective percentage
    void setZoomSetting(ZoomSetting z);
    void setZoomPercentage(int percent);

    int AbsolutePageNo() const { return page_ + 1; }
    int PageCount() const { return doc_ ? doc_->pageCount() : 0; }
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int page);  // 1-based; clamped

    QString Status() const { return status_; }

    // Prints the pages through the report's print dialog.
    void Print();

    // Pixels of the page at the current zoom.
    QSize pageSizePixels() const;

signals:
    void PageChange();
    void StatusChange();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double unitsToPixels() const;  // pixels per layout unit at the current zoom
    void updateScrollBars();
    void setStatus(const QString& s);
    void pageChanged();

    Report* report_ = nullptr;
    std::shared_ptr<Document> doc_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QString status_;
};

}  // namespace report
