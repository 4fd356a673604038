#pragma once

#include <QColor>
#include <QIcon>

// Every symbol the windows and menus show, each with one fixed icon: the
// desktop icon theme's icon of that name when the theme has one, otherwise
// our own drawing from the program's resources, tinted to the given colour
// (a black drawing would vanish on a dark menu).
enum class Symbol {
    Dashboard,
    UploadFile,
    Clipboard,
    TextEdit,
    Web,
    Settings,
    Update,
    Quit,
    Lock,
    Uploading,
    Download,
    DownloadDone,
    DownloadRetry,
    Trash,
    Copy,
    Previous,
    Next,
    Link,
    Photo,
    QrCode,
};

namespace Symbols {

QIcon icon(Symbol symbol, const QColor &tint);
// Our drawing alone, tinted; for places whose look must not vary by theme.
QIcon bundled(Symbol symbol, const QColor &tint);
// For a menu the panel draws (the tray's, over D-Bus), in colours the program
// cannot see and that need not be its own: the theme's icon goes by name, its
// symbolic variant first, so the panel draws it as it draws its own; our
// drawing, where the theme has nothing, in a grey that reads on light and
// dark menus alike.
QIcon forPanel(Symbol symbol);

}  // namespace Symbols
