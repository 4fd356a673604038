#include "fakeportal.h"
#include "shellfixture.h"

#include "platform/globalshortcutsportal.h"
#include "views/shell/desktopshortcuts.h"

#include "views/shell/mainmenu.h"
#include "views/shell/trayicon.h"

#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QTemporaryDir>
#include <QSystemTrayIcon>

namespace {

struct Shown {
    bool enabled;
    QString text;
};

QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return out;
}

// What a panel does before it shows the menu.
void aboutToShow(MainMenu &menu)
{
    Q_EMIT menu.menu()->aboutToShow();
}

}  // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOut()
    {
        ShellFixture f;
        f.restoreSignedOut();
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        aboutToShow(menu);
        QCOMPARE(texts(menu.menu()),
                 (QStringList {"로그인이 필요합니다", "-", "로그인…", "-", "파일 업로드…", "클립보드에서 업로드",
                               "스크린샷 업로드…", "텍스트 업로드…", "-", "웹에서 보기", "설정", "업데이트 확인", "-",
                               "Corvane 종료"}));
        QVERIFY(!menu.header()->isEnabled());
        for (QAction *off : {menu.pickFiles(), menu.clipboard(), menu.screenshot(), menu.textUpload(), menu.webPage()})
            QVERIFY2(!off->isEnabled(), qPrintable(off->text()));
        for (QAction *on : {menu.dashboard(), menu.settings(), menu.checkUpdates(), menu.quit()})
            QVERIFY2(on->isEnabled(), qPrintable(on->text()));
        QCOMPARE(f.boardLoads(), 0);
    }

    void signedInHeaderStartsTheFirstLoad()
    {
        ShellFixture f;
        f.signIn();
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        // Built while the board is unknown: the first refresh already asked for it.
        const int loadsAtBuild = f.boardLoads();
        QTRY_VERIFY(!f.nodes.isLoading());
        QVERIFY(loadsAtBuild <= 1);

        f.nodes.forgetUser();  // the board unknown again
        aboutToShow(menu);
        QCOMPARE(menu.header()->text(), QStringLiteral("demo"));
        QVERIFY(f.nodes.isLoading());
        aboutToShow(menu);  // a load is running: no second one
        QTRY_VERIFY(!f.nodes.isLoading());
        const int loads = f.boardLoads();
        aboutToShow(menu);
        QCOMPARE(menu.header()->text(), QStringLiteral("\u2068demo\u2069 \u00B7 0/3"));
        QCOMPARE(menu.dashboard()->text(), QStringLiteral("대시보드 열기"));
        QCOMPARE(f.boardLoads(), loads);
        for (QAction *on : {menu.pickFiles(), menu.clipboard(), menu.screenshot(), menu.textUpload(), menu.webPage()})
            QVERIFY2(on->isEnabled(), qPrintable(on->text()));
    }

    void settingsChecksFollowTheTruth()
    {
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        aboutToShow(menu);
        QVERIFY(!menu.launchAtLogin()->isChecked());
        QVERIFY(!menu.showInTaskbar()->isChecked());
        QVERIFY(!menu.betaUpdates()->isChecked());
        QVERIFY(!menu.copyLinkAfterUpload()->isChecked());

        menu.launchAtLogin()->trigger();
        menu.showInTaskbar()->trigger();
        menu.betaUpdates()->trigger();
        menu.copyLinkAfterUpload()->trigger();
        QVERIFY(f.autostart.isEnabled());
        QCOMPARE(f.up.backend.settings->standard().value("cv.mac.showDock").toBool(), true);
        QCOMPARE(f.up.backend.settings->standard().value("cv.mac.betaUpdates").toBool(), true);
        QCOMPARE(f.up.backend.settings->standard().value("cv.copyLinkAfterUpload").toBool(), true);
        aboutToShow(menu);
        QVERIFY(menu.launchAtLogin()->isChecked() && menu.showInTaskbar()->isChecked()
                && menu.betaUpdates()->isChecked());
        QVERIFY(menu.copyLinkAfterUpload()->isChecked());

        // The entry removed behind the program's back: the check mark says so.
        QFile::remove(f.autostart.filePath());
        aboutToShow(menu);
        QVERIFY(!menu.launchAtLogin()->isChecked());
    }

    void globalShortcutsSwitchAndTexts()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        ShellFixture f;
        // A desktop whose portal binds them, and shows its own keys for one.
        FakePortal desktop(FakePortal::ownBus(), FakePortal::testService());
        QVERIFY(desktop.registered());
        desktop.triggers.insert(DesktopShortcuts::kClipboardId, QStringLiteral("Meta+V"));
        GlobalShortcutsPortal portal(QDBusConnection::sessionBus(), FakePortal::testService());
        DesktopShortcuts shortcuts(&f.preferences, &portal, nullptr);
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &shortcuts,
                      MainMenu::Kind::Full);
        shortcuts.apply();
        QTRY_COMPARE(shortcuts.mode(), DesktopShortcuts::Mode::Portal);
        Q_EMIT menu.settings()->menu()->aboutToShow();
        // On unless switched off; nothing stored until then.
        QVERIFY(menu.globalShortcuts()->isChecked());
        QVERIFY(menu.globalShortcuts()->isEnabled());
        QVERIFY(!f.up.backend.settings->standard().contains("cv.globalShortcuts"));
        QCOMPARE(menu.clipboardChord()->text(), QStringLiteral("단축키: Meta+V (클립보드에서 업로드)"));
        QCOMPARE(menu.screenshotChord()->text(), QStringLiteral("단축키: 지정되지 않음 (스크린샷 업로드)"));

        menu.globalShortcuts()->trigger();
        QCOMPARE(f.up.backend.settings->standard().value("cv.globalShortcuts").toBool(), false);
        Q_EMIT menu.settings()->menu()->aboutToShow();
        QVERIFY(!menu.globalShortcuts()->isChecked());
        QCOMPARE(menu.clipboardChord()->text(), QStringLiteral("단축키: 꺼짐 (클립보드에서 업로드)"));
        QCOMPARE(menu.screenshotChord()->text(), QStringLiteral("단축키: 꺼짐 (스크린샷 업로드)"));
        QVERIFY(!menu.clipboardChord()->isEnabled());
    }

    void nothingToSwitchWithoutPortalOrX11()
    {
        // A desktop with neither the portal nor X11 (GNOME on Wayland): the
        // switch is greyed out and one line says so, read once.
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Full);
        f.shortcuts.apply();
        Q_EMIT menu.settings()->menu()->aboutToShow();
        QVERIFY(!menu.globalShortcuts()->isEnabled());
        QCOMPARE(menu.clipboardChord()->text(),
                 QStringLiteral("단축키: 이 데스크톱은 전역 단축키를 제공하지 않습니다"));
        QVERIFY(!menu.screenshotChord()->isVisible());
        // Assistive tools list hidden entries too.
        const QStringList lines = texts(menu.settings()->menu()).filter(QStringLiteral("단축키:"));
        QCOMPARE(lines, QStringList {QStringLiteral("단축키: 이 데스크톱은 전역 단축키를 제공하지 않습니다")});
    }

    void compactMenuForTheWindows()
    {
        ShellFixture f;
        MainMenu menu(f.shell, &f.session, &f.nodes, &f.uploads, &f.preferences, &f.screenshots, &f.shortcuts,
                      MainMenu::Kind::Compact);
        QCOMPARE(texts(menu.menu()), (QStringList {"업데이트 확인", "-", "Corvane 종료"}));
        QSignalSpy quit(f.shell, &ShellController::quitRequested);
        menu.quit()->trigger();
        QCOMPARE(quit.count(), 1);
    }

    void panelsGetIconsByName()
    {
        // An icon theme holding our installed tray icon and a symbolic icon
        // for the dashboard entry, as GNOME's Adwaita does.
        QTemporaryDir themes;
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
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("look"));

        ShellFixture f;
        {
            // Drawn by the panel: the item and the menu's entries by name
            // where the theme has them, our grey drawing where it does not.
            TrayIcon tray(f.shell, &f.uploads, /*panelDrawn=*/true);
            QCOMPARE(tray.icon()->icon().name(), QStringLiteral("corvane-tray-symbolic"));
            QCOMPARE(tray.menu()->dashboard()->icon().name(), QStringLiteral("view-grid-symbolic"));
            QVERIFY(tray.menu()->textUpload()->icon().name().isEmpty());
            QVERIFY(!tray.menu()->textUpload()->icon().isNull());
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
        QVERIFY(!tray.icon()->icon().isNull());
        QVERIFY(!tray.showsUploading());
        QCOMPARE(tray.icon()->contextMenu(), tray.menu()->menu());

        // The storage upload is held: the phase stays "uploading" until the test lets go.
        f.startHeldUpload();
        QVERIFY(tray.showsUploading());
        QVERIFY(!tray.icon()->icon().isNull());
        aboutToShow(*tray.menu());
        QVERIFY(!tray.menu()->pickFiles()->isEnabled());
        QVERIFY(!tray.menu()->clipboard()->isEnabled());
        QVERIFY(!tray.menu()->screenshot()->isEnabled());
        QVERIFY(tray.menu()->textUpload()->isEnabled());

        // The upload ends: the four dots come back.
        f.releaseHeld();
        QTRY_COMPARE(f.uploads.phase(), UploadQueueModel::Phase::Done);
        QVERIFY(!tray.showsUploading());
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
