#pragma once

#include "portalshortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusServiceWatcher;

// Shortcuts the desktop binds and shows for us, through the XDG desktop
// portal (org.freedesktop.portal.GlobalShortcuts). A session is created once
// for the program's life with our shortcuts in its options, which is the only
// place Plasma 5.27 reads them; what the desktop then holds is read back
// (ListShortcuts), and only shortcuts it does not hold yet are asked for with
// BindShortcuts, the call later desktops expect. Plasma 5.27 answers that
// call by opening System Settings, so a desktop that already took them from
// the session's options is never asked. The chords the desktop shows are
// followed (ShortcutsChanged), and the portal's Activated signal names the
// shortcut pressed. Nothing is polled: between presses the program only
// waits on the bus.
//
// The session always carries the same token, so a desktop that names its
// entry after it (Plasma 5.27 keeps the keys of a program without an app id
// under "token_" and the token) finds the user's own choice again after a
// restart.
//
// The portal may leave the bus and come back (a crash, the desktop restarting
// it): its sessions end with it, so when it returns the session is made again
// and the shortcuts bound again, under a token of its own for the rest of the
// run (Plasma 5.27's side keeps the old session, and a new one under the same
// token gets nothing bound).
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSessionToken = "corvane_shortcuts";

    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString service = QString::fromLatin1("org.freedesktop.portal.Desktop"),
                                   QObject *parent = nullptr);
    ~GlobalShortcutsPortal() override;

    bool isActive() const { return !m_session.isEmpty(); }
    QString sessionPath() const { return m_session; }

    // Creates the session and binds `shortcuts`; ends in bound() or
    // unavailable(). A running session is closed first.
    void start(const QList<PortalShortcut> &shortcuts, const QString &parentWindow = QString());
    // Closes the session: no more activations.
    void stop();

Q_SIGNALS:
    // The keys the desktop shows for each shortcut id (its
    // "trigger_description"; empty when the user assigned none). Again
    // whenever the desktop reports a change.
    void bound(const QMap<QString, QString> &triggers);
    // No portal, no such interface, or the desktop declined the session.
    void unavailable();
    // The portal left the bus; the shortcuts are bound again when it returns.
    void interrupted();
    void activated(const QString &id);

private Q_SLOTS:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &message);
    void onClosed();

private:
    void createSession();
    void list();
    void bind();
    // Ends in bound() when the desktop holds every shortcut of ours in
    // `held`; else false.
    bool publishIfHeld(const QList<PortalShortcut> &held);
    void onPortalOwnerChanged(const QString &oldOwner, const QString &newOwner);
    void closeSession();
    void fail();
    // Sends `method` as a request of the current generation; `answered`
    // runs only while that generation lasts.
    template<typename Answered>
    void ask(const QString &method, const QVariantList &arguments, QVariantMap options, Answered answered,
             bool failIsFatal = true);

    QDBusConnection m_bus;
    QString m_service;
    QDBusServiceWatcher *m_owner;
    QString m_session;
    QList<PortalShortcut> m_shortcuts;
    QString m_parentWindow;
    bool m_wanted = false;  // started and not stopped: made again when the portal returns
    bool m_interrupted = false;  // the portal left with the session
    int m_returns = 0;  // times the portal came back
    quint64 m_generation = 0;  // answers to a session given up on are dropped
};
