#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Asks the XDG desktop portal for a screenshot (org.freedesktop.portal.
// Screenshot, interactive: the desktop lets the user choose an area or a
// window). The portal writes the picture to a file and hands back its
// address; one question at a time.
//
// KDE's portal saves the picture in the user's pictures folder and, when
// that folder is missing, answers "cancelled" without having shown anything;
// so the folder is made before asking, and a "cancel" while it could not be
// made is reported as that, not as the user's choice.
class ScreenshotPortal : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Taken,  // the file holds the picture
        Cancelled,  // the user backed out
        Refused,  // the desktop said no, or the portal failed on its side
        Unavailable,  // no portal, or it offers no screenshots
        PortalGone,  // the portal left the bus before answering
        NoPicturesFolder,  // the pictures folder is missing and could not be made
    };
    Q_ENUM(Outcome)

    explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QString service = QString::fromLatin1("org.freedesktop.portal.Desktop"),
                              QString picturesFolder = defaultPicturesFolder(), QObject *parent = nullptr);

    // The user's pictures folder (XDG_PICTURES_DIR, ~/Pictures by default).
    static QString defaultPicturesFolder();
    QString picturesFolder() const { return m_picturesFolder; }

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
    QString m_picturesFolder;
    bool m_picturesFolderMissing = false;
    bool m_busy = false;
};
