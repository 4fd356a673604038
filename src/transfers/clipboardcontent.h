#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QMimeData;

// What the clipboard offers for upload: copied files, an image (as PNG
// bytes) or a text.
struct ClipboardContent {
    enum class Kind { Files, Image, Text };
    Kind kind = Kind::Text;
    QList<QUrl> files;
    QByteArray png;
    QString text;

    bool operator==(const ClipboardContent &) const = default;

    static ClipboardContent ofFiles(QList<QUrl> urls) { return {Kind::Files, std::move(urls), {}, {}}; }
    static ClipboardContent ofImage(QByteArray png) { return {Kind::Image, {}, std::move(png), {}}; }
    static ClipboardContent ofText(QString text) { return {Kind::Text, {}, {}, std::move(text)}; }
};

// Reads `data` (the clipboard's, or any other), first match wins: local files
// copied in a file manager (x-special/gnome-copied-files, then text/uri-list),
// then an image (PNG as it is, any other image type converted to PNG), then a
// text that is not only white space (returned untrimmed). None otherwise.
std::optional<ClipboardContent> readClipboard(const QMimeData *data);
