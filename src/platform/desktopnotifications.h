#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus): shows a notice with the program's name and icon, replacing an
// earlier one when asked, with buttons where the service draws them, and
// reports which the user chose. Where the service is missing, show() says so
// and nothing is sent.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool isAvailable() const;
    // Whether the service draws a notice's buttons (its "actions"
    // capability). Asked when a notice is about to be shown, never kept: the
    // service may have been replaced since.
    bool hasActions() const;

    // A button of a notice: `key` comes back in actionInvoked.
    struct Action {
        QString key;
        QString label;
    };

    // Shows a notice; `replaces` is the id of an earlier notice to replace
    // (0 for none). With `defaultAction` the notice can be clicked.
    // `shown` comes with the new id once the service answered. False when
    // there is no service to ask. `actions` become buttons; the caller asks
    // hasActions() first, as a service without them would show a notice that
    // offers nothing.
    bool show(const QString &title, const QString &body, uint replaces, bool defaultAction,
              const QList<Action> &actions = {});

Q_SIGNALS:
    void shown(uint id);
    void defaultActionInvoked(uint id);
    void actionInvoked(uint id, const QString &key);  // a button of show()'s `actions`
    // The service's activation token for the action about to be reported:
    // the window it brings up may come to the front with it.
    void activationToken(uint id, const QString &token);
    void closed(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString &token);

private:
    QDBusConnection m_bus;
};
