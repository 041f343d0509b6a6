#pragma once

#include <QImage>
#include <QString>

namespace reelnook {

// A QR code of a text (an address for a phone's camera): black modules on white with the quiet zone of
// four modules around them, each module moduleSize pixels. A null image when the text is too long for
// a QR code.
QImage QrCodeImage(const QString& text, int moduleSize = 6);

} // namespace reelnook
