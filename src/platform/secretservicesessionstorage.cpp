#include "secretservicesessionstorage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

static_assert(KeychainError::kNoService == QKeychain::NoBackendAvailable);

namespace {
// A failed job's code, told apart when there is no keyring to ask at all (over
// ssh there is no session bus; a bare session may have no keyring daemon):
// that needs the user to act, where a locked or busy keyring needs patience.
KeychainError errorOf(QKeychain::Error error)
{
    if (!SecretServiceSessionStorage::serviceReachable())
        return KeychainError {KeychainError::kNoService};
    return KeychainError {static_cast<int>(error)};
}

// Runs a started job to its end. The job may finish before we get to wait
// (QtKeychain reports some failures at once), so the outcome is caught by a
// connection made before start(); it refers to this frame, so it goes first.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    bool finished = false;
    const QMetaObject::Connection early
        = QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(early);
}
}  // namespace

SecretServiceSessionStorage::SecretServiceSessionStorage(QString service, QString accessGroup)
    : m_service(std::move(service)), m_accessGroup(std::move(accessGroup))
{
}

QCoro::Task<std::optional<KeychainError>> SecretServiceSessionStorage::store(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setBinaryData(value);
    co_await runJob(job);
    const QKeychain::Error error = job->error();
    job->deleteLater();
    if (error != QKeychain::NoError)
        co_return errorOf(error);
    co_return std::nullopt;
}

QCoro::Task<KeychainRead> SecretServiceSessionStorage::retrieve(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job);
    KeychainRead read;
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        read.value = job->binaryData();
    else if (error != QKeychain::EntryNotFound)
        read.error = errorOf(error);
    job->deleteLater();
    co_return read;
}

QCoro::Task<std::optional<KeychainError>> SecretServiceSessionStorage::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job);
    const QKeychain::Error error = job->error();
    job->deleteLater();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        co_return errorOf(error);
    co_return std::nullopt;
}

bool SecretServiceSessionStorage::serviceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList services {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                                QStringLiteral("org.kde.kwalletd6")};
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    for (const QString &service : services) {
        if (bus.interface()->isServiceRegistered(service).value() || activatable.contains(service))
            return true;
    }
    return false;
}
