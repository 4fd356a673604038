#include "globalshortcutsportal.h"

#include "portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QDBusMessage portalCall(const QString &service, const QString &method)
{
    return QDBusMessage::createMethodCall(service, QLatin1String(PortalRequest::kPath), kInterface, method);
}
}  // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QString service, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service))
{
    PortalShortcut::registerTypes();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    stop();
}

void GlobalShortcutsPortal::start(const QList<PortalShortcut> &shortcuts, const QString &parentWindow)
{
    stop();
    m_shortcuts = shortcuts;
    if (!m_bus.isConnected()) {
        Q_EMIT unavailable();
        return;
    }
    const quint64 generation = ++m_generation;
    const QString token = PortalRequest::newToken();
    const QString sessionToken = PortalRequest::newToken();
    auto *request = new PortalRequest(m_bus, token, this);
    connect(request, &PortalRequest::failed, this, [this, generation] {
        if (generation == m_generation) {
            fail();
        }
    });
    connect(request, &PortalRequest::answered, this,
            [this, generation, parentWindow](uint response, const QVariantMap &results) {
                if (generation != m_generation) {
                    return;
                }
                // The handle comes back as a string from some portals and as
                // an object path from others.
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                const QString session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
                if (response != PortalRequest::kGranted || session.isEmpty()) {
                    fail();
                    return;
                }
                m_session = session;
                m_bus.connect(m_service, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                              SLOT(onClosed()));
                bind(parentWindow);
            });

    // Listening before the session exists: a press can follow its binding at once.
    m_bus.connect(m_service, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    QDBusMessage call = portalCall(m_service, QStringLiteral("CreateSession"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), sessionToken);
    call << options;
    request->send(call);
}

void GlobalShortcutsPortal::bind(const QString &parentWindow)
{
    const quint64 generation = m_generation;
    const QString token = PortalRequest::newToken();
    auto *request = new PortalRequest(m_bus, token, this);
    connect(request, &PortalRequest::failed, this, [this, generation] {
        if (generation == m_generation) {
            fail();
        }
    });
    connect(request, &PortalRequest::answered, this, [this, generation](uint response, const QVariantMap &results) {
        if (generation == m_generation) {
            onBindAnswer(response, results);
        }
    });
    QDBusMessage call = portalCall(m_service, QStringLiteral("BindShortcuts"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(m_shortcuts) << parentWindow
         << options;
    request->send(call);
}

void GlobalShortcutsPortal::onBindAnswer(uint response, const QVariantMap &results)
{
    if (response != PortalRequest::kGranted) {
        fail();
        return;
    }
    QMap<QString, QString> triggers;
    for (const PortalShortcut &shortcut : std::as_const(m_shortcuts)) {
        triggers.insert(shortcut.id, QString());
    }
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
        for (const PortalShortcut &shortcut : shortcuts) {
            if (triggers.contains(shortcut.id)) {
                triggers.insert(shortcut.id,
                                shortcut.properties.value(QStringLiteral("trigger_description")).toString());
            }
        }
    }
    Q_EMIT bound(triggers);
}

void GlobalShortcutsPortal::stop()
{
    ++m_generation;
    m_bus.disconnect(m_service, QLatin1String(PortalRequest::kPath), kInterface, QStringLiteral("Activated"), this,
                     SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    if (m_session.isEmpty()) {
        return;
    }
    m_bus.disconnect(m_service, m_session, kSessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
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

void GlobalShortcutsPortal::onClosed()
{
    // The desktop ended the session (its shortcuts settings were reset, say).
    fail();
}
