#include "portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QRandomGenerator>

namespace {
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Interactive questions (a screenshot area, a shortcut dialog) wait on the
// user; the call itself only hands back the request's path at once.
constexpr int kCallTimeoutMs = 30'000;
}  // namespace

QString PortalRequest::newToken()
{
    return QStringLiteral("corvane_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

QString PortalRequest::objectPath(const QDBusConnection &bus, const QString &kind, const QString &token)
{
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':'))) {
        sender.remove(0, 1);
    }
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QLatin1String(kPath) + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
}

PortalRequest::PortalRequest(QDBusConnection bus, QString token, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    listen(objectPath(m_bus, QStringLiteral("request"), token));
}

void PortalRequest::listen(const QString &path)
{
    m_path = path;
    m_bus.connect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::stopListening()
{
    m_bus.disconnect(QString(), m_path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::send(const QDBusMessage &method)
{
    // Watched before the call goes out, so a portal leaving at any moment
    // after it is seen. A name that only now gets an owner (the bus starting
    // the portal for this call) is no loss.
    auto *owner = new QDBusServiceWatcher(method.service(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &) {
                if (!oldOwner.isEmpty()) {
                    fail(QLatin1String(kPortalGone));
                }
            });
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(method, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (m_done) {
            return;
        }
        if (reply.isError()) {
            fail(reply.error().name());
            return;
        }
        // Portals older than the token convention make up their own path.
        const QString path = reply.value().path();
        if (path != m_path) {
            stopListening();
            listen(path);
        }
    });
}

void PortalRequest::fail(const QString &errorName)
{
    if (m_done) {
        return;
    }
    m_done = true;
    stopListening();
    Q_EMIT failed(errorName);
    deleteLater();
}

void PortalRequest::onResponse(uint response, const QVariantMap &results)
{
    if (m_done) {
        return;
    }
    m_done = true;
    stopListening();
    Q_EMIT answered(response, results);
    deleteLater();
}
