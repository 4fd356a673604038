/*
 * Tests the viewer's file previews and the parts beneath them: text decoding and kind detection,
 * the bounds put on shown text and Markdown, pictures decoded at a bounded size, the PDF page
 * helper process with its limits and failures, and the QR code window. PreviewFixture extends
 * ShellFixture so a test can serve bytes at a path on the fixture's server, make a file card
 * pointing there, open the viewer on it and reach the FilePreviewPane named "fileBody". Pane tests
 * wait with QTRY for the pane's state (Loading, Shown, Failed or Empty) because fetching and
 * rendering finish later. TextFileDecoder, PreviewText, ImagePreview and QrCode limits are tested
 * directly through data-driven rows.
 */
#include "hostilefiles.h"
#include "shellfixture.h"
#include "widgetlookup.h"

#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/nodelistview.h"
#include "views/viewer/filepreviewpane.h"
#include "views/viewer/imagepreview.h"
#include "views/viewer/markdownview.h"
#include "views/viewer/monotextview.h"
#include "views/viewer/pdfpagerenderer.h"
#include "views/viewer/pdfpreview.h"
#include "views/viewer/qrcodewindow.h"
#include "views/viewer/sealedtextdocument.h"
#include "views/viewer/viewerwindow.h"

#include "board/filepreview.h"
#include "common/pdfpagewire.h"
#include "common/previewtext.h"
#include "common/qrcode.h"
#include "common/textfiledecoder.h"

#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextList>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PreviewFixture : ShellFixture {
    // Set by open() and null until then, so pane() must only be called after open().
    ViewerWindow *viewer = nullptr;
    // The root address of the fixture's server, put in front of relative file paths.
    QString base() const { return up.backend.server.url().toString(); }
    // A file card whose file is served at `path` (an absolute address is used as it is).
    QJsonObject fileCard(const QString &id, const QString &path, const QString &title, const QString &mime,
                         qint64 age = 10) const
    {
        QJsonObject row = BoardFixtures::cardRow(id, "file", age);
        // A colon marks an address with a scheme (https:, file:), which is kept as given; any
        // other path is placed on the fixture's server.
        row[QStringLiteral("file_url")] = path.contains(QLatin1Char(':')) ? path : base() + path;
        row[QStringLiteral("title")] = title;
        row[QStringLiteral("file_type")] = mime;
        return row;
    }
    void serve(const QString &path, const QByteArray &bytes, int status = 200)
    {
        // Registers the GET answer for `path`. The status lets failure rows answer 404 with a
        // body.
        up.backend.server.on("GET", path, FakeResponse {status, bytes, {}, {}, false});
    }
    void open(const QJsonArray &cards, const QString &first) { viewer = openViewer(cards, first); }
    FilePreviewPane *pane() const { return child<FilePreviewPane>(viewer, "fileBody"); }
};

// Writes a PDF into memory with QPdfWriter: newPage() starts the second page, and painter.end()
// finishes the file into `bytes`. The two pages carry different text, so their rendered images
// differ.
QByteArray twoPagePdf()
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    QPainter painter(&writer);
    painter.drawText(200, 200, QStringLiteral("first page"));
    writer.newPage();
    painter.drawText(200, 200, QStringLiteral("second page"));
    painter.end();
    return bytes;
}

// A one-page PDF locked with a password (the standard security handler with
// keys that no empty password opens): it cannot be read without asking.
QByteArray lockedPdf()
{
    // Object 4 is the encryption dictionary for the standard handler (V 1, R 2, fixed O and U
    // entries, P -4). The trailer points /Encrypt at it and adds the /ID pair that this handler's
    // key derivation uses.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\x11').toHex() + "> /U <"
            + QByteArray(32, '\x22').toHex() + "> /P -4 >>",
    };
    const QByteArray id = QByteArray(16, '\x33').toHex();
    return HostileFiles::pdfOf(objects, " /Encrypt 4 0 R /ID [<" + id + "> <" + id + ">]");
}

// The bytes of `text` in UTF-16 of the given order, without a byte order mark.
QByteArray utf16(const QString &text, bool little)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // Splits each UTF-16 code unit into a high and a low byte and writes them in the asked
        // order. For example, 'A' (0x0041) gives 41 00 when little is true and 00 41 otherwise. A
        // character outside the BMP passes through as its two surrogate units.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += little ? QByteArray {&low, 1} + QByteArray {&high, 1} : QByteArray {&high, 1} + QByteArray {&low, 1};
    }
    return bytes;
}

// A stand-in for the PDF page helper: a shell script doing `body`.
QString fakeHelper(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("helper.sh"));
    QFile script(path);
    // On any write failure the path is empty, which PdfPreview receives the same way as the
    // no-helper row.
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + "\n") < 0) {
        return QString();
    }
    script.close();
    // Owner-only read, write and execute, enough for the preview to start the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool processExists(qint64 id)
{
    // Reaped, a killed process is gone from /proc; a zombie says so in its state.
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    // A process whose /proc entry is gone fails open() and counts as gone. One killed but not yet
    // reaped shows state Z and counts as gone too.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
}

// Built with AddressSanitizer (as the suite's second run is), the helper
// cannot have an address-space limit: the sanitizer's shadow needs terabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// "한국어 텍스트" as EUC-KR bytes.
const QByteArray kEucKr = QByteArray::fromHex("c7d1b1b9beee20c5d8bdbac6ae");

}  // namespace

class TestPreviews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesTextFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoding");
        const QString korean = QStringLiteral("한국어 텍스트");
        QTest::newRow("UTF-8") << korean.toUtf8() << korean << QByteArray("UTF-8");
        QTest::newRow("UTF-8 with its mark")
            << QByteArray("\xEF\xBB\xBF") + korean.toUtf8() << korean << QByteArray("UTF-8");
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char *>(korean.utf16()), korean.size() * 2);
        QTest::newRow("UTF-16LE with its mark") << le << korean << QByteArray("UTF-16LE");
        // The expected name is CP949, the superset of EUC-KR that the decoder reports.
        QTest::newRow("EUC-KR") << kEucKr << korean << QByteArray("CP949");
        // A file shown in part can end inside a character: it is left out.
        QTest::newRow("UTF-8 cut in a character")
            << korean.toUtf8().chopped(1) << QStringLiteral("한국어 텍스") << QByteArray("UTF-8");
        const QString hello = QStringLiteral("Hello, 세계\n");
        // Without a mark, the UTF-16 byte order is recognised from the bytes alone, in either
        // order.
        QTest::newRow("UTF-16LE without a mark") << utf16(hello, true) << hello << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16BE without a mark") << utf16(hello, false) << hello << QByteArray("UTF-16BE");
        // Not text: no garbage is shown for these.
        QTest::newRow("a PDF's bytes") << twoPagePdf() << QString() << QByteArray();
        // NUL bytes make the input binary even though the rest is plain ASCII.
        QTest::newRow("NULs in ASCII") << QByteArrayLiteral("text\0with\0NULs\0in it") << QString() << QByteArray();
        QTest::newRow("neither UTF-8 nor CP949") << QByteArray("\xFF abc \xFF def") << QString() << QByteArray();
        QTest::newRow("control characters")
            << QByteArray("\x01\x02\x03\x04 abc \x05\x06\x07\x08") << QString() << QByteArray();
    }
    void decodesTextFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoding);
        const TextFileDecoder::Result result = TextFileDecoder::decode(bytes);
        QCOMPARE(result.encoding, encoding);
        // A result is text exactly when an encoding was named; the rows that are not text also
        // expect an empty text.
        QCOMPARE(result.isText(), !encoding.isEmpty());
        QCOMPARE(result.text, text);
    }

    void kindsByTypeAndName_data()
    {
        // An empty mime in a row means no type at all (std::nullopt), which differs from passing
        // an empty type string.
        QTest::addColumn<QString>("mime");  // empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        const int none = int(FilePreview::Kind::None), text = int(FilePreview::Kind::Text),
                  markdown = int(FilePreview::Kind::Markdown), pdf = int(FilePreview::Kind::Pdf);
        QTest::newRow("plain") << "text/plain"
                               << "a.bin" << text;
        QTest::newRow("JSON") << "application/json"
                              << "" << text;
        QTest::newRow("CSV by name") << "application/octet-stream"
                                     << "data.csv" << text;
        QTest::newRow("log by name") << ""
                                     << "server.log" << text;
        QTest::newRow("source by name") << ""
                                        << "main.cpp" << text;
        QTest::newRow("Markdown by type") << "text/markdown"
                                          << "" << markdown;
        // The .md name wins over a text/plain type.
        QTest::newRow("Markdown by name over text/plain") << "text/plain"
                                                          << "README.md" << markdown;
        QTest::newRow("PDF by type") << "application/pdf"
                                     << "scan" << pdf;
        // The extension is matched regardless of case: scan.PDF counts as a PDF.
        QTest::newRow("PDF by name") << "application/octet-stream"
                                     << "scan.PDF" << pdf;
        // SVG goes to the picture path, so it gets no text preview even though it is XML.
        QTest::newRow("SVG is a picture") << "image/svg+xml"
                                          << "a.svg" << none;
        QTest::newRow("archive") << "application/zip"
                                 << "a.zip" << none;
    }
    void kindsByTypeAndName()
    {
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QFETCH(int, kind);
        const std::optional<QString> type = mime.isEmpty() ? std::nullopt : std::optional<QString>(mime);
        QCOMPARE(int(FilePreview::kindOf(type, {name})), kind);
    }

    void textFileShownDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");  // empty: compare lengths only
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        QTest::newRow("EUC-KR") << kEucKr << QStringLiteral("한국어 텍스트") << 7 << false;
        // 300 KiB of 8-byte lines is 300 * 128 * 8 = 307,200 bytes. It is cut to 256 KiB = 262,144
        // characters, and the cut notice is shown.
        QTest::newRow("UTF-8, 300 KiB") << QByteArray("xxxxxxx\n").repeated(300 * 128) << QString() << 256 * 1024
                                        << true;
        // Exactly 256 KiB (32 * 1024 lines of 8 bytes) is shown whole with no notice, so the limit
        // is inclusive.
        QTest::newRow("UTF-8, exactly 256 KiB, in lines")
            << QByteArray("yyyyyyy\n").repeated(32 * 1024) << QString() << 256 * 1024 << false;
        // With both direction controls and the isolate pair dropped, "eviltxt.exe x" is left: 11
        // characters, a space and x, 13 in all.
        QTest::newRow("direction override and isolate") << QStringLiteral("evil\u202Etxt.exe \u2067x\u2069").toUtf8()
                                                        << QStringLiteral("eviltxt.exe x") << 13 << false;
    }
    void textFileShownDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(int, length);
        QFETCH(bool, cut);
        PreviewFixture f;
        f.serve(QStringLiteral("/files/notes.txt"), bytes);
        f.open(QJsonArray {f.fileCard("t", "/files/notes.txt", "notes.txt", "text/plain")}, QStringLiteral("t"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QVERIFY(f.pane()->isVisibleTo(f.viewer));
        const QString text = child<MonoTextView>(f.pane(), "textView")->toPlainText();
        QCOMPARE(text.size(), length);
        if (!shown.isEmpty()) {
            QCOMPARE(text, shown);
        }
        QCOMPARE(child<QLabel>(f.pane(), "cutNotice")->isVisibleTo(f.viewer), cut);
        // The text view is read-only, so the preview cannot be edited.
        QVERIFY(child<MonoTextView>(f.pane(), "textView")->isReadOnly());
    }

    void markdownRenderedWithoutFetching()
    {
        PreviewFixture f;
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("local.png"));
        QImage dot(4, 4, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(local));
        const QUrl localUrl = QUrl::fromLocalFile(local);
        // The document mixes an image on the fixture's server, an image from a local file, a web
        // link, a file link and an inline HTML img that also points at the server; none of them
        // may be fetched.
        const QByteArray markdown = "# 제목\n\nSome *text* ![remote](" + f.base().toUtf8() + "/files/pic.png) ![local]("
            + localUrl.toEncoded() + ")\n\n[site](https://example.org) [file](" + localUrl.toEncoded()
            + ")\n\n<img src=\"" + f.base().toUtf8() + "/files/pic.png\">\n";
        f.serve(QStringLiteral("/files/readme.md"), markdown);
        // pic.png really is served, so any request for it would be counted below.
        f.serve(QStringLiteral("/files/pic.png"), "not fetched");
        f.open(QJsonArray {f.fileCard("m", "/files/readme.md", "readme.md", "text/markdown")}, QStringLiteral("m"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        MarkdownView *view = child<MarkdownView>(f.pane(), "markdownView");
        QVERIFY(view->isVisibleTo(f.viewer));
        const QString plain = view->toPlainText();
        QVERIFY2(plain.startsWith(QStringLiteral("제목")), qPrintable(plain));
        QVERIFY(!plain.contains(QLatin1Char('#')));
        // Painting lays the images out, the moment a document would load them.
        f.viewer->resize(800, 600);
        (void)f.viewer->grab();
        // The local image's resource resolves to SealedTextDocument::imageStandIn(), not to the
        // red dot saved on disk.
        QCOMPARE(view->document()->resource(QTextDocument::ImageResource, localUrl).value<QImage>(),
                 SealedTextDocument::imageStandIn());
        // Zero requests for pic.png shows that neither the Markdown image nor the HTML img was
        // loaded.
        QCOMPARE(f.up.backend.server.requestsTo(QStringLiteral("/files/pic.png")).size(), 0);
        // Links open only on a click, and only toward the web.
        QVERIFY(MarkdownView::opens(QUrl(QStringLiteral("https://example.org"))));
        QVERIFY(!MarkdownView::opens(localUrl));
        QVERIFY(!MarkdownView::opens(QUrl(QStringLiteral("javascript:alert(1)"))));
    }

    // Qt's image handler opens a name the document does not answer as a local
    // file, and blocks in open() on a FIFO: the test would then hang until the
    // suite's time limit for a test function stops it.
    void localImagesNeverRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO by path") << "fifo";
        QTest::newRow("FIFO as a file: address") << "fifo-url";
        QTest::newRow("picture by absolute path") << "picture";
        QTest::newRow("picture as a file: address") << "picture-url";
    }
    void localImagesNeverRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        // mkfifo creates the named pipe. Opening it for reading would block with no writer on the
        // other end.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString picture = dir.filePath(QStringLiteral("red.png"));
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        // Each row picks the FIFO or the red picture, written as a plain path or as a fully
        // encoded file: address.
        const QString path = kind.startsWith(QLatin1String("fifo")) ? fifo : picture;
        const QString name
            = kind.endsWith(QLatin1String("-url")) ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
        PreviewFixture f;
        f.serve(QStringLiteral("/files/local.md"), "before ![shown as a frame](" + name.toUtf8() + ") after\n");
        f.open(QJsonArray {f.fileCard("m", "/files/local.md", "local.md", "text/markdown")}, QStringLiteral("m"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        f.viewer->resize(800, 600);
        // Grabbing paints the view, which is the point at which the document would ask for images.
        const QImage shown = f.viewer->grab().toImage();
        const QTextDocument *document = child<MarkdownView>(f.pane(), "markdownView")->document();
        QCOMPARE(document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>(),
                 SealedTextDocument::imageStandIn());
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                // The grab must hold no pure red (255, 0, 0) pixel, so the picture on disk was
                // never drawn.
                QVERIFY2(shown.pixel(x, y) != qRgb(255, 0, 0), "the local picture was drawn");
            }
        }
    }

    // Texts whose layout would hold the window up are shown in pieces that
    // cost little each: no line past the limit, no pile of accents, no
    // Markdown nested past the cap. (bench_viewer_previews times them.)
    void costlyTextsShownBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Each row comes from HostileFiles::costlyTexts(), named after its file name.
        for (const HostileFiles::CostlyText &file : HostileFiles::costlyTexts()) {
            QTest::newRow(file.name) << file.bytes << QString::fromLatin1(file.name);
        }
    }
    void costlyTextsShownBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        PreviewFixture f;
        f.serve("/files/" + name, bytes);
        // The type given is application/octet-stream, so the file name alone decides between text
        // and Markdown.
        f.open(QJsonArray {f.fileCard("t", "/files/" + name, name, "application/octet-stream")}, QStringLiteral("t"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        const bool markdown = name.endsWith(QLatin1String(".md"));
        const QTextDocument *document = markdown ? child<MarkdownView>(f.pane(), "markdownView")->document()
                                                 : child<MonoTextView>(f.pane(), "textView")->document();
        QVERIFY(!document->isEmpty());
        int marks = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // A block's length counts its end-of-block separator, hence kLineLimit + 1.
            QVERIFY2(block.length() <= PreviewText::kLineLimit + 1, qPrintable(QString::number(block.length())));
            if (block.textList()) {
                // List indentation and quote level both stay within kMarkdownDepth.
                QVERIFY(block.textList()->format().indent() <= PreviewText::kMarkdownDepth);
            }
            QVERIFY(block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) <= PreviewText::kMarkdownDepth);
            for (const QChar c : block.text()) {
                // Counts a run of consecutive non-spacing marks, reset by any other character; no
                // run may exceed kMarksPerCharacter.
                marks = c.category() == QChar::Mark_NonSpacing ? marks + 1 : 0;
                QVERIFY(marks <= PreviewText::kMarksPerCharacter);
            }
        }
    }

    void previewTextBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("shown");
        const QString words = QStringLiteral("word ").repeated(300);  // 1,500 units
        QTest::newRow("short lines unchanged") << "a\nb c\n\n한국어" << false << "a\nb c\n\n한국어";
        QTest::newRow("overrides and isolates dropped")
            << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069") << false
            << "abcdefghi";
        // With a limit of 1000, words.left(1000) is 200 whole words ending in a space. The line
        // breaks after that space, and the rest follows on the next line.
        QTest::newRow("long line broken after its last space")
            << words << false << words.left(1000) + "\n" + words.mid(1000);
        // In Markdown a single newline would join the pieces back into one paragraph, so a blank
        // line separates them.
        QTest::newRow("Markdown: broken into paragraphs")
            << words << true << words.left(1000) + "\n\n" + words.mid(1000);
        // Its pieces are text: a marker they start with does not open another list.
        QTest::newRow("Markdown: a piece's marker escaped")
            << QStringLiteral("- ").repeated(600) << true
            << QStringLiteral("- ").repeated(500) + "\n\n\\" + QStringLiteral("- ").repeated(100);
        // The first 1000 units hold no space, so the cut falls at the limit. The "#x" that starts
        // the second piece is escaped so it does not become a heading.
        QTest::newRow("Markdown: an unbroken piece's marker escaped")
            << QString(1000, QLatin1Char('w')) + "#x" << true << QString(1000, QLatin1Char('w')) + "\n\n\\#x";
        const QString unbroken(1500, QLatin1Char('w'));
        QTest::newRow("no space: broken at the limit")
            << unbroken << false << unbroken.left(1000) + "\n" + unbroken.mid(1000);
        // 999 units, then a character of two: it is not cut in half.
        const QString astral = QString(999, QLatin1Char('x')) + QStringLiteral("\U0001F600") + "y";
        QTest::newRow("a surrogate pair stays whole") << astral << false << astral.left(1001) + "\n" + astral.mid(1001);
        // Twenty combining acute accents on "a" are cut to eight; the following "b" is kept.
        QTest::newRow("accents cut to eight")
            << "a" + QString(20, QChar(0x0301)) + "b" << false << "a" + QString(8, QChar(0x0301)) + "b";
    }
    void previewTextBounds()
    {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        QFETCH(QString, shown);
        QCOMPARE(PreviewText::shown(text, markdown), shown);
    }

    void markdownNestingCapped_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("capped");
        // Sixteen "- " markers make sixteen list levels, the most that is kept.
        const QString sixteen = QStringLiteral("- ").repeated(16);
        QTest::newRow("ordinary Markdown unchanged")
            << "# T\n\n- a\n  - b\n    1. c\n> q\n>> qq\n\n    code\n*not* a list\n---\n"
            << "# T\n\n- a\n  - b\n    1. c\n> q\n>> qq\n\n    code\n*not* a list\n---\n";
        QTest::newRow("sixteen levels kept") << sixteen + "x" << sixteen + "x";
        // From the seventeenth marker on, the rest is text: one backslash before the seventeenth
        // escapes it, and everything after it stays literal.
        QTest::newRow("the seventeenth on is text") << sixteen + "- - x" << sixteen + "\\- - x";
        // Twenty '>' keep sixteen quote levels; the remaining four are made literal by one
        // backslash.
        QTest::newRow("quotes") << QStringLiteral(">").repeated(20) << QStringLiteral(">").repeated(16) + "\\>>>>";
        QTest::newRow("ordered") << QStringLiteral("1. ").repeated(17) + "x"
                                 << QStringLiteral("1. ").repeated(16) + "\\1. x";
        // A hundred leading spaces shrink to kMarkdownIndent, so a deep indent cannot build
        // nesting.
        QTest::newRow("indentation past the cap dropped") << QString(100, QLatin1Char(' '))
                + "- x" << QString(PreviewText::kMarkdownIndent, QLatin1Char(' ')) + "- x";
    }
    void markdownNestingCapped()
    {
        QFETCH(QString, source);
        QFETCH(QString, capped);
        QCOMPARE(PreviewText::cappedMarkdown(source), capped);
    }

    // Pictures stay in the program: PNG and JPEG are read at the size shown;
    // a format read whole is read only up to a size that costs little.
    void picturesReadWholeAreBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QImage photo(3000, 2000, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        photo.save(&out, "PNG");
        // A 3000x2000 PNG is read scaled to fit within 400x400.
        QTest::newRow("PNG, read scaled") << png << true;
        QTest::newRow("BMP of 2 megapixels") << HostileFiles::rleBitmap(1600, 1250) << true;
        // The run-length bitmaps are 1600x1250 = 2,000,000 pixels, which is shown, and 5792x5792 ≈
        // 33.5 million pixels in about 270 KiB. The second is past the bound, so decode() returns
        // a null image.
        QTest::newRow("BMP of 33 megapixels in 270 KiB") << HostileFiles::rleBitmap(5792, 5792) << false;
    }
    void picturesReadWholeAreBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        const QImage image = ImagePreview::decode(bytes, QSize(400, 400));
        QCOMPARE(!image.isNull(), shown);
        if (shown) {
            QVERIFY(image.width() <= 400 && image.height() <= 400);
        }
    }

    void anEarlierCardsFileNeverLands()
    {
        PreviewFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/files/slow.txt"),
                               FakeResponse {200, "slow text", {}, {}, false}.heldBack());
        f.serve(QStringLiteral("/files/fast.md"), "# fast");
        f.open(QJsonArray {f.fileCard("slow", "/files/slow.txt", "slow.txt", "text/plain", 10),
                           f.fileCard("fast", "/files/fast.md", "fast.md", "text/markdown", 20)},
               QStringLiteral("slow"));
        // Still Loading right after open, because the held request has not answered.
        QCOMPARE(f.pane()->state(), FilePreviewPane::State::Loading);
        // Waits until the server is actually holding the request, so the release below produces a
        // late answer.
        QTRY_VERIFY(f.up.backend.server.heldCount() > 0);
        QTest::mouseClick(child<QPushButton>(f.viewer, "nextButton"), Qt::LeftButton);
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QVERIFY(f.up.backend.server.release());
        // Gives the released answer time to arrive. The text view must stay empty, and the
        // Markdown view must still show "fast".
        QTest::qWait(50);
        QCOMPARE(child<MarkdownView>(f.pane(), "markdownView")->toPlainText(), QStringLiteral("fast"));
        QVERIFY(child<MonoTextView>(f.pane(), "textView")->toPlainText().isEmpty());
        QVERIFY(child<MarkdownView>(f.pane(), "markdownView")->isVisibleTo(f.viewer));
    }

    void pdfStepsThroughPages()
    {
        PreviewFixture f;
        f.serve(QStringLiteral("/files/two.pdf"), twoPagePdf());
        f.open(QJsonArray {f.fileCard("p", "/files/two.pdf", "two.pdf", "application/pdf")}, QStringLiteral("p"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        PdfPreview *pdf = child<PdfPreview>(f.pane(), "pdfView");
        QVERIFY(pdf->isVisibleTo(f.viewer));
        // Starts on page 1 of 2 with the previous-page button off.
        QCOMPARE(child<QLabel>(pdf, "indicator")->text(), QStringLiteral("1 / 2"));
        QVERIFY(!child<QPushButton>(pdf, "previousPageButton")->isEnabled());
        QVERIFY(!pdf->image().isNull());
        const QImage first = pdf->image();
        QTest::mouseClick(child<QPushButton>(pdf, "nextPageButton"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(pdf, "indicator")->text(), QStringLiteral("2 / 2"));
        // The indicator updates at once, but the image only when the helper answers, so this check
        // polls.
        QTRY_VERIFY(pdf->image() != first);
        QVERIFY(!child<QPushButton>(pdf, "nextPageButton")->isEnabled());
        // Page Up / Page Down from wherever the focus is in the window.
        QApplication::setActiveWindow(f.viewer);
        QTest::keyClick(child<QPushButton>(f.viewer, "nextButton"), Qt::Key_PageUp);
        QCOMPARE(child<QLabel>(pdf, "indicator")->text(), QStringLiteral("1 / 2"));
        QTest::keyClick(child<QPushButton>(f.viewer, "nextButton"), Qt::Key_PageDown);
        QCOMPARE(child<QLabel>(pdf, "indicator")->text(), QStringLiteral("2 / 2"));
        // Closed, the viewer lets the file go; shown again, it starts from the first page.
        f.viewer->close();
        // Closing the viewer drops the page image at once.
        QVERIFY(pdf->image().isNull());
        // The `pdf` pointer is used again after reopening, so this relies on the viewer and its
        // PdfPreview living on through the close.
        f.shell->openViewer(QStringLiteral("p"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QCOMPARE(child<QLabel>(pdf, "indicator")->text(), QStringLiteral("1 / 2"));
    }

    // The helper is fenced before it reads the file: caught waiting for the
    // rest of its request, its limits are what it set; given the rest, it
    // answers with the page.
    void helperRendersUnderLimits()
    {
        // A descriptor the program leaves open across a start is not the helper's.
        QTemporaryDir dir;
        const QByteArray secret = QFile::encodeName(dir.filePath(QStringLiteral("secret")));
        // Opened without O_CLOEXEC, so the descriptor would be inherited by the helper unless the
        // helper or its start closes it.
        const int leaked = ::open(secret.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(leaked >= 0);
        // qScopeGuard closes the descriptor on every way out of the test, early failures included.
        const auto closeLeaked = qScopeGuard([leaked] { ::close(leaked); });
        QProcess helper;
        helper.start(QStringLiteral(CORVANE_TEST_PDF_RENDERER));
        QVERIFY(helper.waitForStarted());
        const QByteArray request = PdfPageWire::encode(PdfPageWire::Request {1, QSize(300, 300), twoPagePdf()});
        // Sends only the first 10 bytes, so the helper blocks reading the rest, which leaves time
        // to inspect its /proc entries.
        helper.write(request.left(10));
        QVERIFY(helper.waitForBytesWritten());
        // Reads one file under the helper's /proc directory, or returns empty bytes if it cannot
        // be opened.
        const auto proc = [&helper](const char *file) {
            QFile f(QStringLiteral("/proc/%1/%2").arg(helper.processId()).arg(QLatin1String(file)));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The limits are set first thing; the seccomp filter last.
        QTRY_VERIFY(proc("status").contains("Seccomp:\t2"));
        // simplified() collapses the limits table's column spacing, so the rows match with single
        // spaces.
        const QByteArray limits = proc("limits").simplified();
        // Checks a 1 GiB address space (soft and hard limits alike, skipped under
        // AddressSanitizer), 10 seconds of CPU, and a file size limit of 0, so no file can grow.
        QVERIFY2(kAddressSanitizer || limits.contains("Max address space 1073741824 1073741824 bytes"),
                 limits.constData());
        QVERIFY2(limits.contains("Max cpu time 10 10 seconds"), limits.constData());
        QVERIFY2(limits.contains("Max file size 0 0 bytes"), limits.constData());
        // no_new_privs is set, as Linux requires before an unprivileged process installs a seccomp
        // filter.
        QVERIFY(proc("status").contains("NoNewPrivs:\t1"));
        // The leaked descriptor number, if open in the helper at all, does not lead to the secret
        // file.
        QVERIFY(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(helper.processId()).arg(leaked)).symLinkTarget()
                != QFile::decodeName(secret));
        helper.write(request.mid(10));
        // Closing the write channel gives the helper end of input after the rest of the request.
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        const std::optional<PdfPageWire::Answer> answer
            = PdfPageWire::decodeAnswer(helper.readAllStandardOutput(), QSize(300, 300));
        QVERIFY(answer);
        QCOMPARE(answer->pageCount, 2);
        // The page is fitted into 300x300 keeping its aspect ratio, so one side reaches 300.
        QVERIFY(answer->size.width() == 300 || answer->size.height() == 300);
    }

    // Whatever goes wrong in the helper, the page is the placeholder.
    void helperFailuresShowThePlaceholder_data()
    {
        QTest::addColumn<QByteArray>("script");  // empty: no helper program at all
        QTest::newRow("no helper") << QByteArray();
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$");
        QTest::newRow("exits with an error") << QByteArray("exit 1");
        QTest::newRow("answers garbage") << QByteArray("cat");
        QTest::newRow("answers a page larger than asked for")
            << QByteArray("cat >/dev/null; printf 'CVPA\\001\\000\\000\\000\\377\\377\\000\\000\\001\\000\\000\\000'");
        QTest::newRow("killed") << QByteArray("kill -KILL $$");
    }
    void helperFailuresShowThePlaceholder()
    {
        QFETCH(QByteArray, script);
        QTemporaryDir dir;
        // An empty helper path means there is no helper program at all.
        PdfPreview preview(script.isEmpty() ? QString() : fakeHelper(dir, script));
        preview.resize(400, 400);
        preview.show(twoPagePdf());
        // Loading right after show(): the helper's answer, or its failure, comes later.
        QCOMPARE(preview.state(), PdfPreview::State::Loading);
        QTRY_COMPARE(preview.state(), PdfPreview::State::Failed);
        QVERIFY(preview.image().isNull());
        // After a failure, helperId() is 0, so no helper process is kept.
        QCOMPARE(child<PdfPageRenderer>(&preview, "pageRenderer")->helperId(), 0);
    }

    // A helper whose page is no longer wanted is killed: when the viewer
    // clears the preview (another card, the window closed) and when another
    // page is asked for; one that is killed from outside shows the placeholder.
    void helperKilledWhenNotWanted()
    {
        QTemporaryDir dir;
        // exec makes sleep replace the shell, so the helper's process id is sleep itself, and
        // killing it leaves nothing running.
        PdfPreview preview(fakeHelper(dir, "exec sleep 600"));
        preview.resize(400, 400);
        preview.show(twoPagePdf());
        const qint64 first = child<PdfPageRenderer>(&preview, "pageRenderer")->helperId();
        QVERIFY(first > 0);
        preview.clear();
        // clear() kills the helper; QTRY waits until /proc shows it gone or as a zombie.
        QTRY_VERIFY(!processExists(first));
        QCOMPARE(preview.state(), PdfPreview::State::Empty);

        preview.show(twoPagePdf());
        const qint64 second = child<PdfPageRenderer>(&preview, "pageRenderer")->helperId();
        // Waits until the new helper exists before killing it from outside.
        QTRY_VERIFY(processExists(second));
        QVERIFY(::kill(pid_t(second), SIGKILL) == 0);
        QTRY_COMPARE(preview.state(), PdfPreview::State::Failed);
        // The helper killed from outside is reaped too, not left behind.
        QTRY_VERIFY(!processExists(second));
    }

    // A megabyte whose one content stream inflates to a gigabyte: the helper
    // meets its address-space limit, and the window shows the placeholder
    // without the program's memory taking the gigabyte (bench_viewer_previews
    // measures it).
    void flateBombShowsThePlaceholder()
    {
        PreviewFixture f;
        f.serve(QStringLiteral("/files/bomb.pdf"), HostileFiles::flateBombPdf(1024));
        f.open(QJsonArray {f.fileCard("b", "/files/bomb.pdf", "bomb.pdf", "application/pdf")}, QStringLiteral("b"));
        // Allows sixty seconds for the helper to reach its limit and fail.
        QTRY_COMPARE_WITH_TIMEOUT(f.pane()->state(), FilePreviewPane::State::Failed, 60000);
        QVERIFY(child<QLabel>(f.pane(), "placeholder")->isVisibleTo(f.viewer));
    }

    void failuresShowThePlaceholder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("broken PDF") << "broken.pdf"
                                    << "application/pdf" << QByteArray("%PDF-1.4 broken") << 200;
        // The password-protected file is never opened, since the preview asks for no password.
        QTest::newRow("password-protected PDF") << "locked.pdf"
                                                << "application/pdf" << lockedPdf() << 200;
        QTest::newRow("404 text") << "gone.txt"
                                  << "text/plain" << QByteArray("Not Found") << 404;
        QTest::newRow("404 PDF") << "gone.pdf"
                                 << "application/pdf" << QByteArray() << 404;
        // PDF bytes served in a text card fail, because the decoder finds them not to be text.
        QTest::newRow("a PDF's bytes in a text card") << "not-text.txt"
                                                      << "text/plain" << twoPagePdf() << 200;
        // Ten little-endian letters, then a lone high surrogate (0xD800 as bytes 00 D8), then ten
        // more: the unpaired surrogate makes decoding fail.
        QTest::newRow("UTF-16 with a broken surrogate") << "broken.txt"
                                                        << "text/plain"
                                                        << utf16(QStringLiteral("abcdefghij"), true)
                + QByteArray("\x00\xD8", 2) + utf16(QStringLiteral("klmnopqrst"), true)
                                                        << 200;
    }
    void failuresShowThePlaceholder()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        PreviewFixture f;
        f.serve(QStringLiteral("/files/") + name, bytes, status);
        f.open(QJsonArray {f.fileCard("x", "/files/" + name, name, mime)}, QStringLiteral("x"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Failed);
        QVERIFY(child<QLabel>(f.pane(), "placeholder")->isVisibleTo(f.viewer));
        // The placeholder's text starts with "[ ".
        QVERIFY(child<QLabel>(f.pane(), "placeholder")->text().startsWith(QStringLiteral("[ ")));
        QVERIFY(!child<MonoTextView>(f.pane(), "textView")->isVisibleTo(f.viewer));
        QVERIFY(child<MonoTextView>(f.pane(), "textView")->toPlainText().isEmpty());  // no error page shown as the file
    }

    void noPreviewOrCodeForOtherCards_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("file: address") << "local";
        QTest::newRow("text card") << "note";
        QTest::newRow("expired") << "expired";
    }
    void noPreviewOrCodeForOtherCards()
    {
        QFETCH(QString, which);
        PreviewFixture f;
        f.serve(QStringLiteral("/files/e.txt"), "expired text");
        QJsonObject local = f.fileCard("local", "file:///etc/hostname", "hostname.txt", "text/plain");
        // The card is made expired: inactive, expired and archived an hour before the test's now,
        // and permanently deleted two days after.
        QJsonObject expired = f.fileCard("expired", "/files/e.txt", "e.txt", "text/plain", 3 * 86400);
        expired[QStringLiteral("expires_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
        expired[QStringLiteral("is_active")] = false;
        expired[QStringLiteral("archived_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
        expired[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
        f.open(QJsonArray {local, BoardFixtures::cardRow("note", "text", 20), expired}, which);
        // The viewer still lands on the chosen card, only without a preview.
        QCOMPARE(f.viewer->currentNodeId(), which);
        QVERIFY(!f.pane()->isVisibleTo(f.viewer));
        QCOMPARE(f.pane()->state(), FilePreviewPane::State::Empty);
        QVERIFY(!child<QPushButton>(f.viewer, "qrButton")->isVisibleTo(f.viewer));
        // No request is ever made for the expired card's file.
        QCOMPARE(f.up.backend.server.requestsTo(QStringLiteral("/files/e.txt")).size(), 0);
    }

    void qrCodeDecodesToTheAddress()
    {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            QSKIP("zbarimg (zbar-tools) is not installed");
        }
        PreviewFixture f;
        // The path holds percent-encoded non-ASCII and a space, plus a query. The window shows and
        // encodes the fully encoded form.
        const QString address = QStringLiteral(
            "https://files.example/storage/v1/object/public/files/u/%ED%95%9C%EA%B8%80%20a.pdf?t=1&x=2");
        f.open(QJsonArray {f.fileCard("q", address, "한글 파일.pdf", "application/pdf")}, QStringLiteral("q"));
        QVERIFY(child<QPushButton>(f.viewer, "qrButton")->isVisibleTo(f.viewer));
        QCOMPARE(child<QPushButton>(f.viewer, "qrButton")->accessibleName(), QStringLiteral("QR 코드"));
        QTest::mouseClick(child<QPushButton>(f.viewer, "qrButton"), Qt::LeftButton);
        auto *window = f.viewer->findChild<QrCodeWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("QR 코드"));
        const QString encoded = QUrl(address).toString(QUrl::FullyEncoded);
        QCOMPARE(child<QPlainTextEdit>(window, "addressText")->toPlainText(), encoded);
        QVERIFY(
            child<QPlainTextEdit>(window, "addressText")->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        const QImage code = child<QLabel>(window, "codeLabel")->pixmap().toImage();
        // The code is at least kCodePixels wide in device-independent pixels.
        QVERIFY(code.deviceIndependentSize().width() >= QrCodeWindow::kCodePixels);
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::white));  // the quiet zone
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        QVERIFY(code.save(png));
        QProcess zbar;
        // --raw prints only the decoded data, and -q drops zbarimg's summary line.
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), encoded);
        // One window, reused; "닫기" closes it.
        QTest::mouseClick(child<QPushButton>(f.viewer, "qrButton"), Qt::LeftButton);
        // A second click reuses the open window; only one QrCodeWindow exists.
        QCOMPARE(f.viewer->findChildren<QrCodeWindow *>().size(), 1);
        QTest::mouseClick(child<QPushButton>(window, "closeButton"), Qt::LeftButton);
        QTRY_VERIFY(f.viewer->findChildren<QrCodeWindow *>().isEmpty());
    }

    // Level M holds 2,331 bytes, level L 2,953; past that the window says so.
    void qrCodeOfLongAddresses_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("coded");
        QTest::newRow("past level M") << 2600 << true;
        QTest::newRow("level L's most") << QrCode::kMaxBytes << true;
        QTest::newRow("past level L") << QrCode::kMaxBytes + 1 << false;
    }
    void qrCodeOfLongAddresses()
    {
        QFETCH(int, length);
        QFETCH(bool, coded);
        const QString start = QStringLiteral("https://files.example/");
        // Pads with 'a' to exactly `length` characters, all ASCII, so characters and bytes are
        // equal in number.
        const QString address = start + QString(length - start.size(), QLatin1Char('a'));
        PreviewFixture f;
        f.open(QJsonArray {f.fileCard("q", address, "q.pdf", "application/pdf")}, QStringLiteral("q"));
        QTest::mouseClick(child<QPushButton>(f.viewer, "qrButton"), Qt::LeftButton);
        auto *window = f.viewer->findChild<QrCodeWindow *>();
        QVERIFY(window);
        QCOMPARE(child<QPlainTextEdit>(window, "addressText")->toPlainText(), address);
        const QImage code = child<QLabel>(window, "codeLabel")->pixmap().toImage();
        // Up to QrCode::kMaxBytes a code is drawn; one byte more gives no pixmap and a message
        // instead.
        QCOMPARE(!code.isNull(), coded);
        if (!coded) {
            QCOMPARE(child<QLabel>(window, "codeLabel")->text(),
                     QStringLiteral("주소가 너무 길어 QR 코드로 만들 수 없습니다."));
            QVERIFY(child<QLabel>(window, "codeLabel")->isVisibleTo(window));
            return;
        }
        QVERIFY(child<QLabel>(window, "codeLabel")->text().isEmpty());
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            QSKIP("zbarimg (zbar-tools) is not installed");
        }
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        // The image is doubled in size before decoding, so each module covers more pixels for
        // zbarimg.
        QVERIFY(code.scaled(code.size() * 2).save(png));
        QProcess zbar;
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), address);
    }

    void rowMenuOpensTheCode()
    {
        PreviewFixture f;
        f.open(QJsonArray {f.fileCard("q", "https://files.example/q.txt", "q.txt", "text/plain")}, QStringLiteral("q"));
        f.shell->openDashboard();
        // menuFor(0) builds the row menu for the first row; this test takes ownership through
        // unique_ptr.
        std::unique_ptr<QMenu> menu(
            child<DashboardView>(f.shell->dashboard(), "dashboardView")->listView()->menuFor(0));
        QAction *qr = nullptr;
        for (QAction *action : menu->actions()) {
            // The QR entry is found by its shown text, as no object name is used for it here.
            if (action->text() == QStringLiteral("QR 코드")) {
                qr = action;
            }
        }
        QVERIFY(qr);
        qr->trigger();
        auto *window = f.shell->dashboard()->findChild<QrCodeWindow *>();
        QVERIFY(window);
        // The window opened from the dashboard shows the card's address as given, since it is
        // already fully encoded.
        QCOMPARE(child<QPlainTextEdit>(window, "addressText")->toPlainText(),
                 QStringLiteral("https://files.example/q.txt"));
    }
};

QTEST_MAIN(TestPreviews)
#include "tst_previews.moc"
