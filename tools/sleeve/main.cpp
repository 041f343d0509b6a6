// reelnook-sleeve: draws the outline of the disc sleeve that the cover printout lies on, and writes it
// as the 936 by 565 pixel, 256-colour picture kept in resources/print/sleeve.png:
//
//     build/bin/reelnook-sleeve resources/print/sleeve.png
//
// One pixel is one unit (1/96 inch) of the cover; the picture stands at 18, 18 on the cover, so a
// cover position (x, y) is the pixel (x - 18, y - 18). The texts of the cover are placed on its parts:
// the white ones on the dark bars and the emblem, the black ones on the white and light parts.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

constexpr int kOrigin = 18;

QPointF at(qreal x, qreal y)
{
    return {x - kOrigin, y - kOrigin};
}

QRectF box(qreal left, qreal top, qreal right, qreal bottom)
{
    return {at(left, top), at(right, bottom)};
}

// A horizontal bar whose grey is darkest from darkFrom to darkTo (0 left, 1 right) and fades towards
// its ends.
void bar(QPainter& p, const QRectF& r, QColor dark, qreal darkFrom, qreal darkTo, QColor left, QColor right)
{
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, left);
    g.setColorAt(darkFrom, dark);
    g.setColorAt(darkTo, dark);
    g.setColorAt(1, right);
    p.fillRect(r, g);
}

void drawSleeve(QPainter& p)
{
    const QPen thin(Qt::black, 1);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Fold flaps with slanted corners: left of the front panel, above it and below it.
    p.setPen(thin);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF{at(91, 91), at(18, 121), at(18, 488), at(91, 518)});
    p.drawPolygon(QPolygonF{at(91, 91), at(121, 18), at(488, 18), at(518, 91)});
    p.drawPolygon(QPolygonF{at(91, 518), at(121, 583 - 1), at(488, 583 - 1), at(518, 518)});

    // The back panel adjoining the front panel on the right.
    p.drawRect(box(518, 91, 954 - 1, 518));

    // Bars of the front panel: near its top a dark one and below it a lighter one fading out to the
    // left; near its bottom a light one and a dark one.
    bar(p, box(128, 106, 375, 124), QColor(40, 40, 40), 0.2, 0.8, QColor(200, 200, 200), QColor(200, 200, 200));
    bar(p, box(106, 130, 507, 148), QColor(190, 190, 190), 1.0, 1.0, Qt::white, QColor(190, 190, 190));
    bar(p, box(106, 462, 274, 482), QColor(205, 205, 205), 0.5, 0.5, QColor(225, 225, 225), QColor(225, 225, 225));
    bar(p, box(238, 488, 485, 506), QColor(40, 40, 40), 0.2, 0.8, QColor(200, 200, 200), QColor(200, 200, 200));

    // The emblem in the top-left corner: a folder with a disc in front of it; the disk's number stands
    // on it in white.
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath folder;
    folder.moveTo(at(104, 150));
    folder.lineTo(at(104, 138));
    folder.lineTo(at(140, 138));
    folder.lineTo(at(148, 146));
    folder.lineTo(at(200, 146));
    folder.lineTo(at(200, 214));
    folder.lineTo(at(104, 214));
    folder.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(70, 70, 70));
    p.drawPath(folder);
    const QPointF centre = at(164, 190);
    p.setBrush(QColor(25, 25, 25));
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.drawEllipse(centre, 25, 25);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.drawEllipse(centre, 20, 20);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The front panel's thin double border, over whatever touches its edges.
    p.setBrush(Qt::NoBrush);
    p.setPen(thin);
    p.drawRect(box(91, 91, 518, 518));
    p.drawRect(box(94, 94, 515, 515));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: reelnook-sleeve FILE.png\n";
        return 2;
    }
    QImage image(936, 565, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        drawSleeve(p);
    }
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (!indexed.save(app.arguments().at(1), "PNG")) {
        err << "reelnook-sleeve: cannot write " << app.arguments().at(1) << '\n';
        return 1;
    }
    return 0;
}
