#include "filepreview.h"

#include "nodevm.h"
#include "textcopymodel.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

FilePreview::Kind FilePreview::kindOf(const std::optional<QString> &mimeType, const QStringList &fileNames)
{
    const QMimeDatabase db;
    QList<QMimeType> types;
    if (mimeType) {
        types.append(db.mimeTypeForName(mimeType->trimmed().toLower()));
    }
    for (const QString &name : fileNames) {
        if (!name.isEmpty()) {
            types.append(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
        }
    }
    const auto any = [&types](const char *name) {
        return std::any_of(types.cbegin(), types.cend(), [name](const QMimeType &type) {
            return type.isValid() && type.inherits(QLatin1String(name));
        });
    };
    // An image is text to the MIME database when it is SVG; it is still a picture.
    if (any("image/svg+xml")) {
        return Kind::None;
    }
    if (any("text/markdown")) {
        return Kind::Markdown;
    }
    if (any("application/pdf")) {
        return Kind::Pdf;
    }
    if (any("text/plain")) {
        return Kind::Text;
    }
    return Kind::None;
}

FilePreview::Kind FilePreview::of(const NodeVM &node)
{
    const std::optional<QUrl> url = TextCopyModel::linkOf(node);
    if (!url || node.kind == FileKind::Image) {
        return Kind::None;
    }
    // The stored object's name, and the title, which is the file's name unless
    // the user renamed the card.
    return kindOf(node.card.fileType, {QFileInfo(url->path()).fileName(), node.card.title});
}
