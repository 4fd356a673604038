/*
 * Turns dropped URLs into upload items for local regular files, and says in Korean why any other
 * URL is refused. fromUrl and refusalOf make the same checks in the same order, so for a file left
 * unchanged between the calls an item exists exactly when the refusal is empty.
 */
#include "dropitem.h"

#include "filenames.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {
const QString kOctetStream = QStringLiteral("application/octet-stream");
}

std::optional<DropItem> DropItem::fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists() || info.isDir() || !info.isFile())
        return std::nullopt;
    DropItem item;
    item.url = url;
    item.fileName = url.fileName();
    item.mimeType = mimeTypeForFileName(item.fileName);
    item.fileSize = info.size();
    return item;
}

QString DropItem::refusalOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return tr("이 컴퓨터의 파일이 아닙니다.");
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return tr("파일을 찾을 수 없습니다.");
    if (info.isDir())
        return tr("폴더는 올릴 수 없습니다.");
    if (!info.isFile())
        return tr("일반 파일이 아니어서 올릴 수 없습니다.");
    return {};
}

QString DropItem::mimeTypeForFileName(const QString &fileName)
{
    const QString ext = FileNames::pathExtension(fileName).toLower();
    if (ext.isEmpty())
        return kOctetStream;
    // The stem "x." makes the lookup see the extension alone, so "Report.PDF" is looked up as
    // "x.pdf".
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    // An unknown extension gives the database's default type, which is reported as octet-stream.
    if (!type.isValid() || type.isDefault())
        return kOctetStream;
    return type.name();
}

QList<DropItem> dropItems(const QList<QUrl> &urls)
{
    QList<DropItem> items;
    for (const QUrl &url : urls) {
        // URLs with no item are skipped without a word; refusalOf gives the reason.
        if (auto item = DropItem::fromUrl(url))
            items.append(*item);
    }
    return items;
}
