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
    uint createSessionResponse = 0;
    uint bindResponse = 0;
    QMap<QString, QString> triggers;  // trigger_description by shortcut id
    // The Response goes out before the method's reply (a fast portal): only
    // a caller listening before it called hears it.
    bool answerBeforeReply = false;

    // What was asked.
    QList<QVariantMap> screenshotOptions;
    QList<QVariantMap> sessionOptions;
    QString sessionPath;   // the session made last
    QList<PortalShortcut> boundShortcuts;
    int sessionsClosed = 0;

    // The desktop saw a bound shortcut pressed.
    void activate(const QString &id);

    // Called by the interfaces' adaptors.
    QDBusObjectPath screenshot(const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath createSession(const QVariantMap &options, const QDBusMessage &message);
    QDBusObjectPath bindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                  const QVariantMap &options, const QDBusMessage &message);
    void closeSession();

private:
    static QString pathFor(const QString &kind, const QDBusMessage &message, const QString &token);
    QDBusObjectPath answer(const QDBusMessage &message, const QString &requestPath, uint response,
                           const QVariantMap &results);

    QDBusConnection m_bus;
    QString m_service;
    bool m_registered = false;
    QObject *m_session = nullptr;
};
