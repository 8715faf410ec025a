#pragma once
// Laid-out report pages as display lists: each page is a short list of text runs, lines, boxes
// and images in layout units (1/720 inch, a tenth of a point). Pages are rendered on demand to
// any QPainter (viewer, printer, PDF); no page is ever kept as a picture.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace report {

constexpr double kUnitsPerInch = 720.0;
inline double mm(double v) { return v * kUnitsPerInch / 25.4; }
inline double pt(double v) { return v * 10.0; }

// A font of the report: sizes in points, turned into a pixel size in layout units so that text
// measures the same on every device.
QFont reportFont(const QString& family = QStringLiteral("Arial"), double points = 8, bool bold = false,
                 bool italic = false);

struct Item {
    enum Kind : quint8 { Text, Line, Box, Image };
    Kind kind = Text;
    bool pageVars = false;  // text holds {PAGE} / {PAGES}, filled in when rendered
    quint16 font = 0;       // index into Document::fonts
    qint32 align = 0;       // Qt::Alignment of a text
    qint32 image = -1;      // index into Document::images
    float penWidth = 0;     // line and box border; 0 = no border
    QRgb color = 0xff000000;
    QRgb fill = 0;          // box fill, 0 = none
    QRectF rect;            // absolute on the page, layout units
    QString text;
};

struct Page {
    std::vector<Item> items;
};

class Document {
public:
    QSizeF pageSize{mm(210), mm(297)};  // A4 portrait
    std::vector<Page> pages;
    std::vector<QFont> fonts;
    std::vector<std::shared_ptr<const QImage>> images;

    int pageCount() const { return int(pages.size()); }
    int fontIndex(const QFont& f);
    int imageIndex(const std::shared_ptr<const QImage>& img);
    // Bytes held by the display lists (for the memory checks of the benchmark).
    size_t approximateBytes() const;

    // Draws page `page` (0-based) with the painter's current transform mapping layout units to
    // the device (callers scale by device dpi / kUnitsPerInch).
    void render(QPainter& p, int page) const;
    // Page text with the page variables filled in (tests and the text export read it).
    QString pageText(int page) const;

private:
    QString fillVars(const QString& text, int page) const;
};

// Renders every page (or the range from..to, 1-based, inclusive) to a printer already set up.
void printDocument(const Document& doc, QPrinter& printer, int fromPage = 0, int toPage = 0);
// Writes the pages into a PDF file; raises platform::Exception when the file cannot be written.
void writePdf(const Document& doc, const QString& fileName, const QString& title = QString());

}  // namespace report
