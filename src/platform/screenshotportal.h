#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Asks the XDG desktop portal for a screenshot (org.freedesktop.portal.
// Screenshot, interactive: the desktop lets the user choose an area or a
// window). The portal writes the picture to a file and hands back its
// address; one question at a time.
class ScreenshotPortal : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Taken,  // the file holds the picture
        Cancelled,  // the user backed out
        Refused,  // the desktop said no, or the portal failed on its side
        Unavailable,  // no portal, or it offers no screenshots
    };
    Q_ENUM(Outcome)

    explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QString service = QString::fromLatin1("org.freedesktop.portal.Desktop"),
                              QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // Starts the question; finished() tells how it ended. `parentWindow` is
    // the portal's window identifier ("x11:<hex id>", or empty).
    void take(const QString &parentWindow = QString());

Q_SIGNALS:
    // `filePath` is the local file of a taken picture, else empty.
    void finished(ScreenshotPortal::Outcome outcome, const QString &filePath);

private:
    void finish(Outcome outcome, const QString &filePath = QString());

    QDBusConnection m_bus;
    QString m_service;
    bool m_busy = false;
};
