#include "platform/appearancewatcher.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QtTest>

#include <optional>

namespace {
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
}  // namespace

// The settings interface of the desktop portal, answering from `scheme`
// (none: the portal has no such setting).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::optional<uint> scheme;

    void change(const QString &group, uint value)
    {
        Q_EMIT SettingChanged(group, kKey, QDBusVariant(QVariant::fromValue(value)));
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != kGroup || key != kKey || !scheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(*scheme))));
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class TestAppearanceWatcher : public QObject {
    Q_OBJECT

    QString m_service;
    std::unique_ptr<FakePortal> m_portal;
    std::optional<QDBusConnection> m_portalBus;

    void startPortal(std::optional<uint> scheme)
    {
        m_portal = std::make_unique<FakePortal>();
        m_portal->scheme = scheme;
        QVERIFY(m_portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal.get(),
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(m_portalBus->registerService(m_service));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        // The portal lives on a connection of its own, as it would in its own process.
        m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        QVERIFY(m_portalBus->isConnected());
        m_service = QStringLiteral("io.corvane.test.Portal%1").arg(QCoreApplication::applicationPid());
    }

    void cleanup()
    {
        m_portalBus->unregisterService(m_service);
        m_portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        m_portal.reset();
    }

    void portalStartingAfterTheProgram_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("started after the program") << false;
        QTest::newRow("restarted while the program runs") << true;
    }
    void portalStartingAfterTheProgram()
    {
        // At login the program may start before the desktop's portal, or the
        // portal may be restarted under it: it is read when it comes, and
        // followed from then on. First of the tests: the watcher's is then
        // the process's first D-Bus connection, as in the program.
        QFETCH(bool, restart);
        if (restart)
            startPortal(2u);
        AppearanceWatcher watcher(QDBusConnection::sessionBus(), m_service, /*fallbackDark=*/false);
        QSignalSpy settled(&watcher, &AppearanceWatcher::settled);
        QVERIFY(settled.wait());
        QCOMPARE(watcher.isDark(), false);
        QSignalSpy changed(&watcher, &AppearanceWatcher::darkChanged);
        if (restart) {
            m_portalBus->unregisterService(m_service);
            m_portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
        startPortal(1u);
        QVERIFY(changed.wait());
        QCOMPARE(watcher.isDark(), true);

        m_portal->change(kGroup, 2);
        QVERIFY(changed.wait());
        QCOMPARE(watcher.isDark(), false);
    }

    void firstReading_data()
    {
        QTest::addColumn<int>("scheme");  // -1: the portal has no such setting; -2: no portal
        QTest::addColumn<bool>("fallbackDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark over a light palette") << 1 << false << true;
        QTest::newRow("light over a dark palette") << 2 << true << false;
        QTest::newRow("dark over a dark palette") << 1 << true << true;
        QTest::newRow("no preference: dark palette") << 0 << true << true;
        QTest::newRow("no preference: light palette") << 0 << false << false;
        QTest::newRow("unknown value: palette") << 7 << true << true;
        QTest::newRow("no such setting") << -1 << true << true;
        QTest::newRow("no portal") << -2 << true << true;
    }

    void firstReading()
    {
        QFETCH(int, scheme);
        QFETCH(bool, fallbackDark);
        QFETCH(bool, dark);
        if (scheme != -2)
            startPortal(scheme >= 0 ? std::optional<uint>(uint(scheme)) : std::nullopt);

        AppearanceWatcher watcher(QDBusConnection::sessionBus(), m_service, fallbackDark);
        QCOMPARE(watcher.isDark(), fallbackDark);  // before the portal answers
        QSignalSpy changed(&watcher, &AppearanceWatcher::darkChanged);
        QSignalSpy settled(&watcher, &AppearanceWatcher::settled);
        QVERIFY(settled.wait());
        QVERIFY(watcher.isSettled());
        QCOMPARE(watcher.isDark(), dark);
        // Announced only when it differs from what was reported before.
        QCOMPARE(changed.size(), dark == fallbackDark ? 0 : 1);
        if (!changed.isEmpty())
            QCOMPARE(changed.first().first().toBool(), dark);
    }

    void followsTheDesktopLive()
    {
        startPortal(2u);
        AppearanceWatcher watcher(QDBusConnection::sessionBus(), m_service, /*fallbackDark=*/true);
        QSignalSpy changed(&watcher, &AppearanceWatcher::darkChanged);
        QVERIFY(changed.wait());
        QCOMPARE(watcher.isDark(), false);

        m_portal->change(kGroup, 1);
        QVERIFY(changed.wait());
        QCOMPARE(changed.last().first().toBool(), true);

        // Another group's key of the same name is ignored; "no preference"
        // falls back to the (dark) palette, which is no change; light is.
        m_portal->change(QStringLiteral("org.gnome.desktop.interface"), 2);
        m_portal->change(kGroup, 0);
        m_portal->change(kGroup, 2);
        QVERIFY(changed.wait());
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().first().toBool(), false);
        QCOMPARE(watcher.isDark(), false);
    }

    void noBusMeansThePalette()
    {
        AppearanceWatcher watcher(QDBusConnection(QStringLiteral("not connected")), m_service, true);
        QVERIFY(watcher.isSettled());
        QVERIFY(watcher.isDark());
    }
};

QTEST_GUILESS_MAIN(TestAppearanceWatcher)
#include "tst_appearancewatcher.moc"
