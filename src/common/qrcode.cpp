#include "qrcode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

struct CodeDeleter {
    void operator()(QRcode *code) const { QRcode_free(code); }
};
using Code = std::unique_ptr<QRcode, CodeDeleter>;

}  // namespace

std::optional<QrCode> QrCode::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // 8-bit mode with medium error correction: a link stays readable with
    // some glare on a screen; the version grows with the text. A link too
    // long for that gets low correction, which holds more (2,953 bytes).
    for (const QRecLevel level : {QR_ECLEVEL_M, QR_ECLEVEL_L}) {
        const Code code(
            QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0, level));
        if (code) {
            QByteArray modules(qsizetype(code->width) * code->width, '\0');
            for (qsizetype i = 0; i < modules.size(); ++i) {
                // The lowest bit of each byte is the module's colour (1 = dark).
                modules[i] = char(code->data[i] & 1);
            }
            return QrCode(code->width, std::move(modules));
        }
    }
    return std::nullopt;
}

bool QrCode::isDark(int x, int y) const
{
    const int column = x - kQuietModules;
    const int row = y - kQuietModules;
    if (column < 0 || row < 0 || column >= m_width || row >= m_width) {
        return false;
    }
    return m_modules.at(qsizetype(row) * m_width + column) != 0;
}

QByteArray QrCode::grayscale(int modulePixels) const
{
    const qsizetype side = qsizetype(size()) * modulePixels;
    QByteArray pixels(side * side, char(255));
    for (int y = 0; y < size(); ++y) {
        for (int x = 0; x < size(); ++x) {
            if (!isDark(x, y)) {
                continue;
            }
            for (int row = 0; row < modulePixels; ++row) {
                char *line = pixels.data() + (qsizetype(y) * modulePixels + row) * side;
                std::fill_n(line + qsizetype(x) * modulePixels, modulePixels, char(0));
            }
        }
    }
    return pixels;
}
