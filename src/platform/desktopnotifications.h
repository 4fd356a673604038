#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus): shows a notice with the program's name and icon, replacing an
// earlier one when asked, and reports when the user chose its default
// action. Where the service is missing, show() says so and nothing is sent.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool isAvailable() const;

    // Shows a notice; `replaces` is the id of an earlier notice to replace
    // (0 for none). With `defaultAction` the notice can be clicked.
    // `shown` comes with the new id once the service answered. False when
    // there is no service to ask.
    bool show(const QString &title, const QString &body, uint replaces, bool defaultAction);

Q_SIGNALS:
    void shown(uint id);
    void defaultActionInvoked(uint id);
    void closed(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
};
