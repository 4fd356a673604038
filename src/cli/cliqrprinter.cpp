#include "cliqrprinter.h"

#include "common/qrcode.h"

#include <QImage>

namespace CliQrPrinter {

QString halfBlocks(const QrCode &code)
{
    // Pure black on pure white from the 256-colour palette: the first eight
    // colours are the terminal theme's, and a dark theme's "white" or "black"
    // may be grey enough to lose the contrast a reader needs.
    static const QString colours = QStringLiteral("\x1b[38;5;16;48;5;231m");
    static const QString reset = QStringLiteral("\x1b[0m");
    QString out;
    for (int y = 0; y < code.size(); y += 2) {
        out += colours;
        for (int x = 0; x < code.size(); ++x) {
            const bool top = code.isDark(x, y);
            // Past an odd last row comes more quiet zone, which is light.
            const bool bottom = code.isDark(x, y + 1);
            out += top && bottom ? QChar(0x2588) : top ? QChar(0x2580) : bottom ? QChar(0x2584) : QChar(u' ');
        }
        out += reset + QLatin1Char('\n');
    }
    return out;
}

bool writePng(const QrCode &code, const QString &path)
{
    const QByteArray pixels = code.grayscale(kPngModulePixels);
    const int side = code.size() * kPngModulePixels;
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), side, side, side,
                       QImage::Format_Grayscale8);
    return image.save(path, "PNG");
}

}  // namespace CliQrPrinter
