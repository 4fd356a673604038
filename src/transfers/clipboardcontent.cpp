/*
 * Reads clipboard data as files, a PNG image or text for upload. readClipboard tries each source
 * in turn, and each helper returns an empty result when its format is absent or yields nothing, so
 * the next source is tried.
 */
#include "clipboardcontent.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

namespace {

// Keeps only valid local file URLs: each line is trimmed, dropping a trailing carriage return, and
// blank and # lines are skipped. Anything else, such as an https URL, is left out.
QList<QUrl> localFiles(const QList<QByteArray> &lines)
{
    QList<QUrl> files;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            files.append(url);
    }
    return files;
}

// GNOME and its relatives: "copy" or "cut", then one URI a line.
QList<QUrl> gnomeCopiedFiles(const QMimeData *data)
{
    const QByteArray raw = data->data(QStringLiteral("x-special/gnome-copied-files"));
    QList<QByteArray> lines = raw.split('\n');
    if (lines.isEmpty())
        return {};
    // The first line is the copy or cut word; which one it was is not reported.
    lines.removeFirst();
    return localFiles(lines);
}

QList<QUrl> uriListFiles(const QMimeData *data)
{
    return localFiles(data->data(QStringLiteral("text/uri-list")).split('\n'));
}

QByteArray pngOf(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QByteArray clipboardImage(const QMimeData *data)
{
    const QByteArray png = data->data(QStringLiteral("image/png"));
    if (!png.isEmpty())
        return png;
    // Other image types are tried in the order formats() lists them, and the first that converts
    // wins.
    for (const QString &format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")) || format == QLatin1String("image/png"))
            continue;
        const QByteArray bytes = data->data(format);
        if (bytes.isEmpty())
            continue;
        // Bytes QImage cannot decode give a null image, hence an empty PNG, and the search goes
        // on.
        const QByteArray converted = pngOf(QImage::fromData(bytes));
        if (!converted.isEmpty())
            return converted;
    }
    // An image placed on the clipboard by this process, not yet encoded.
    if (data->hasImage())
        return pngOf(qvariant_cast<QImage>(data->imageData()));
    return {};
}

}  // namespace

std::optional<ClipboardContent> readClipboard(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    if (auto files = gnomeCopiedFiles(data); !files.isEmpty())
        return ClipboardContent::ofFiles(files);
    if (auto files = uriListFiles(data); !files.isEmpty())
        return ClipboardContent::ofFiles(files);
    if (auto png = clipboardImage(data); !png.isEmpty())
        return ClipboardContent::ofImage(png);
    if (data->hasText()) {
        const QString text = data->text();
        if (!text.trimmed().isEmpty())
            return ClipboardContent::ofText(text);
    }
    return std::nullopt;
}
