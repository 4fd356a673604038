/*
 * Wraps org.freedesktop.Notifications: the constructor subscribes to the service's signals, show
 * sends Notify asynchronously and reports the new id through shown, and the incoming signals are
 * re-emitted split by kind. Callers match later signals to a notice by the id from shown, which
 * only comes once the service has answered. isAvailable and hasActions are blocking queries made
 * on every call; nothing about the service is cached.
 */
#include "desktopnotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    // Without a connection no signals are subscribed, so none of the re-emitted signals can ever
    // fire.
    if (m_bus.isConnected()) {
        m_bus.connect(QString::fromLatin1(kService), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(QString::fromLatin1(kService), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
        m_bus.connect(QString::fromLatin1(kService), kPath, kInterface, QStringLiteral("ActivationToken"), this,
                      SLOT(onActivationToken(uint, QString)));
    }
}

bool DesktopNotifications::isAvailable() const
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        return false;
    }
    const QString service = QString::fromLatin1(kService);
    // A service that starts on demand counts as well as a running one.
    return m_bus.interface()->isServiceRegistered(service).value()
        || m_bus.interface()->activatableServiceNames().value().contains(service);
}

bool DesktopNotifications::hasActions() const
{
    // No service, or one that does not start, answers with an error at once.
    const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    // Short: a notice must not wait long on a service that hangs.
    const QDBusReply<QStringList> reply = m_bus.call(call, QDBus::Block, 2000);
    return reply.isValid() && reply.value().contains(QStringLiteral("actions"));
}

bool DesktopNotifications::show(const QString &title, const QString &body, uint replaces, bool defaultAction,
                                const QList<Action> &buttons)
{
    // Each show makes the blocking checks of isAvailable first.
    if (!isAvailable()) {
        return false;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(kService), kPath, kInterface, QStringLiteral("Notify"));
    // Actions go as a flat list of key and label pairs; "default" is the key services report when
    // the notice itself is clicked. With defaultAction and one button {"open", "Open"} the list is
    // ["default", title, "open", "Open"].
    QStringList actions;
    if (defaultAction) {
        actions << QStringLiteral("default") << title;
    }
    for (const Action &button : buttons) {
        actions << button.key << button.label;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("io.corvane.Corvane"));
    // Notify's arguments in order: application name, id to replace, icon, summary, body, actions,
    // hints, and an expiry of -1 so the service picks the timeout.
    call << QStringLiteral("Corvane") << replaces << QStringLiteral("io.corvane.Corvane") << title << body << actions
         << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // An error reply emits nothing; since show already returned true, a caller sees the
        // failure only as a missing shown.
        if (reply.isValid()) {
            Q_EMIT shown(reply.value());
        }
    });
    // True means the call was sent, not that the notice appeared.
    return true;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey == QLatin1String("default")) {
        Q_EMIT defaultActionInvoked(id);
    } else {
        Q_EMIT actionInvoked(id, actionKey);
    }
}

void DesktopNotifications::onActivationToken(uint id, const QString &token)
{
    Q_EMIT activationToken(id, token);
}

// The close reason is dropped; every close is reported alike.
void DesktopNotifications::onClosed(uint id, uint)
{
    Q_EMIT closed(id);
}
