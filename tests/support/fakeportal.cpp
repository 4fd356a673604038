/*
 * Stands in for the desktop portal on the D-Bus session bus, so tests can drive screenshot and
 * global-shortcut requests without a real desktop. FakePortal exports itself with two adaptors at
 * kPath under a per-process service name. Each incoming method records its options, builds a
 * request path from the caller's unique name and handle_token, and answers through answer().
 * answer() sends both the method reply and the Request Response signal, in an order the test
 * chooses. The desktop-held shortcut keys are kept per session token in m_held, so leave and
 * comeBack can mimic a portal process restarting while old sessions persist.
 */
#include "fakeportal.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>

namespace {

// Forwards the Screenshot method to FakePortal; the parent window argument is ignored.
class ScreenshotAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit ScreenshotAdaptor(FakePortal *portal) : QDBusAbstractAdaptor(portal), m_portal(portal) { }

public Q_SLOTS:
    // A trailing QDBusMessage parameter gives the slot the caller's message, which FakePortal
    // needs to build paths and send a delayed reply.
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
        // FakePortal sends its signals by hand on kPath, so the adaptor must not relay its
        // parent's Qt signals.
        setAutoRelaySignals(false);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->createSession(options, message);
    }
    // The unnamed string is the parent window and is dropped.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                  const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        return m_portal->bindShortcuts(session, shortcuts, options, message);
    }
    QDBusObjectPath ListShortcuts(const QDBusObjectPath &session, const QVariantMap &options,
                                  const QDBusMessage &message)
    {
        return m_portal->listShortcuts(session, options, message);
    }

private:
    FakePortal *m_portal;
};

// Exported at the session path. Its Close method only increments the portal's sessionsClosed
// counter.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit FakeSession(FakePortal *portal) : QObject(portal), m_portal(portal) { }

public Q_SLOTS:
    void Close() { m_portal->closeSession(); }

private:
    FakePortal *m_portal;
};

}  // namespace

// Opens its own named connection to the session bus, so the fake is a separate bus peer from the
// connection the code under test uses.
QDBusConnection FakePortal::ownBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
}

QString FakePortal::testService()
{
    // The process id in the name keeps test processes running side by side from claiming the same
    // service.
    return QStringLiteral("io.corvane.test.Portal%1").arg(QCoreApplication::applicationPid());
}

FakePortal::FakePortal(QDBusConnection bus, QString service) : m_bus(std::move(bus)), m_service(std::move(service))
{
    // The shortcut types are registered before the adaptors are exported, so the bus can marshal
    // their PortalShortcut arguments.
    PortalShortcut::registerTypes();
    new ScreenshotAdaptor(this);
    new ShortcutsAdaptor(this);
    // m_registered is true only if both the object and the service name were registered.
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

// Builds a path from the kind, the caller's unique name and the token. For example, kind request,
// sender :1.42 and token t7 give /org/freedesktop/portal/desktop/request/1_42/t7.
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
    // A delayed reply stops Qt from answering with the slot's return value, so the two sends below
    // alone decide the order.
    message.setDelayedReply(true);
    const QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath)));
    // answerBeforeReply sends the Response signal ahead of the method reply, so a test can check
    // that the client copes when the signal arrives first.
    if (answerBeforeReply) {
        m_bus.send(signal);
        m_bus.send(reply);
    } else {
        m_bus.send(reply);
        m_bus.send(signal);
    }
    // Qt ignores this value because the reply is delayed.
    return QDBusObjectPath(requestPath);
}

QDBusObjectPath FakePortal::screenshot(const QVariantMap &options, const QDBusMessage &message)
{
    screenshotOptions.append(options);
    const QString requestPath = pathFor(QStringLiteral("request"), message, options.value("handle_token").toString());
    // With holdScreenshot set, no reply or signal is sent, and the caller is left waiting.
    if (holdScreenshot) {
        return QDBusObjectPath(requestPath);
    }
    QVariantMap results;
    // Only response 0, the portal's success code, carries the uri.
    if (screenshotResponse == 0) {
        results.insert(QStringLiteral("uri"), screenshotUri);
    }
    return answer(message, requestPath, screenshotResponse, results);
}

QDBusObjectPath FakePortal::createSession(const QVariantMap &given, const QDBusMessage &message)
{
    // Shortcuts in the options, read once into a list the test can read again.
    QVariantMap options = given;
    const QVariant offered = options.value(QStringLiteral("shortcuts"));
    // The shortcuts still arrive as a QDBusArgument; qdbus_cast demarshals them into
    // QList<PortalShortcut>.
    if (offered.userType() == qMetaTypeId<QDBusArgument>()) {
        options.insert(QStringLiteral("shortcuts"),
                       QVariant::fromValue(qdbus_cast<QList<PortalShortcut>>(offered.value<QDBusArgument>())));
    }
    sessionOptions.append(options);
    QVariantMap results;
    // The desktop's side still holds the session an earlier portal process
    // made under this name: Plasma 5.27 then answers with nothing usable.
    const bool stale = m_staleTokens.contains(options.value("session_handle_token").toString());
    // A token left behind by leave() forces response 2, whatever createSessionResponse is.
    const uint response = stale ? 2 : createSessionResponse;
    if (response == 0) {
        // A new session replaces the previous session's exported object.
        if (!sessionPath.isEmpty()) {
            m_bus.unregisterObject(sessionPath);
        }
        m_sessionToken = options.value("session_handle_token").toString();
        sessionPath = pathFor(QStringLiteral("session"), message, m_sessionToken);
        delete m_session;
        m_session = new FakeSession(this);
        m_bus.registerObject(sessionPath, m_session, QDBusConnection::ExportAllSlots);
        // The portal hands the session back as a string.
        results.insert(QStringLiteral("session_handle"), sessionPath);
        // In firstForm, the shortcuts offered at creation are held at once, and BindShortcuts
        // later opens settings instead of binding.
        if (firstForm) {
            hold(options.value(QStringLiteral("shortcuts")).value<QList<PortalShortcut>>());
        }
    }
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  response, results);
}

QDBusObjectPath FakePortal::bindShortcuts(const QDBusObjectPath &session, const QList<PortalShortcut> &shortcuts,
                                          const QVariantMap &options, const QDBusMessage &message)
{
    ++bindCalls;
    boundShortcuts = shortcuts;
    // Binding on any path but the current session fails with response 2.
    const bool ours = !sessionPath.isEmpty() && session.path() == sessionPath;
    const uint response = ours ? bindResponse : 2;
    QVariantMap results;
    if (response == 0) {
        if (firstForm) {
            // The list is ignored; the desktop's settings open instead.
            ++settingsOpened;
        } else {
            hold(shortcuts);
            // The reply lists what is held after merging, so triggers already held are kept over
            // the offered ones.
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(held()));
        }
    }
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  response, results);
}

QDBusObjectPath FakePortal::listShortcuts(const QDBusObjectPath &session, const QVariantMap &options,
                                          const QDBusMessage &message)
{
    ++listCalls;
    // Listing on any path but the current session also fails with response 2 and no shortcuts.
    const bool ours = !sessionPath.isEmpty() && session.path() == sessionPath;
    QVariantMap results;
    if (ours) {
        results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(held()));
    }
    return answer(message, pathFor(QStringLiteral("request"), message, options.value("handle_token").toString()),
                  ours ? 0 : 2, results);
}

// Adds offered ids to the current token's map, taking each trigger from triggers, or an empty one
// if it is absent there. Ids already held keep their trigger.
void FakePortal::hold(const QList<PortalShortcut> &shortcuts)
{
    QMap<QString, QString> &keys = m_held[m_sessionToken];
    for (const PortalShortcut &shortcut : shortcuts) {
        // Keys the desktop already holds (the user's own) stay.
        if (!keys.contains(shortcut.id)) {
            keys.insert(shortcut.id, triggers.value(shortcut.id));
        }
    }
}

// Turns the current token's map into shortcuts in id order, each with only trigger_description
// set.
QList<PortalShortcut> FakePortal::held() const
{
    QList<PortalShortcut> out;
    const QMap<QString, QString> keys = m_held.value(m_sessionToken);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        PortalShortcut shortcut {it.key(), {}};
        shortcut.properties.insert(QStringLiteral("trigger_description"), it.value());
        out.append(shortcut);
    }
    return out;
}

// Overwrites one held trigger, as a user editing it on the desktop would, then emits
// ShortcutsChanged with the whole held list.
void FakePortal::changeTrigger(const QString &id, const QString &trigger)
{
    m_held[m_sessionToken].insert(id, trigger);
    QDBusMessage signal
        = QDBusMessage::createSignal(QLatin1String(kPath), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                     QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << QVariant::fromValue(held());
    m_bus.send(signal);
}

// Mimics the portal process going away. The session token becomes stale, so a later CreateSession
// with it fails; the session object is dropped and the service name released. m_held is kept.
void FakePortal::leave()
{
    if (!sessionPath.isEmpty()) {
        m_staleTokens.append(m_sessionToken);
        m_bus.unregisterObject(sessionPath);
        sessionPath.clear();
    }
    delete m_session;
    m_session = nullptr;
    m_bus.unregisterService(m_service);
    m_registered = false;
}

void FakePortal::comeBack()
{
    // Reclaims the service name; held keys and stale tokens remain from before leave.
    m_registered = m_bus.registerService(m_service);
}

void FakePortal::closeSession()
{
    // Only counts; the session object and path stay registered.
    ++sessionsClosed;
}

void FakePortal::activate(const QString &id)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kPath), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
    // Arguments are the session path, the id, a timestamp of 1 and empty options.
    signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(1) << QVariantMap();
    m_bus.send(signal);
}

#include "fakeportal.moc"
