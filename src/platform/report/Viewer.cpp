#include "platform/report/Viewer.h"

#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <cmath>

namespace report {

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ppViewer1"));
    PageColor = palette().color(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Dark));
    viewport()->setPalette(pal);
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setSingleStep(16);
    setFocusPolicy(Qt::StrongFocus);
}

void Viewer::setReport(Report* r) {
    report_ = r;
    doc_.reset();
    page_ = 0;
    updateScrollBars();
    viewport()->update();
}

void Viewer::GenerateAll() {
    if (doc_ || !report_) return;
    auto previous = report_->OnStatus;
    report_->OnStatus = [this](const QString& s) { setStatus(s); };
    try {
        doc_ = report_->Generate();
    } catch (...) {
        report_->OnStatus = previous;
        throw;
    }
    report_->OnStatus = previous;
    page_ = 0;
    updateScrollBars();
    pageChanged();
}

double Viewer::unitsToPixels() const {
    const QSizeF ps = doc_ ? doc_->pageSize : (report_ ? report_->PaperSize : QSizeF(mm(210), mm(297)));
    const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const double full = dpi / kUnitsPerInch;
    const QSize vp = viewport()->size();
    switch (zoomSetting_) {
        case ZoomSetting::PageWidth: {
            double w = std::max(50, vp.width() - 2 * DeadSpace - verticalScrollBar()->sizeHint().width());
            return w / ps.width();
        }
        case ZoomSetting::WholePage: {
            double w = std::max(50, vp.width() - 2 * DeadSpace);
            double h = std::max(50, vp.height() - 2 * DeadSpace);
            return std::min(w / ps.width(), h / ps.height());
        }
        case ZoomSetting::Percentage:
            return full * percent_ / 100.0;
    }
    return full;
}

int Viewer::ZoomPercentage() const {
    const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return int(std::lround(unitsToPixels() / (dpi / kUnitsPerInch) * 100.0));
}

void Viewer::setZoomSetting(ZoomSetting z) {
    zoomSetting_ = z;
    updateScrollBars();
    viewport()->update();
}

void Viewer::setZoomPercentage(int percent) {
    percent_ = std::clamp(percent, 5, 1000);
    zoomSetting_ = ZoomSetting::Percentage;
    updateScrollBars();
    viewport()->update();
}

QSize Viewer::pageSizePixels() const {
    const QSizeF ps = doc_ ? doc_->pageSize : QSizeF(mm(210), mm(297));
    const double s = unitsToPixels();
    return QSize(int(std::ceil(ps.width() * s)), int(std::ceil(ps.height() * s)));
}

void Viewer::updateScrollBars() {
    const QSize ps = pageSizePixels();
    const QSize vp = viewport()->size();
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, ps.height() + 2 * DeadSpace - vp.height()));
    horizontalScrollBar()->setRange(0, std::max(0, ps.width() + 2 * DeadSpace - vp.width()));
}

void Viewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void Viewer::scrollContentsBy(int, int) { viewport()->update(); }

void Viewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (!doc_ || doc_->pageCount() == 0) return;
    const QSize ps = pageSizePixels();
    int x = DeadSpace - horizontalScrollBar()->value();
    if (ps.width() + 2 * DeadSpace < viewport()->width()) x = (viewport()->width() - ps.width()) / 2;
    const int y = DeadSpace - verticalScrollBar()->value();
    const QRect pageRect(x, y, ps.width(), ps.height());
    p.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 90));
    p.fillRect(pageRect, PageColor);
    p.setPen(Qt::black);
    p.drawRect(pageRect.adjusted(0, 0, -1, -1));
    p.setClipRect(pageRect);
    p.translate(x, y);
    const double s = unitsToPixels();
    p.scale(s, s);
    doc_->render(p, page_);
}

void Viewer::setStatus(const QString& s) {
    if (s == status_) return;
    status_ = s;
    emit StatusChange();
}

void Viewer::pageChanged() {
    setStatus(QStringLiteral("Página %1 de %2").arg(AbsolutePageNo()).arg(PageCount()));
    viewport()->update();
    emit PageChange();
}

void Viewer::FirstPage() { GotoPage(1); }
void Viewer::PriorPage() { GotoPage(AbsolutePageNo() - 1); }
void Viewer::NextPage() { GotoPage(AbsolutePageNo() + 1); }
void Viewer::LastPage() {
    GenerateAll();
    GotoPage(PageCount());
}

void Viewer::GotoPage(int page) {
    GenerateAll();
    if (!doc_ || doc_->pageCount() == 0) return;
    const int p = std::clamp(page, 1, doc_->pageCount()) - 1;
    if (p == page_) {
        emit PageChange();  // the page box shows the real page again
        return;
    }
    page_ = p;
    pageChanged();
}

void Viewer::Print() {
    if (!report_) return;
    GenerateAll();
    auto previous = report_->OnStatus;
    report_->OnStatus = [this](const QString& s) { setStatus(s); };
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_->Name);
    try {
        report_->PrintToPrinter(printer, true);
    } catch (...) {
        report_->OnStatus = previous;
        throw;
    }
    report_->OnStatus = previous;
}

}  // namespace report
