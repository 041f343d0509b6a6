/*
 * Turns a report template and its rows into laid-out pages, then paints those pages onto any paged
 * device or a PDF file. The constructor runs the bands in order: the title, then for each row a
 * group header when the group value changes and a data band, then the master footer. A running y
 * places each band, and a new page starts above the page footer. Page footer and overlay items are
 * then added to every page. A Filler fills the tags of each text from the current row, except
 * "[PAGE#]", which stays as a marker until paintPage() knows the page number.
 */
#include "print/bandreport.h"

#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"

#include <QDate>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTime>

#include <algorithm>

namespace reelnook {

namespace {

const QString kPageTag = QStringLiteral("[PAGE#]");
// Template units to PDF points: 72 / 96 = 0.75 point per unit, used by pageLayout().
constexpr qreal kPointsPerUnit = 72.0 / kUnitsPerInch;

// Returns the first band of the kind, so a second band of the same kind is ignored. Null means the
// template has no such band, and callers then skip it.
const TReportBand* findBand(const TReportTemplate& t, BandKind kind)
{
    for (const TReportBand& b : t.bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Times, and the time part of date-times, use the item's timeFormat (the date is dropped). Null or
// invalid values give empty text.
QString fieldText(const QVariant& v, const TReportItem& item)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime().toString(item.timeFormat);
    case QMetaType::QDateTime:
        return v.toDateTime().time().toString(item.timeFormat);
    default:
        return v.toString();
    }
}

// One row's view of the tags of a text.
struct Filler
{
    // Held by reference: the rows must outlive the Filler, as they do within the constructor.
    const TReportRows& rows;
    QString date;
    int row = -1;    // -1: no current row
    int current = 0; // the running number of the row

    // Copies the text between tags and replaces each tag in turn. With current 3, "[CURRENT#]."
    // gives "3.". A tag it does not know is copied as it stands, brackets included, so a stray
    // "[x]" survives.
    QString fill(const TReportItem& item) const
    {
        static const QRegularExpression tag(QStringLiteral("\\[([^\\[\\]]*)\\]"));
        // Only the quoted last part is used as the field name: "dmSource.qwCover.\"Name\"" asks
        // rows.value for "Name". The first two parts just have to be words.
        static const QRegularExpression field(QStringLiteral("^\\w+\\.\\w+\\.\"([^\"]+)\"$"));
        QString out;
        qsizetype from = 0;
        for (auto it = tag.globalMatch(item.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(item.text).mid(from, m.capturedStart() - from);
            from = m.capturedEnd();
            const QString name = m.captured(1);
            if (name == QLatin1String("DATE")) {
                out += date;
            } else if (name == QLatin1String("CURRENT#")) {
                out += QString::number(current);
            } else if (name == QLatin1String("PAGE#")) {
                out += kPageTag; // known only when the page is painted
            } else if (const auto f = field.match(name); f.hasMatch()) {
                // With no current row (-1) or no value function, a field tag prints as nothing.
                if (row >= 0 && rows.value)
                    out += fieldText(rows.value(row, f.captured(1)), item);
            } else {
                out += m.captured(0);
            }
        }
        // The tail after the last tag, or the whole text when there is none.
        out += QStringView(item.text).mid(from);
        return out;
    }
};

// The lines a text takes in its box: wrapped at word boundaries (or anywhere in a word longer than the
// box), as many as have their baseline within the box; the last shown one ends in an ellipsis when
// more text follows.
QStringList boxLines(const QString& text, const QFont& font, QPaintDevice* device, qreal width, qreal height,
                     bool wordWrap)
{
    const QFontMetricsF fm(font, device);
    QString flat = text;
    // CRLF must be replaced before the lone CR and LF, or it would become two separators and leave
    // an empty line.
    flat.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    flat.replace(QLatin1Char('\r'), QChar::LineSeparator);
    // Trims trailing spaces and separators so they neither take width nor count when a line is
    // aligned right or centred.
    auto chopSpaces = [](QString& l) {
        while (!l.isEmpty() && (l.back().isSpace() || l.back() == QChar::LineSeparator))
            l.chop(1);
    };
    // Most texts fit on one line: they need no layout.
    if (!flat.contains(QChar::LineSeparator) && fm.horizontalAdvance(flat) <= width) {
        chopSpaces(flat);
        return {flat};
    }
    QTextLayout layout(flat, font, device);
    QTextOption option;
    // Without word wrap, lines break only at the separators put in above.
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    QStringList lines;
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line's start in the flat text is kept so the ellipsis step can rebuild the last
        // shown line from there.
        starts << line.textStart();
        lines << flat.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    int fit = 0;
    // A line counts as shown while its baseline (index × height + ascent) stays within the box;
    // 0.01 absorbs rounding. With height 14, ascent 11 and box height 30, the baselines fall at
    // 11, 25 and 39, so two lines fit.
    while (fit < lines.size() && fit * fm.height() + fm.ascent() <= height + 0.01)
        ++fit;
    // At least one line is kept, even when the box is too low for its baseline; an empty layout
    // stays empty.
    fit = qMax(fit, qMin(1, int(lines.size())));
    for (QString& l : lines)
        chopSpaces(l);
    if (fit < lines.size()) {
        // The last line shown takes as many whole words of the rest as fit before an ellipsis.
        QString rest = flat.mid(starts[fit - 1]);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString ellipsis = QStringLiteral("\u2026");
        QString last;
        // Greedy fill: words are added until the next one would no longer fit together with " …".
        for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = last.isEmpty() ? word : last + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(longer + QLatin1Char(' ') + ellipsis) > width)
                break;
            last = longer;
        }
        // When not even the first word fits before the ellipsis, Qt elides inside the text
        // instead.
        lines[fit - 1] = last.isEmpty() ? fm.elidedText(rest.simplified(), Qt::ElideRight, width)
                                        : last + QLatin1Char(' ') + ellipsis;
        lines = lines.mid(0, fit);
    }
    return lines;
}

} // namespace

// Matches case-insensitively against the aliases. Any other family is returned as it stands.
QString reportFontFamily(const QString& family)
{
    struct Alias
    {
        const char* name;
        const char* metricCompatible;
    };
    static const Alias aliases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Times New Roman Cyr", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Arial Cyr", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Courier New Cyr", "Liberation Mono"},
    };
    for (const Alias& a : aliases) {
        if (family.compare(QLatin1String(a.name), Qt::CaseInsensitive) != 0)
            continue;
        const QString wanted = QLatin1String(a.metricCompatible);
        if (QFontDatabase::hasFamily(wanted))
            return wanted;
        // Without it, a serif or sans serif face of the same kind at least.
        return wanted.endsWith(QLatin1String("Serif"))  ? QStringLiteral("serif")
               : wanted.endsWith(QLatin1String("Mono")) ? QStringLiteral("monospace")
                                                        : QStringLiteral("sans-serif");
    }
    return family;
}

TPreparedReport::TPreparedReport(const TReportTemplate& tmpl, const TReportRows& rows, const QDate& printed,
                                 const QLocale& locale)
    : m_orientation(tmpl.orientation), m_printableArea(tmpl.printableArea)
{
    const TReportBand* title = findBand(tmpl, BandKind::ReportTitle);
    const TReportBand* header = findBand(tmpl, BandKind::GroupHeader);
    const TReportBand* data = findBand(tmpl, BandKind::MasterData);
    const TReportBand* footer = findBand(tmpl, BandKind::MasterFooter);
    const TReportBand* pageFooter = findBand(tmpl, BandKind::PageFooter);
    const TReportBand* pageHeader = findBand(tmpl, BandKind::PageHeader);
    const TReportBand* overlay = findBand(tmpl, BandKind::PageOverlay);
    // Content stops where the page footer begins. For the list of disks, 1064 − 27 puts it at
    // 1037.
    const qreal bottom = m_printableArea.height() - (pageFooter ? pageFooter->height : 0);

    // The date is formatted once, in the locale's short format.
    Filler filler{rows, locale.toString(printed, QLocale::ShortFormat)};
    // The first page exists from the start, so a report with no rows still has one page.
    m_pages.append(Page());
    qreal y = 0;
    // Copies the band's items, moves their boxes down to y, fills texts from the Filler's current
    // row and number, then moves y past the band. The Filler must be set before each call.
    auto putItems = [&](const TReportBand& band) {
        for (const TReportItem& item : band.items) {
            PlacedItem p{item};
            p.item.box.translate(0, y);
            if (item.kind == TReportItem::Kind::Text)
                p.item.text = filler.fill(item);
            m_pages.last().items.append(p);
        }
        y += band.height;
    };
    // Bands go below each other; a band that no longer fits above the page footer starts a new page
    // (unless it stands at the top of one already, where it is placed all the same). A page after the
    // first opens with the page header, which shows the fields of the first row as the title does.
    qreal top = 0;
    // The page header is filled from row 0. Row and number are saved and restored so the band that
    // caused the break keeps its own row.
    auto newPage = [&] {
        m_pages.append(Page());
        y = 0;
        if (pageHeader) {
            const int row = filler.row;
            const int current = filler.current;
            filler.row = rows.count > 0 ? 0 : -1;
            putItems(*pageHeader);
            filler.row = row;
            filler.current = current;
        }
        // top is set after the header, so a page holding only its header still counts as empty in
        // the fit tests.
        top = y;
    };
    auto place = [&](const TReportBand& band) {
        // A band already at the top of a page is placed even if it is taller than the page, which
        // avoids an endless run of new pages. With bottom 1037, y 1030 and a band of 19, 1049 >
        // 1037 starts a new page.
        if (y > top && y + band.height > bottom)
            newPage();
        putItems(band);
    };

    // The title shows the fields of the first row.
    filler.row = rows.count > 0 ? 0 : -1;
    if (title)
        place(*title);
    for (int row = 0; row < rows.count; ++row) {
        filler.row = row;
        filler.current = row + 1;
        // Values are compared between neighbouring rows only. Rows with equal values that are
        // split by a different value get a header each time.
        const bool newGroup =
            header && (row == 0 || rows.value(row, tmpl.groupField) != rows.value(row - 1, tmpl.groupField));
        if (newGroup) {
            // A heading stays with the first row under it.
            if (y > top && y + header->height + (data ? data->height : 0) > bottom)
                newPage();
            place(*header);
        }
        if (data)
            place(*data);
    }
    // The master footer closes the rows; an empty one never takes a page of its own.
    if (footer && rows.count > 0 && (!footer->items.isEmpty() || y + footer->height <= bottom)) {
        // The footer's fields come from the last row.
        filler.row = rows.count - 1;
        place(*footer);
    }
    if (pageFooter) {
        // Page footers and overlays are filled from row 0 with number 0. Their text is the same on
        // every page except "[PAGE#]".
        filler.row = rows.count > 0 ? 0 : -1;
        filler.current = 0;
        for (Page& page : m_pages)
            for (const TReportItem& item : pageFooter->items) {
                PlacedItem p{item};
                // On every page the footer sits at bottom, however far the content reached.
                p.item.box.translate(0, bottom);
                if (item.kind == TReportItem::Kind::Text)
                    p.item.text = filler.fill(item);
                page.items.append(p);
            }
    }
    // Overlay boxes are not moved: they stay relative to the printable area's top left, and the
    // band's height plays no part.
    if (overlay) {
        filler.row = rows.count > 0 ? 0 : -1;
        filler.current = 0;
        for (Page& page : m_pages) {
            QList<PlacedItem> behind;
            for (const TReportItem& item : overlay->items) {
                PlacedItem p{item};
                if (item.kind == TReportItem::Kind::Text)
                    p.item.text = filler.fill(item);
                behind.append(p);
            }
            // Prepended so the overlay is painted first and lies behind the page's own items.
            page.items = behind + page.items;
        }
    }
}

QPageLayout TPreparedReport::pageLayout() const
{
    const QPageSize a4(QPageSize::A4);
    QSizeF page = a4.size(QPageSize::Point);
    if (m_orientation == QPageLayout::Landscape)
        page.transpose();
    // The margins centre the printable area on the A4 page. For the cover, 1064 × 756 units is 798
    // × 567 pt on an 841.89 × 595.28 pt landscape page, which gives margins of about 21.9 and 14.1
    // pt. A larger area gets zero margin.
    const qreal dx = qMax<qreal>(0, (page.width() - m_printableArea.width() * kPointsPerUnit) / 2);
    const qreal dy = qMax<qreal>(0, (page.height() - m_printableArea.height() * kPointsPerUnit) / 2);
    return QPageLayout(a4, m_orientation, QMarginsF(dx, dy, dx, dy), QPageLayout::Point);
}

void TPreparedReport::paintPage(QPainter& painter, int index) const
{
    QPaintDevice* device = painter.device();
    // Device pixels per unit: a 1200 dpi device gives 12.5.
    const qreal sx = device->logicalDpiX() / kUnitsPerInch;
    const qreal sy = device->logicalDpiY() / kUnitsPerInch;
    auto toDevice = [sx, sy](const QRectF& r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    // The fonts of the page, each resolved once: looking a family up is what costs.
    struct Fonts
    {
        // Fonts are cached by family, size and boldness only, because colour is set on the pen.
        // The cache lasts for one page.
        QHash<QString, QFont> byKey;
        QFont font(const TReportFont& f)
        {
            const QString key = f.family + QLatin1Char('/') + QString::number(f.pointSize) +
                                (f.bold ? QStringLiteral("/b") : QString());
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                QFont font(reportFontFamily(f.family));
                font.setPointSizeF(f.pointSize);
                font.setBold(f.bold);
                font.setKerning(true);
                it = byKey.insert(key, font);
            }
            return *it;
        }
    } fonts;
    // Saved and restored so the caller's painter state comes back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PlacedItem& placed : m_pages[index].items) {
        const TReportItem& item = placed.item;
        const QRectF box = toDevice(item.box);
        switch (item.kind) {
        case TReportItem::Kind::Picture: {
            if (item.picture.isNull() || box.isEmpty())
                break;
            // The picture is scaled with its aspect ratio kept and drawn from the box's top left,
            // not centred.
            const QSizeF size = QSizeF(item.picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(box.topLeft(), size), item.picture);
            break;
        }
        case TReportItem::Kind::Line:
            // Line widths are in units and are scaled like the boxes.
            painter.setPen(QPen(Qt::black, item.lineWidth * sy, Qt::SolidLine, Qt::FlatCap));
            // A horizontal line along the box's top edge; the box's height is ignored.
            painter.drawLine(box.topLeft(), QPointF(box.right(), box.top()));
            break;
        case TReportItem::Kind::Text: {
            QString text = item.text;
            // Page numbers start at 1.
            text.replace(kPageTag, QString::number(index + 1));
            QFont font = fonts.font(item.font);
            // A single word too wide for a box of one line ("10." in the row number's box) is set smaller
            // until it fits, on the baseline it would have had, rather than broken or cut to an ellipsis.
            const QFontMetricsF full(font, device);
            // This applies only when the box cannot hold a second line (second baseline = height +
            // ascent) and the text has no spaces.
            if (full.height() + full.ascent() > box.height() + 0.01 && !text.isEmpty() &&
                std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
                const qreal advance = full.horizontalAdvance(text);
                if (advance > box.width())
                    font.setPointSizeF(item.font.pointSize * box.width() / advance * 0.98);
            }
            const QFontMetricsF fm(font, device);
            const QStringList lines = boxLines(text, font, device, box.width(), box.height(), item.wordWrap);
            // Moved down by the difference in ascent so the smaller text keeps the full-size
            // baseline.
            qreal top = box.top() + (full.ascent() - fm.ascent());
            // The whole block of lines is aligned vertically; lines that did not fit are already
            // gone.
            const qreal block = lines.size() * fm.height();
            if (item.alignment & Qt::AlignVCenter)
                top += (box.height() - block) / 2;
            else if (item.alignment & Qt::AlignBottom)
                top += box.height() - block;
            painter.setFont(font);
            painter.setPen(item.font.color);
            for (const QString& line : lines) {
                const qreal width = fm.horizontalAdvance(line);
                qreal x = box.left();
                // Horizontal alignment is done per line, from each line's own width.
                if (item.alignment & Qt::AlignRight)
                    x = box.right() - width;
                else if (item.alignment & Qt::AlignHCenter)
                    x = box.left() + (box.width() - width) / 2;
                // drawText takes the baseline, hence the ascent added to the line's top.
                painter.drawText(QPointF(x, top + fm.ascent()), line);
                top += fm.height();
            }
            if (item.bottomLine > 0) {
                painter.setPen(QPen(Qt::black, item.bottomLine * sy, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(box.bottomLeft(), box.bottomRight());
            }
            break;
        }
        }
    }
    painter.restore();
}

void TPreparedReport::paint(QPagedPaintDevice& device) const
{
    QPainter painter;
    // Failing to begin on the device is reported as an Error.
    if (!painter.begin(&device))
        throw Error(TR("The report cannot be printed."));
    for (int i = 0; i < pageCount(); ++i) {
        // New pages go between pages only, never before the first.
        if (i > 0)
            device.newPage();
        paintPage(painter, i);
    }
    painter.end();
}

void TPreparedReport::writePdf(const QString& path, const QString& title) const
{
    TFileWriter file(path);
    {
        // The inner scope destroys the writer, finishing its output, before the file is committed.
        QPdfWriter writer(file.device());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Reelnook Keeper"));
        // Set before painting, so the painter's origin lies at the top left of the centred
        // printable area.
        writer.setPageLayout(pageLayout());
        paint(writer);
    }
    file.commit();
}

} // namespace reelnook
