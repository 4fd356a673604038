/*
 * Tests how dropped files and pasted clipboard data become upload items. DropItem takes its MIME
 * type from the file name. dropItems, DropItem::fromUrl and DropItem::refusalOf decide which local
 * URLs become items and why the others do not. readClipboard chooses between files, text and PNG
 * image bytes in a QMimeData, or finds nothing usable. Fixture files are written to a temporary
 * directory, and each clipboard row carries a function that fills a fresh QMimeData.
 */
#include "transfers/clipboardcontent.h"
#include "transfers/dropitem.h"

#include "testfiles.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {
// Encodes the image into memory in the given format, e.g. "PNG" or "BMP". The buffer writes
// straight into bytes, which stay empty if saving fails.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 3 by 2 image of one colour, so any pixel can be checked after a round trip through encoding.
QImage sampleImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    return image;
}
}  // namespace

using MimeBuilder = std::function<void(QMimeData &)>;
// Both types are test data columns and must be registered as metatypes. A QMimeData is a QObject
// and cannot be copied into a row, so each row carries a function that fills one.
Q_DECLARE_METATYPE(MimeBuilder)
Q_DECLARE_METATYPE(std::optional<ClipboardContent>)

class TestDropItems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mimeTypeFromTheExtensionOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        // Only the last extension decides, without regard to case. A name with no extension, only
        // a leading dot, a trailing dot or an unknown extension gets application/octet-stream, and
        // nothing is guessed from the rest of the name.
        QTest::newRow("README has no extension") << "README"
                                                 << "application/octet-stream";
        QTest::newRow("upper-case PNG") << "photo.PNG"
                                        << "image/png";
        QTest::newRow("pdf") << "Report.pdf"
                             << "application/pdf";
        QTest::newRow("last extension counts") << "archive.tar.JPG"
                                               << "image/jpeg";
        QTest::newRow("unknown extension") << "data.zzqq"
                                           << "application/octet-stream";
        QTest::newRow("hidden file") << ".bashrc"
                                     << "application/octet-stream";
        QTest::newRow("trailing dot") << "notes."
                                      << "application/octet-stream";
        QTest::newRow("name looks like a type") << "Makefile"
                                                << "application/octet-stream";
    }
    void mimeTypeFromTheExtensionOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        QCOMPARE(DropItem::mimeTypeForFileName(fileName), mimeType);
    }

    void itemsOnlyForRegularFiles()
    {
        QTemporaryDir dir;
        // A 1234-byte file whose name is non-ASCII and contains a space.
        const QUrl pdf = writeTestFile(dir, QStringLiteral("보고서 1.pdf"), QByteArray(1234, 'p'));
        const QUrl empty = writeTestFile(dir, QStringLiteral("README"), QByteArray());
        QDir(dir.path()).mkdir(QStringLiteral("folder.d"));
        const QUrl folder = QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.d")));
        const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt")));
        const QUrl remote(QStringLiteral("https://example.com/a.pdf"));

        // Items keep the order they were given in. The folder, the missing file and the remote URL
        // are dropped, while an empty file still yields an item with size 0.
        const QList<DropItem> items = dropItems({folder, pdf, missing, remote, empty});
        QCOMPARE(items.size(), 2);
        // A DropItem is compared on its URL, file name, MIME type and size.
        QCOMPARE(items.at(0),
                 (DropItem {pdf, QStringLiteral("보고서 1.pdf"), QStringLiteral("application/pdf"), 1234}));
        QCOMPARE(items.at(1),
                 (DropItem {empty, QStringLiteral("README"), QStringLiteral("application/octet-stream"), 0}));
        QVERIFY(!DropItem::fromUrl(folder));
    }

    // What yields no item says why, so the user can be told.
    void refusalSaysWhy()
    {
        QTemporaryDir dir;
        const QUrl pdf = writeTestFile(dir, QStringLiteral("a.pdf"), QByteArray("p"));
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        // mkfifo makes a named pipe, which is neither a regular file nor a directory.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // An acceptable file has an empty refusal. A directory, a pipe or device such as
        // /dev/null, and a missing path each get their own message.
        QCOMPARE(DropItem::refusalOf(pdf), QString());
        QCOMPARE(DropItem::refusalOf(QUrl::fromLocalFile(dir.path())), QStringLiteral("폴더는 올릴 수 없습니다."));
        QCOMPARE(DropItem::refusalOf(QUrl::fromLocalFile(fifo)),
                 QStringLiteral("일반 파일이 아니어서 올릴 수 없습니다."));
        QCOMPARE(DropItem::refusalOf(QUrl::fromLocalFile(QStringLiteral("/dev/null"))),
                 QStringLiteral("일반 파일이 아니어서 올릴 수 없습니다."));
        QCOMPARE(DropItem::refusalOf(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone")))),
                 QStringLiteral("파일을 찾을 수 없습니다."));
        // fromUrl refuses the pipe just as refusalOf reports.
        QVERIFY(!DropItem::fromUrl(QUrl::fromLocalFile(fifo)));
    }

    void clipboardPrecedence_data()
    {
        QTest::addColumn<MimeBuilder>("build");
        QTest::addColumn<std::optional<ClipboardContent>>("expected");

        const QUrl a = QUrl::fromLocalFile(QStringLiteral("/home/u/a.pdf"));
        const QUrl b = QUrl::fromLocalFile(QStringLiteral("/home/u/b c.png"));
        const QByteArray png = encoded(sampleImage(), "PNG");

        // The GNOME list starts with the operation line "copy". The %20 decodes to the space in
        // b's path, and the files win over the plain text offered with them.
        QTest::newRow("gnome copied files") << MimeBuilder([](QMimeData &m) {
            m.setData(QStringLiteral("x-special/gnome-copied-files"),
                      "copy\nfile:///home/u/a.pdf\nfile:///home/u/b%20c.png");
            m.setText(QStringLiteral("/home/u/a.pdf"));
        }) << std::optional(ClipboardContent::ofFiles({a, b}));
        // Lines starting with "#" and URLs that are not local files are skipped.
        QTest::newRow("uri list: comments and remote URLs skipped") << MimeBuilder([](QMimeData &m) {
            m.setData(QStringLiteral("text/uri-list"),
                      "# copied\r\nhttps://example.com/x.pdf\r\nfile:///home/u/a.pdf\r\n");
        }) << std::optional(ClipboardContent::ofFiles({a}));
        // A file list wins over image data offered beside it.
        QTest::newRow("files win over their icon") << MimeBuilder([png](QMimeData &m) {
            m.setData(QStringLiteral("text/uri-list"), "file:///home/u/b%20c.png\r\n");
            m.setData(QStringLiteral("image/png"), png);
        }) << std::optional(ClipboardContent::ofFiles({b}));
        // When no local file remains, the text is used instead.
        QTest::newRow("only remote URLs: the text") << MimeBuilder([](QMimeData &m) {
            m.setData(QStringLiteral("text/uri-list"), "https://example.com/x.pdf\r\n");
            m.setText(QStringLiteral("https://example.com/x.pdf"));
        }) << std::optional(ClipboardContent::ofText(QStringLiteral("https://example.com/x.pdf")));
        // PNG data comes back as the very same bytes and wins over text.
        QTest::newRow("png kept as it is") << MimeBuilder([png](QMimeData &m) {
            m.setData(QStringLiteral("image/png"), png);
            m.setText(QStringLiteral("alt text"));
        }) << std::optional(ClipboardContent::ofImage(png));
        // Text of white space alone counts as nothing; any other text is kept exactly, untrimmed.
        QTest::newRow("white space only") << MimeBuilder([](QMimeData &m) { m.setText(QStringLiteral(" \n\t\r\n ")); })
                                          << std::optional<ClipboardContent>();
        QTest::newRow("text untrimmed") << MimeBuilder([](QMimeData &m) { m.setText(QStringLiteral("  안녕\n")); })
                                        << std::optional(ClipboardContent::ofText(QStringLiteral("  안녕\n")));
        // Empty image data is passed over in favour of the text.
        QTest::newRow("empty image then text") << MimeBuilder([](QMimeData &m) {
            m.setData(QStringLiteral("image/png"), QByteArray());
            m.setText(QStringLiteral("t"));
        }) << std::optional(ClipboardContent::ofText(QStringLiteral("t")));
        QTest::newRow("nothing") << MimeBuilder([](QMimeData &) {}) << std::optional<ClipboardContent>();
    }
    void clipboardPrecedence()
    {
        QFETCH(MimeBuilder, build);
        QFETCH(std::optional<ClipboardContent>, expected);
        QMimeData data;
        build(data);
        const auto got = readClipboard(&data);
        // Presence is compared first, so *expected is read only when a value exists.
        QCOMPARE(got.has_value(), expected.has_value());
        if (got)
            QCOMPARE(*got, *expected);
    }

    // Images in other formats, or not yet encoded, come out as PNG bytes of the same picture.
    void otherImagesBecomePng_data()
    {
        QTest::addColumn<MimeBuilder>("build");
        // BMP bytes and an in-process QImage must both come out as PNG.
        QTest::newRow("image/bmp") << MimeBuilder(
            [](QMimeData &m) { m.setData(QStringLiteral("image/bmp"), encoded(sampleImage(), "BMP")); });
        QTest::newRow("in-process image") << MimeBuilder([](QMimeData &m) { m.setImageData(sampleImage()); });
    }
    void otherImagesBecomePng()
    {
        QFETCH(MimeBuilder, build);
        QMimeData data;
        build(data);
        const auto got = readClipboard(&data);
        QVERIFY(got);
        QCOMPARE(got->kind, ClipboardContent::Kind::Image);
        // Checks the eight-byte PNG file signature.
        QVERIFY(got->png.startsWith("\x89PNG\r\n\x1a\n"));
        QImage decoded;
        QVERIFY(decoded.loadFromData(got->png, "PNG"));
        QCOMPARE(decoded.size(), QSize(3, 2));
        // PNG is lossless, so the decoded pixel must match the sample colour exactly.
        QCOMPARE(decoded.pixelColor(1, 1), QColor(10, 200, 30));
    }
};

QTEST_MAIN(TestDropItems)
#include "tst_dropitems.moc"
