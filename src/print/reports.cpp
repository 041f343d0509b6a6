/*
 * Builds the cover and disk-list templates in code and prepares them from the data module's
 * queries. RowsOf adapts a data set into report rows, reading fields by name. The prepare
 * functions reopen their query, then hand the template and rows to TPreparedReport, whose
 * constructor reads all the rows at once. The rows hold a reference to the data set, so they must
 * not be used once the data set is gone.
 */
#include "print/reports.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

// reportFontFamily maps both names to the same metric-compatible family.
const QString kCyr = QStringLiteral("Times New Roman Cyr");
const QString kTimes = QStringLiteral("Times New Roman");

// Filled positionally as {family, size, bold, color, alignment}. Trailing members that are left
// out keep the defaults given here.
struct Style
{
    QString family;
    qreal pointSize;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

// A text item in template units. Word wrap, bottom line and time format keep the TReportItem
// defaults.
TReportItem memo(const char* name, qreal x, qreal y, qreal w, qreal h, const QString& text, const Style& s)
{
    TReportItem item;
    item.kind = TReportItem::Kind::Text;
    item.name = QLatin1String(name);
    item.box = QRectF(x, y, w, h);
    item.text = text;
    item.font = TReportFont{s.family, s.pointSize, s.bold, s.color};
    item.alignment = s.alignment;
    return item;
}

// Builds a field tag in the form Filler recognises: field("qwCover", "Name") gives
// [dmSource.qwCover."Name"].
QString field(const char* query, const char* name)
{
    return QStringLiteral("[dmSource.%1.\"%2\"]").arg(QLatin1String(query), QLatin1String(name));
}

QImage sleevePicture()
{
    // Loaded once from the program's resources. Later calls return the same image.
    static const QImage picture(QStringLiteral(":/print/sleeve.png"));
    return picture;
}

const Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

} // namespace

TReportTemplate CoverTemplate()
{
    TReportTemplate t;
    t.orientation = QPageLayout::Landscape;
    // Landscape A4, in units of 1/96 inch.
    t.printableArea = QSizeF(1064, 756);

    const QColor white = Qt::white;
    // The sleeve's outline is on every page of a cover, and each page after the first opens with the
    // disk's data as the first does, so that a long list is printed on sleeves of the same disk.
    TReportBand sleeve{BandKind::PageOverlay, 0, {}};
    TReportItem picture;
    picture.kind = TReportItem::Kind::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.box = QRectF(18, 18, 938, 565);
    picture.picture = sleevePicture();
    sleeve.items << picture;
    TReportBand title{BandKind::ReportTitle, 237, {}};
    title.items << memo("Memo1", 214, 151, 289, 78, field("qwCover", "Name"),
                        {kCyr, 18, true, Qt::black, Qt::AlignCenter})
                << memo("Memo2", 404, 129, 96, 18, QStringLiteral("[DATE]"), {kTimes, 12, true, Qt::black, kRight})
                << memo("Memo7", 135, 175, 58, 31, field("qwCover", "Number"), {kCyr, 20, true, white, Qt::AlignCenter})
                << memo("Memo9", 162, 105, 144, 18, field("qwCover", "TypeDisk"), {kCyr, 12, true, white, kCentred});
    // A copy of the title, so every later page repeats the disk's data at the same height of 237.
    TReportBand pageHeader = title;
    pageHeader.kind = BandKind::PageHeader;

    // A movie's line and its genres' line under it, within the band.
    TReportBand data{BandKind::MasterData, 30, {}};
    TReportItem movie = memo("Memo3", 137, 1, 316, 18, field("qwCover", "NameMain"), {kCyr, 12});
    // A line under the movie's title.
    movie.bottomLine = 1;
    // The row number's box is only 16 units wide; paintPage shrinks a number such as "10." that
    // does not fit.
    data.items << memo("Memo5", 118, 1, 16, 18, QStringLiteral("[CURRENT#]."), {kTimes, 12}) << movie
               << memo("Memo4", 454, 1, 38, 18, field("qwCover", "LengthFilm"), {kTimes, 12})
               << memo("Memo8", 149, 18, 306, 12, field("qwCover", "Genres"),
                       {kCyr, 8, false, Qt::black, Qt::AlignRight | Qt::AlignVCenter});

    // An empty footer: it is placed only when it fits on the current page.
    TReportBand footer{BandKind::MasterFooter, 40, {}};

    // Content stops at 756 − 296 = 460. After the 237-unit title or header, 30-unit rows fit seven
    // to a page (237 + 7 × 30 = 447, an eighth would reach 477).
    TReportBand pageFooter{BandKind::PageFooter, 296, {}};
    pageFooter.items << memo("Memo6", 110, 1, 188, 20, field("qwCover", "Category"), {kCyr, 12, true})
                     << memo("Memo10", 290, 26, 144, 18, field("qwCover", "Firm"), {kCyr, 12, true, white, kCentred});

    // Band order in this list does not matter; findBand looks each kind up.
    t.bands = {sleeve, title, pageHeader, data, footer, pageFooter};
    return t;
}

TReportTemplate ReportDisksTemplate()
{
    TReportTemplate t;
    t.orientation = QPageLayout::Portrait;
    t.printableArea = QSizeF(756, 1064);
    // A heading is printed each time the disk's Id changes between neighbouring rows.
    t.groupField = QStringLiteral("Id");

    TReportBand title{BandKind::ReportTitle, 40, {}};
    // The title is the same in every interface language.
    title.items << memo("Memo7", 270, 6, 198, 22, QStringLiteral("LIST DISKS"), {kCyr, 14, true, Qt::black, kCentred})
                << memo("Memo8", 620, 18, 108, 20, QStringLiteral("[DATE]"), {kCyr, 10, false, Qt::black, kCentred});

    TReportBand header{BandKind::GroupHeader, 25, {}};
    header.items
        << memo("Memo1", 35, 6, 36, 18, field("qwReportDisks", "Number"), {kCyr, 12, true})
        << memo("Memo3", 77, 6, 86, 18, field("qwReportDisks", "TypeDisk"), {kCyr, 12, true, Qt::black, kCentred})
        << memo("Memo2", 166, 6, 422, 18, field("qwReportDisks", "Name"), {kCyr, 12, true, Qt::black, kCentred})
        << memo("Memo10", 594, 6, 126, 18, field("qwReportDisks", "Category"), {kCyr, 12, true, Qt::black, kRight});

    TReportBand data{BandKind::MasterData, 19, {}};
    data.items << memo("Memo4", 36, 0, 396, 17, field("qwReportDisks", "NameMain"), {kCyr, 10})
               << memo("Memo5", 432, 0, 216, 17, field("qwReportDisks", "Genres"), {kCyr, 10, false, Qt::black, kRight})
               << memo("Memo6", 648, 0, 72, 17, field("qwReportDisks", "LengthFilm"),
                       {kCyr, 10, false, Qt::black, kRight});

    TReportBand footer{BandKind::MasterFooter, 4, {}};
    TReportItem line;
    line.kind = TReportItem::Kind::Line;
    line.name = QStringLiteral("Line2");
    // Zero height: a Line item draws along its box's top, 2 units down in the footer.
    line.box = QRectF(36, 2, 684, 0);
    line.lineWidth = 2;
    footer.items << line;

    TReportBand pageFooter{BandKind::PageFooter, 27, {}};
    pageFooter.items << memo("Memo9", 324, 10, 108, 15, QStringLiteral("[PAGE#]"),
                             {kCyr, 10, false, Qt::black, kCentred});

    // There is no page header, so later pages start straight with data rows.
    t.bands = {title, header, data, footer, pageFooter};
    return t;
}

TReportRows RowsOf(const TDataSet& ds)
{
    TReportRows rows;
    // An inactive data set gives no rows, so value is never called for it.
    rows.count = ds.isActive() ? ds.recordCount() : 0;
    rows.value = [&ds](int row, const QString& name) {
        const int index = ds.fieldIndex(name);
        // An unknown field throws Error, which leaves the TPreparedReport constructor and cancels
        // the preparation.
        if (index < 0)
            throw Error(TR("The report names the unknown field \"%1\".").arg(name));
        return ds.value(row, index);
    };
    return rows;
}

TPreparedReport PrepareCover(TdmSource& dm, const QVariant& diskId, const QDate& printed, const QLocale& locale)
{
    TDataSet* q = dm.qwCover;
    // Closed before the parameter is set, so opening reads the rows again for this disk.
    q->close();
    q->setParam(QStringLiteral(":ID"), diskId);
    q->open();
    return TPreparedReport(CoverTemplate(), RowsOf(*q), printed, locale);
}

TPreparedReport PrepareReportDisks(TdmSource& dm, const QDate& printed, const QLocale& locale)
{
    TDataSet* q = dm.qwReportDisks;
    q->close();
    // Reopened so the list reflects the data as it is now.
    q->open();
    return TPreparedReport(ReportDisksTemplate(), RowsOf(*q), printed, locale);
}

} // namespace reelnook
