#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

// One running program per user session. The first process owns the
// application id on the session bus and exports org.freedesktop.Application;
// a later launch hands its files (or a bare "show yourself") to it and exits.
// Without a session bus a user-only local socket does the same, guarded by a
// lock the kernel releases when its owner dies, so a crashed instance never
// blocks the next one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kApplicationId = "io.corvane.Corvane";

    // `bus`: the session bus, or nullopt where there is none. `socketDirectory`
    // holds the socket and its lock; it must be a folder only the user can enter.
    SingleInstance(QString applicationId, std::optional<QDBusConnection> bus, QString socketDirectory,
                   QObject *parent = nullptr);
    // The program's own: its id, the session bus when connected, the runtime folder.
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The first of these that is a folder of the user's that nobody else may
    // enter (missing ones are made so): $XDG_RUNTIME_DIR, a folder of the
    // user's under the temporary folder, one under the user's cache folder.
    // Another user can make the one under the temporary folder first; that
    // one is then passed over, never used.
    static QString defaultSocketDirectory();
    // The first of `candidates` that is, or is made, private to the user;
    // the last one when none is (claim() then runs unguarded).
    static QString privateDirectory(const QStringList &candidates);
    // "/io/corvane/Corvane" for "io.corvane.Corvane".
    static QString objectPath(const QString &applicationId);

    // True when this process is the first and now receives hand-overs. Also
    // true when no mechanism works at all (the program then runs unguarded
    // rather than not at all). False: another instance runs; call handOver().
    bool claim();

    // After claim() returned false: sends `files` (relative ones resolved against `workingDirectory`) to the
    // running instance, or asks it to show itself when there are none. Waits
    // for its acknowledgement, at most a few seconds, running a local event loop.
    bool handOver(const QStringList &files, const QString &workingDirectory = QDir::currentPath());

    // The launcher's activation token passed with the hand-over being
    // delivered (valid while activated() or filesOpened() is emitted), so a
    // window may be raised on Wayland; empty when none came.
    QString activationToken() const { return m_activationToken; }

    // Delivery of what a second launch sent: local files by absolute path
    // open, anything else is ignored. Used by the D-Bus adaptor and the socket.
    void receive(const QStringList &uris, const QString &activationToken);
    static QString activationTokenOf(const QVariantMap &platformData);

Q_SIGNALS:
    void activated();
    void filesOpened(const QList<QUrl> &files);

private:
    enum class Mode { None, BusOwner, BusOther, SocketOwner, SocketOther, Unguarded };

    bool claimBus();
    bool claimSocket();
    bool handOverByBus(const QStringList &uris);
    bool handOverBySocket(const QStringList &uris);
    void onConnection();
    void readHandOver(QLocalSocket *socket);
    QString socketPath() const;

    QString m_applicationId;
    std::optional<QDBusConnection> m_bus;
    QString m_socketDirectory;
    Mode m_mode = Mode::None;
    QLocalServer *m_server = nullptr;
    int m_lockFd = -1;
    QString m_activationToken;
};
