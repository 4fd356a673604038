#pragma once

#include "backend/carddto.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class Clock;
class DesktopNotifications;
class DesktopPreferences;
class ShellController;
class TextClipboard;
class TextCopyModel;
class UploadQueueModel;

// Tells the user how an upload sent to the background ended, since nothing
// on screen shows it any more: a notice with the number of files that
// arrived, or one with the failure whose click brings back the upload sheet
// with "다시 시도". An upload watched in its sheet gets no notice, unless its
// link went to the clipboard: that is said wherever the user looks. The
// desktop's notification service is used, the tray's message bubble where
// there is none, and nothing where neither exists. A later notice of the same
// upload replaces the earlier one.
//
// Where the service draws buttons, a finished upload's notice offers "링크
// 복사" (the last card's link, the one decision of the row menu) and "열기"
// (the viewer on the one card, the dashboard for several); a click on it
// opens the dashboard. With "업로드 후 링크 복사" switched on the link goes to
// the clipboard as the upload ends; where the desktop keeps the clipboard
// from a program in the background (Wayland), the notice says the link is
// ready and its button brings a window of ours up to copy it.
class UploadNotices : public QObject {
    Q_OBJECT
public:
    // `trayMessage` shows a bubble from the tray icon; empty when there is no tray.
    using TrayMessage = std::function<void(const QString &title, const QString &body)>;

    // Follows `uploads`; a click on a notice opens `shell`'s windows; links
    // go to `clipboard` when `preferences` or the user say so.
    UploadNotices(UploadQueueModel *uploads, ShellController *shell, DesktopNotifications *notifications,
                  TextClipboard *clipboard, Clock *clock, const DesktopPreferences *preferences,
                  TrayMessage trayMessage, QObject *parent = nullptr);

    static QString doneTitle();
    static QString doneBody(int files);
    static QString failedTitle();
    // The link waits for the notice's "링크 복사".
    static QString linkReadyBody(int files);
    // How long that button's link waits for a window of ours to get the focus.
    static constexpr int kFocusWaitMs = 2000;

public Q_SLOTS:
    // The notice (or bubble) of a failure was clicked: the failed sheet again.
    void reopenFailedUpload();

private:
    // The keys of a finished upload's two buttons.
    static constexpr const char *kCopyLinkAction = "copy-link";
    static constexpr const char *kOpenAction = "open";
    // The link of the last card went to the clipboard.
    static QString linkCopiedBody(int files);
    // What the constructor follows: the queue's phase and its step into the
    // background, and the answers of the desktop's notices.
    void connectUploads();
    void connectNotifications();
    void followPhase();
    void tellDone(bool background);
    void tell(const QString &title, const QString &body, bool failed, bool withButtons = false);
    void onAction(uint id, const QString &key);
    // The notice's "링크 복사": at once, or once a window of ours has the focus.
    void copyNoticedLink();
    void copyWhenFocused();

    UploadQueueModel *m_uploads;
    ShellController *m_shell;
    DesktopNotifications *m_notifications;
    TextClipboard *m_clipboard;
    Clock *m_clock;
    const DesktopPreferences *m_preferences;
    TextCopyModel *m_copy;
    TrayMessage m_trayMessage;
    int m_lastPhase = 0;
    int m_files = 0;
    uint m_noticeId = 0;  // the notice a later one of the same upload replaces
    bool m_lastWasFailure = false;
    // The running upload is in the background. Kept here: the queue itself
    // forgets it the moment the upload ends, before it says so.
    bool m_inBackground = false;
    // What the buttons of the last notice shown act on: they may be pressed
    // long after the queue moved on to another upload.
    uint m_shownId = 0;
    int m_shownFiles = 0;
    std::optional<CardDTO> m_shownCard;
    // Running while "링크 복사" waits for the focus. A window the compositor
    // never raised must not, much later, put an old link over whatever the
    // user has copied since: the request lapses with the timer.
    QTimer m_copyOnFocus;
};
