#include "globalshortcutsportal.h"

#include "portalrequest.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kShortcuts = QStringLiteral("shortcuts");
// Signals are matched by path, not by the portal's bus name, so that they
// keep coming from a portal that was restarted under the same name; the
// session's path is ours alone, and every signal is checked against it.
const QString kAnySender;

QList<PortalShortcut> shortcutsIn(const QVariantMap &results)
{
    const QVariant value = results.value(kShortcuts);
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    }
    return value.value<QList<PortalShortcut>>();
}

// The handle comes back as a string from some portals and as an object path
// from others.
QString sessionHandleIn(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    return handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                               : handle.toString();
}
}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QString service, QObject *parent)
    : QObject(parent),
      m_bus(std::move(bus)),
      m_service(std::move(service)),
      m_owner(new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    PortalShortcut::registerTypes();
    // Qt's D-Bus types are known by name only once something registered
    // them; until then a connection to a slot taking one is refused, and the
    // first connection of a process could be this one.
    qRegisterMetaType<QDBusObjectPath>();
    connect(m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                onPortalOwnerChanged(oldOwner, newOwner);
            });
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    stop();
}

void GlobalShortcutsPortal::start(const QList<PortalShortcut> &shortcuts, const QString &parentWindow)
{
    stop();
    m_shortcuts = shortcuts;
    m_parentWindow = parentWindow;
    if (!m_bus.isConnected()) {
        Q_EMIT unavailable();
        return;
    }
    m_wanted = true;
    // Listening before the session exists: a press can follow its binding at once.
    m_bus.connect(kAnySender, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(kAnySender, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
    createSession();
}

template<typename Answered>
void GlobalShortcutsPortal::ask(const QString &method, const QVariantList &arguments, QVariantMap options,
                                Answered answered, bool failIsFatal)
{
    const quint64 generation = m_generation;
    const QString token = PortalRequest::newToken();
    auto *request = new PortalRequest(m_bus, token, this);
    connect(request, &PortalRequest::failed, this, [this, generation, failIsFatal, answered](const QString &error) {
        // A portal that left is made good when it returns, not given up on.
        if (generation != m_generation || error == QLatin1String(PortalRequest::kPortalGone)) {
            return;
        }
        if (failIsFatal) {
            fail();
        } else {
            answered(PortalRequest::kRefused, QVariantMap());
        }
    });
    connect(request, &PortalRequest::answered, this,
            [this, generation, answered](uint response, const QVariantMap &results) {
                if (generation == m_generation) {
                    answered(response, results);
                }
            });
    QDBusMessage call
        = QDBusMessage::createMethodCall(m_service, QLatin1String(PortalRequest::kPath), kInterface, method);
    options.insert(QStringLiteral("handle_token"), token);
    QVariantList all = arguments;
    all << options;
    call.setArguments(all);
    request->send(call);
}

void GlobalShortcutsPortal::createSession()
{
    ++m_generation;
    QVariantMap options;
    // The steady token, except after the portal came back: the desktop's side
    // may still hold the session the old portal made under it (Plasma 5.27
    // then answers the new one with nothing), so a new name is used for the
    // rest of the run.
    const QString token = m_returns == 0 ? QLatin1String(kSessionToken)
                                         : QStringLiteral("%1_%2").arg(QLatin1String(kSessionToken)).arg(m_returns);
    options.insert(QStringLiteral("session_handle_token"), token);
    // Read by desktops of the interface's first form (Plasma 5.27) and
    // ignored by later ones, which are asked through BindShortcuts.
    options.insert(kShortcuts, QVariant::fromValue(m_shortcuts));
    ask(QStringLiteral("CreateSession"), {}, options, [this](uint response, const QVariantMap &results) {
        const QString session = sessionHandleIn(results);
        if (response != PortalRequest::kGranted || session.isEmpty()) {
            fail();
            return;
        }
        m_session = session;
        m_bus.connect(kAnySender, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
        list();
    });
}

void GlobalShortcutsPortal::list()
{
    const QVariantList arguments {QVariant::fromValue(QDBusObjectPath(m_session))};
    // A portal that cannot list is asked to bind, as if it held nothing.
    ask(
        QStringLiteral("ListShortcuts"), arguments, {},
        [this](uint response, const QVariantMap &results) {
            if (response == PortalRequest::kGranted && publishIfHeld(shortcutsIn(results))) {
                return;
            }
            bind();
        },
        /*failIsFatal=*/false);
}

void GlobalShortcutsPortal::bind()
{
    const QVariantList arguments {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(m_shortcuts),
                                  m_parentWindow};
    ask(QStringLiteral("BindShortcuts"), arguments, {}, [this](uint response, const QVariantMap &results) {
        if (response != PortalRequest::kGranted) {
            fail();
            return;
        }
        // What the desktop bound, with the keys it chose; a desktop that
        // bound some but not all leaves the rest without keys.
        QMap<QString, QString> triggers;
        for (const PortalShortcut &shortcut : std::as_const(m_shortcuts)) {
            triggers.insert(shortcut.id, QString());
        }
        const QList<PortalShortcut> given = shortcutsIn(results);
        for (const PortalShortcut &shortcut : given) {
            if (triggers.contains(shortcut.id)) {
                triggers.insert(shortcut.id,
                                shortcut.properties.value(QStringLiteral("trigger_description")).toString());
            }
        }
        Q_EMIT bound(triggers);
    });
}

bool GlobalShortcutsPortal::publishIfHeld(const QList<PortalShortcut> &held)
{
    QMap<QString, QString> triggers;
    for (const PortalShortcut &shortcut : held) {
        triggers.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    }
    for (const PortalShortcut &shortcut : std::as_const(m_shortcuts)) {
        if (!triggers.contains(shortcut.id)) {
            return false;
        }
    }
    QMap<QString, QString> ours;
    for (const PortalShortcut &shortcut : std::as_const(m_shortcuts)) {
        ours.insert(shortcut.id, triggers.value(shortcut.id));
    }
    Q_EMIT bound(ours);
    return true;
}

void GlobalShortcutsPortal::onPortalOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    if (!m_wanted) {
        return;
    }
    if (!oldOwner.isEmpty()) {
        // The session went with the portal: nothing to close, and answers
        // still on their way belong to it.
        ++m_generation;
        if (!m_session.isEmpty()) {
            m_bus.disconnect(kAnySender, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                             SLOT(onClosed()));
            m_session.clear();
        }
        m_interrupted = true;
        Q_EMIT interrupted();
    }
    // A portal the bus starts for our first call is no return.
    if (!newOwner.isEmpty() && m_interrupted) {
        m_interrupted = false;
        ++m_returns;
        createSession();
    }
}

void GlobalShortcutsPortal::stop()
{
    ++m_generation;
    m_wanted = false;
    m_interrupted = false;
    m_bus.disconnect(kAnySender, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.disconnect(kAnySender, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("ShortcutsChanged"),
                     this, SLOT(onShortcutsChanged(QDBusMessage)));
    closeSession();
}

void GlobalShortcutsPortal::closeSession()
{
    if (m_session.isEmpty()) {
        return;
    }
    m_bus.disconnect(kAnySender, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_bus.asyncCall(QDBusMessage::createMethodCall(m_service, m_session, kSessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

void GlobalShortcutsPortal::fail()
{
    stop();
    Q_EMIT unavailable();
}

void GlobalShortcutsPortal::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                        const QVariantMap &)
{
    if (!m_session.isEmpty() && session.path() == m_session) {
        Q_EMIT activated(id);
    }
}

void GlobalShortcutsPortal::onShortcutsChanged(const QDBusMessage &message)
{
    // Read from the message itself: a slot taking the list as such is, the
    // first time in a process, refused by Qt's D-Bus signature matching.
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty()
        || qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() != m_session) {
        return;
    }
    const QList<PortalShortcut> shortcuts = qdbus_cast<QList<PortalShortcut>>(arguments.at(1));
    // The user changed keys in the desktop's settings; one of ours missing
    // from the list has no keys now.
    QMap<QString, QString> triggers;
    for (const PortalShortcut &shortcut : std::as_const(m_shortcuts)) {
        triggers.insert(shortcut.id, QString());
    }
    for (const PortalShortcut &shortcut : shortcuts) {
        if (triggers.contains(shortcut.id)) {
            triggers.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
        }
    }
    Q_EMIT bound(triggers);
}

void GlobalShortcutsPortal::onClosed()
{
    // The desktop ended the session (its shortcuts settings were reset, say).
    fail();
}
