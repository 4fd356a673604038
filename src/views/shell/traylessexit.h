#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ShellController;
class UploadQueueModel;

// Without a tray nothing on screen shows that the program still runs once
// its last window is closed, and on such a desktop (stock GNOME) a closed
// window reads as a program that has quit: so closing the last window quits,
// as the desktop's own programs do, once nothing is in progress. A running
// upload keeps the program until it ends, and a notice says so; a window
// shown again meanwhile keeps it running.
class TraylessExit : public QObject {
    Q_OBJECT
public:
    // Shows a desktop notice; false where there is no notification service.
    using Notice = std::function<bool(const QString &title, const QString &body)>;

    TraylessExit(ShellController *shell, UploadQueueModel *uploads, Notice notice, QObject *parent = nullptr);

    // Waiting for the running upload before quitting.
    bool isWaiting() const { return m_waiting; }

    static QString waitingTitle();

public Q_SLOTS:
    // The user closed the program's last window (QGuiApplication's
    // lastWindowClosed).
    void lastWindowClosed();

private:
    static QString waitingBody();
    void onPhaseChanged();
    static bool anyWindowShown();

    ShellController *m_shell;
    UploadQueueModel *m_uploads;
    Notice m_notice;
    bool m_waiting = false;
};
