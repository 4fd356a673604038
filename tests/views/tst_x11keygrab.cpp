#include "platform/x11keygrab.h"
#include "views/shell/desktoppreferences.h"
#include "views/shell/desktopshortcuts.h"
#include "platform/autostartentry.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr quint16 kChord = X11KeyGrab::Control | X11KeyGrab::Alt | X11KeyGrab::Shift;

// Presses keys as a person would, through the X server's test extension.
void press(const QString &keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// Another program on the same display, holding Ctrl+Alt+Shift+U.
class OtherProgram {
public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x75);
        m_ok = codes
            && xcb_request_check(m_connection,
                                 xcb_grab_key_checked(m_connection, 1, root, kChord, codes[0], XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC))
                == nullptr;
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    bool holds() const { return m_ok; }

private:
    xcb_connection_t *m_connection;
    bool m_ok = false;
};

}  // namespace

// Our own global shortcuts on X11: a grabbed chord pressed anywhere comes to
// us; a chord another program holds is left to it and said so.
class TestX11KeyGrab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!X11KeyGrab::isAvailable())
            QSKIP("no X server (Xvfb) to grab keys on");
    }

    void aGrabbedChordComesToUs()
    {
        X11KeyGrab grab;
        QSignalSpy activated(&grab, &X11KeyGrab::activated);
        QVERIFY(grab.grab(QStringLiteral("shot"), 0x73, kChord));
        press(QStringLiteral("ctrl+alt+shift+s"));
        QVERIFY(activated.wait());
        QCOMPARE(activated.takeFirst().first().toString(), QStringLiteral("shot"));

        // Caps Lock on does not stop it; a part of the chord is not it.
        press(QStringLiteral("Caps_Lock"));
        press(QStringLiteral("ctrl+alt+shift+s"));
        QVERIFY(activated.wait());
        activated.clear();
        press(QStringLiteral("Caps_Lock"));
        press(QStringLiteral("ctrl+shift+s"));
        QVERIFY(!activated.wait(300));

        // Released: the chord is free again for others.
        grab.releaseAll();
        OtherProgram other;
        QVERIFY(other.holds());
    }

    void aChordHeldElsewhereIsLeftAndSaidSo()
    {
        OtherProgram other;
        QVERIFY(other.holds());
        X11KeyGrab grab;
        QSignalSpy activated(&grab, &X11KeyGrab::activated);
        QVERIFY(!grab.grab(QStringLiteral("clip"), 0x75, kChord));
        QVERIFY(grab.grab(QStringLiteral("shot"), 0x73, kChord));
        press(QStringLiteral("ctrl+alt+shift+u"));
        QVERIFY(!activated.wait(300));
        grab.releaseAll();

        // What the settings menu then says.
        QTemporaryDir config;
        QSettings settings(config.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
        AutostartEntry autostart(config.path(), QStringLiteral("/usr/bin/corvane"));
        DesktopPreferences preferences(&settings, &autostart);
        X11KeyGrab own;
        DesktopShortcuts shortcuts(&preferences, nullptr, &own);
        shortcuts.apply();
        QCOMPARE(shortcuts.mode(), DesktopShortcuts::Mode::OwnGrab);
        QCOMPARE(shortcuts.menuText(DesktopShortcuts::Action::Clipboard),
                 QStringLiteral("단축키: Ctrl+Alt+Shift+U (클립보드에서 업로드, 다른 프로그램이 사용 중)"));
        QCOMPARE(shortcuts.menuText(DesktopShortcuts::Action::Screenshot),
                 QStringLiteral("단축키: Ctrl+Alt+Shift+S (스크린샷 업로드)"));
    }
};

// Runs on an X server of its own (Xvfb), so the grabs touch no one's desktop.
int main(int argc, char *argv[])
{
    QProcess xvfb;
    const QString xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString display = QStringLiteral(":%1").arg(400 + QCoreApplication::applicationPid() % 200);
    bool started = false;
    if (!xvfbPath.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        xvfb.start(xvfbPath,
                   {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        // The server is up once its socket is there.
        xvfb.waitForStarted();
        for (int i = 0; i < 100 && xvfb.state() == QProcess::Running && !QFile::exists(socket); ++i)
            QThread::msleep(50);
        started = QFile::exists(socket);
    }
    if (started) {
        qputenv("DISPLAY", display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        TestX11KeyGrab test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return status;
}

#include "tst_x11keygrab.moc"
