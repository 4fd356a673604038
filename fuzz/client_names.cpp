// The names of files coming down and going up. A download is saved under a
// name made from the card's file name, its title and its address: whatever
// they hold, that name (and every numbered variant of it) is one entry of the
// download folder, without hidden or control characters. A dropped file's
// name makes its storage object's name: that is one entry of the card's
// folder, and the address of the upload names exactly that object or none.
#include "transfers/downloadmodel.h"
#include "transfers/dropitem.h"
#include "transfers/filenames.h"
#include "transfers/uploadcoordinator.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {
const QString kFolder = QStringLiteral("/home/user/Downloads");

[[noreturn]] void fail(const char *what, const QString &name)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, name.toUtf8().constData());
    std::abort();
}

void checkDownloadName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        fail("a download name that is not one entry of the folder", name);
    const QString path = QDir(kFolder).filePath(name);
    if (QDir::cleanPath(path) != path || QFileInfo(path).absolutePath() != kFolder)
        fail("a download name that leaves the folder", name);
    for (const char32_t c : QStringView(name).toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            fail("a download name with a control or format character", name);
    }
    if (name.front().isSpace() || name.back().isSpace())
        fail("a download name with space at an end", name);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // preferred name, title and address, separated by NUL bytes
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QString preferred = QString::fromUtf8(parts.value(0));
    const QString title = QString::fromUtf8(parts.value(1));
    const QUrl url(QString::fromUtf8(parts.value(2)));

    const QString name = FileNames::downloadFileName(parts.size() > 3 ? std::nullopt : std::optional(preferred), title,
                                                     url.isEmpty() ? std::nullopt : std::optional(url));
    checkDownloadName(name);
    for (const int n : {2, 10, 9999})
        checkDownloadName(DownloadModel::numberedName(name, n));

    // The dropped file's name as the storage object's.
    const QString object
        = UploadCoordinator::objectName(preferred, QDateTime::fromMSecsSinceEpoch(1765448718000, Qt::UTC));
    if (object.contains(QLatin1Char('/')) || object.startsWith(QLatin1Char('.')))
        fail("an object name that is not one entry of the card's folder", object);
    const QString folder = QStringLiteral("uploads/u1/c1/");
    const QString route = QStringLiteral("/storage/v1/object/user-files/") + folder;
    const QUrl upload(QStringLiteral("http://127.0.0.1:54321") + route + object, QUrl::StrictMode);
    // What the upload refuses to send is safe; what it sends names the object.
    if (upload.isValid() && !upload.hasQuery() && !upload.hasFragment()
        && upload.path(QUrl::FullyDecoded) != route + object)
        fail("an upload address that names another object", object);
    (void)DropItem::mimeTypeForFileName(preferred);
    return 0;
}
