#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace reelnook {

// The small band layout the printouts are made with. A report template is a list of bands (a title
// printed once at the top of the first page, a group header printed whenever the group value changes,
// a master data band per row, a master footer after the last row, and a page footer at the bottom of
// every page) with texts, lines and pictures placed in template units of 1/96 inch. Preparing the
// report fills the texts from the rows and lets the bands flow down the pages; the prepared pages are
// then painted with QPainter onto any paint device: the print preview, a printer or a PDF file.

// One unit of a template is 1/96 inch.
constexpr qreal kUnitsPerInch = 96.0;

// ReportTitle opens the first page; PageHeader opens every page after it; PageOverlay is drawn on
// every page at its items' own places, behind everything else (its height is not used).
enum class BandKind { ReportTitle, GroupHeader, MasterData, MasterFooter, PageFooter, PageHeader, PageOverlay };

struct TReportFont
{
    // The family the template names; reportFontFamily() maps it to one the machine has.
    QString family = QStringLiteral("Times New Roman");
    qreal pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
};

struct TReportItem
{
    enum class Kind { Text, Line, Picture };
    Kind kind = Kind::Text;
    QString name;
    // Relative to the top of the band, in units.
    QRectF box;
    // Text: may hold tags that preparing replaces: "[DATE]" (the date of printing in the short date
    // format), "[CURRENT#]" (the running number of the row), "[PAGE#]" (the page number, replaced when
    // the page is painted) and "[dmSource.QUERY."Field"]" (the field of the current row; null values
    // print as empty text).
    QString text;
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    // A black line of this width along the bottom edge of the box (0: none).
    qreal bottomLine = 0;
    // How a time field is written ("h:mm"); other fields are written as their text.
    QString timeFormat = QStringLiteral("h:mm");
    // Line: a black line across the box of this width.
    qreal lineWidth = 1;
    // Picture: drawn into the box, stretched with its aspect ratio kept, from the box's top left.
    QImage picture;
};

struct TReportBand
{
    BandKind kind = BandKind::MasterData;
    qreal height = 0;
    QList<TReportItem> items;
};

struct TReportTemplate
{
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The printable area of an A4 page the template was laid out on, in units; it is centred on the
    // page when the report is written to a file.
    QSizeF printableArea;
    QList<TReportBand> bands;
    // The field whose change of value starts a new group (prints the group header).
    QString groupField;
};

// The rows a report runs over.
struct TReportRows
{
    int count = 0;
    std::function<QVariant(int row, const QString& field)> value;
};

// Maps a family a template names to a metric-compatible one the machine has ("Times New Roman Cyr" and
// "Times New Roman" to "Liberation Serif"), so that texts fit their boxes as they were designed.
QString reportFontFamily(const QString& family);

// A report with its bands placed on pages and their texts filled in.
class TPreparedReport
{
public:
    struct PlacedItem
    {
        TReportItem item; // text filled in, box on the page (units from the printable area's top left)
    };
    struct Page
    {
        QList<PlacedItem> items;
    };

    TPreparedReport() = default;
    TPreparedReport(const TReportTemplate& tmpl, const TReportRows& rows, const QDate& printed, const QLocale& locale);

    int pageCount() const { return int(m_pages.size()); }
    const Page& page(int index) const { return m_pages[index]; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    QSizeF printableArea() const { return m_printableArea; }
    // The A4 page layout with the printable area centred on the page.
    QPageLayout pageLayout() const;

    // Paints one page onto the painter's device, with the painter's origin at the top left of the
    // printable area; the device's resolution sets the scale.
    void paintPage(QPainter& painter, int index) const;
    // Paints every page, starting a new page of the device between them.
    void paint(QPagedPaintDevice& device) const;
    // Writes the pages to a PDF file; throws Error when the file cannot be written.
    void writePdf(const QString& path, const QString& title) const;

private:
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QSizeF m_printableArea;
    QList<Page> m_pages;
};

} // namespace reelnook
