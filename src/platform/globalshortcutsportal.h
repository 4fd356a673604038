#pragma once

#include "portalshortcut.h"

#include <QDBusConnection>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// Shortcuts the desktop binds and shows for us, through the XDG desktop
// portal (org.freedesktop.portal.GlobalShortcuts): a session is created,
// our shortcuts are bound to it (the desktop may ask the user which keys to
// use), and from then on the portal's Activated signal names the shortcut
// pressed. Nothing is polled: between presses the program only waits on the bus.
class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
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
    // "trigger_description"; empty when the user assigned none).
    void bound(const QMap<QString, QString> &triggers);
    // No portal, no such interface, or the desktop declined the session.
    void unavailable();
    void activated(const QString &id);

private Q_SLOTS:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);
    void onClosed();

private:
    void bind(const QString &parentWindow);
    void onBindAnswer(uint response, const QVariantMap &results);
    void fail();

    QDBusConnection m_bus;
    QString m_service;
    QString m_session;
    QList<PortalShortcut> m_shortcuts;
    quint64 m_generation = 0;  // answers to a session given up on are dropped
};
