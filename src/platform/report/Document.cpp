/*
 * Draws laid-out pages through a QPainter and sends them to a printer or a PDF file. Layout code
 * fills the display lists and calls fontIndex and imageIndex so that items can share fonts and
 * pictures. Both outputs go through paintPages, which scales layout units to the device and has
 * render draw one page after another. Item coordinates already include the margins, so both
 * devices are set up for the full A4 sheet.
 */
#include "platform/report/Document.h"

#include "platform/app/Exception.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

namespace report {

// One font pixel is one layout unit, so 8 points become 80 pixels and 8.25 points round to 83.
// Text widths measured with this font are therefore in the same units as the item rectangles.
QFont reportFont(const QString& family, double points, bool bold, bool italic) {
    QFont f(family);
    f.setPixelSize(int(std::lround(points * 10.0)));
    f.setBold(bold);
    f.setItalic(italic);
    // Unhinted metrics: text measured at layout time keeps its width on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No shaping: no ligatures, so the text of a PDF reads back letter by letter.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return f;
}

int Document::fontIndex(const QFont& f) {
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f) return int(i);
    fonts.push_back(f);
    return int(fonts.size() - 1);
}

// Compares pointers, not pixels: two separate copies of one picture get two entries, so a caller
// must pass the same shared pointer again to reuse an entry.
int Document::imageIndex(const std::shared_ptr<const QImage>& img) {
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] == img) return int(i);
    images.push_back(img);
    return int(images.size() - 1);
}

// Counts reserved capacity rather than used length; fonts and image pixels are left out.
size_t Document::approximateBytes() const {
    size_t n = sizeof(*this);
    for (const Page& p : pages) {
        n += sizeof(Page) + p.items.capacity() * sizeof(Item);
        for (const Item& it : p.items) n += size_t(it.text.capacity()) * sizeof(QChar);
    }
    return n;
}

QString Document::fillVars(const QString& text, int page) const {
    QString t = text;
    // The closing brace keeps {PAGE} from matching inside {PAGES}, so the order of the two
    // replacements does not matter.
    t.replace(QStringLiteral("{PAGE}"), QString::number(page + 1));
    t.replace(QStringLiteral("{PAGES}"), QString::number(pageCount()));
    return t;
}

void Document::render(QPainter& p, int page) const {
    if (page < 0 || page >= pageCount()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Item& it : pages[page].items) {
        switch (it.kind) {
            case Item::Text: {
                p.setFont(fonts.at(it.font));
                p.setPen(QColor::fromRgba(it.color));
                p.drawText(it.rect, it.align, it.pageVars ? fillVars(it.text, page) : it.text);
                break;
            }
            case Item::Line: {
                QPen pen(QColor::fromRgba(it.color));
                pen.setWidthF(it.penWidth > 0 ? it.penWidth : 1);
                p.setPen(pen);
                // Drawn from corner to corner: a rectangle of zero height gives a horizontal rule,
                // one of zero width a vertical rule.
                p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
                break;
            }
            case Item::Box: {
                // The fill goes first, so that it cannot cover the inner half of the border.
                if (qAlpha(it.fill) != 0) p.fillRect(it.rect, QColor::fromRgba(it.fill));
                if (it.penWidth > 0) {
                    QPen pen(QColor::fromRgba(it.color));
                    pen.setWidthF(it.penWidth);
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(it.rect);
                }
                break;
            }
            case Item::Image: {
                if (it.image >= 0 && it.image < int(images.size()) && images[it.image] && !images[it.image]->isNull())
                    p.drawImage(it.rect, *images[it.image]);
                break;
            }
        }
    }
    p.restore();
}

QString Document::pageText(int page) const {
    QString t;
    if (page < 0 || page >= pageCount()) return t;
    // Lines come out in the order the items were added, not by their position on the page.
    for (const Item& it : pages[page].items)
        if (it.kind == Item::Text) t += (it.pageVars ? fillVars(it.text, page) : it.text) + QLatin1Char('\n');
    return t;
}

namespace {
void paintPages(const Document& doc, QPagedPaintDevice& dev, QPainter& p, double scale, int from, int to) {
    for (int i = from; i <= to; ++i) {
        // The device already stands on its first page once the painter has begun, so the first
        // page of the range needs no newPage().
        if (i > from) dev.newPage();
        // Without save and restore the scale would multiply from page to page.
        p.save();
        p.scale(scale, scale);
        doc.render(p, i);
        p.restore();
    }
}
}  // namespace

void printDocument(const Document& doc, QPrinter& printer, int fromPage, int toPage) {
    if (doc.pageCount() == 0) return;
    // Turns the 1-based range into 0-based indexes, with 0 meaning an open end. For 5 pages, 2 to
    // 9 becomes 1 to 4; 7 to 9 becomes 6 to 4 and returns before a print job is started.
    int from = fromPage > 0 ? fromPage - 1 : 0;
    int to = toPage > 0 ? std::min(toPage, doc.pageCount()) - 1 : doc.pageCount() - 1;
    if (from > to) return;
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer)) throw platform::Exception(QStringLiteral("Não foi possível iniciar a impressão."));
    paintPages(doc, printer, p, printer.resolution() / kUnitsPerInch, from, to);
    p.end();
}

void writePdf(const Document& doc, const QString& fileName, const QString& title) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::Exception(QStringLiteral("Não foi possível criar o arquivo ") + fileName + QStringLiteral(": ") +
                                  file.errorString());
    {
        // The inner block destroys the painter and the writer before the file below them is
        // closed.
        QPdfWriter w(&file);
        // At 720 dots per inch one device pixel is one layout unit, hence the scale of 1.0 passed
        // to paintPages.
        w.setResolution(int(kUnitsPerInch));
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        w.setCreator(QStringLiteral("Vorka - Sistemas Corporativos"));
        if (!title.isEmpty()) w.setTitle(title);
        QPainter p;
        if (!p.begin(&w)) throw platform::Exception(QStringLiteral("Não foi possível gerar o arquivo ") + fileName);
        if (doc.pageCount() > 0) paintPages(doc, w, p, 1.0, 0, doc.pageCount() - 1);
        p.end();
    }
    file.close();
}

}  // namespace report
