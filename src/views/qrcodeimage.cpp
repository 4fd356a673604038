#include "qrcodeimage.h"

#include <qrencode.h>

#include <memory>

namespace {

struct CodeDeleter {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
using Code = std::unique_ptr<QRcode, CodeDeleter>;

Code encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // 8-bit mode with medium error correction: a link stays readable with
    // some glare on a screen; the version grows with the text. A link too
    // long for that gets low correction, which holds more (2,953 bytes).
    for (const QRecLevel level : {QR_ECLEVEL_M, QR_ECLEVEL_L}) {
        Code code(
            QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, level));
        if (code) {
            return code;
        }
    }
    return nullptr;
}

QImage draw(const QRcode &code, int modulePixels)
{
    const int modules = code.width + 2 * QrCodeImage::kQuietModules;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            // The lowest bit of each byte is the module's colour (1 = dark).
            if (code.data[y * code.width + x] & 1) {
                const int left = (x + QrCodeImage::kQuietModules) * modulePixels;
                const int top = (y + QrCodeImage::kQuietModules) * modulePixels;
                for (int row = top; row < top + modulePixels; ++row) {
                    std::fill_n(image.scanLine(row) + left, modulePixels, uchar(0));
                }
            }
        }
    }
    return image;
}

}  // namespace

namespace QrCodeImage {

QImage render(const QString &text, int minCodePixels)
{
    const Code code = encode(text);
    if (!code) {
        return QImage();
    }
    const int modulePixels = qMax(1, (minCodePixels + code->width - 1) / code->width);
    return draw(*code, modulePixels);
}

}  // namespace QrCodeImage
