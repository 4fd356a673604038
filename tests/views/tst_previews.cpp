#include "shellfixture.h"

#include "views/dashboardview.h"
#include "views/dashboardwindow.h"
#include "views/filepreviewpane.h"
#include "views/markdownview.h"
#include "views/monotextview.h"
#include "views/nodelistview.h"
#include "views/pdfpreview.h"
#include "views/qrcodewindow.h"
#include "views/viewerwindow.h"

#include "board/filepreview.h"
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

namespace {

struct PreviewFixture : ShellFixture {
    ViewerWindow *viewer = nullptr;
    QString base() const { return up.backend.server.url().toString(); }
    // A file card whose file is served at `path` (an absolute address is used as it is).
    QJsonObject fileCard(const QString &id, const QString &path, const QString &title, const QString &mime,
                         qint64 age = 10) const
    {
        QJsonObject row = BoardFixtures::cardRow(id, "file", age);
        row[QStringLiteral("file_url")] = path.contains(QLatin1Char(':')) ? path : base() + path;
        row[QStringLiteral("title")] = title;
        row[QStringLiteral("file_type")] = mime;
        return row;
    }
    void serve(const QString &path, const QByteArray &bytes, int status = 200)
    {
        up.backend.server.on("GET", path, FakeResponse{status, bytes, {}, {}, false});
    }
    void open(const QJsonArray &cards, const QString &first)
    {
        viewer = openViewer(cards, first);
    }
    FilePreviewPane *pane() const { return viewer->fileBody(); }
};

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
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(32, '\x11').toHex() + "> /U <"
            + QByteArray(32, '\x22').toHex() + "> /P -4 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    const QByteArray id = QByteArray(16, '\x33').toHex();
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Encrypt 4 0 R /ID [<" + id
        + "> <" + id + ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// "한국어 텍스트" as EUC-KR bytes.
const QByteArray kEucKr = QByteArray::fromHex("c7d1b1b9beee20c5d8bdbac6ae");

} // namespace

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
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + korean.toUtf8() << korean
                                             << QByteArray("UTF-8");
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char *>(korean.utf16()), korean.size() * 2);
        QTest::newRow("UTF-16LE with its mark") << le << korean << QByteArray("UTF-16LE");
        QTest::newRow("EUC-KR") << kEucKr << korean << QByteArray("CP949");
        // A file shown in part can end inside a character: it is left out.
        QTest::newRow("UTF-8 cut in a character") << korean.toUtf8().chopped(1) << QStringLiteral("한국어 텍스")
                                                  << QByteArray("UTF-8");
    }
    void decodesTextFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoding);
        const TextFileDecoder::Result result = TextFileDecoder::decode(bytes);
        QCOMPARE(result.text, text);
        QCOMPARE(result.encoding, encoding);
    }

    void kindsByTypeAndName_data()
    {
        QTest::addColumn<QString>("mime");  // empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        const int none = int(FilePreview::Kind::None), text = int(FilePreview::Kind::Text),
                  markdown = int(FilePreview::Kind::Markdown), pdf = int(FilePreview::Kind::Pdf);
        QTest::newRow("plain") << "text/plain" << "a.bin" << text;
        QTest::newRow("JSON") << "application/json" << "" << text;
        QTest::newRow("CSV by name") << "application/octet-stream" << "data.csv" << text;
        QTest::newRow("log by name") << "" << "server.log" << text;
        QTest::newRow("source by name") << "" << "main.cpp" << text;
        QTest::newRow("Markdown by type") << "text/markdown" << "" << markdown;
        QTest::newRow("Markdown by name over text/plain") << "text/plain" << "README.md" << markdown;
        QTest::newRow("PDF by type") << "application/pdf" << "scan" << pdf;
        QTest::newRow("PDF by name") << "application/octet-stream" << "scan.PDF" << pdf;
        QTest::newRow("SVG is a picture") << "image/svg+xml" << "a.svg" << none;
        QTest::newRow("archive") << "application/zip" << "a.zip" << none;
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
        QTest::newRow("UTF-8, 300 KiB") << QByteArray(300 * 1024, 'x') << QString() << 256 * 1024 << true;
        QTest::newRow("UTF-8, exactly 256 KiB") << QByteArray(256 * 1024, 'y') << QString() << 256 * 1024 << false;
    }
    void textFileShownDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(int, length);
        QFETCH(bool, cut);
        PreviewFixture f;
        f.serve(QStringLiteral("/files/notes.txt"), bytes);
        f.open(QJsonArray{f.fileCard("t", "/files/notes.txt", "notes.txt", "text/plain")}, QStringLiteral("t"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QVERIFY(f.pane()->isVisibleTo(f.viewer));
        const QString text = f.pane()->textView()->toPlainText();
        QCOMPARE(text.size(), length);
        if (!shown.isEmpty()) {
            QCOMPARE(text, shown);
        }
        QCOMPARE(f.pane()->cutNotice()->isVisibleTo(f.viewer), cut);
        QVERIFY(f.pane()->textView()->isReadOnly());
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
        const QByteArray markdown = "# 제목\n\nSome *text* ![remote](" + f.base().toUtf8() + "/files/pic.png) ![local]("
            + localUrl.toEncoded() + ")\n\n[site](https://example.org) [file](" + localUrl.toEncoded() + ")\n\n<img src=\""
            + f.base().toUtf8() + "/files/pic.png\">\n";
        f.serve(QStringLiteral("/files/readme.md"), markdown);
        f.serve(QStringLiteral("/files/pic.png"), "not fetched");
        f.open(QJsonArray{f.fileCard("m", "/files/readme.md", "readme.md", "text/markdown")}, QStringLiteral("m"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        MarkdownView *view = f.pane()->markdownView();
        QVERIFY(view->isVisibleTo(f.viewer));
        const QString plain = view->toPlainText();
        QVERIFY2(plain.startsWith(QStringLiteral("제목")), qPrintable(plain));
        QVERIFY(!plain.contains(QLatin1Char('#')));
        // Painting lays the images out, the moment a document would load them.
        f.viewer->resize(800, 600);
        (void)f.viewer->grab();
        QVERIFY(view->document()->resource(QTextDocument::ImageResource, localUrl).isNull());
        QCOMPARE(f.up.backend.server.requestsTo(QStringLiteral("/files/pic.png")).size(), 0);
        // Links open only on a click, and only toward the web.
        QVERIFY(MarkdownView::opens(QUrl(QStringLiteral("https://example.org"))));
        QVERIFY(!MarkdownView::opens(localUrl));
        QVERIFY(!MarkdownView::opens(QUrl(QStringLiteral("javascript:alert(1)"))));
    }

    void anEarlierCardsFileNeverLands()
    {
        PreviewFixture f;
        f.up.backend.server.on("GET", QStringLiteral("/files/slow.txt"),
                               FakeResponse{200, "slow text", {}, {}, false}.heldBack());
        f.serve(QStringLiteral("/files/fast.md"), "# fast");
        f.open(QJsonArray{f.fileCard("slow", "/files/slow.txt", "slow.txt", "text/plain", 10),
                          f.fileCard("fast", "/files/fast.md", "fast.md", "text/markdown", 20)},
               QStringLiteral("slow"));
        QCOMPARE(f.pane()->state(), FilePreviewPane::State::Loading);
        QTRY_VERIFY(f.up.backend.server.heldCount() > 0);
        f.viewer->move(+1);
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QVERIFY(f.up.backend.server.release());
        QTest::qWait(50);
        QCOMPARE(f.pane()->markdownView()->toPlainText(), QStringLiteral("fast"));
        QVERIFY(f.pane()->textView()->toPlainText().isEmpty());
        QVERIFY(f.pane()->markdownView()->isVisibleTo(f.viewer));
    }

    void pdfStepsThroughPages()
    {
        PreviewFixture f;
        f.serve(QStringLiteral("/files/two.pdf"), twoPagePdf());
        f.open(QJsonArray{f.fileCard("p", "/files/two.pdf", "two.pdf", "application/pdf")}, QStringLiteral("p"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        PdfPreview *pdf = f.pane()->pdfView();
        QVERIFY(pdf->isVisibleTo(f.viewer));
        QCOMPARE(pdf->indicator()->text(), QStringLiteral("1 / 2"));
        QVERIFY(!pdf->previousButton()->isEnabled());
        QVERIFY(!pdf->image().isNull());
        const QImage first = pdf->image();
        QTest::mouseClick(pdf->nextButton(), Qt::LeftButton);
        QCOMPARE(pdf->indicator()->text(), QStringLiteral("2 / 2"));
        QTRY_VERIFY(pdf->image() != first);
        QVERIFY(!pdf->nextButton()->isEnabled());
        // Page Up / Page Down from wherever the focus is in the window.
        QApplication::setActiveWindow(f.viewer);
        QTest::keyClick(f.viewer->nextButton(), Qt::Key_PageUp);
        QCOMPARE(pdf->indicator()->text(), QStringLiteral("1 / 2"));
        QTest::keyClick(f.viewer->nextButton(), Qt::Key_PageDown);
        QCOMPARE(pdf->indicator()->text(), QStringLiteral("2 / 2"));
        // Closed, the viewer lets the file go; shown again, it starts from the first page.
        f.viewer->close();
        QVERIFY(pdf->image().isNull());
        f.shell->openViewer(QStringLiteral("p"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Shown);
        QCOMPARE(pdf->indicator()->text(), QStringLiteral("1 / 2"));
    }

    void failuresShowThePlaceholder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("broken PDF") << "broken.pdf" << "application/pdf" << QByteArray("%PDF-1.4 broken") << 200;
        QTest::newRow("password-protected PDF") << "locked.pdf" << "application/pdf" << lockedPdf() << 200;
        QTest::newRow("404 text") << "gone.txt" << "text/plain" << QByteArray("Not Found") << 404;
        QTest::newRow("404 PDF") << "gone.pdf" << "application/pdf" << QByteArray() << 404;
    }
    void failuresShowThePlaceholder()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        PreviewFixture f;
        f.serve(QStringLiteral("/files/") + name, bytes, status);
        f.open(QJsonArray{f.fileCard("x", "/files/" + name, name, mime)}, QStringLiteral("x"));
        QTRY_COMPARE(f.pane()->state(), FilePreviewPane::State::Failed);
        QVERIFY(f.pane()->placeholder()->isVisibleTo(f.viewer));
        QVERIFY(f.pane()->placeholder()->text().startsWith(QStringLiteral("[ ")));
        QVERIFY(!f.pane()->textView()->isVisibleTo(f.viewer));
        QVERIFY(f.pane()->textView()->toPlainText().isEmpty());  // no error page shown as the file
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
        QJsonObject expired = f.fileCard("expired", "/files/e.txt", "e.txt", "text/plain", 3 * 86400);
        expired[QStringLiteral("expires_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
        expired[QStringLiteral("is_active")] = false;
        expired[QStringLiteral("archived_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
        expired[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(2));
        f.open(QJsonArray{local, BoardFixtures::cardRow("note", "text", 20), expired}, which);
        QCOMPARE(f.viewer->currentNodeId(), which);
        QVERIFY(!f.pane()->isVisibleTo(f.viewer));
        QCOMPARE(f.pane()->state(), FilePreviewPane::State::Empty);
        QVERIFY(!f.viewer->qrButton()->isVisibleTo(f.viewer));
        QCOMPARE(f.up.backend.server.requestsTo(QStringLiteral("/files/e.txt")).size(), 0);
    }

    void qrCodeDecodesToTheAddress()
    {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            QSKIP("zbarimg (zbar-tools) is not installed");
        }
        PreviewFixture f;
        const QString address =
            QStringLiteral("https://files.example/storage/v1/object/public/files/u/%ED%95%9C%EA%B8%80%20a.pdf?t=1&x=2");
        f.open(QJsonArray{f.fileCard("q", address, "한글 파일.pdf", "application/pdf")}, QStringLiteral("q"));
        QVERIFY(f.viewer->qrButton()->isVisibleTo(f.viewer));
        QCOMPARE(f.viewer->qrButton()->accessibleName(), QStringLiteral("QR 코드"));
        QTest::mouseClick(f.viewer->qrButton(), Qt::LeftButton);
        auto *window = f.viewer->findChild<QrCodeWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("QR 코드"));
        const QString encoded = QUrl(address).toString(QUrl::FullyEncoded);
        QCOMPARE(window->addressText()->toPlainText(), encoded);
        QVERIFY(window->addressText()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        const QImage code = window->codeLabel()->pixmap().toImage();
        QVERIFY(code.deviceIndependentSize().width() >= QrCodeWindow::kCodePixels);
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::white));  // the quiet zone
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        QVERIFY(code.save(png));
        QProcess zbar;
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), encoded);
        // One window, reused; "닫기" closes it.
        QTest::mouseClick(f.viewer->qrButton(), Qt::LeftButton);
        QCOMPARE(f.viewer->findChildren<QrCodeWindow *>().size(), 1);
        QTest::mouseClick(window->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(f.viewer->findChildren<QrCodeWindow *>().isEmpty());
    }

    void rowMenuOpensTheCode()
    {
        PreviewFixture f;
        f.open(QJsonArray{f.fileCard("q", "https://files.example/q.txt", "q.txt", "text/plain")}, QStringLiteral("q"));
        f.shell->openDashboard();
        std::unique_ptr<QMenu> menu(f.shell->dashboard()->dashboardView()->listView()->menuFor(0));
        QAction *qr = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("QR 코드")) {
                qr = action;
            }
        }
        QVERIFY(qr);
        qr->trigger();
        auto *window = f.shell->dashboard()->findChild<QrCodeWindow *>();
        QVERIFY(window);
        QCOMPARE(window->address(), QUrl(QStringLiteral("https://files.example/q.txt")));
    }
};

QTEST_MAIN(TestPreviews)
#include "tst_previews.moc"
