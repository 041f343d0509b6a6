/*
 * Supplies the program's icons. appIcon prefers a theme icon named by themeName and otherwise
 * falls back to drawnIcon, which paints the glyph with QPainter on a 32-unit square at several
 * pixel sizes. programIcon loads the installed application pictures from the hicolor folder and
 * uses the drawn DiskBack glyph when none exist. designedPx converts sizes laid out for 96 DPI to
 * a widget's logical DPI without ever shrinking them.
 */
#include "app/uihelpers.h"

#include "common/installdirs.h"

#include <QDir>
#include <QFileInfo>

#include <QPainter>
#include <QPolygonF>
#include <QPixmap>
#include <QWidget>

namespace reelnook {

namespace {

// Shared colours: kNavigate for movement glyphs such as First, Last, Prior and Next; kAdd for
// adding and confirming; kRemove for Delete, Cancel and the Exit arrow; kOutline for pens and the
// panel arrows.
const QColor kNavigate(0x2f, 0x6f, 0xb5);
const QColor kAdd(0x2e, 0x8b, 0x3a);
const QColor kRemove(0xc0, 0x39, 0x2b);
const QColor kOutline(0x40, 0x40, 0x40);

// Maps each glyph to an icon theme name; an empty name skips the theme lookup, so appIcon draws
// the glyph. Several glyphs share a name (go-next for SendName, PanelHide and Next), so under a
// theme they look alike.
const char* themeName(Glyph g)
{
    switch (g) {
    case Glyph::First:
        return "go-first";
    case Glyph::Last:
        return "go-last";
    case Glyph::Add:
        return "list-add";
    case Glyph::Delete:
        return "list-remove";
    case Glyph::Apply:
        return "dialog-ok-apply";
    case Glyph::Refresh:
        return "view-refresh";
    case Glyph::Filter:
        return "view-filter";
    case Glyph::NewBase:
        return "document-new";
    case Glyph::Exit:
        return "application-exit";
    case Glyph::About:
        return "help-about";
    case Glyph::DiskBack:
        return "go-home";
    case Glyph::SendName:
        return "go-next";
    case Glyph::PanelShow:
        return "go-previous";
    case Glyph::PanelHide:
        return "go-next";
    case Glyph::Prior:
        return "go-previous";
    case Glyph::Next:
        return "go-next";
    case Glyph::Edit:
        return "document-edit";
    case Glyph::Cancel:
        return "dialog-cancel";
    // The program's own pictures: a theme has no icons for these lists.
    case Glyph::Firms:
    case Glyph::Categories:
    case Glyph::Friends:
    case Glyph::Genres:
    case Glyph::Quality:
    case Glyph::Actors:
        return "";
    }
    // Reached only for a value outside the listed cases; it gives the same empty name, so the
    // glyph is drawn.
    return "";
}

// A closed, filled outline through the corners in order.
void polygon(QPainter& p, std::initializer_list<QPointF> corners)
{
    p.drawPolygon(QPolygonF(QList<QPointF>(corners)));
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    polygon(p, {a, b, c});
}

// Draws a glyph on a 32 by 32 square.
void paint(QPainter& p, Glyph g)
{
    // Coordinates are in the 32-unit design square, and drawnIcon's scale maps them to each pixmap
    // size. Antialiasing keeps the scaled diagonals smooth.
    p.setRenderHint(QPainter::Antialiasing);
    // A 1.2-unit outline becomes 0.6 px at 16 px after the 16/32 scale.
    QPen outline(kOutline, 1.2);
    switch (g) {
    case Glyph::First:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        // A bar at the left edge with a triangle pointing into it; Last mirrors this about x = 16.
        p.drawRect(QRectF(6, 7, 4, 18));
        triangle(p, {25, 7}, {25, 25}, {11, 16});
        break;
    case Glyph::Last:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        p.drawRect(QRectF(22, 7, 4, 18));
        triangle(p, {7, 7}, {7, 25}, {21, 16});
        break;
    case Glyph::Add:
        p.setPen(Qt::NoPen);
        p.setBrush(kAdd);
        p.drawRoundedRect(QRectF(13, 5, 6, 22), 1.5, 1.5);
        p.drawRoundedRect(QRectF(5, 13, 22, 6), 1.5, 1.5);
        break;
    case Glyph::Delete:
        p.setPen(Qt::NoPen);
        p.setBrush(kRemove);
        p.drawRoundedRect(QRectF(5, 13, 22, 6), 1.5, 1.5);
        break;
    case Glyph::Apply: {
        QPen pen(kAdd, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
        break;
    }
    case Glyph::Refresh: {
        QPen pen(kNavigate, 3.5, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree. The arc starts at 60° and sweeps 280°
        // counter-clockwise, leaving an 80° gap on the right. The triangle sits at the 60° end as
        // the arrowhead.
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        triangle(p, {16, 2}, {24, 7.5}, {15, 12});
        break;
    }
    case Glyph::Filter: {
        p.setPen(outline);
        p.setBrush(QColor(0xf0, 0xb4, 0x29));
        polygon(p, {{4, 5}, {28, 5}, {19, 16}, {19, 27}, {13, 23}, {13, 16}});
        break;
    }
    case Glyph::NewBase: {
        p.setPen(outline);
        p.setBrush(QColor(0xfa, 0xfa, 0xfa));
        polygon(p, {{7, 3}, {19, 3}, {25, 9}, {25, 29}, {7, 29}});
        p.setPen(Qt::NoPen);
        p.setBrush(kAdd);
        p.drawRect(QRectF(19, 18, 4, 12));
        p.drawRect(QRectF(15, 22, 12, 4));
        break;
    }
    case Glyph::Exit:
        p.setPen(outline);
        p.setBrush(QColor(0xd8, 0xc8, 0xa8));
        p.drawRect(QRectF(5, 4, 14, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(kRemove);
        p.drawRect(QRectF(13, 14, 10, 4));
        triangle(p, {22, 9}, {22, 23}, {29, 16});
        break;
    case Glyph::About:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 7.5, 4, 4));
        p.drawRect(QRectF(14, 13.5, 4, 11));
        break;
    case Glyph::DiskBack:
        p.setPen(outline);
        p.setBrush(QColor(0xe6, 0xe6, 0xe6));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 8, 8));
        p.setPen(QPen(kAdd, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(15, 25), QPointF(20, 29), QPointF(30, 18)}));
        break;
    case Glyph::SendName:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        p.drawRect(QRectF(4, 13, 14, 6));
        triangle(p, {17, 6}, {17, 26}, {28, 16});
        break;
    case Glyph::PanelShow:
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        triangle(p, {20, 6}, {20, 26}, {10, 16});
        break;
    case Glyph::PanelHide:
        p.setPen(Qt::NoPen);
        p.setBrush(kOutline);
        triangle(p, {12, 6}, {12, 26}, {22, 16});
        break;
    case Glyph::Prior:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        triangle(p, {22, 7}, {22, 25}, {9, 16});
        break;
    case Glyph::Next:
        p.setPen(Qt::NoPen);
        p.setBrush(kNavigate);
        triangle(p, {10, 7}, {10, 25}, {23, 16});
        break;
    case Glyph::Edit: {
        p.setPen(outline);
        p.setBrush(QColor(0xf0, 0xb4, 0x29));
        polygon(p, {{21, 5}, {27, 11}, {12, 26}, {5, 27}, {6, 20}});
        break;
    }
    case Glyph::Cancel:
        p.setPen(QPen(kRemove, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case Glyph::Firms:
        p.setPen(outline);
        p.setBrush(QColor(0xc8, 0x7a, 0x4a));
        p.drawPolygon(QPolygonF({QPointF(3, 28), QPointF(3, 14), QPointF(10, 18), QPointF(10, 14), QPointF(17, 18),
                                 QPointF(17, 14), QPointF(24, 18), QPointF(24, 5), QPointF(29, 5), QPointF(29, 28)}));
        break;
    case Glyph::Categories:
        p.setPen(outline);
        p.setBrush(QColor(0xf0, 0xc8, 0x50));
        p.drawRect(QRectF(3, 9, 26, 19));
        p.drawRect(QRectF(3, 5, 11, 5));
        break;
    case Glyph::Friends:
    case Glyph::Actors: {
        // Both glyphs share the front figure. Friends first draws a lighter second figure behind
        // it on the right, in kAdd; Actors adds a star at the top right.
        const QColor body = g == Glyph::Friends ? kAdd : kNavigate;
        p.setPen(Qt::NoPen);
        p.setBrush(body.lighter(130));
        if (g == Glyph::Friends) {
            p.drawEllipse(QRectF(18, 5, 9, 9));
            p.drawRoundedRect(QRectF(15, 15, 15, 13), 5, 5);
        }
        p.setBrush(body);
        p.drawEllipse(QRectF(8, 4, 11, 11));
        p.drawRoundedRect(QRectF(4, 16, 19, 13), 6, 6);
        if (g == Glyph::Actors) {
            p.setBrush(QColor(0xf0, 0xb4, 0x29));
            p.drawPolygon(QPolygonF({QPointF(25, 3), QPointF(27, 8), QPointF(31, 8), QPointF(28, 11), QPointF(29, 16),
                                     QPointF(25, 13), QPointF(21, 16), QPointF(22, 11), QPointF(19, 8), QPointF(23, 8)}));
        }
        break;
    }
    case Glyph::Genres:
        p.setPen(outline);
        p.setBrush(QColor(0xe0, 0x60, 0x60));
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setBrush(Qt::white);
        // Two rows of holes at y 8 and 21, five each at x = 5, 10, 15, 20 and 25.
        for (int y : {8, 21})
            for (int x = 5; x < 28; x += 5)
                p.drawRect(QRectF(x, y, 2.5, 3));
        break;
    case Glyph::Quality:
        p.setPen(outline);
        p.setBrush(QColor(0xf0, 0xb4, 0x29));
        p.drawPolygon(QPolygonF({QPointF(16, 2), QPointF(20, 12), QPointF(30, 12), QPointF(22, 18), QPointF(25, 29),
                                 QPointF(16, 22), QPointF(7, 29), QPointF(10, 18), QPointF(2, 12), QPointF(12, 12)}));
        break;
    }
}

} // namespace

QIcon drawnIcon(Glyph g)
{
    QIcon icon;
    // One pixmap per listed size, so QIcon can pick an exact match. The painter scales the 32-unit
    // design, for example by 0.5 for 16 px and 1.5 for 48 px.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pm(size, size);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(size / 32.0, size / 32.0);
        paint(p, g);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon appIcon(Glyph g)
{
    const QString name = QLatin1String(themeName(g));
    // A theme icon is used only when the glyph has a theme name and the current theme supplies it.
    // Otherwise the drawn picture is used; Glyph::Firms, for example, is always drawn.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawnIcon(g);
}

QIcon programIcon()
{
    QIcon icon;
    const QDir hicolor(InstallDirs::iconsFolder() + QStringLiteral("/hicolor"));
    // Size folders match the pattern *x*, such as 48x48, and each adds its apps/reelnook.png when
    // that file exists.
    const QStringList sizes = hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs);
    for (const QString& size : sizes) {
        const QString file = hicolor.filePath(size + QStringLiteral("/apps/reelnook.png"));
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    // With no installed file the icon is null, and the drawn DiskBack glyph becomes the program
    // icon.
    return icon.isNull() ? drawnIcon(Glyph::DiskBack) : icon;
}

int designedPx(const QWidget* w, int designed)
{
    const double dpi = w ? w->logicalDpiX() : 96.0;
    // qMax keeps the factor at 1 or more. Example: 360 at 144 DPI gives 540, and at 72 DPI it
    // stays 360; without a widget, 96 DPI is assumed.
    return qRound(designed * qMax(dpi, 96.0) / 96.0);
}

} // namespace reelnook
