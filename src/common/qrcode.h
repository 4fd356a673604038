#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The QR code of a text as a matrix of modules, encoded by libqrencode, with
// the four-module quiet zone around it: the one encoding the window's code
// and the terminal client's share, so a phone reads the same code from both.
class QrCode {
public:
    static constexpr int kQuietModules = 4;
    // The longest text a code holds, in UTF-8 bytes (the largest code, with
    // low error correction).
    static constexpr int kMaxBytes = 2953;

    // None when the text cannot be encoded (longer than kMaxBytes).
    static std::optional<QrCode> encode(const QString &text);

    // Modules across, the quiet zone included.
    int size() const { return m_width + 2 * kQuietModules; }
    // Whether the module at column `x`, row `y` (from the quiet zone's
    // corner) is dark; the quiet zone and anything outside are light.
    bool isDark(int x, int y) const;
    // The code drawn with square modules of `modulePixels` pixels: one byte
    // a pixel, 0 dark and 255 light, rows of size() * modulePixels bytes.
    QByteArray grayscale(int modulePixels) const;

private:
    QrCode(int width, QByteArray modules) : m_width(width), m_modules(std::move(modules)) { }

    int m_width;  // without the quiet zone
    QByteArray m_modules;  // row by row, 1 for a dark module
};
