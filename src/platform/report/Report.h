#pragma once
// Banded report engine: a report made of bands (title, page header, group headers and footers
// with break fields and keep-together, detail, page footer, summary) driven by an oradb::Query.
// Bands fire BeforePrint / AfterPrint, in which screens set texts, visibility and memo lines.
// The engine lays the pages out as a Document (display lists) and sends it to the screen, a
// printer or a PDF file according to DeviceType ("Screen", "Printer", "PDFFile").
#include "platform/report/Document.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace oradb {
class Query;
}

namespace report {

class Band;
class Group;
class Report;

// One printable component of a band. Positions are layout units relative to the band's top-left
// corner inside the page margins.
class Component {
public:
    enum Kind { Label, DBText, DBCalc, Memo, Shape, Line, Image, SystemVariable };
    enum CalcType { Sum, Count };
    enum VarType { PrintDateTime, PageNumber, PageNofM, PageSetDesc };

    Component(Kind kind, const QString& name) : kind(kind), Name(name) {}

    Kind kind;
    QString Name;
    QRectF rect;
    QFont Font = reportFont();
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool Visible = true;
    QColor Color = Qt::black;
    int Tag = 0;

    QString Caption;             // Label
    QString DataField;           // DBText / DBCalc
    QString DisplayFormat;       // FormatFloat mask of numbers
    QStringList Lines;           // Memo: its lines; each wraps at the memo's width
    bool Stretch = false;        // Memo grows downwards; Image scales to its rectangle
    double PenWidth = pt(0.5);   // Shape / Line
    bool Border = false;         // Label drawn in a box
    std::shared_ptr<QImage> Picture = std::make_shared<QImage>();  // Image
    CalcType Calc = Sum;         // DBCalc
    Group* ResetGroup = nullptr; // DBCalc: null = over the whole report
    VarType Var = PrintDateTime; // SystemVariable

    double Value = 0;            // DBCalc running value

    // The text this component prints (label caption, field value, sum, variable).
    QString text(const Report& r) const;
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class Band {
public:
    Band(BandKind kind, const QString& name, double height) : kind(kind), Name(name), Height(height) {}

    BandKind kind;
    QString Name;
    double Height;
    bool Visible = true;
    std::vector<std::unique_ptr<Component>> components;
    std::function<void()> BeforePrint, AfterPrint;

    Component* add(Component::Kind kind, const QString& name, const QRectF& rect);
    Component* addLabel(const QString& name, const QString& caption, const QRectF& rect, const QFont& font = reportFont(),
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    Component* addDBText(const QString& name, const QString& field, const QRectF& rect, const QFont& font = reportFont(),
                         Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, const QString& format = QString());
    Component* find(const QString& name) const;
};

class Group {
public:
    QString Name;
    QString BreakName;  // field whose change starts a new group
    bool KeepTogether = false;
    std::unique_ptr<Band> Header;
    std::unique_ptr<Band> Footer;
};

class Report {
public:
    explicit Report(const QString& name = QString());
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString Name;
    oradb::Query* DataPipeline = nullptr;
    QSizeF PaperSize{mm(210), mm(297)};
    double MarginLeft = mm(6.35), MarginTop = mm(6.35), MarginRight = mm(6.35), MarginBottom = mm(6.35);

    // Output.
    QString DeviceType = QStringLiteral("Screen");
    QString TextFileName;
    bool ShowPrintDialog = true;
    bool AllowPrintToFile = false;
    QString DefaultFileDeviceType = QStringLiteral("PDF");

    std::function<void()> BeforePrint;
    // Status text while pages are laid out and printed ("Gerando página 3"...).
    std::function<void(const QString&)> OnStatus;

    Band* Title();
    Band* PageHeader();
    Band* Detail();
    Band* PageFooter();
    Band* Summary();
    // Groups are nested in the order they are added (first = outermost).
    Group* addGroup(const QString& name, const QString& breakField, bool keepTogether = false);
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }
    Component* find(const QString& name) const;  // in any band

    // Lays the pages out from the pipeline's rows (BeforePrint first). The pipeline must be open.
    std::shared_ptr<Document> Generate();
    // The pages of the last generation (null before the first).
    std::shared_ptr<Document> document() const { return doc_; }

    // Sends the report to its device: "Printer" (through the print dialog when ShowPrintDialog),
    // "PDFFile" (into TextFileName), "Screen" (through the screen preview hook).
    void Print();
    // Printing to a printer: the print dialog (when asked) then the pages. Returns false when the
    // dialog was cancelled.
    bool PrintToPrinter(QPrinter& printer, bool withDialog);

    // Shows a report sent to "Screen"; installed by the preview form of the screens.
    static std::function<void(Report&)> ScreenPreview;

    // Current page numbers while laying out (for events).
    int AbsolutePageNo() const { return pageNo_; }
    // Date and time of the last generation (the print date of the pages).
    double PrintTime() const { return printTime_; }

private:
    friend class Layout;
    Band* band(std::unique_ptr<Band>& b, BandKind kind, const QString& name);
    std::unique_ptr<Band> title_, pageHeader_, detail_, pageFooter_, summary_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::shared_ptr<Document> doc_;
    int pageNo_ = 0;
    double printTime_ = 0;
};

// Wraps one text into lines no wider than `width` (layout units), breaking at blanks; a word
// wider than the line is broken between characters.
QStringList wrapText(const QString& text, const QFont& font, double width);

}  // namespace report
