/*
 * Renders a text as a QR code image with libqrencode, drawing each dark module as a square of
 * moduleSize pixels inside a four-module white margin.
 */
#include "serve/qrcode.h"

#include <QPainter>
#include <qrencode.h>

namespace reelnook {

QImage QrCodeImage(const QString& text, int moduleSize)
{
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    constexpr int Quiet = 4;
    // For example, a 21-module code at size 6 gives (21 + 8) × 6 = 174 pixels a side.
    const int side = (code->width + 2 * Quiet) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + Quiet) * moduleSize, (y + Quiet) * moduleSize, moduleSize, moduleSize, Qt::black);
    p.end();
    QRcode_free(code);
    return image;
}

} // namespace reelnook
