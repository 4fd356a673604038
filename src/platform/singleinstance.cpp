#include "singleinstance.h"

#include "applicationadaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kInterface = QStringLiteral("org.freedesktop.Application");
constexpr int kHandOverTimeoutMs = 5000;
// A hand-over is a short list of paths; anything larger is not one of ours.
constexpr qint64 kMaxMessageBytes = 1024 * 1024;

// The socket and its lock may only live where no other user can place or
// replace files: a real folder of ours that nobody else may enter.
bool isPrivateDirectory(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString platformToken()
{
    // Wayland launchers pass XDG_ACTIVATION_TOKEN, X11 ones DESKTOP_STARTUP_ID.
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}
}  // namespace

SingleInstance::SingleInstance(QString applicationId, std::optional<QDBusConnection> bus, QString socketDirectory,
                               QObject *parent)
    : QObject(parent),
      m_applicationId(std::move(applicationId)),
      m_bus(std::move(bus)),
      m_socketDirectory(std::move(socketDirectory))
{
    new ApplicationAdaptor(this);
}

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(QString::fromLatin1(kApplicationId),
                     QDBusConnection::sessionBus().isConnected() ? std::optional(QDBusConnection::sessionBus())
                                                                 : std::nullopt,
                     defaultSocketDirectory(), parent)
{
}

SingleInstance::~SingleInstance()
{
    if (m_mode == Mode::BusOwner) {
        m_bus->unregisterService(m_applicationId);
        m_bus->unregisterObject(objectPath(m_applicationId));
    }
    if (m_server)
        m_server->close();  // removes the socket file
    if (m_lockFd >= 0)
        ::close(m_lockFd);  // releases the lock
}

QString SingleInstance::defaultSocketDirectory()
{
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        candidates << runtime;
    candidates << QDir::tempPath() + QStringLiteral("/io.corvane.Corvane-%1").arg(::geteuid());
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    candidates << cache + QStringLiteral("/io.corvane.Corvane");
    return privateDirectory(candidates);
}

QString SingleInstance::privateDirectory(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        // mkdir refuses a name already taken, so a folder made here is ours, 0700.
        ::mkdir(QFile::encodeName(candidate).constData(), 0700);
        if (isPrivateDirectory(candidate))
            return candidate;
    }
    return candidates.isEmpty() ? QString() : candidates.last();
}

QString SingleInstance::objectPath(const QString &applicationId)
{
    QString path = QLatin1Char('/') + applicationId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

QString SingleInstance::activationTokenOf(const QVariantMap &platformData)
{
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    return token.isEmpty() ? platformData.value(QStringLiteral("desktop-startup-id")).toString() : token;
}

QString SingleInstance::socketPath() const
{
    return m_socketDirectory + QLatin1Char('/') + m_applicationId + QStringLiteral(".socket");
}

bool SingleInstance::claim()
{
    if (m_mode != Mode::None)
        return m_mode == Mode::BusOwner || m_mode == Mode::SocketOwner || m_mode == Mode::Unguarded;
    if (m_bus && m_bus->isConnected()) {
        const bool first = claimBus();
        if (m_mode != Mode::None)
            return first;
    }
    return claimSocket();
}

bool SingleInstance::claimBus()
{
    // The object is in place before the name is ours, so no call can arrive
    // at a name without its object.
    const QString path = objectPath(m_applicationId);
    if (!m_bus->registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus->interface()->registerService(
        m_applicationId, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_mode = Mode::BusOwner;
        return true;
    }
    m_bus->unregisterObject(path);
    if (reply.isValid())
        m_mode = Mode::BusOther;  // someone else has the name
    // An error from the bus itself leaves the socket to decide.
    return false;
}

bool SingleInstance::claimSocket()
{
    ::mkdir(QFile::encodeName(m_socketDirectory).constData(), 0700);
    if (!isPrivateDirectory(m_socketDirectory)) {
        m_mode = Mode::Unguarded;
        return true;
    }

    const QByteArray lockPath
        = QFile::encodeName(m_socketDirectory + QLatin1Char('/') + m_applicationId + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        m_mode = Mode::Unguarded;
        return true;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool heldByOther = errno == EWOULDBLOCK;
        ::close(m_lockFd);
        m_lockFd = -1;
        m_mode = heldByOther ? Mode::SocketOther : Mode::Unguarded;
        return !heldByOther;
    }

    // The lock is ours, so whatever socket file is left belongs to an instance
    // that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        delete m_server;
        m_server = nullptr;
        m_mode = Mode::Unguarded;
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    m_mode = Mode::SocketOwner;
    return true;
}

bool SingleInstance::handOver(const QStringList &files, const QString &workingDirectory)
{
    // The running instance has its own working folder: send absolute paths.
    const QDir base(workingDirectory);
    QStringList uris;
    for (const QString &file : files)
        uris << QString::fromLatin1(
            QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(file))).toEncoded(QUrl::FullyEncoded));

    // Where the running instance listens is what claim() found out.
    if (m_mode == Mode::BusOther)
        return handOverByBus(uris);
    if (m_mode == Mode::SocketOther)
        return handOverBySocket(uris);
    return false;  // we are the running instance, or there is none to reach
}

bool SingleInstance::handOverByBus(const QStringList &uris)
{
    QVariantMap platformData;
    if (const QString token = platformToken(); !token.isEmpty()) {
        platformData.insert(QStringLiteral("activation-token"), token);
        platformData.insert(QStringLiteral("desktop-startup-id"), token);
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(m_applicationId, objectPath(m_applicationId), kInterface,
                                         uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!uris.isEmpty())
        call << uris;
    call << platformData;
    // BlockWithGui keeps this process's own events flowing while it waits.
    const QDBusMessage reply = m_bus->call(call, QDBus::BlockWithGui, kHandOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::handOverBySocket(const QStringList &uris)
{
    QJsonObject message {{QStringLiteral("uris"), QJsonArray::fromStringList(uris)}};
    if (const QString token = platformToken(); !token.isEmpty())
        message.insert(QStringLiteral("activation-token"), token);
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';

    QLocalSocket socket;
    QEventLoop loop;
    QDeadlineTimer deadline(kHandOverTimeoutMs);
    QByteArray answer;
    bool connected = false;
    QTimer retry;
    retry.setSingleShot(true);
    // The owner may hold the lock but not be listening yet: try again briefly.
    connect(&retry, &QTimer::timeout, &socket, [&] { socket.connectToServer(socketPath()); });
    connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        socket.write(bytes);
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        if (connected || deadline.hasExpired())
            loop.quit();
        else
            retry.start(50);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains('\n'))
            loop.quit();
    });
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHandOverTimeoutMs, &loop, &QEventLoop::quit);
    socket.connectToServer(socketPath());
    loop.exec();
    answer += socket.readAll();
    return answer.startsWith("ok\n");
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(kHandOverTimeoutMs, socket, &QLocalSocket::abort);
    }
}

void SingleInstance::readHandOver(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QJsonObject message = QJsonDocument::fromJson(socket->readLine(kMaxMessageBytes)).object();
    const QJsonValue uris = message.value(QStringLiteral("uris"));
    if (!uris.isArray()) {
        socket->abort();
        return;
    }
    QStringList list;
    for (const QJsonValue &uri : uris.toArray())
        list << uri.toString();
    socket->write("ok\n");
    socket->disconnectFromServer();
    receive(list, message.value(QStringLiteral("activation-token")).toString());
}

void SingleInstance::receive(const QStringList &uris, const QString &activationToken)
{
    QList<QUrl> files;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
            files << QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    }
    m_activationToken = activationToken;
    // Something that was no local file still was a launch: show the program.
    if (files.isEmpty())
        Q_EMIT activated();
    else
        Q_EMIT filesOpened(files);
    m_activationToken.clear();
}
