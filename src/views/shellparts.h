#pragma once

#include <QUrl>

#include <functional>

class ClipboardImageFolder;
class Clock;
class DownloadModel;
class TextClipboard;
class DesktopPreferences;
class DesktopShortcuts;
class ScreenshotUpload;
class Dialogs;
class UploadQueueModel;
class NodeStore;
class QMimeData;
class QNetworkAccessManager;
class QSettings;
class SessionStore;
class UpdatePresenter;

// What the desktop shell is made of, handed over once by the program's
// main(). The shell owns none of it.
struct ShellParts {
    SessionStore *session = nullptr;
    NodeStore *nodes = nullptr;
    UploadQueueModel *uploads = nullptr;
    DesktopPreferences *preferences = nullptr;
    Dialogs *dialogs = nullptr;
    UpdatePresenter *updates = nullptr;
    QSettings *settings = nullptr;  // the standard store: last username, window places
    ClipboardImageFolder *clipboardImages = nullptr;
    DownloadModel *downloads = nullptr;     // into the Downloads folder, shared by the rows and the viewer
    TextClipboard *textClipboard = nullptr; // where "복사" puts a card's text
    Clock *clock = nullptr;
    QNetworkAccessManager *network = nullptr;  // the process's one, for image previews
    // What the clipboard holds now; null when it cannot be read.
    std::function<const QMimeData *()> clipboard;
    QUrl siteUrl;
    // "스크린샷 업로드…" and the global shortcuts; the menus leave them out when null.
    ScreenshotUpload *screenshots = nullptr;
    DesktopShortcuts *shortcuts = nullptr;
    // Without a tray the windows carry the whole menu behind a gear.
    bool trayAvailable = true;
};
