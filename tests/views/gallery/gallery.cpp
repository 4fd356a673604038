// Renders every window and sheet of the desktop program in its typical
// states, in light and dark, into PNG files for people to look at:
//   scripts/with-test-services.sh build build/tests/views/gallery/view_gallery
// writes to $GALLERY_DIR (default /tmp/corvane-gallery), in the language the
// environment asks for (LANG=en_US.UTF-8 for English). Not a test.
#include "../shellfixture.h"

#include "common/language.h"
#include "views/cards/cardactions.h"
#include "views/cards/nodeeditform.h"
#include "views/cards/pinconfirmsheet.h"
#include "views/dashboard/dashboardview.h"
#include "views/dashboard/dashboardwindow.h"
#include "views/dashboard/loginview.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/nodelistview.h"
#include "views/design/appearance.h"
#include "views/design/palette.h"
#include "views/design/pinfield.h"
#include "views/shell/mainmenu.h"
#include "views/upload/textuploadwindow.h"
#include "views/upload/uploadsheet.h"
#include "views/viewer/filepreviewpane.h"
#include "views/viewer/imagepreview.h"
#include "views/viewer/qrcodewindow.h"
#include "views/viewer/viewerwindow.h"
#include "../widgetlookup.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The board's own data in the language the gallery runs in, so the English
// pictures show what an English-speaking user's board would hold.
QString data(const char *korean, const char *english)
{
    // Reads the default locale at call time, so cards built after the language is set follow it;
    // every language other than Korean gets the English text.
    return QLocale().language() == QLocale::Korean ? QString::fromUtf8(korean) : QString::fromUtf8(english);
}

QString outDir()
{
    // Falls back to the temp path when GALLERY_DIR is unset; mkpath runs on each call and does
    // nothing harmful if the directory already exists.
    const QString dir = qEnvironmentVariable("GALLERY_DIR", QStringLiteral("/tmp/corvane-gallery"));
    QDir().mkpath(dir);
    return dir;
}

void save(QWidget *w, const QString &name)
{
    // Lets pending layout and paint events run, so the grab shows the settled widget.
    QApplication::processEvents();
    // The suffix follows the installed palette, so the Scene's Appearance::install decides it:
    // "dashboard" under the dark palette becomes dashboard-dark.png.
    const bool dark = Palette::isDark(QApplication::palette());
    const QString path
        = QDir(outDir()).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    // On failure, this records the path and returns from this helper only; the caller keeps going.
    QVERIFY2(w->grab().save(path), qPrintable(path));
}

QByteArray jpeg(int width, int height)
{
    // Hue runs across the width and value runs down the height. For 1200x800, x=600 gives hue 180
    // and y=400 gives value 170; value spans 120 to 219.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x * 360 / width) % 360, 140, 120 + y * 100 / height));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The encoded bytes are served as the photo that image cards download.
    image.save(&buffer, "JPEG");
    return bytes;
}

QJsonObject card(const QString &id, const QString &type, const QString &title, const QString &mime, qint64 ageSecs,
                 qint64 lifeSecs, const QString &url = QString())
{
    QJsonObject row = BoardFixtures::cardRow(id, type, ageSecs, lifeSecs);
    row[QStringLiteral("title")] = title;
    // Only non-text cards get file fields; text cards get the fixed note text as content instead.
    if (type != QLatin1String("text")) {
        row[QStringLiteral("file_type")] = mime;
        // Offset by age so no two cards show the same size: age 600 gives 1235167.
        row[QStringLiteral("file_size")] = 1234567 + ageSecs;
        row[QStringLiteral("content")] = QJsonObject {{"fileName", title}, {"fileType", mime}};
    } else {
        row[QStringLiteral("content")]
            = QJsonObject {{"text",
                            data("회의 메모\n- 배포 일정 확인\n- 디자인 리뷰는 목요일",
                                 "Meeting notes\n- check the release date\n- design review on Thursday")}};
    }
    // Cards without a URL carry no file_url at all.
    if (!url.isEmpty())
        row[QStringLiteral("file_url")] = url;
    return row;
}

QJsonArray dozen(const QString &base)
{
    // Starts as an ordinary file card and is then marked inactive, archived an hour before the
    // test time and due for permanent deletion three days after it.
    QJsonObject expired
        = card("x1", "file", data("계약서_최종.pdf", "contract_final.pdf"), "application/pdf", 4 * 86400, -3600);
    expired[QStringLiteral("is_active")] = false;
    expired[QStringLiteral("archived_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addSecs(-3600));
    expired[QStringLiteral("permanent_delete_at")] = BoardFixtures::pgTime(BoardFixtures::testNow().addDays(3));
    // Rows 1 to 3 here are i1, v1 and a1, whose URLs the shots route to a JPEG, a request that
    // never answers, and a 404.
    return QJsonArray {
        card("t1", "text", data("회의 메모", "Meeting notes"), QString(), 120, 3 * 3600),
        card("i1", "file", data("스크린샷 2026-12-11.png", "Screenshot 2026-12-11.png"), "image/png", 600, 20 * 3600,
             base + "/files/photo.jpg"),
        card("v1", "file", data("데모 영상.mp4", "demo video.mp4"), "video/mp4", 3600, 6 * 86400, base + "/files/held"),
        card("a1", "file", data("녹음.m4a", "recording.m4a"), "audio/mp4", 7200, 1800, base + "/files/gone"),
        card("f1", "file", data("보고서.zip", "report.zip"), "application/zip", 9000, 2 * 86400,
             base + "/files/photo.jpg"),
        card("c1", "file", QStringLiteral("main.cpp"), "text/x-c++src", 12000, 86400 + 600),
        card("t2", "text", data("링크 모음", "Links"), QString(), 20000, 12 * 3600),
        expired,
        card("i2", "file",
             data("아주아주아주긴파일이름의사진파일입니다.jpeg", "a-very-very-very-long-name-of-a-photo-file.jpeg"),
             "image/jpeg", 30000, 5 * 3600),
        card("f2", "file", data("발표자료.key", "slides.key"), "application/octet-stream", 40000, 3 * 3600),
        card("t3", "text", data("장보기 목록", "Shopping list"), QString(), 50000, 40 * 60),
        card("f3", "file", QStringLiteral("data.csv"), "text/csv", 60000, 10 * 3600),
    };
}

struct Scene : ShellFixture {
    // The appearance is installed in the constructor, before any window of the scene is drawn, so
    // every grab in the scene uses it.
    explicit Scene(bool dark, bool tray = true) : ShellFixture(tray) { Appearance::install(dark); }
    void board(const QJsonArray &cards)
    {
        // Registered before signIn so the dashboard's first load gets these rows; the QTRY then
        // waits until that load has finished.
        up.backend.server.on("GET", QStringLiteral("/rest/v1/cards"), FakeResponse::json(200, cards));
        signIn();
        shell->openDashboard();
        QTRY_VERIFY(!nodes.isLoading());
    }
};

}  // namespace

// Each data-driven slot runs once per row, so shots and previews each write a light set and a dark
// set.
class Gallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In the language the program would speak: the desktop's, or GALLERY_LANG's
    // (GALLERY_LANG=en_US for the English pictures; the test harness pins LANG).
    void initTestCase()
    {
        // An empty or unset GALLERY_LANG means the system locale.
        const QString language = qEnvironmentVariable("GALLERY_LANG");
        Language::install(*QCoreApplication::instance(), language.isEmpty() ? QLocale::system() : QLocale(language));
    }

    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void shots()
    {
        QFETCH(bool, dark);
        {
            // The first scene has no tray and stays signed out, for the sign-in screen, the
            // wrong-PIN state and the signed-out menu.
            Scene s(dark, false);
            s.restoreSignedOut();
            s.shell->openDashboard();
            save(s.shell->dashboard(), "signin-empty");
            s.signInWithWrongPin();
            save(s.shell->dashboard(), "signin-wrong-pin");
            std::unique_ptr<MainMenu> gear(s.shell->makeMenu(MainMenu::Kind::Full));
            // The menu is popped up so it is shown and laid out before the grab, and hidden
            // afterwards so it does not linger on screen.
            gear->menu()->popup(QPoint(0, 0));
            save(gear->menu(), "menu-signed-out");
            gear->menu()->hide();
        }
        {
            Scene s(dark);
            const QString base = s.up.backend.server.url().toString();
            // These three routes back the image, video and audio cards in the dozen.
            s.up.backend.server.on("GET", QStringLiteral("/files/photo.jpg"),
                                   FakeResponse {200, jpeg(1200, 800), {}, {}, 0});
            s.up.backend.server.on("GET", QStringLiteral("/files/held"), FakeResponse::neverAnswer());
            s.up.backend.server.on("GET", QStringLiteral("/files/gone"), FakeResponse::json(404, QByteArray("{}")));
            s.board(dozen(base));
            NodeListView *list = child<DashboardView>(s.shell->dashboard(), "dashboardView")->listView();
            // Starts downloads for rows 1 to 3, so the picture holds a finished, a pending and a
            // failed download.
            for (int row : {1, 2, 3})
                child<CardActions>(s.shell->dashboard(), "cardActions")
                    ->trigger(CardActions::Action::Download,
                              child<NodeListModel>(s.shell->dashboard(), "listModel")->node(row).id());
            // Waits for a1 to fail on its 404 and i1 to finish; v1 stays on the request that never
            // answers.
            QTRY_VERIFY(s.downloads->state(QStringLiteral("a1"))
                        && s.downloads->state(QStringLiteral("a1"))->isFailed());
            QTRY_VERIFY(s.downloads->state(QStringLiteral("i1")) && s.downloads->state(QStringLiteral("i1"))->isDone());
            save(s.shell->dashboard(), "dashboard");
            std::unique_ptr<QMenu> rowMenu(list->menuFor(1));
            rowMenu->popup(QPoint(0, 0));
            save(rowMenu.get(), "row-menu");
            rowMenu->hide();
            MainMenu tray(s.shell, &s.session, &s.nodes, &s.uploads, &s.preferences, &s.screenshots, &s.shortcuts,
                          MainMenu::Kind::Full);
            // Emitted by hand before popup, so whatever the menu does on this signal has run
            // before it is shown and grabbed.
            Q_EMIT tray.menu()->aboutToShow();
            tray.menu()->popup(QPoint(0, 0));
            save(tray.menu(), "menu-signed-in");
            tray.menu()->hide();

            // The viewer: text, image, lock.
            s.shell->openViewer(QStringLiteral("t1"));
            save(s.shell->viewer(), "viewer-text");
            s.shell->openViewer(QStringLiteral("i1"));
            QTRY_COMPARE(child<ImagePreview>(s.shell->viewer(), "imageBody")->state(), ImagePreview::State::Shown);
            save(s.shell->viewer(), "viewer-image");
            s.shell->openViewer(QStringLiteral("x1"));
            save(s.shell->viewer(), "viewer-lock");
            // No card has this id, which gives the deleted state.
            s.shell->openViewer(QStringLiteral("missing"));
            save(s.shell->viewer(), "viewer-deleted");

            // PIN sheet: idle, verifying, wrong.
            PinConfirmSheet pin(s.session.auth(), s.shell->dashboard());
            pin.open();
            save(&pin, "pin-idle");
            // With verification never answering, the sheet is still verifying when it is saved
            // after the PIN is typed.
            s.up.backend.server.on("POST", QStringLiteral("/rest/v1/rpc/verify_user_pin"), FakeResponse::neverAnswer());
            child<PinField>(&pin, "pinField")->setText(QStringLiteral("1234"));
            save(&pin, "pin-verifying");
            // The route is swapped to an invalid-PIN answer with 2 attempts left; the field
            // turning enabled again marks that the answer has arrived.
            PinConfirmSheet wrong(s.session.auth(), s.shell->dashboard());
            s.up.backend.server.on(
                "POST", QStringLiteral("/rest/v1/rpc/verify_user_pin"),
                FakeResponse::json(200,
                                   QByteArray(R"({"success":false,"code":"invalid_pin","remaining_attempts":2})")));
            wrong.open();
            child<PinField>(&wrong, "pinField")->setText(QStringLiteral("1111"));
            QTRY_VERIFY(child<PinField>(&wrong, "pinField")->isEnabled());
            save(&wrong, "pin-wrong");

            NodeEditForm fileEdit(NodeEditForm::Content::File, NodeEditForm::Placement::Sheet,
                                  data("보고서.zip", "report.zip"), QString());
            fileEdit.show();
            save(&fileEdit, "edit-file");
            NodeEditForm textEdit(NodeEditForm::Content::Text, NodeEditForm::Placement::Sheet,
                                  data("회의 메모", "Meeting notes"),
                                  data("회의 메모\n- 배포 일정 확인", "Meeting notes\n- check the release date"));
            textEdit.show();
            save(&textEdit, "edit-text");

            s.shell->openTextUpload(
                data("클립보드에서 가져온 텍스트입니다.\n두 번째 줄.", "Text taken from the clipboard.\nSecond line."));
            child<QLineEdit>(s.shell->textUpload(), "titleField")->setText(data("메모", "Memo"));
            save(s.shell->textUpload(), "text-upload");
        }
        {
            Scene s(dark);
            s.board(QJsonArray {});
            // Swapped in after the board has loaded. It differs from the later policy only in 1
            // versus 50; with it, the 2 MiB photo (2*1024*1024 bytes) gives the violation form.
            s.up.backend.server.on(
                "GET", QStringLiteral("/rest/v1/tier_policies"),
                FakeResponse::json(200,
                                   BoardFixtures::policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24, 168}, 3, 1,
                                                            QJsonArray {"*"})));
            save(s.shell->dashboard(), "dashboard-empty");
            s.shell->openFiles(
                {s.up.file(data("휴가 사진.jpg", "holiday photo.jpg"), QByteArray(2 * 1024 * 1024, 'x')).url,
                 s.up.file(QStringLiteral("notes.txt"), "hello").url});
            UploadSheet *sheet = child<UploadSheet>(s.shell->dashboard(), "uploadSheet");
            QTRY_VERIFY(s.uploads.hasLimits());
            save(sheet, "upload-form-violation");
            // Clears the violating batch so the next files start a fresh one.
            s.uploads.reset();
            // Storage uploads now never answer, which keeps the queue in Uploading for the
            // pictures. Every other request still goes to the fixture's usual answers, so card
            // inserts succeed. `s` outlives the lambda, since both live in this block.
            s.up.backend.server.setFallback([&s](const RecordedRequest &r) {
                if (r.method == "POST" && r.path.startsWith(QLatin1String(UploadFixture::kStoragePrefix)))
                    return FakeResponse::neverAnswer();
                return s.up.answer(r);
            });
            s.up.backend.server.on(
                "GET", QStringLiteral("/rest/v1/tier_policies"),
                FakeResponse::json(200,
                                   BoardFixtures::policyRow(QStringLiteral("free"), 3, QJsonArray {3, 24, 168}, 3, 50,
                                                            QJsonArray {"*"})));
            s.shell->openFiles(
                {s.up.file(QStringLiteral("a.txt"), "a").url, s.up.file(QStringLiteral("b.txt"), "b").url});
            sheet = child<UploadSheet>(s.shell->dashboard(), "uploadSheet");
            QTRY_VERIFY(s.uploads.canUpload());
            save(sheet, "upload-form");
            child<QPushButton>(sheet, "uploadButton")->click();
            QTRY_COMPARE(s.uploads.phase(), UploadQueueModel::Phase::Uploading);
            save(sheet, "upload-progress");
            // A file handed over meanwhile waits for the upload to end.
            s.shell->openFiles({s.up.file(QStringLiteral("c.txt"), "c").url});
            QTRY_COMPARE(s.uploads.waitingCount(), 1);
            save(sheet, "upload-progress-waiting");
        }
        {
            Scene s(dark);
            s.board(QJsonArray {});
            // The first storage upload gets 403, which fails the batch. The retry finds the script
            // empty and gets 200, which finishes it.
            s.up.storageStatuses = {403};
            s.shell->openFiles({s.up.file(QStringLiteral("a.txt"), "a").url});
            UploadSheet *sheet = child<UploadSheet>(s.shell->dashboard(), "uploadSheet");
            QTRY_VERIFY(s.uploads.canUpload());
            child<QPushButton>(sheet, "uploadButton")->click();
            QTRY_COMPARE(s.uploads.phase(), UploadQueueModel::Phase::Failed);
            save(sheet, "upload-failed");
            child<QPushButton>(sheet, "retryButton")->click();
            QTRY_COMPARE(s.uploads.phase(), UploadQueueModel::Phase::Done);
            save(sheet, "upload-done");
        }
    }

    // The viewer's file previews and the QR window.
    void previews_data() { shots_data(); }
    void previews()
    {
        QFETCH(bool, dark);
        Scene s(dark);
        const QString base = s.up.backend.server.url().toString();
        QByteArray code;
        // Grows the source until it reaches at least 300 KiB, one numbered declaration per pair of
        // lines: i=3 adds "int value3 = 21;".
        for (int i = 1; code.size() < 300 * 1024; ++i)
            code += QByteArray("// 줄 ") + QByteArray::number(i) + "\nint value" + QByteArray::number(i) + " = "
                + QByteArray::number(i * 7) + ";\n";
        // The image link points at the fake server's own address.
        const QByteArray markdown
            = "# 회의 메모\n\n오늘 정한 것:\n\n- **배포**는 금요일\n- 테스트 [안내](https://example.org)\n\n"
              "```\nscripts/test.sh\n```\n\n![그림]("
            + base.toUtf8() + "/files/pic.png)\n";
        // Built in its own scope so the painter and writer are destroyed, which ends the document,
        // before the bytes are served.
        QByteArray pdf;
        {
            QBuffer out(&pdf);
            out.open(QIODevice::WriteOnly);
            QPdfWriter writer(&out);
            QPainter painter(&writer);
            for (int page = 1; page <= 3; ++page) {
                QFont font = painter.font();
                font.setPointSize(28);
                painter.setFont(font);
                painter.drawText(600, 1200, QStringLiteral("Page %1 — 보고서").arg(page));
                font.setPointSize(11);
                painter.setFont(font);
                for (int line = 0; line < 30; ++line)
                    painter.drawText(600, 2000 + line * 300,
                                     QStringLiteral("Line %1 of the report, 보고서 본문").arg(line + 1));
                // A page break only between pages, so the PDF has exactly three pages.
                if (page < 3)
                    writer.newPage();
            }
        }
        // Each entry pairs a card id with its served path, MIME type and body; "broken" has a PDF
        // header but no document after it.
        const struct {
            const char *id, *path, *mime;
            QByteArray bytes;
        } files[] = {
            {"code", "/files/main.cpp", "text/x-c++src", code},
            {"euckr", "/files/memo.txt", "text/plain", QByteArray::fromHex("c7d1b1b9beee20c5d8bdbac6ae0a")},
            {"md", "/files/notes.md", "text/markdown", markdown},
            {"pdf", "/files/report.pdf", "application/pdf", pdf},
            {"broken", "/files/broken.pdf", "application/pdf", QByteArray("%PDF-1.4 not really")},
        };
        QJsonArray cards;
        // Incremented before each use, so the five cards get ages 20, 30, 40, 50 and 60.
        int age = 10;
        for (const auto &file : files) {
            s.up.backend.server.on("GET", QString::fromLatin1(file.path), FakeResponse {200, file.bytes, {}, {}, 0});
            QJsonObject row = BoardFixtures::cardRow(QString::fromLatin1(file.id), "file", age += 10);
            row[QStringLiteral("file_url")] = base + QString::fromLatin1(file.path);
            // mid(7) drops "/files/": "/files/notes.md" becomes "notes.md".
            row[QStringLiteral("title")] = QString::fromLatin1(file.path).mid(7);
            row[QStringLiteral("file_type")] = QString::fromLatin1(file.mime);
            cards.append(row);
        }
        s.board(cards);
        for (const auto &file : files) {
            s.shell->openViewer(QString::fromLatin1(file.id));
            // Shown and Failed are both finished states, so the broken PDF is saved too.
            QTRY_VERIFY(child<FilePreviewPane>(s.shell->viewer(), "fileBody")->state() == FilePreviewPane::State::Shown
                        || child<FilePreviewPane>(s.shell->viewer(), "fileBody")->state()
                            == FilePreviewPane::State::Failed);
            save(s.shell->viewer(), QStringLiteral("viewer-") + QString::fromLatin1(file.id));
        }
        s.shell->openViewer(QStringLiteral("pdf"));
        child<QPushButton>(s.shell->viewer(), "qrButton")->click();
        // The QR window is looked up as a child of the viewer after the button click.
        auto *qr = s.shell->viewer()->findChild<QrCodeWindow *>();
        QVERIFY(qr);
        save(qr, "qr-code");
        qr->close();
    }
};

// Generates main, which creates the application and runs the Gallery slots.
QTEST_MAIN(Gallery)
#include "gallery.moc"
