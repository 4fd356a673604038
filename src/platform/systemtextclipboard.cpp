/*
 * Puts text or a link on the desktop clipboard and tells whether a write can take effect now; each
 * method first checks that a QGuiApplication is running and otherwise returns without effect.
 */
#include "systemtextclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SystemTextClipboard::writeText(const QString &text)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

void SystemTextClipboard::writeLink(const QUrl &url)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *data = new QMimeData;
    data->setUrls({url});
    data->setText(url.toString(QUrl::FullyEncoded));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool SystemTextClipboard::isWritableNow() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // On Wayland only a window with focus may set the clipboard, so writing counts as possible
    // there only while one of the program's windows has focus.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || QGuiApplication::focusWindow() != nullptr;
}
