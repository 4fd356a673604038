#pragma once

#include <QList>
#include <QString>

#include <optional>

struct CardDTO;

// The kind of a card for its badge. The raw value is the badge
// text; `Code` is never made from a card, it exists for the badge tables only.
enum class FileKind { Image, Video, Audio, Text, Code, File };

namespace FileKinds {

// Every case in declaration order.
QList<FileKind> all();
// "IMG", "VID", "AUD", "TXT", "COD", "FILE".
QString label(FileKind kind);
std::optional<FileKind> fromLabel(const QString &label);
// Badge colour as "#RRGGBB" (sRGB, opaque): QColor reads it as it is.
QString colorName(FileKind kind);
// The MIME label shown when a card has no MIME type.
QString mimeLabel(FileKind kind);
// Type "text" gives Text; otherwise the lower-cased MIME type's prefix
// "image/", "video/" or "audio/"; otherwise File.
FileKind fromCard(const QString &type, const std::optional<QString> &mimeType);
FileKind fromCard(const CardDTO &card);

}  // namespace FileKinds
