/*
 * Drives the shell's main menu and tray icon through a ShellFixture and checks what a panel would
 * see: entry texts, enabled and checked states, and the tray picture. Each test builds a MainMenu,
 * either Full or Compact, over the fixture's session, nodes, uploads, preferences, screenshots and
 * shortcuts. It then emits the menu's aboutToShow signal, because the menu refreshes its entries
 * at that point, so checks made before it see only the build-time state. Entries are looked up by
 * object name through child<T>, so the tests depend on those names; they compare shown texts only
 * where the texts are the point.
 */
#include "fakeportal.h"
#include "shellfixture.h"
#include "widgetlookup.h"

#include "views/shell/desktopshortcuts.h"
#include "views/shell/mainmenu.h"
#include "views/shell/trayicon.h"
#include "views/shell/trayicons.h"

#include "platform/globalshortcutsportal.h"

#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

namespace {

struct Shown {
    bool enabled;
    QString text;
};

// Flattens a menu into one string per action, in order, with "-" for each separator, so a whole
// layout can be compared in one QCOMPARE. QWidget::actions() also returns hidden actions, so they
// are listed here too; the shortcut test relies on that.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// The entry `name` of `menu`, found by its name as tools find it.
QAction *entry(const MainMenu &menu, const char *name)
{
    return child<QAction>(menu.menu(), name);
}

MainMenu &trayMenu(const TrayIcon &tray)
{
    // The tray holds its MainMenu as a child object named "trayMenu", and the result is
    // dereferenced without a check, so that name must match.
    return *child<MainMenu>(&tray, "trayMenu");
}

// The tray shows `face`: the same picture at a panel's size.
bool shows(const TrayIcon &tray, const QIcon &face)
{
    // Compares images rendered at 22 pixels rather than the icons themselves, so the check is
    // about what is drawn, whichever way each icon was built (from a theme name or from drawing).
    return tray.icon()->icon().pixmap(22).toImage() == face.pixmap(22).toImage();
}

// What a panel does before it shows the menu.
void aboutToShow(MainMenu &menu)
{
    // Emitting the QMenu's own signal runs the menu's refresh without opening a popup, so no
    // window needs to be shown.
    Q_EMIT menu.menu()->aboutToShow();
}

}  // namespace

// Each slot builds its own ShellFixture and MainMenu or TrayIcon, so no state carries over from
// one test function to the next.
class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Signed out: the header is a disabled line, the upload entries and the web page entry are
    // off, and the entries that need no account stay on. No board load may start, since there is
    // no user to load it for.
    void signedOut()
    {
        ShellFixture f;
        f.restoreSignedOut();
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        // The texts are compared only after the first refresh.
        aboutToShow(menu);
        QCOMPARE(texts(menu.menu()),
                 (QStringList {"로그인이 필요합니다", "-", "로그인…", "-", "파일 업로드…", "클립보드에서 업로드",
                               "스크린샷 업로드…", "텍스트 업로드…", "-", "웹에서 보기", "설정", "업데이트 확인", "-",
                               "Corvane 종료"}));
        QVERIFY(!entry(menu, "header")->isEnabled());
        for (const char *off : {"pickFiles", "clipboard", "screenshot", "textUpload", "webPage"})
            QVERIFY2(!entry(menu, off)->isEnabled(), off);
        for (const char *on : {"dashboard", "settings", "checkUpdates", "quit"})
            QVERIFY2(entry(menu, on)->isEnabled(), on);
        QCOMPARE(f.boardLoads(), 0);
    }

    // The menu asks for the board whenever it finds it unknown, at build and on each show, but
    // never starts a second load while one is running.
    void signedInHeaderStartsTheFirstLoad()
    {
        ShellFixture f;
        f.signIn();
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        // Built while the board is unknown: the first refresh already asked for it.
        const int loadsAtBuild = f.boardLoads();
        // The build-time load runs to its end before anything else happens. At most one load may
        // have started, because the first refresh could find the board already known.
        QTRY_VERIFY(!f.nodes.isLoading());
        QVERIFY(loadsAtBuild <= 1);

        f.nodes.forgetUser();  // the board unknown again
        // This show finds the board unknown again, so the header shows only the user name while
        // the new load runs.
        aboutToShow(menu);
        QCOMPARE(entry(menu, "header")->text(), QStringLiteral("demo"));
        QVERIFY(f.nodes.isLoading());
        // A second show while isLoading() is true must not add a load; the count taken after the
        // load finishes proves it.
        aboutToShow(menu);  // a load is running: no second one
        QTRY_VERIFY(!f.nodes.isLoading());
        const int loads = f.boardLoads();
        aboutToShow(menu);
        // Once the board is loaded, the header wraps the name in U+2068/U+2069 (first-strong
        // isolate and pop) so that the name's writing direction cannot reorder the " · 0/3" that
        // follows it.
        QCOMPARE(entry(menu, "header")->text(), QStringLiteral("\u2068demo\u2069 \u00B7 0/3"));
        QCOMPARE(entry(menu, "dashboard")->text(), QStringLiteral("대시보드 열기"));
        // The board is known now, so this show starts no new load.
        QCOMPARE(f.boardLoads(), loads);
        for (const char *on : {"pickFiles", "clipboard", "screenshot", "textUpload", "webPage"})
            QVERIFY2(entry(menu, on)->isEnabled(), on);
    }

    // Check marks are read back from the real state on every show, not remembered from the last
    // click.
    void settingsChecksFollowTheTruth()
    {
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        aboutToShow(menu);
        QVERIFY(!entry(menu, "launchAtLogin")->isChecked());
        QVERIFY(!entry(menu, "showInTaskbar")->isChecked());
        QVERIFY(!entry(menu, "betaUpdates")->isChecked());
        QVERIFY(!entry(menu, "copyLinkAfterUpload")->isChecked());

        // Each trigger writes straight through: autostart gets its file, and the settings store
        // gets the three keys as true.
        entry(menu, "launchAtLogin")->trigger();
        entry(menu, "showInTaskbar")->trigger();
        entry(menu, "betaUpdates")->trigger();
        entry(menu, "copyLinkAfterUpload")->trigger();
        QVERIFY(f.autostart.isEnabled());
        QCOMPARE(f.up.backend.settings->standard().value("cv.mac.showDock").toBool(), true);
        QCOMPARE(f.up.backend.settings->standard().value("cv.mac.betaUpdates").toBool(), true);
        QCOMPARE(f.up.backend.settings->standard().value("cv.copyLinkAfterUpload").toBool(), true);
        aboutToShow(menu);
        QVERIFY(entry(menu, "launchAtLogin")->isChecked() && entry(menu, "showInTaskbar")->isChecked()
                && entry(menu, "betaUpdates")->isChecked());
        QVERIFY(entry(menu, "copyLinkAfterUpload")->isChecked());

        // The entry removed behind the program's back: the check mark says so.
        QFile::remove(f.autostart.filePath());
        // This show reads the autostart state again, so the file that was deleted behind the
        // program clears the mark.
        aboutToShow(menu);
        QVERIFY(!entry(menu, "launchAtLogin")->isChecked());
    }

    void globalShortcutsSwitchAndTexts()
    {
        // The FakePortal registers on the session bus, so without one the test is skipped rather
        // than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        ShellFixture f;
        // A desktop whose portal binds them, and shows its own keys for one.
        FakePortal desktop(FakePortal::ownBus(), FakePortal::testService());
        QVERIFY(desktop.registered());
        // The desktop reports Meta+V as its own binding for the clipboard shortcut. The screenshot
        // shortcut gets no binding, so its line shows the unassigned text.
        desktop.triggers.insert(DesktopShortcuts::kClipboardId, QStringLiteral("Meta+V"));
        GlobalShortcutsPortal portal(QDBusConnection::sessionBus(), FakePortal::testService());
        DesktopShortcuts shortcuts(&f.preferences, &portal, nullptr);
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &shortcuts,
                      MainMenu::Kind::Full);
        // The mode may settle only after the portal answers, so QTRY polls until it becomes Portal
        // before the menu is read.
        shortcuts.apply();
        QTRY_COMPARE(shortcuts.mode(), DesktopShortcuts::Mode::Portal);
        // The switch and the chord lines sit in the settings submenu, which refreshes on its own
        // aboutToShow, not on the main menu's.
        Q_EMIT entry(menu, "settings")->menu()->aboutToShow();
        // On unless switched off; nothing stored until then.
        QVERIFY(entry(menu, "globalShortcuts")->isChecked());
        QVERIFY(entry(menu, "globalShortcuts")->isEnabled());
        QVERIFY(!f.up.backend.settings->standard().contains("cv.globalShortcuts"));
        QCOMPARE(entry(menu, "clipboardChord")->text(), QStringLiteral("단축키: Meta+V (클립보드에서 업로드)"));
        QCOMPARE(entry(menu, "screenshotChord")->text(), QStringLiteral("단축키: 지정되지 않음 (스크린샷 업로드)"));

        // Switching off stores an explicit false, so from then on the key exists in the settings
        // store.
        entry(menu, "globalShortcuts")->trigger();
        QCOMPARE(f.up.backend.settings->standard().value("cv.globalShortcuts").toBool(), false);
        Q_EMIT entry(menu, "settings")->menu()->aboutToShow();
        QVERIFY(!entry(menu, "globalShortcuts")->isChecked());
        QCOMPARE(entry(menu, "clipboardChord")->text(), QStringLiteral("단축키: 꺼짐 (클립보드에서 업로드)"));
        QCOMPARE(entry(menu, "screenshotChord")->text(), QStringLiteral("단축키: 꺼짐 (스크린샷 업로드)"));
        // When switched off, the chord line is disabled as well as relabelled.
        QVERIFY(!entry(menu, "clipboardChord")->isEnabled());
    }

    void nothingToSwitchWithoutPortalOrX11()
    {
        // A desktop with neither the portal nor X11 (GNOME on Wayland): the
        // switch is greyed out and one line says so, read once.
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        // No portal is set up here, so after apply() the fixture's shortcuts have nothing to bind.
        f.shortcuts.apply();
        Q_EMIT entry(menu, "settings")->menu()->aboutToShow();
        QVERIFY(!entry(menu, "globalShortcuts")->isEnabled());
        QCOMPARE(entry(menu, "clipboardChord")->text(),
                 QStringLiteral("단축키: 이 데스크톱은 전역 단축키를 제공하지 않습니다"));
        // The screenshot line is hidden, not removed. The filter below still sees it among the
        // actions, so getting exactly one match means its text no longer carries the prefix, and
        // the message is heard once.
        QVERIFY(!entry(menu, "screenshotChord")->isVisible());
        // Assistive tools list hidden entries too.
        const QStringList lines = texts(entry(menu, "settings")->menu()).filter(QStringLiteral("단축키:"));
        QCOMPARE(lines, QStringList {QStringLiteral("단축키: 이 데스크톱은 전역 단축키를 제공하지 않습니다")});
    }

    void compactMenuForTheWindows()
    {
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Compact);
        // The compact kind holds only the update check, a separator and quit.
        QCOMPARE(texts(menu.menu()), (QStringList {"업데이트 확인", "-", "Corvane 종료"}));
        QSignalSpy quit(f.shell, &ShellController::quitRequested);
        entry(menu, "quit")->trigger();
        // One trigger of quit emits quitRequested on the shell exactly once.
        QCOMPARE(quit.count(), 1);
    }

    void panelsGetIconsByName()
    {
        // An icon theme holding our installed tray icon and a symbolic icon
        // for the dashboard entry, as GNOME's Adwaita does.
        QTemporaryDir themes;
        // Builds a minimal freedesktop icon theme named "look". index.theme lists a scalable
        // status directory at size 22 and an actions directory at size 16, and the one SVG is
        // copied under both icon names.
        QDir(themes.path()).mkpath(QStringLiteral("look/scalable/status"));
        QDir(themes.path()).mkpath(QStringLiteral("look/scalable/actions"));
        QFile index(themes.filePath(QStringLiteral("look/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=look\nDirectories=scalable/status,scalable/actions\n"
                    "[scalable/status]\nSize=22\nMinSize=8\nMaxSize=512\nType=Scalable\n"
                    "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        index.close();
        const QString svg = QStringLiteral(CORVANE_DATA_DIR "/icons/corvane-tray-symbolic.svg");
        QVERIFY(QFile::copy(svg, themes.filePath(QStringLiteral("look/scalable/status/corvane-tray-symbolic.svg"))));
        QVERIFY(QFile::copy(svg, themes.filePath(QStringLiteral("look/scalable/actions/view-grid-symbolic.svg"))));
        // QIcon's theme search paths and theme name are global to the process, so they are saved
        // here and put back at the end.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("look"));

        ShellFixture f;
        {
            // Drawn by the panel: the item and the menu's entries by name
            // where the theme has them, our grey drawing where it does not.
            TrayIcon tray(f.shell, &f.uploads, /*panelDrawn=*/true);
            // Drawn by the panel, the tray item and the dashboard entry carry theme names the
            // theme can resolve.
            QCOMPARE(tray.icon()->icon().name(), QStringLiteral("corvane-tray-symbolic"));
            QCOMPARE(entry(trayMenu(tray), "dashboard")->icon().name(), QStringLiteral("view-grid-symbolic"));
            // The theme has no icon for textUpload, so that entry falls back to a drawn icon that
            // has no name but is not null.
            QVERIFY(entry(trayMenu(tray), "textUpload")->icon().name().isEmpty());
            QVERIFY(!entry(trayMenu(tray), "textUpload")->icon().isNull());
        }
        {
            // Drawn by us (an XEmbed tray): the coloured marks, never null.
            TrayIcon tray(f.shell, &f.uploads, /*panelDrawn=*/false);
            QVERIFY(tray.icon()->icon().name().isEmpty());
            QVERIFY(!tray.icon()->icon().isNull());
        }
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(themeName);
    }

    void uploadingDisablesFilesAndTurnsTheIcon()
    {
        ShellFixture f;
        f.signIn();
        TrayIcon tray(f.shell, &f.uploads);
        // panelDrawsItems() is read from the running session, so the expected pictures are built
        // the same way the tray chose its own, and the test holds in either kind of session.
        const bool byName = TrayIcon::panelDrawsItems();
        QVERIFY(!tray.icon()->icon().isNull());
        QVERIFY(shows(tray, TrayIcons::idle(byName)));
        // The tray's context menu is the trayMenu child's QMenu itself.
        QCOMPARE(tray.icon()->contextMenu(), trayMenu(tray).menu());

        // The storage upload is held: the phase stays "uploading" until the test lets go.
        f.startHeldUpload();
        // The picture switches as soon as the held upload starts, with no waiting.
        QVERIFY(shows(tray, TrayIcons::uploading(byName)));
        QVERIFY(!tray.icon()->icon().isNull());
        aboutToShow(trayMenu(tray));
        // While uploading, pickFiles, clipboard and screenshot are off, while textUpload stays on.
        QVERIFY(!entry(trayMenu(tray), "pickFiles")->isEnabled());
        QVERIFY(!entry(trayMenu(tray), "clipboard")->isEnabled());
        QVERIFY(!entry(trayMenu(tray), "screenshot")->isEnabled());
        QVERIFY(entry(trayMenu(tray), "textUpload")->isEnabled());

        // The upload ends: the four dots come back.
        f.releaseHeld();
        // Done is reached only after the release has been processed, so QTRY waits for it before
        // the idle picture is checked.
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
        QVERIFY(shows(tray, TrayIcons::idle(byName)));
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
