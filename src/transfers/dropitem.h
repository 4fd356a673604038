#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One local file queued for upload. Its identity is the URL; two items are
// equal when all four fields are.
struct DropItem {
    QUrl url;
    QString fileName;  // the URL's last path component
    QString mimeType;  // from the file name's extension
    qint64 fileSize = 0;  // bytes, when the item was made

    bool operator==(const DropItem &) const = default;

    // The item of a local regular file whose size can be read; none for
    // folders, missing paths and anything that is not a local file.
    static std::optional<DropItem> fromUrl(const QUrl &url);
    // Why `url` yields no item, in Korean (a folder, a pipe or device, a
    // missing path); empty when it does.
    static QString refusalOf(const QUrl &url);

    // The MIME type registered for the lower-case extension of `fileName`,
    // "application/octet-stream" without an extension or a known type. The
    // rest of the name is not consulted (README is not text/x-readme here).
    static QString mimeTypeForFileName(const QString &fileName);

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(DropItem)
};

// The items of the URLs that yield one, in the same order.
QList<DropItem> dropItems(const QList<QUrl> &urls);
