#include "appearancewatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPalette>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that does not answer within this time is treated as absent; the
// call never blocks, this only bounds how long the reply is waited for.
constexpr int kReadTimeoutMs = 2000;

// Read() wraps the value in one variant more than the signal does; unwrap
// however many there are.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}
}  // namespace

AppearanceWatcher::AppearanceWatcher(QDBusConnection bus, QString service, bool fallbackDark, QObject *parent)
    : QObject(parent),
      m_bus(std::move(bus)),
      m_service(std::move(service)),
      m_fallbackDark(fallbackDark),
      m_dark(fallbackDark)
{
    if (!m_bus.isConnected()) {
        m_settled = true;
        return;
    }
    // Qt's D-Bus types are known by name only once something registered
    // them; until then a connection to a slot taking one is refused without
    // a word. This is the program's first connection, so the live setting
    // was never followed (it was with QDBUS_DEBUG set, which registers them).
    qRegisterMetaType<QDBusVariant>();
    // Subscribe first, then read: a change between the two arrives after the
    // read's answer, or the answer already holds it.
    m_bus.connect(m_service, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // At login the program can start before the desktop's portal has taken
    // its name (or it is restarted later): its first answer then never came,
    // and the setting is read again as soon as the portal is there.
    auto *owner = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(owner, &QDBusServiceWatcher::serviceRegistered, this, &AppearanceWatcher::read);
    read();
}

void AppearanceWatcher::read()
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("Read"));
    message << kGroup << kKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // An error (no portal, no such setting, no answer in time) leaves the fallback.
        if (!reply.isError())
            apply(reply.value().variant());
        if (!m_settled) {
            m_settled = true;
            Q_EMIT settled();
        }
    });
}

bool AppearanceWatcher::applicationPaletteIsDark()
{
    if (!qGuiApp)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void AppearanceWatcher::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == kGroup && key == kKey)
        apply(value.variant());
}

void AppearanceWatcher::apply(const QVariant &colorScheme)
{
    const QVariant value = unwrap(colorScheme);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    const bool dark = ok && scheme == 1 ? true : ok && scheme == 2 ? false : m_fallbackDark;
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged(dark);
}
