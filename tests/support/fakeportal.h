#pragma once

#include "platform/portalshortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The XDG desktop portal's Screenshot and GlobalShortcuts interfaces on a bus
// connection of their own, answering each request with the Response signal
// on the request's path, as the real portal does. What they answer is set
// by the test; what they were asked is kept.
//
// Its shortcuts behave as a desktop's do: what it holds is kept under the
// session's token (as Plasma 5.27 names its entry for a program without an
// app id), so a later session with the same token finds the keys again. It
// plays either form of the interface: the first (Plasma 5.27: only the
// shortcuts in CreateSession's options are bound, and BindShortcuts opens the
// desktop's settings and answers with nothing) or the later one (CreateSession
// ignores them, BindShortcuts binds).
class FakePortal : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";

    // A connection of the portal's own to the session bus, as it would have
    // in its own process, and a bus name for it that no other test process uses.
    static QDBusConnection ownBus();
    static QString testService();

    // Registers the portal's object and `service` on `bus`.
    FakePortal(QDBusConnection bus, QString service);
    ~FakePortal() override;

    bool registered() const { return m_registered; }

    // How the next requests are answered.
    uint screenshotResponse = 0;
    QString screenshotUri;
    bool holdScreenshot = false;  // the chooser stays open: no Response
    uint createSessionResponse = 0;
    uint bindResponse = 0;
    bool firstForm = false;  // Plasma 5.27's form, see above
    QMap<QString, QString> triggers;  // trigger_description by shortcut id
    // The Response goes out before the method's reply (a fast portal): only
    // a caller listening before it called hears it.
    bool answerBeforeReply = false;

    // What was asked.
    QList<QVariantMap> screenshotOptions;
    QList<QVariantMap> sessionOptions;
    QString sessionPath;  // the session made last
    QList<PortalShortcut> boundShortcuts;  // as BindShortcuts was last given them
    int bindCalls = 0;
    int listCalls = 0;
    int settingsOpened = 0;  // BindShortcuts of the first form
    int sessionsClosed = 0;

    // The desktop saw a bound shortcut pressed.
    void activate(const QString &id);
    // The user gave a held shortcut other keys in the desktop's settings.
    void changeTrigger(const QString &id, const QString &trigger);
    // The portal process ends and, with `comeBack`, starts again under the
    // same name. Its sessions end with it, but as on Plasma 5.27 the desktop's
    // side keeps their names: a new session under one of them is refused.
    void leave();
    void comeBack();

    // Called by the interfaces' adaptors.
    QDBusObjectPath screenshot(const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath createSession(const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath bindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                  const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath listShortcuts(const QDBusObjectPath &session, const QVariantMap &options,
                                  const QDBusMessage &message);
    void closeSession();

private:
    static QString pathFor(const QString &kind, const QDBusMessage &message, const QString &token);
    QDBusObjectPath answer(const QDBusMessage &message, const QString &requestPath, uint response,
                           const QVariantMap &results);
    void hold(const QList<PortalShortcut> &shortcuts);
    QList<PortalShortcut> held() const;

    QDBusConnection m_bus;
    QString m_service;
    bool m_registered = false;
    QObject *m_session = nullptr;
    QString m_sessionToken;
    QStringList m_staleTokens;  // sessions a portal that left made
    // What the desktop holds: by session token, then shortcut id, its keys.
    QMap<QString, QMap<QString, QString>> m_held;
};
