#pragma once

#include "views/capture/screenshotupload.h"
#include "views/shell/desktoppreferences.h"
#include "views/shell/desktopshortcuts.h"
#include "views/shell/shellcontroller.h"
#include "views/shell/updatepresenter.h"

#include "board/nodestore.h"
#include "platform/updatechecker.h"
#include "session/sessionstore.h"
#include "transfers/clipboardimagefolder.h"
#include "transfers/downloadmodel.h"
#include "transfers/uploadqueuemodel.h"

#include <QString>
#include <QUrl>
#include <QVersionNumber>

class AppSettings;
class AutostartEntry;
class BackendClient;
class Clock;
class Dialogs;
class FileReveal;
class GlobalShortcutsPortal;
class ScreenshotPortal;
class SessionStorage;
class X11KeyGrab;
class QNetworkAccessManager;
class TextClipboard;

// What the desktop program is made of over the outside world, built once
// and wired once: the three stores (one user's board and queue never shown
// to the next), the shell's services, the shell and how each window is made.
// The program's main() builds it over the real world, the view tests over
// fakes, so the tests run what the program runs.
class DesktopAssembly {
public:
    // The outside world, owned by whoever builds the assembly.
    struct Outside {
        BackendClient *client = nullptr;
        AppSettings *settings = nullptr;
        SessionStorage *quickLogin = nullptr;  // see SessionStore
        Clock *clock = nullptr;
        QNetworkAccessManager *network = nullptr;  // the process's one
        TextClipboard *textClipboard = nullptr;  // where "복사" puts a card's text
        FileReveal *reveal = nullptr;
        AutostartEntry *autostart = nullptr;
        Dialogs *dialogs = nullptr;
        ShellController::Clipboard clipboard;  // what the clipboard holds now
        QString downloadsDirectory;
        QString clipboardImagesPath;
        QUrl siteUrl;
        QUrl updateFeedUrl;
        QVersionNumber version;
        bool trayAvailable = true;
        // Where screenshots and global shortcuts come from; each may be
        // missing (no portal, not on X11), and the menus then say so.
        ScreenshotPortal *screenshotPortal = nullptr;
        ScreenshotUpload::PickerFactory areaPicker;
        GlobalShortcutsPortal *shortcutsPortal = nullptr;
        X11KeyGrab *keyGrab = nullptr;
        // The PDF page helper program; empty when it is missing (PDFs then
        // show the placeholder).
        QString pdfRenderer;
    };

    explicit DesktopAssembly(Outside outside);
    DesktopAssembly(const DesktopAssembly &) = delete;
    DesktopAssembly &operator=(const DesktopAssembly &) = delete;

    // In the order they are made.
    SessionStore session;
    NodeStore nodes;
    UploadQueueModel uploads;
    DesktopPreferences preferences;
    UpdateChecker updateChecker;
    UpdatePresenter updates;
    ClipboardImageFolder clipboardImages;
    DownloadModel downloads;
    ScreenshotUpload screenshots;
    DesktopShortcuts shortcuts;
    ShellController shell;

private:
    DashboardWindow *makeDashboard();
    TextUploadWindow *makeTextUpload();
    ViewerWindow *makeViewer();

    Outside m_outside;
};
