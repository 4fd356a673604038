/*
 * Encodes a text as a QR code and turns it into a grayscale image whose modules are whole pixels.
 */
#include "views/viewer/qrcodeimage.h"

#include "common/qrcode.h"

namespace QrCodeImage {

QImage render(const QString &text, int minCodePixels)
{
    const std::optional<QrCode> code = QrCode::encode(text);
    if (!code) {
        return QImage();
    }
    const int modules = code->size() - 2 * QrCode::kQuietModules;
    // This rounds up. 240 pixels over 25 modules gives 10 per module. If zero or less is asked
    // for, qMax keeps one.
    const int modulePixels = qMax(1, (minCodePixels + modules - 1) / modules);
    const QByteArray pixels = code->grayscale(modulePixels);
    const int side = code->size() * modulePixels;
    // A copy: the image must not keep pointing into `pixels`.
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), side, side, side, QImage::Format_Grayscale8)
        .copy();
}

}  // namespace QrCodeImage
