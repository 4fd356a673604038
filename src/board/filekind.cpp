/*
 * Turns a card's type and MIME type into one of six badge kinds and maps each kind to its badge
 * text, colour and fallback MIME label. fromCard decides the kind, and the table functions look up
 * what to show for it. The three tables (label, colour, MIME label) are switches with the `File`
 * case falling through to the shared final return. fromLabel turns a badge text back into a kind
 * by searching those same labels.
 */
#include "filekind.h"

#include "backend/carddto.h"

namespace FileKinds {

QList<FileKind> all()
{
    // The order follows the enum's declaration, so fromLabel tries the kinds in that order.
    return {FileKind::Image, FileKind::Video, FileKind::Audio, FileKind::Text, FileKind::Code, FileKind::File};
}

QString label(FileKind kind)
{
    // `File` breaks out to the final return, so a value outside the named cases also gets "FILE".
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("IMG");
    case FileKind::Video:
        return QStringLiteral("VID");
    case FileKind::Audio:
        return QStringLiteral("AUD");
    case FileKind::Text:
        return QStringLiteral("TXT");
    case FileKind::Code:
        return QStringLiteral("COD");
    case FileKind::File:
        break;
    }
    return QStringLiteral("FILE");
}

std::optional<FileKind> fromLabel(const QString &text)
{
    // This is a linear, case-sensitive search over the six labels, so "IMG" gives Image while
    // "img" or an empty string gives none.
    for (FileKind kind : all()) {
        if (label(kind) == text)
            return kind;
    }
    return std::nullopt;
}

QString colorName(FileKind kind)
{
    // As with label, `File` and any value outside the cases fall through to the default colour.
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("#3B82F6");
    case FileKind::Video:
        return QStringLiteral("#EF4444");
    case FileKind::Audio:
        return QStringLiteral("#F97316");
    case FileKind::Text:
        return QStringLiteral("#22C55E");
    case FileKind::Code:
        return QStringLiteral("#18181B");
    case FileKind::File:
        break;
    }
    return QStringLiteral("#52525B");
}

// Unlike fromCard, this goes from a kind to a MIME text, so each kind gets one fixed
// representative type.
QString mimeLabel(FileKind kind)
{
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("image/png");
    case FileKind::Video:
        return QStringLiteral("video/mp4");
    case FileKind::Audio:
        return QStringLiteral("audio/m4a");
    case FileKind::Text:
        return QStringLiteral("text/plain");
    case FileKind::Code:
        return QStringLiteral("application/x-sh");
    case FileKind::File:
        break;
    }
    return QStringLiteral("application/octet-stream");
}

FileKind fromCard(const QString &type, const std::optional<QString> &mimeType)
{
    // The type is checked before the MIME type, so a "text" card is Text even when its MIME type
    // says image.
    if (type == QLatin1String("text"))
        return FileKind::Text;
    if (!mimeType)
        return FileKind::File;
    // The MIME type is lower-cased first, so "Image/PNG" still matches the prefix and gives Image.
    // No branch returns Code.
    const QString mime = mimeType->toLower();
    if (mime.startsWith(QLatin1String("image/")))
        return FileKind::Image;
    if (mime.startsWith(QLatin1String("video/")))
        return FileKind::Video;
    if (mime.startsWith(QLatin1String("audio/")))
        return FileKind::Audio;
    return FileKind::File;
}

FileKind fromCard(const CardDTO &card)
{
    // Same rule applied to the card's `type` and `fileType` members.
    return fromCard(card.type, card.fileType);
}

}  // namespace FileKinds
