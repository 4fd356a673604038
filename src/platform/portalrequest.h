#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One question to the XDG desktop portal that answers later: the method call
// returns the path of a request object, and the answer arrives as that
// object's Response signal (0 granted, 1 cancelled by the user, 2 refused or
// ended otherwise). The path is known before the call from the sender's bus
// name and a token of ours (handle_token), so the signal is listened for
// before the call is made and an early answer is never missed; a portal that
// returns another path is followed there. While the question is open the
// portal's bus name is watched: a portal that goes away (it crashed, the
// desktop restarted it) never answers, so its going ends the request as
// failed(kPortalGone) instead of leaving the caller waiting for good.
// Deletes itself after answering.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    static constexpr uint kGranted = 0;
    static constexpr uint kCancelled = 1;
    static constexpr uint kRefused = 2;
    // The error name failed() carries when the portal left the bus with the
    // question open.
    static constexpr const char *kPortalGone = "io.corvane.Error.PortalGone";

    // A fresh token for handle_token or session_handle_token: letters,
    // digits and underscores only, as object paths need.
    static QString newToken();
    // Where the portal puts an object of `kind` ("request", "session") made
    // for the caller on `bus` under `token`.
    static QString objectPath(const QDBusConnection &bus, const QString &kind, const QString &token);

    // Listens on the path `token` gives; call send() next.
    PortalRequest(QDBusConnection bus, QString token, QObject *parent = nullptr);

    // Calls `method` (its options must carry this request's token) and waits
    // for the answer. A call the bus or the portal refuses ends as
    // failed().
    void send(const QDBusMessage &method);

Q_SIGNALS:
    void answered(uint response, const QVariantMap &results);
    // The call itself failed: no portal, no such interface, an error reply,
    // or the portal went away before answering (kPortalGone).
    void failed(const QString &errorName);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results);

private:
    void listen(const QString &path);
    void stopListening();
    void fail(const QString &errorName);

    QDBusConnection m_bus;
    QString m_path;
    bool m_done = false;
};
