#pragma once

#include <QImage>
#include <QString>

// A QR code of a text drawn as a phone reads it best: black modules on
// white, whole pixels per module, the quiet zone around it, whatever the
// window's theme.
namespace QrCodeImage {

// The code of `text` with modules of whole pixels, as wide as needed for the
// code (without its quiet zone) to be at least `minCodePixels` across; a
// null image when the text cannot be encoded (longer than QrCode::kMaxBytes).
QImage render(const QString &text, int minCodePixels);

}  // namespace QrCodeImage
