#pragma once

#include <QUrl>

#include <functional>

class ClipboardImageFolder;
class DesktopPreferences;
class Dialogs;
class MacUploadModel;
class NodeStore;
class QMimeData;
class QSettings;
class SessionStore;
class UpdatePresenter;

// What the desktop shell is made of, handed over once by the program's
// main(). The shell owns none of it.
struct ShellParts {
    SessionStore *session = nullptr;
    NodeStore *nodes = nullptr;
    MacUploadModel *uploads = nullptr;
    DesktopPreferences *preferences = nullptr;
    Dialogs *dialogs = nullptr;
    UpdatePresenter *updates = nullptr;
    QSettings *settings = nullptr;  // the standard store: last username, window places
    ClipboardImageFolder *clipboardImages = nullptr;
    // What the clipboard holds now; null when it cannot be read.
    std::function<const QMimeData *()> clipboard;
    QUrl siteUrl;
    // Without a tray the windows carry the whole menu behind a gear.
    bool trayAvailable = true;
};
