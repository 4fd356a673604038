#include "fakeportal.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>

namespace {

class ScreenshotAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit ScreenshotAdaptor(FakePortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->screenshot(options, message);
    }

private:
    FakePortal *m_portal;
};

class ShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit ShortcutsAdaptor(FakePortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal)
    {
        setAutoRelaySignals(false);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->createSession(options, message);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                  const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->bindShortcuts(session, shortcuts, options, message);
    }

private:
    FakePortal *m_portal;
};

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit FakeSession(FakePortal *portal) : QObject(portal), m_portal(portal) {}

public Q_SLOTS:
    void Close() { m_portal->closeSession(); }

private:
    FakePortal *m_portal;
};

}  // namespace

QDBusConnection FakePortal::ownBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
}

QString FakePortal::testService()
{
    return QStringLiteral("io.corvane.test.Portal%1").arg(QCoreApplication::applicationPid());
}

FakePortal::FakePortal(QDBusConnection bus, QString service) : m_bus(std::move(bus)), m_service(std::move(service))
{
    PortalShortcut::registerTypes();
    new ScreenshotAdaptor(this);
    new ShortcutsAdaptor(this);
    m_registered = m_bus.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportAdaptors)
        && m_bus.registerService(m_service);
}

FakePortal::~FakePortal()
{
    if (!sessionPath.isEmpty()) {
        m_bus.unregisterObject(sessionPath);
    }
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(QLatin1String(kPath));
}

QString FakePortal::pathFor(const QString &kind, const QDBusMessage &message, const QString &token)
{
    // ":1.42" becomes "1_42".
    QString sender = message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
}

QDBusObjectPath FakePortal::answer(const QDBusMessage &message, const QString &requestPath, uint response,
                                   const QVariantMap &results)
{
    QDBusMessage signal = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << response << results;
    message.setDelayedReply(true);
    const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath)));
    if (answerBeforeReply) {
        m_bus.send(signal);
        m_bus.send(reply);
    } else {
        m_bus.send(reply);
        m_bus.send(signal);
    }
    return QDBusObjectPath(requestPath);
}

QDBusObjectPath FakePortal::screenshot(const QVariantMap &options, const QDBusMessage &message)
{
    screenshotOptions.append(options);
    QVariantMap results;
    if (screenshotResponse == 0) {
        results.insert(QStringLiteral("uri"), screenshotUri);
    }
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  screenshotResponse, results);
}

QDBusObjectPath FakePortal::createSession(const QVariantMap &options, const QDBusMessage &message)
{
    sessionOptions.append(options);
    QVariantMap results;
    if (createSessionResponse == 0) {
        if (!sessionPath.isEmpty()) {
            m_bus.unregisterObject(sessionPath);
        }
        sessionPath = pathFor(QStringLiteral("session"), message, options.value("session_handle_token").toString());
        delete m_session;
        m_session = new FakeSession(this);
        m_bus.registerObject(sessionPath, m_session, QDBusConnection::ExportAllSlots);
        // The portal hands the session back as a string.
        results.insert(QStringLiteral("session_handle"), sessionPath);
    }
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  createSessionResponse, results);
}

QDBusObjectPath FakePortal::bindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                          const QVariantMap &options, const QDBusMessage &message)
{
    boundShortcuts = shortcuts;
    QVariantMap results;
    if (bindResponse == 0 && session.path() == sessionPath) {
        QList<PortalShortcut> bound;
        for (const PortalShortcut &shortcut : shortcuts) {
            PortalShortcut answer{shortcut.id, {}};
            answer.properties.insert(QStringLiteral("description"), shortcut.properties.value("description"));
            answer.properties.insert(QStringLiteral("trigger_description"), triggers.value(shortcut.id));
            bound.append(answer);
        }
        results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
    }
    const uint response = session.path() == sessionPath ? bindResponse : 2;
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  response, results);
}

void FakePortal::closeSession()
{
    ++sessionsClosed;
}

void FakePortal::activate(const QString &id)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kPath),
                                                     QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(1) << QVariantMap();
    m_bus.send(signal);
}

#include "fakeportal.moc"
