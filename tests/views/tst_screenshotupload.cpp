/*
 * Tests the screenshot upload, which is built from a portal client, a factory for its own area
 * picker, and the fixture's image folder, clock, session, uploads and dialogs. Each test calls
 * start() and then watches isBusy(), the captured signal, the files in the clipboard image folder
 * and the notices the dialogs record. A fake portal on a bus of its own answers the screenshot and
 * global-shortcut requests in whatever way each test sets up. Landmark images let a cropped result
 * be traced back to the position it came from, and main fixes the time zone before anything reads
 * local time.
 */
#include "fakeportal.h"
#include "shellfixture.h"
#include "widgetlookup.h"

#include "views/capture/areapicker.h"
#include "views/capture/areapickerwindow.h"
#include "views/capture/screenshotupload.h"
#include "views/shell/desktopshortcuts.h"

#include "platform/globalshortcutsportal.h"
#include "platform/screenshotportal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QImageReader>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {

// A picture whose every pixel says where it is, so a crop shows which part it took.
QImage landmarks(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Red and green are x and y modulo 256, and blue holds the 256-pixel block of each.
            // For pixel (300, 100): red 44, green 100, blue (1 × 16) + 0 = 16. Pixels stay
            // distinct up to 4096 on either side, and every image here is much smaller.
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        }
    }
    return image;
}

// The image has `pixels` device pixels, and the ratio shrinks its logical size. For example, 1600
// × 1200 at ratio 2 covers an 800 × 600 screen.
QPixmap frozenScreen(QSize pixels, qreal ratio)
{
    QPixmap pixmap = QPixmap::fromImage(landmarks(pixels));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The move to the midpoint means the window sees motion while the button is held, not just a press
// and a release at two different points.
void drag(QWidget *window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, (from + to) / 2);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

// The picker `shot` shows, once it shows one.
AreaPicker *pickerOf(const ScreenshotUpload &shot)
{
    // This finds the picker by object name among the children of `shot`. It returns null until the
    // picker has been made, so callers poll it with QTRY_VERIFY.
    return shot.findChild<AreaPicker *>(QStringLiteral("areaPicker"));
}

// The picker's window on the screen that holds `point`.
AreaPickerWindow *pickerWindowAt(QPoint point)
{
    // Callers treat a null result as the window not being shown yet, and keep polling or fail.
    return shownWindowAt<AreaPickerWindow>("areaPickerWindow", point);
}

QStringList folderEntries(const ClipboardImageFolder &folder)
{
    // Only regular files are listed, so an empty list means nothing was written into the folder.
    return QDir(folder.path()).entryList(QDir::Files);
}

}  // namespace

// "스크린샷 업로드": through the portal (granted, cancelled, refused), through
// our own picker where there is none, and from a global shortcut.
class TestScreenshotUpload : public QObject {
    Q_OBJECT

    QString m_service;
    // QDBusConnection cannot be built without a name, so the optional stays empty until
    // initTestCase fills it.
    std::optional<QDBusConnection> m_portalBus;
    // This directory holds the portal's file, which lives as long as the test object does.
    QTemporaryDir m_shots;

    // The portal's own file: a 300 × 200 screenshot.
    QString portalFile()
    {
        // The file is written on first use and then reused by every test that points the fake
        // portal at it.
        const QString path = m_shots.filePath(QStringLiteral("Screenshot.png"));
        if (!QFile::exists(path)) {
            landmarks(QSize(300, 200)).save(path, "PNG");
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        // The fake portal is served on this connection, and m_service is the name the clients
        // under test are told to call.
        m_portalBus = FakePortal::ownBus();
        QVERIFY(m_portalBus->isConnected());
        m_service = FakePortal::testService();
    }

    void throughThePortal_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<bool>("answerBeforeReply");
        QTest::addColumn<QString>("message");  // empty: none
        // Response 0 grants the request, 1 cancels it and 2 refuses it. Only a refusal is expected
        // to produce a notice.
        QTest::newRow("granted") << 0u << false << QString();
        QTest::newRow("granted, answered before the reply") << 0u << true << QString();
        QTest::newRow("cancelled") << 1u << false << QString();
        QTest::newRow("refused") << 2u << false << QStringLiteral("스크린샷이 허용되지 않았습니다.");
    }
    void throughThePortal()
    {
        QFETCH(uint, response);
        QFETCH(bool, answerBeforeReply);
        QFETCH(QString, message);
        ShellFixture f;
        f.signIn();
        FakePortal portal(*m_portalBus, m_service);
        QVERIFY(portal.registered());
        portal.screenshotResponse = response;
        portal.answerBeforeReply = answerBeforeReply;
        // The portal answers with this 300 × 200 file. A granted shot must end up as a PNG copy of
        // it in the clipboard image folder.
        portal.screenshotUri = QUrl::fromLocalFile(portalFile()).toString();
        ScreenshotPortal client(QDBusConnection::sessionBus(), m_service);
        // The portal answers in every row here, so the picker factory must never be called. The
        // counter proves that, and the factory returns null.
        int pickers = 0;
        ScreenshotUpload shot(
            &client,
            [&pickers]() -> AreaPicker * {
                ++pickers;
                return nullptr;
            },
            &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        QSignalSpy captured(&shot, &ScreenshotUpload::captured);
        // The clock is fixed so that the queued file's name can be predicted.
        f.up.clock.set(QDateTime(QDate(2026, 12, 11), QTime(10, 30, 0), Qt::UTC));

        shot.start();
        // The upload is busy straight after start(), because the portal replies asynchronously.
        // QTRY then waits for that reply to end the busy state.
        QVERIFY(shot.isBusy());
        QTRY_VERIFY(!shot.isBusy());
        QCOMPARE(portal.screenshotOptions.size(), 1);
        // The request asks for an interactive screenshot.
        QCOMPARE(portal.screenshotOptions.first().value(QStringLiteral("interactive")).toBool(), true);
        QCOMPARE(pickers, 0);

        // Any non-zero response captures nothing and leaves the folder empty.
        if (response != 0) {
            QCOMPARE(captured.count(), 0);
            QCOMPARE(folderEntries(f.images), QStringList());
            QCOMPARE(f.dialogs.notices.size(), message.isEmpty() ? 0 : 1);
            if (!message.isEmpty())
                QCOMPARE(f.dialogs.notices.first().second, message);
            return;
        }
        // Queued from the clipboard images' folder, named in local time (the
        // test runs in Seoul: 10:30 UTC is 19:30 there).
        QCOMPARE(captured.count(), 1);
        // The first argument of captured is a list of file URLs, and exactly one file is expected.
        const QList<QUrl> files = captured.first().first().value<QList<QUrl>>();
        QCOMPARE(files.size(), 1);
        const QFileInfo queued(files.first().toLocalFile());
        QCOMPARE(queued.fileName(), QStringLiteral("스크린샷 2026-12-11 19.30.00.png"));
        // Both sides are made absolute, so a relative fixture path still compares equal.
        QCOMPARE(queued.absolutePath(), QFileInfo(f.images.path()).absoluteFilePath());
        QImageReader reader(queued.filePath());
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(300, 200));
        QVERIFY(f.dialogs.notices.isEmpty());

        // A second one in the same second does not replace the first.
        shot.start();
        // The clock has not moved, so the same name comes up again. The second file gets " (2)"
        // added and the first stays in place.
        QTRY_COMPARE(captured.count(), 2);
        QCOMPARE(QFileInfo(captured.last().first().value<QList<QUrl>>().first().toLocalFile()).fileName(),
                 QStringLiteral("스크린샷 2026-12-11 19.30.00 (2).png"));
        QCOMPARE(folderEntries(f.images).size(), 2);
    }

    void portalLeavesWithTheChooserOpen()
    {
        ShellFixture f;
        f.signIn();
        FakePortal portal(*m_portalBus, m_service);
        QVERIFY(portal.registered());
        // The fake portal holds the screenshot request open instead of answering it, and leave()
        // then drops the portal while the request is still pending.
        portal.holdScreenshot = true;
        portal.screenshotUri = QUrl::fromLocalFile(portalFile()).toString();
        ScreenshotPortal client(QDBusConnection::sessionBus(), m_service);
        ScreenshotUpload shot(&client, {}, &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        QSignalSpy captured(&shot, &ScreenshotUpload::captured);

        shot.start();
        QTRY_COMPARE(portal.screenshotOptions.size(), 1);
        // The desktop restarts its portal while the chooser is open: that
        // question will never be answered.
        portal.leave();
        // The busy state ends because the portal left, not because of a response, and this raises
        // exactly one notice.
        QTRY_VERIFY(!shot.isBusy());
        QCOMPARE(captured.count(), 0);
        QCOMPARE(f.dialogs.notices.size(), 1);
        QCOMPARE(f.dialogs.notices.first().second,
                 QStringLiteral("스크린샷을 찍는 동안 데스크톱 포털이 종료되었습니다. 다시 시도해 주세요."));

        // The next press reaches the portal that came back.
        portal.comeBack();
        // After comeBack() the portal answers normally, so a second request must reach it and
        // succeed without raising a new notice.
        portal.holdScreenshot = false;
        shot.start();
        QTRY_COMPARE(captured.count(), 1);
        QCOMPARE(portal.screenshotOptions.size(), 2);
        QCOMPARE(f.dialogs.notices.size(), 1);
    }

    void picturesFolderBeforeAsking_data()
    {
        QTest::addColumn<bool>("canBeMade");
        QTest::addColumn<uint>("response");
        QTest::addColumn<bool>("told");
        QTest::newRow("missing, made, then taken") << true << 0u << false;
        QTest::newRow("missing, made, the user cancels") << true << 1u << false;
        // Only in this row can the folder not be made, and only here is the user told. A cancel
        // after a folder was made stays silent.
        QTest::newRow("cannot be made, the portal cancels") << false << 1u << true;
    }
    void picturesFolderBeforeAsking()
    {
        // KDE's portal saves in the pictures folder and "cancels" without a
        // word when it is missing.
        QFETCH(bool, canBeMade);
        QFETCH(uint, response);
        QFETCH(bool, told);
        ShellFixture f;
        f.signIn();
        QTemporaryDir home;
        QString pictures = home.filePath(QStringLiteral("Pictures"));
        if (!canBeMade) {
            // A regular file named "file" makes any path under it impossible to create as a
            // directory.
            QFile blocker(home.filePath(QStringLiteral("file")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            pictures = home.filePath(QStringLiteral("file/Pictures"));
        }
        FakePortal portal(*m_portalBus, m_service);
        portal.screenshotResponse = response;
        portal.screenshotUri = QUrl::fromLocalFile(portalFile()).toString();
        // The third argument is the pictures folder, which the client must try to make before it
        // sends the request.
        ScreenshotPortal client(QDBusConnection::sessionBus(), m_service, pictures);
        ScreenshotUpload shot(&client, {}, &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        QSignalSpy captured(&shot, &ScreenshotUpload::captured);
        shot.start();
        QTRY_VERIFY(!shot.isBusy());
        // The folder exists afterwards exactly when it could be made.
        QCOMPARE(QFileInfo(pictures).isDir(), canBeMade);
        QCOMPARE(captured.count(), response == 0 ? 1 : 0);
        QCOMPARE(f.dialogs.notices.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(f.dialogs.notices.first().second,
                     QStringLiteral("사진 폴더(%1)를 만들 수 없어 데스크톱이 스크린샷을 저장하지 못했습니다.")
                         .arg(pictures));
        }
    }

    void withoutPortalOurPicker_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QSize>("expected");  // empty: nothing queued
        QTest::newRow("drag 300 x 200") << "drag" << QSize(300, 200);
        QTest::newRow("Return without a drag: the whole screen") << "return" << QSize(800, 600);
        QTest::newRow("Escape") << "escape" << QSize();
        QTest::newRow("right click") << "right" << QSize();
        QTest::newRow("a click without a drag, then Escape") << "click" << QSize();
    }
    void withoutPortalOurPicker()
    {
        QFETCH(QString, gesture);
        QFETCH(QSize, expected);
        ShellFixture f;
        f.signIn();
        // No portal on the bus: its name has no owner.
        ScreenshotPortal client(QDBusConnection::sessionBus(), m_service + QStringLiteral("Absent"));
        ScreenshotUpload shot(
            &client,
            [] {
                // There is one 800 × 600 screen at ratio 1, so the picker's points and pixels
                // coincide and crops map one to one onto the landmarks.
                return new AreaPicker({{frozenScreen(QSize(800, 600), 1), QRect(0, 0, 800, 600)}});
            },
            &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        QSignalSpy captured(&shot, &ScreenshotUpload::captured);
        shot.start();
        QTRY_VERIFY(pickerOf(shot));
        QPointer<AreaPickerWindow> window;
        // The double parentheses let the assignment act as the condition. The loop polls until the
        // window for the screen at the origin shows.
        QTRY_VERIFY((window = pickerWindowAt(QPoint(0, 0))));

        if (gesture == QLatin1String("drag")) {
            // A drag from (100, 100) to (400, 300) should select 300 × 200 pixels starting at
            // (100, 100).
            drag(window, QPoint(100, 100), QPoint(400, 300));
        } else if (gesture == QLatin1String("return")) {
            QTest::keyClick(window, Qt::Key_Return);
        } else if (gesture == QLatin1String("escape")) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (gesture == QLatin1String("right")) {
            QTest::mouseClick(window, Qt::RightButton, {}, QPoint(50, 50));
        } else {
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 50));
            QVERIFY(window->isVisible());  // a click alone picks nothing
            QTest::keyClick(window, Qt::Key_Escape);
        }
        QTRY_VERIFY(!shot.isBusy());
        // QPointer becomes null if the window is deleted, so the check passes if the window is
        // gone, is hidden, or its picker no longer exists.
        QVERIFY(!window || !window->isVisible() || !pickerOf(shot));
        QVERIFY(f.dialogs.notices.isEmpty());
        if (!expected.isValid()) {
            QCOMPARE(captured.count(), 0);
            QCOMPARE(folderEntries(f.images), QStringList());
            return;
        }
        QCOMPARE(captured.count(), 1);
        const QImage queued(captured.first().first().value<QList<QUrl>>().first().toLocalFile());
        QCOMPARE(queued.size(), expected);
        const QPoint origin = gesture == QLatin1String("drag") ? QPoint(100, 100) : QPoint(0, 0);
        const QImage source = landmarks(QSize(800, 600));
        // The two corners of the crop are checked against the landmarks. After the drag, the
        // bottom-right corner must equal source pixel (399, 299).
        QCOMPARE(queued.pixel(0, 0), source.pixel(origin));
        QCOMPARE(queued.pixel(expected.width() - 1, expected.height() - 1),
                 source.pixel(origin + QPoint(expected.width() - 1, expected.height() - 1)));
    }

    void pickerOnScaledScreensTakesTheirPixels()
    {
        // Two screens side by side, the second scaled twice: its picture has
        // twice the pixels of its logical size.
        AreaPicker picker({{frozenScreen(QSize(800, 600), 1), QRect(0, 0, 800, 600)},
                           {frozenScreen(QSize(1600, 1200), 2), QRect(800, 0, 800, 600)}});
        // Only the first drag-and-release counts, so exactly one picked emission is expected.
        QSignalSpy picked(&picker, &AreaPicker::picked);
        picker.show();
        AreaPickerWindow *first = pickerWindowAt(QPoint(0, 0));
        AreaPickerWindow *second = pickerWindowAt(QPoint(800, 0));
        QVERIFY(first && second);

        // A drag begun on one screen and then on the other: one rectangle only.
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(first, QPoint(20, 20));
        // At ratio 1, a press at (10, 10) and a move to (20, 20) give a 10 × 10 selection.
        QCOMPARE(first->selectionInPixels(), QRect(10, 10, 10, 10));
        QTest::mousePress(second, Qt::LeftButton, {}, QPoint(50, 50));
        // A press on the other screen clears the first screen's selection.
        QVERIFY(first->selectionInPixels().isEmpty());
        QTest::mouseMove(second, QPoint(200, 150));
        // The window coordinates (50, 50) to (200, 150) are doubled by ratio 2, which gives pixels
        // (100, 100) with a size of 300 × 200.
        QCOMPARE(second->selectionInPixels(), QRect(100, 100, 300, 200));
        QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(200, 150));

        QCOMPARE(picked.count(), 1);
        const QImage image = picked.first().first().value<QImage>();
        QCOMPARE(image.size(), QSize(300, 200));
        // The picked pixel must come from the scaled screen's 1600 × 1200 picture at pixel (100,
        // 100), not from logical coordinates.
        QCOMPARE(image.pixel(0, 0), landmarks(QSize(1600, 1200)).pixel(100, 100));
        QVERIFY(!first->isVisible() && !second->isVisible());
        // The picture is saved only when this variable names a folder, and the test result does
        // not depend on it.
        if (qEnvironmentVariableIsSet("CORVANE_PICKER_PICTURES")) {
            // For people to look at: the picker mid-drag.
            AreaPicker again({{frozenScreen(QSize(800, 600), 1), QRect(0, 0, 800, 600)}});
            again.show();
            AreaPickerWindow *window = pickerWindowAt(QPoint(0, 0));
            QVERIFY(window);
            QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 100));
            QTest::mouseMove(window, QPoint(400, 300));
            window->grab().save(qEnvironmentVariable("CORVANE_PICKER_PICTURES") + "/picker-drag.png");
        }
    }

    void cannotStartNow()
    {
        ShellFixture f;
        // The fixture starts signed out.
        f.restoreSignedOut();
        FakePortal portal(*m_portalBus, m_service);
        ScreenshotPortal client(QDBusConnection::sessionBus(), m_service);
        ScreenshotUpload shot(&client, {}, &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        QSignalSpy dashboard(&shot, &ScreenshotUpload::dashboardWanted);
        // Signed out: the dashboard (with its sign-in form) instead of a screenshot.
        shot.start();
        QCOMPARE(dashboard.count(), 1);
        QVERIFY(!shot.isBusy());
        // The portal is never contacted while the user is signed out.
        QVERIFY(portal.screenshotOptions.isEmpty());
    }

    void noWayToTakeOne()
    {
        ShellFixture f;
        f.signIn();
        // The fixture's own: no portal, no picker (not X11).
        QSignalSpy captured(&f.screenshots, &ScreenshotUpload::captured);
        // With nothing that can take a screenshot, start() finishes at once and is never busy.
        f.screenshots.start();
        QVERIFY(!f.screenshots.isBusy());
        QCOMPARE(captured.count(), 0);
        QCOMPARE(f.dialogs.notices.size(), 1);
        QCOMPARE(f.dialogs.notices.first().first, QStringLiteral("스크린샷 업로드"));
        QCOMPARE(f.dialogs.notices.first().second, QStringLiteral("이 데스크톱에서는 스크린샷을 찍을 수 없습니다."));
    }

    void portalShortcutStartsTheScreenshot()
    {
        ShellFixture f;
        f.signIn();
        FakePortal portal(*m_portalBus, m_service);
        portal.screenshotUri = QUrl::fromLocalFile(portalFile()).toString();
        // The trigger text is what the portal reports for the screenshot shortcut. The menu text
        // checked below must show it.
        portal.triggers.insert(DesktopShortcuts::kScreenshotId, QStringLiteral("Ctrl+Alt+Shift+S"));
        ScreenshotPortal screenshotClient(QDBusConnection::sessionBus(), m_service);
        GlobalShortcutsPortal shortcutsClient(QDBusConnection::sessionBus(), m_service);
        ScreenshotUpload shot(&screenshotClient, {}, &f.images, &f.up.clock, &f.session, &f.uploads, &f.dialogs);
        DesktopShortcuts shortcuts(&f.preferences, &shortcutsClient, nullptr);
        // As the program wires them.
        QObject::connect(&shortcuts, &DesktopShortcuts::triggered, &shot, [&shot](DesktopShortcuts::Action action) {
            if (action == DesktopShortcuts::Action::Screenshot)
                shot.start();
        });
        QSignalSpy captured(&shot, &ScreenshotUpload::captured);

        shortcuts.apply();
        // The mode is Waiting right after apply(), and becomes Portal once the portal's session is
        // set up asynchronously.
        QCOMPARE(shortcuts.mode(), DesktopShortcuts::Mode::Waiting);
        QTRY_COMPARE(shortcuts.mode(), DesktopShortcuts::Mode::Portal);
        QCOMPARE(shortcuts.menuText(DesktopShortcuts::Action::Screenshot),
                 QStringLiteral("단축키: Ctrl+Alt+Shift+S (스크린샷 업로드)"));
        QCOMPARE(shortcuts.menuText(DesktopShortcuts::Action::Clipboard),
                 QStringLiteral("단축키: 지정되지 않음 (클립보드에서 업로드)"));

        // This fakes the user pressing the bound shortcut on the portal side. Through the
        // connection above, it leads to start() and one capture.
        portal.activate(DesktopShortcuts::kScreenshotId);
        QTRY_COMPARE(captured.count(), 1);

        // Switched off: the session is closed and a press does nothing.
        f.preferences.toggleGlobalShortcuts();
        // Turning the preference off switches the mode to Off at once. Closing the portal session
        // afterwards is asynchronous.
        QCOMPARE(shortcuts.mode(), DesktopShortcuts::Mode::Off);
        QTRY_COMPARE(portal.sessionsClosed, 1);
        portal.activate(DesktopShortcuts::kScreenshotId);
        // Nothing is expected to happen, so the test waits a fixed time instead of polling. Then
        // it checks that no capture followed and no second screenshot request reached the portal.
        QTest::qWait(200);
        QCOMPARE(captured.count(), 1);
        QVERIFY(portal.screenshotOptions.size() == 1);
    }
};

int main(int argc, char *argv[])
{
    // The screenshot's name is in local time: a zone of our choosing.
    qputenv("TZ", "Asia/Seoul");
    QApplication app(argc, argv);
    TestScreenshotUpload test;
    // main is written by hand instead of using QTEST_MAIN, so this macro records the source path
    // for QtTest's test-data lookup.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshotupload.moc"
