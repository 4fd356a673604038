#pragma once

#include <QString>

class QrCode;

// How corvane-cli shows a QR code: in the terminal, two rows of modules to a
// line of Unicode half blocks, or as a PNG image.
namespace CliQrPrinter {

// Pixels a module has in the PNG image.
constexpr int kPngModulePixels = 8;

// The code as lines of half blocks, each line in black on white set by its
// own colour codes and reset at its end, so that a phone reads it from a dark
// terminal as from a light one.
QString halfBlocks(const QrCode &code);
// Writes the code to `path` as a PNG image; false when it cannot be written.
bool writePng(const QrCode &code, const QString &path);

}  // namespace CliQrPrinter
