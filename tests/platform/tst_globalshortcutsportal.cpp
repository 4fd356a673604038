/*
 * Drives GlobalShortcutsPortal over the session bus against a FakePortal served on the separate
 * connection from FakePortal::ownBus, under a test service name. Each test builds its own
 * FakePortal, sets its switches (form, reply order, response codes, held triggers), starts the
 * client with two shortcuts and watches its bound, activated, interrupted and unavailable signals
 * through QSignalSpy. The fake's counters, sessionOptions, listCalls, bindCalls, sessionsClosed
 * and settingsOpened, then show which calls reached it. initTestCase must run first, because it
 * opens the portal connection and chooses the service name.
 */
#include "fakeportal.h"

#include "platform/globalshortcutsportal.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

// The global shortcuts portal's session: created, our two shortcuts bound in
// whichever form the desktop reads, presses and changed keys delivered, made
// again when the portal returns, closed when given up; and every way it can
// be missing.
class TestGlobalShortcutsPortal : public QObject {
    Q_OBJECT

    QString m_service;
    // Filled only in initTestCase, so it stays empty when the class is skipped for lack of a
    // session bus.
    std::optional<QDBusConnection> m_portalBus;

    // Only the first shortcut carries a preferred trigger, which lets the test check that
    // properties travel with the right id and in order.
    static QList<PortalShortcut> shortcuts()
    {
        PortalShortcut clipboard {QStringLiteral("upload-clipboard"), {}};
        clipboard.properties.insert(QStringLiteral("description"), QStringLiteral("클립보드에서 업로드"));
        clipboard.properties.insert(QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+SHIFT+U"));
        PortalShortcut screenshot {QStringLiteral("upload-screenshot"), {}};
        screenshot.properties.insert(QStringLiteral("description"), QStringLiteral("스크린샷 업로드"));
        return {clipboard, screenshot};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session (run the tests through scripts/test.sh)");
        // The fake owns the service on its own connection, so the client's calls go over the bus
        // as they would to a real portal.
        m_portalBus = FakePortal::ownBus();
        QVERIFY(m_portalBus->isConnected());
        m_service = FakePortal::testService();
    }

    void bindsAndDeliversPresses_data()
    {
        QTest::addColumn<bool>("firstForm");
        QTest::addColumn<bool>("answerBeforeReply");
        QTest::newRow("later form, answer after the reply") << false << false;
        QTest::newRow("later form, answer before the reply") << false << true;
        // In the first form the desktop takes the shortcuts from the session options, and no
        // BindShortcuts call is expected.
        QTest::newRow("first form (Plasma 5.27)") << true << false;
    }
    void bindsAndDeliversPresses()
    {
        QFETCH(bool, firstForm);
        QFETCH(bool, answerBeforeReply);
        FakePortal portal(*m_portalBus, m_service);
        QVERIFY(portal.registered());
        portal.firstForm = firstForm;
        portal.answerBeforeReply = answerBeforeReply;
        // The fake holds keys for the clipboard shortcut only, so the bound map has a trigger for
        // it and an empty one for the screenshot.
        portal.triggers.insert(QStringLiteral("upload-clipboard"), QStringLiteral("Ctrl+Alt+Shift+U"));

        GlobalShortcutsPortal client(QDBusConnection::sessionBus(), m_service);
        QSignalSpy bound(&client, &GlobalShortcutsPortal::bound);
        QSignalSpy unavailable(&client, &GlobalShortcutsPortal::unavailable);
        QSignalSpy activated(&client, &GlobalShortcutsPortal::activated);
        client.start(shortcuts());
        QVERIFY(bound.wait());
        QCOMPARE(unavailable.count(), 0);

        // One session under our steady token, carrying both shortcuts for a
        // desktop that reads them there.
        QCOMPARE(portal.sessionOptions.size(), 1);
        const QVariantMap options = portal.sessionOptions.first();
        QCOMPARE(options.value(QStringLiteral("session_handle_token")).toString(),
                 QLatin1String(GlobalShortcutsPortal::kSessionToken));
        const auto offered = qdbus_cast<QList<PortalShortcut>>(options.value(QStringLiteral("shortcuts")));
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.at(0).id, QStringLiteral("upload-clipboard"));
        QCOMPARE(offered.at(0).properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("CTRL+ALT+SHIFT+U"));
        QCOMPARE(offered.at(1).id, QStringLiteral("upload-screenshot"));
        QCOMPARE(client.sessionPath(), portal.sessionPath);
        // What the desktop holds is read first; BindShortcuts only where it
        // holds nothing yet, and never where it would open its settings.
        QCOMPARE(portal.listCalls, 1);
        // The later form binds exactly once after the list comes back empty of keys; the first
        // form never binds.
        QCOMPARE(portal.bindCalls, firstForm ? 0 : 1);
        QCOMPARE(portal.settingsOpened, 0);
        if (!firstForm) {
            QCOMPARE(portal.boundShortcuts.size(), 2);
        }
        // The bound signal's first argument is a map from shortcut id to trigger text, with every
        // offered id present even when it has no trigger.
        const auto triggers = bound.first().first().value<QMap<QString, QString>>();
        QCOMPARE(triggers.value(QStringLiteral("upload-clipboard")), QStringLiteral("Ctrl+Alt+Shift+U"));
        QVERIFY(triggers.contains(QStringLiteral("upload-screenshot")));
        QCOMPARE(triggers.value(QStringLiteral("upload-screenshot")), QString());

        portal.activate(QStringLiteral("upload-screenshot"));
        QVERIFY(activated.wait());
        QCOMPARE(activated.first().first().toString(), QStringLiteral("upload-screenshot"));

        // Given up: the session is closed and presses no longer count.
        client.stop();
        // Closing goes over D-Bus asynchronously, so the count is polled rather than read at once.
        QTRY_COMPARE(portal.sessionsClosed, 1);
        QVERIFY(!client.isActive());
        portal.activate(QStringLiteral("upload-screenshot"));
        // Waiting 300 ms for no signal shows that the fake's press after stop() is ignored.
        QVERIFY(!activated.wait(300));
        QCOMPARE(activated.count(), 1);
    }

    void theUsersKeysAreFollowedAndKept()
    {
        FakePortal portal(*m_portalBus, m_service);
        QVERIFY(portal.registered());
        portal.triggers.insert(QStringLiteral("upload-screenshot"), QStringLiteral("Ctrl+Alt+Shift+S"));
        {
            GlobalShortcutsPortal client(QDBusConnection::sessionBus(), m_service);
            QSignalSpy bound(&client, &GlobalShortcutsPortal::bound);
            client.start(shortcuts());
            QVERIFY(bound.wait());
            // The user gives it other keys in the desktop's settings.
            portal.changeTrigger(QStringLiteral("upload-screenshot"), QStringLiteral("Meta+Print"));
            // A changed trigger makes the client emit bound again, with the new keys in its map.
            QVERIFY(bound.wait());
            const auto changed = bound.last().first().value<QMap<QString, QString>>();
            QCOMPARE(changed.value(QStringLiteral("upload-screenshot")), QStringLiteral("Meta+Print"));
        }
        QTRY_COMPARE(portal.sessionsClosed, 1);

        // The next start of the program finds them again, without asking.
        GlobalShortcutsPortal client(QDBusConnection::sessionBus(), m_service);
        QSignalSpy bound(&client, &GlobalShortcutsPortal::bound);
        client.start(shortcuts());
        QVERIFY(bound.wait());
        const auto kept = bound.first().first().value<QMap<QString, QString>>();
        QCOMPARE(kept.value(QStringLiteral("upload-screenshot")), QStringLiteral("Meta+Print"));
        // The fake's bindCalls is still 1 after the second start: keys found by listing are used
        // without binding again.
        QCOMPARE(portal.bindCalls, 1);
    }

    void boundAgainWhenThePortalReturns()
    {
        FakePortal portal(*m_portalBus, m_service);
        QVERIFY(portal.registered());
        GlobalShortcutsPortal client(QDBusConnection::sessionBus(), m_service);
        QSignalSpy bound(&client, &GlobalShortcutsPortal::bound);
        QSignalSpy interrupted(&client, &GlobalShortcutsPortal::interrupted);
        QSignalSpy unavailable(&client, &GlobalShortcutsPortal::unavailable);
        QSignalSpy activated(&client, &GlobalShortcutsPortal::activated);
        client.start(shortcuts());
        QVERIFY(bound.wait());

        // The fake drops its service, which the client must report as interrupted and then wait
        // for its return.
        portal.leave();
        QVERIFY(interrupted.wait());
        QVERIFY(!client.isActive());
        portal.comeBack();
        QVERIFY(bound.wait());
        QCOMPARE(portal.sessionOptions.size(), 2);
        // Under a name of its own: the desktop may still hold the old one.
        QVERIFY(portal.sessionOptions.last().value(QStringLiteral("session_handle_token"))
                != portal.sessionOptions.first().value(QStringLiteral("session_handle_token")));
        QCOMPARE(client.sessionPath(), portal.sessionPath);
        QCOMPARE(unavailable.count(), 0);
        portal.activate(QStringLiteral("upload-clipboard"));
        QVERIFY(activated.wait());
        QCOMPARE(activated.first().first().toString(), QStringLiteral("upload-clipboard"));
    }

    void missingOrRefused_data()
    {
        QTest::addColumn<bool>("portalThere");
        QTest::addColumn<uint>("createResponse");
        QTest::addColumn<uint>("bindResponse");
        // The response codes follow the portal's Response signal: 0 success, 1 cancelled, 2 other
        // failure.
        QTest::newRow("no portal") << false << 0u << 0u;
        QTest::newRow("session cancelled") << true << 1u << 0u;
        QTest::newRow("session refused") << true << 2u << 0u;
        QTest::newRow("binding refused") << true << 0u << 2u;
    }
    void missingOrRefused()
    {
        QFETCH(bool, portalThere);
        QFETCH(uint, createResponse);
        QFETCH(uint, bindResponse);
        // It stays empty for the "no portal" row, so nothing owns the service name and start()
        // must fail on its own.
        std::unique_ptr<FakePortal> portal;
        if (portalThere) {
            portal = std::make_unique<FakePortal>(*m_portalBus, m_service);
            portal->createSessionResponse = createResponse;
            portal->bindResponse = bindResponse;
        }
        GlobalShortcutsPortal client(QDBusConnection::sessionBus(), m_service);
        QSignalSpy bound(&client, &GlobalShortcutsPortal::bound);
        QSignalSpy unavailable(&client, &GlobalShortcutsPortal::unavailable);
        client.start(shortcuts());
        QVERIFY(unavailable.wait());
        QCOMPARE(bound.count(), 0);
        QVERIFY(!client.isActive());
        // Only when session creation succeeded is there a session to close; a refused binding must
        // not leave it open.
        if (portal && createResponse == 0) {
            // A session made but not bound is not left open.
            QTRY_COMPARE(portal->sessionsClosed, 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestGlobalShortcutsPortal)
#include "tst_globalshortcutsportal.moc"
