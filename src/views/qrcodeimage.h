#pragma once

#include <QImage>
#include <QString>

// A QR code of a text, encoded by libqrencode and drawn as a phone reads it
// best: black modules on white, whole pixels per module, the four-module
// quiet zone around it, whatever the window's theme.
namespace QrCodeImage {

constexpr int kQuietModules = 4;
// The longest text a code holds, in UTF-8 bytes (the largest code, with low
// error correction).
constexpr int kMaxBytes = 2953;

// The code of `text` with modules of whole pixels, as wide as needed for the
// code (without its quiet zone) to be at least `minCodePixels` across; a
// null image when the text cannot be encoded (longer than kMaxBytes).
QImage render(const QString &text, int minCodePixels);

}  // namespace QrCodeImage
