/*
 * Lays out a banded report over a query and sends the result to a PDF file, a printer or the
 * screen preview. Generate runs a Layout, which walks the query's rows, nests the groups and turns
 * bands into items on the pages of a new Document; Print and PrintToPrinter then output that
 * document. Layout works through shared state: it moves the query's cursor and keeps running
 * totals in the DBCalc components, and component text is read from both at the moment a band is
 * emitted. The cursor and the totals must therefore be right before a band is printed.
 */
#include "platform/report/Report.h"

#include "oradb/query.h"
#include "platform/app/Clock.h"
#include "platform/app/Exception.h"
#include "platform/format/Format.h"
#include "platform/ui/Modal.h"

#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

namespace report {

// Hook that shows a generated report on screen. While it is empty, Print still generates the
// document for the screen case but shows nothing.
std::function<void(Report&)> Report::ScreenPreview;

// ---------------------------------------------------------------- components and bands

QString Component::text(const Report& r) const {
    switch (kind) {
        case Label:
            return Caption;
        case DBText: {
            // Reads the query's current row, so the caller must have moved the cursor first. A
            // missing or closed query, an empty result, an unknown field and a null value all
            // print as empty text.
            if (!r.DataPipeline || !r.DataPipeline->Active() || r.DataPipeline->IsEmpty()) return QString();
            oradb::Field* f = r.DataPipeline->FindField(DataField);
            if (!f || f->IsNull()) return QString();
            oradb::Variant v = f->Value();
            // The format applies to numbers and dates; values of other kinds ignore it and print
            // as they are.
            if (!DisplayFormat.isEmpty() && v.isNumeric()) return platform::FormatFloat(DisplayFormat, v.toDouble());
            if (!DisplayFormat.isEmpty() && v.kind() == oradb::Variant::Date)
                return platform::FormatDateTime(DisplayFormat, v.toDateTime());
            return v.toString();
        }
        case DBCalc:
            return DisplayFormat.isEmpty() ? platform::FloatToStr(Value) : platform::FormatFloat(DisplayFormat, Value);
        case SystemVariable:
            switch (Var) {
                case PrintDateTime:
                    return platform::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), r.PrintTime());
                case PageNumber:
                    // The number of pages is not known until layout ends, so placeholders are
                    // stored and Document fills them in when the page is drawn.
                    return QStringLiteral("{PAGE}");
                case PageNofM:
                case PageSetDesc:
                    return QStringLiteral("Página {PAGE} de {PAGES}");
            }
            return QString();
        default:
            return QString();
    }
}

Component* Band::add(Component::Kind k, const QString& name, const QRectF& rect) {
    auto c = std::make_unique<Component>(k, name);
    c->rect = rect;
    // The band owns the component through a pointer, so the address returned here stays valid when
    // the vector grows.
    components.push_back(std::move(c));
    return components.back().get();
}

Component* Band::addLabel(const QString& name, const QString& caption, const QRectF& rect, const QFont& font,
                          Qt::Alignment align) {
    Component* c = add(Component::Label, name, rect);
    c->Caption = caption;
    c->Font = font;
    c->Alignment = align;
    return c;
}

Component* Band::addDBText(const QString& name, const QString& field, const QRectF& rect, const QFont& font,
                           Qt::Alignment align, const QString& format) {
    Component* c = add(Component::DBText, name, rect);
    c->DataField = field;
    c->Font = font;
    c->Alignment = align;
    c->DisplayFormat = format;
    return c;
}

Component* Band::find(const QString& name) const {
    for (const auto& c : components)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

// Breaks text into lines no wider than `width`, measured with the given font. Runs of spaces
// shrink to one, and an empty paragraph still yields one empty line. With a width of 100, a space
// of 5 and words of 60 and 50, the sum of 115 is too wide and the second word starts a new line.
QStringList wrapText(const QString& text, const QFont& font, double width) {
    QStringList out;
    QFontMetricsF fm(font);
    const double space = fm.horizontalAdvance(QLatin1Char(' '));
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QString line;
        double lineWidth = 0;
        for (QString word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            double ww = fm.horizontalAdvance(word);
            if (!line.isEmpty() && lineWidth + space + ww <= width) {
                line += QLatin1Char(' ') + word;
                lineWidth += space + ww;
                continue;
            }
            if (!line.isEmpty()) out << line;
            // A word wider than the line is cut between characters.
            while (ww > width && word.size() > 1) {
                // Binary search for the longest prefix that fits. Ten characters of 10 units in a
                // width of 35: mid 5 is too wide, 3 fits, 4 is too wide, so 3 are cut off. The
                // search starts at 1, so a character wider than the line is still taken and the
                // loop moves on.
                int lo = 1, hi = int(word.size()) - 1;
                while (lo < hi) {
                    int mid = (lo + hi + 1) / 2;
                    if (fm.horizontalAdvance(word.left(mid)) <= width) lo = mid; else hi = mid - 1;
                }
                out << word.left(lo);
                word = word.mid(lo);
                ww = fm.horizontalAdvance(word);
            }
            // What is left of a cut word opens the next line, and following words may still join
            // it.
            line = word;
            lineWidth = ww;
        }
        out << line;
    }
    return out;
}

// ---------------------------------------------------------------- report

Report::Report(const QString& name) : Name(name) {}
Report::~Report() = default;

Band* Report::band(std::unique_ptr<Band>& b, BandKind kind, const QString& name) {
    // A band comes into being on first access, 10 mm high. Layout skips bands that were not
    // created, so calling an accessor such as Title() just to look adds that band to the report.
    if (!b) b = std::make_unique<Band>(kind, name, mm(10));
    return b.get();
}
Band* Report::Title() { return band(title_, BandKind::Title, QStringLiteral("ppTitleBand")); }
Band* Report::PageHeader() { return band(pageHeader_, BandKind::PageHeader, QStringLiteral("ppHeaderBand")); }
Band* Report::Detail() { return band(detail_, BandKind::Detail, QStringLiteral("ppDetailBand")); }
Band* Report::PageFooter() { return band(pageFooter_, BandKind::PageFooter, QStringLiteral("ppFooterBand")); }
Band* Report::Summary() { return band(summary_, BandKind::Summary, QStringLiteral("ppSummaryBand")); }

// Groups nest in the order they are added: the first is the outermost. Header and footer start
// with height 0 and take up no room until the caller sets one.
Group* Report::addGroup(const QString& name, const QString& breakField, bool keepTogether) {
    auto g = std::make_unique<Group>();
    g->Name = name;
    g->BreakName = breakField;
    g->KeepTogether = keepTogether;
    g->Header = std::make_unique<Band>(BandKind::GroupHeader, name + QStringLiteral("Header"), 0);
    g->Footer = std::make_unique<Band>(BandKind::GroupFooter, name + QStringLiteral("Footer"), 0);
    groups_.push_back(std::move(g));
    return groups_.back().get();
}

Component* Report::find(const QString& name) const {
    // Page-level bands are searched before the groups, and the first match wins when a name occurs
    // twice.
    for (const auto* b : {title_.get(), pageHeader_.get(), detail_.get(), pageFooter_.get(), summary_.get()})
        if (b)
            if (Component* c = b->find(name)) return c;
    for (const auto& g : groups_) {
        if (Component* c = g->Header->find(name)) return c;
        if (Component* c = g->Footer->find(name)) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------- layout

class Layout {
public:
    Layout(Report& r, Document& d) : r_(r), d_(d), q_(r.DataPipeline) {}

    // Fixes the page limits and break columns, clears the totals, then prints title, rows and
    // summary. Without rows the title and the summary still print.
    void run() {
        d_.pageSize = r_.PaperSize;
        top_ = r_.MarginTop;
        const double footerHeight = r_.pageFooter_ && r_.pageFooter_->Visible ? r_.pageFooter_->Height : 0;
        // The footer's room is reserved here from its height at this moment, before its
        // BeforePrint handler runs.
        bottom_ = r_.PaperSize.height() - r_.MarginBottom - footerHeight;
        rows_ = q_ && q_->Active() ? q_->rowCount() : 0;
        for (const auto& g : r_.groups_) {
            // -1 marks a break field the query does not have; sameGroup then ignores that level.
            int col = -1;
            if (q_ && q_->Active())
                if (oradb::Field* f = q_->FindField(g->BreakName)) col = f->Index;
            breakCols_.push_back(col);
        }
        collectCalcs();
        // Components outlive a run, so totals of an earlier Generate must go before the first page
        // header can show them.
        for (Component* c : calcs_) c->Value = 0;

        newPage();
        if (r_.title_) printBand(r_.title_.get());
        row_ = 0;
        if (rows_ > 0) {
            if (r_.groups_.empty()) {
                while (row_ < rows_) detailRow();
            } else {
                while (row_ < rows_) genGroup(0);
            }
            // The summary reads its fields from the last row.
            moveTo(rows_ - 1);
        }
        if (r_.summary_) printBand(r_.summary_.get());
        // newPage closes the page before it, so the last page has to get its footer here.
        finishPage();
        status(QStringLiteral("Página 1 de %1").arg(d_.pageCount()));
    }

private:
    // What restore needs to undo a group that is to be moved to a new page. The row is not part of
    // it: genGroup returns to its own start row. `atTop` says that nothing stood below the page
    // header yet, in which case a new page would give no more room.
    struct Checkpoint {
        size_t pages;
        size_t items;
        double y;
        bool atTop;
        std::vector<double> calcs;
    };

    void status(const QString& s) {
        if (r_.OnStatus) r_.OnStatus(s);
    }

    // Gathers the DBCalc components of the whole report, hidden ones included. The pointers are
    // borrowed from the bands, so components must not be removed while layout runs.
    void collectCalcs() {
        auto scan = [&](Band* b) {
            if (!b) return;
            for (auto& c : b->components)
                if (c->kind == Component::DBCalc) calcs_.push_back(c.get());
        };
        scan(r_.title_.get());
        scan(r_.pageHeader_.get());
        scan(r_.detail_.get());
        scan(r_.pageFooter_.get());
        scan(r_.summary_.get());
        for (auto& g : r_.groups_) {
            scan(g->Header.get());
            scan(g->Footer.get());
        }
    }

    void moveTo(int row) {
        if (!q_ || row < 0 || row >= rows_) return;
        // Rows count from 0 here, record numbers from 1.
        if (q_->currentRow() != row) q_->setRecNo(row + 1);
    }

    bool sameGroup(int level, int a, int b) const {
        // Outer levels are compared too, so an inner group ends when an outer value changes even
        // though its own stays the same: with break values (1, x) and (2, x) the second row starts
        // a new inner group. Groups are runs of adjacent rows, so the query must be sorted by the
        // break fields.
        for (int l = 0; l <= level; ++l) {
            int col = breakCols_[l];
            if (col < 0) continue;
            if (q_->cell(a, col) != q_->cell(b, col)) return false;
        }
        return true;
    }

    Checkpoint checkpoint() const {
        Checkpoint c{d_.pages.size(), d_.pages.back().items.size(), y_, y_ <= bodyTop_ + 0.01, {}};
        for (Component* k : calcs_) c.calcs.push_back(k->Value);
        return c;
    }

    void restore(const Checkpoint& c) {
        d_.pages.resize(c.pages);
        // Cutting the items back also removes the footer drawn when the page was left. The page
        // counts as open again so that the next newPage draws that footer anew.
        d_.pages.back().items.resize(c.items);
        y_ = c.y;
        r_.pageNo_ = int(c.pages);
        pageOpen_ = true;
        for (size_t i = 0; i < calcs_.size(); ++i) calcs_[i]->Value = c.calcs[i];
    }

    // Prints one group at this level, from row_ to the last row with the same break values,
    // calling itself for inner levels. On return row_ is the first row after the group.
    void genGroup(int level) {
        Group* g = r_.groups_[level].get();
        const int start = row_;
        Checkpoint cp = checkpoint();
        bool retried = false;
        for (;;) {
            const size_t startPage = d_.pages.size();
            // Reset comes before the header, so a total that resets on this group is still 0 there
            // and is complete in the footer.
            for (Component* c : calcs_)
                if (c->ResetGroup == g) c->Value = 0;
            row_ = start;
            moveTo(row_);
            printBand(g->Header.get());
            while (row_ < rows_ && sameGroup(level, start, row_)) {
                if (level + 1 < int(r_.groups_.size()))
                    genGroup(level + 1);
                else
                    detailRow();
            }
            moveTo(row_ - 1);  // footers show the group's last row
            printBand(g->Footer.get());
            // A group that begins halfway down page 3 and runs onto page 4 is undone, page 4 is
            // started afresh and the group is printed again from its first row. `retried` allows
            // this once; a group longer than a page then simply flows on. Band handlers run again
            // on the second pass, so they must tolerate seeing the same rows twice.
            if (g->KeepTogether && !retried && !cp.atTop && d_.pages.size() != startPage) {
                // The group did not fit where it began: move it whole to a new page.
                restore(cp);
                newPage();
                retried = true;
                continue;
            }
            break;
        }
    }

    void detailRow() {
        moveTo(row_);
        // Totals are updated before the band prints, so a calculation inside the detail band
        // includes its own row. Count takes in rows whatever the field holds, while sums skip
        // nulls. Without a detail band the totals still run.
        for (Component* c : calcs_) {
            if (c->Calc == Component::Count) {
                c->Value += 1;
            } else if (oradb::Field* f = q_->FindField(c->DataField)) {
                if (!f->IsNull()) c->Value += f->AsFloat();
            }
        }
        if (r_.detail_) printBand(r_.detail_.get());
        ++row_;
    }

    void newPage() {
        // The footer must be drawn before the new page is appended, because emitBand writes to the
        // last page in the list.
        finishPage();
        d_.pages.emplace_back();
        r_.pageNo_ = int(d_.pages.size());
        pageOpen_ = true;
        y_ = top_;
        status(QStringLiteral("Gerando página %1").arg(r_.pageNo_));
        // The header may not break: a header that did not fit would call newPage again without
        // end.
        if (r_.pageHeader_) printBand(r_.pageHeader_.get(), false);
        // Marks where the body begins; y_ still at this height means that the page holds nothing
        // but its header.
        bodyTop_ = y_;
    }

    void finishPage() {
        // Does nothing before the first page exists or once the footer is drawn.
        if (!pageOpen_) return;
        pageOpen_ = false;
        Band* f = r_.pageFooter_.get();
        if (!f || !f->Visible) return;
        if (f->BeforePrint) f->BeforePrint();
        // BeforePrint may have hidden the band, so visibility is tested again.
        if (!f->Visible) return;
        // The footer sits at the bottom margin, however far down the body reached.
        emitBand(f, r_.PaperSize.height() - r_.MarginBottom - f->Height, f->Height, nullptr, 0, 0);
        if (f->AfterPrint) f->AfterPrint();
    }

    // Wrapped lines of a stretching memo.
    struct MemoLines {
        // Null when the band has no stretching memo and so keeps its set height.
        Component* memo = nullptr;
        QStringList lines;
        double lineHeight = 0;
    };

    // Prints a band at y_ and moves y_ below it, starting new pages as needed. A band goes out
    // whole when it may not break, has no stretching memo or fits; otherwise its memo is split
    // over pages.
    void printBand(Band* b, bool mayBreak = true) {
        if (!b || !b->Visible) return;
        if (b->BeforePrint) b->BeforePrint();
        if (!b->Visible) return;
        MemoLines m;
        double height = b->Height;
        for (auto& c : b->components) {
            if (c->Visible && c->kind == Component::Memo && c->Stretch) {
                // One stretching memo per band is followed across pages: the last visible one.
                // Others are drawn wrapped inside their own frame.
                m.memo = c.get();
                QFontMetricsF fm(c->Font);
                m.lineHeight = fm.lineSpacing();
                m.lines.clear();
                for (const QString& l : c->Lines) m.lines += wrapText(l, c->Font, c->rect.width());
                // Keeps the designed gap below the memo. In a band 100 high with a memo from 20 to
                // 80, 10 lines of 12 give 20 + 120 + 20 = 160. A short text does not shrink the
                // band.
                height = std::max(height, c->rect.top() + m.lines.size() * m.lineHeight + (b->Height - c->rect.bottom()));
            }
        }
        if (!mayBreak) {
            emitBand(b, y_, height, m.memo, 0, int(m.lines.size()), &m.lines);
            y_ += height;
        } else if (!m.memo || y_ + height <= bottom_) {
            // On a page with nothing below its header the band stays even if it is too high, since
            // a new page would offer no more room and leave a blank one behind.
            if (y_ + height > bottom_ && y_ > bodyTop_ + 0.01) newPage();
            emitBand(b, y_, height, m.memo, 0, int(m.lines.size()), &m.lines);
            y_ += height;
        } else {
            // A growing memo runs on over as many pages as its lines need.
            const double memoTop = m.memo->rect.top();
            const double tail = std::max(0.0, b->Height - m.memo->rect.bottom());
            int first = 0;
            bool firstChunk = true;
            while (first < m.lines.size()) {
                // Lines that fit on the rest of the page: with bottom 1000, y 700, memo top 20,
                // tail 20 and lines of 100, 260 / 100 gives 2. The tiny addend keeps an exact
                // quotient from rounding down by one.
                int fit = int(std::floor((bottom_ - y_ - memoTop - tail) / m.lineHeight + 1e-9));
                if (fit <= 0 || (firstChunk && y_ + memoTop + m.lineHeight > bottom_)) {
                    if (y_ > bodyTop_ + 0.01) {
                        newPage();
                        continue;
                    }
                    // Even a fresh page has no room for a line; one is forced out so that the loop
                    // ends.
                    fit = 1;
                }
                fit = std::min<int>(fit, m.lines.size() - first);
                double h = memoTop + fit * m.lineHeight + tail;
                // The first part carries the band's other components and so takes at least the set
                // height. Later parts hold the memo alone.
                if (firstChunk) h = std::max(h, b->Height);
                emitBand(b, y_, h, m.memo, first, fit, &m.lines, !firstChunk);
                y_ += h;
                first += fit;
                firstChunk = false;
                if (first < m.lines.size()) newPage();
            }
        }
        if (b->AfterPrint) b->AfterPrint();
    }

    // Adds the band's visible components to the last page at height y. It neither checks the room
    // nor moves y_; that is the caller's part.
    void emitBand(Band* b, double y, double height, Component* memo, int first, int count,
                  const QStringList* lines = nullptr, bool memoOnly = false) {
        Page& page = d_.pages.back();
        const double x0 = r_.MarginLeft;
        for (auto& cp : b->components) {
            Component* c = cp.get();
            if (!c->Visible) continue;
            if (memoOnly && c != memo) continue;
            QRectF rect = c->rect.translated(x0, y);
            Item it;
            it.color = c->Color.rgba();
            switch (c->kind) {
                case Component::Label:
                case Component::DBText:
                case Component::DBCalc:
                case Component::SystemVariable: {
                    it.kind = Item::Text;
                    it.font = quint16(d_.fontIndex(c->Font));
                    it.align = int(c->Alignment);
                    it.rect = rect;
                    it.text = c->text(r_);
                    // Limited to page-number variables, so a label or a database value that
                    // happens to contain {PAGE} prints unchanged.
                    it.pageVars = c->kind == Component::SystemVariable && c->Var != Component::PrintDateTime;
                    if (c->Border) {
                        Item box;
                        box.kind = Item::Box;
                        box.rect = rect;
                        box.penWidth = float(c->PenWidth);
                        // The frame becomes an item of its own ahead of the text, and the text is
                        // drawn in by 2 points, 20 units, on either side.
                        page.items.push_back(box);
                        it.rect = rect.adjusted(pt(2), 0, -pt(2), 0);
                    }
                    page.items.push_back(std::move(it));
                    break;
                }
                case Component::Memo: {
                    it.kind = Item::Text;
                    it.font = quint16(d_.fontIndex(c->Font));
                    it.align = int(Qt::AlignLeft | Qt::AlignTop);
                    if (c == memo && lines) {
                        const double lh = QFontMetricsF(c->Font).lineSpacing();
                        for (int i = 0; i < count; ++i) {
                            Item li = it;
                            li.rect = QRectF(rect.left(), rect.top() + i * lh, rect.width(), lh);
                            li.text = lines->at(first + i);
                            page.items.push_back(std::move(li));
                        }
                    } else {
                        it.rect = rect;
                        // A memo that is not split is wrapped by the painter when the page is
                        // drawn.
                        it.align = int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
                        it.text = c->Lines.join(QLatin1Char('\n'));
                        page.items.push_back(std::move(it));
                    }
                    break;
                }
                case Component::Shape:
                    it.kind = Item::Box;
                    it.rect = rect;
                    it.penWidth = float(c->PenWidth);
                    page.items.push_back(std::move(it));
                    break;
                case Component::Line:
                    it.kind = Item::Line;
                    it.rect = rect;
                    it.penWidth = float(c->PenWidth);
                    page.items.push_back(std::move(it));
                    break;
                case Component::Image: {
                    if (!c->Picture || c->Picture->isNull()) break;
                    it.kind = Item::Image;
                    // A stretched picture fills its frame; otherwise it keeps its proportions.
                    if (!c->Stretch) {
                        QSizeF s = QSizeF(c->Picture->size()).scaled(rect.size(), Qt::KeepAspectRatio);
                        // The top left corner stays: a 400 x 200 picture in a 100 x 100 frame
                        // becomes 100 x 50 at the top of the frame.
                        rect.setSize(s);
                    }
                    it.rect = rect;
                    // One shared copy per picture state: pages keep a reference, not pixels.
                    if (!lastPicture_ || lastSource_ != c->Picture.get() || lastKey_ != c->Picture->cacheKey()) {
                        // The cache key changes when a picture's pixels do, so a handler that
                        // swaps the picture per row gets a new entry, while a logo repeated by
                        // itself on many pages keeps one.
                        lastPicture_ = std::make_shared<const QImage>(*c->Picture);
                        lastSource_ = c->Picture.get();
                        lastKey_ = c->Picture->cacheKey();
                    }
                    it.image = d_.imageIndex(lastPicture_);
                    page.items.push_back(std::move(it));
                    break;
                }
            }
        }
        (void)height;
    }

    Report& r_;
    Document& d_;
    oradb::Query* q_;
    std::vector<int> breakCols_;
    std::vector<Component*> calcs_;
    int rows_ = 0;
    int row_ = 0;
    // y_ is the next free height on the page, bottom_ the limit above the reserved footer.
    double top_ = 0, bottom_ = 0, y_ = 0, bodyTop_ = 0;
    bool pageOpen_ = false;
    std::shared_ptr<const QImage> lastPicture_;
    // Used for comparison, not to reach the picture.
    const QImage* lastSource_ = nullptr;
    qint64 lastKey_ = 0;
};

std::shared_ptr<Document> Report::Generate() {
    // Taken once per run, so that the same print time appears on all pages.
    printTime_ = platform::clock::Now();
    if (BeforePrint) BeforePrint();
    auto doc = std::make_shared<Document>();
    Layout(*this, *doc).run();
    // Stored after layout has finished: if a run throws, the previous document stays in place.
    doc_ = doc;
    return doc;
}

bool Report::PrintToPrinter(QPrinter& printer, bool withDialog) {
    // Reuses the last generated document; after a change to data or bands, Generate must be called
    // first for it to show.
    std::shared_ptr<Document> doc = doc_ ? doc_ : Generate();
    if (withDialog) {
        QPrintDialog dlg(&printer);
        dlg.setObjectName(QStringLiteral("PrintDialog"));
        dlg.setOption(QAbstractPrintDialog::PrintToFile, AllowPrintToFile);
        dlg.setMinMax(1, std::max(1, doc->pageCount()));
        if (platform::showModal(&dlg) != QDialog::Accepted) return false;
    }
    // 0 and 0 stand for the whole document; printDocument takes the printer's page numbers as they
    // are, counted from 1.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    if (OnStatus) OnStatus(QStringLiteral("Imprimindo..."));
    printDocument(*doc, printer, from, to);
    if (OnStatus) OnStatus(QStringLiteral("Impressão concluída"));
    return true;
}

// Chooses the output by DeviceType, ignoring case; a value other than PDFFile or Printer means the
// screen. The document is laid out anew in each case.
void Report::Print() {
    if (DeviceType.compare(QStringLiteral("PDFFile"), Qt::CaseInsensitive) == 0) {
        std::shared_ptr<Document> doc = Generate();
        if (ShowPrintDialog) {
            // The print dialog of a file device only confirms; the file is TextFileName.
            QPrinter printer(QPrinter::HighResolution);
            QPrintDialog dlg(&printer);
            dlg.setObjectName(QStringLiteral("PrintDialog"));
            if (platform::showModal(&dlg) != QDialog::Accepted) return;
        }
        writePdf(*doc, TextFileName, Name);
    } else if (DeviceType.compare(QStringLiteral("Printer"), Qt::CaseInsensitive) == 0) {
        // Leaves a fresh document for PrintToPrinter, which would otherwise reuse an older one.
        Generate();
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(Name);
        PrintToPrinter(printer, ShowPrintDialog);
    } else {
        Generate();
        if (ScreenPreview) ScreenPreview(*this);
    }
}

}  // namespace report
