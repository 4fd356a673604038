#pragma once

#include <QObject>

#include <functional>

class DesktopNotifications;
class ShellController;
class UploadQueueModel;

// Tells the user how an upload sent to the background ended, since nothing
// on screen shows it any more: a notice with the number of files that
// arrived, or one with the failure whose click brings back the upload sheet
// with "다시 시도". An upload watched in its sheet gets no notice. The
// desktop's notification service is used, the tray's message bubble where
// there is none, and nothing where neither exists. A later notice of the same
// upload replaces the earlier one.
class UploadNotices : public QObject {
    Q_OBJECT
public:
    // `trayMessage` shows a bubble from the tray icon; empty when there is no tray.
    using TrayMessage = std::function<void(const QString &title, const QString &body)>;

    // Follows `uploads`; a click on a failure's notice opens `shell`'s dashboard.
    UploadNotices(UploadQueueModel *uploads, ShellController *shell, DesktopNotifications *notifications,
                  TrayMessage trayMessage, QObject *parent = nullptr);

    static QString doneTitle();
    static QString doneBody(int files);
    static QString failedTitle();

public Q_SLOTS:
    // The notice (or bubble) of a failure was clicked: the failed sheet again.
    void reopenFailedUpload();

private:
    void followPhase();
    void tell(const QString &title, const QString &body, bool failed);

    UploadQueueModel *m_uploads;
    ShellController *m_shell;
    DesktopNotifications *m_notifications;
    TrayMessage m_trayMessage;
    int m_lastPhase = 0;
    int m_files = 0;
    uint m_noticeId = 0;
    bool m_lastWasFailure = false;
    // The running upload is in the background. Kept here: the queue itself
    // forgets it the moment the upload ends, before it says so.
    bool m_inBackground = false;
};
