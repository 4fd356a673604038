#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A notification service on the test's private session bus that keeps the
// notices it was sent and can say that the user clicked one or one of its
// buttons. It draws buttons only once told it has the "actions" capability.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replaces;
        QString icon;
        QString title;
        QString body;
        QStringList actions;
    };
    QList<Notice> notices;
    uint nextId = 41;
    QStringList capabilities {QStringLiteral("body")};

    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void stop()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    void click(uint id) { Q_EMIT ActionInvoked(id, QStringLiteral("default")); }
    void press(uint id, const QString &key) { Q_EMIT ActionInvoked(id, key); }
    // The button keys of a notice, without their labels.
    static QStringList keys(const Notice &notice)
    {
        QStringList out;
        for (qsizetype i = 0; i + 1 < notice.actions.size(); i += 2)
            out << notice.actions.at(i);
        return out;
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &, int)
    {
        notices.append({appName, replacesId, icon, summary, body, actions});
        return replacesId ? replacesId : ++nextId;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};
