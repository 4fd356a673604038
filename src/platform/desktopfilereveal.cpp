/*
 * Reveals a file by calling ShowItems on the session bus and opening its containing folder when
 * that cannot work; every path through reveal ends in exactly one settled signal.
 */
#include "desktopfilereveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
void openFolderOf(const QString &filePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}
}  // namespace

void DesktopFileReveal::reveal(const QString &filePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus the fallback runs and settled is emitted before reveal returns, not
    // later from the event loop.
    if (!bus.isConnected()) {
        openFolderOf(filePath);
        Q_EMIT settled(filePath, false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(filePath).toEncoded());
    // ShowItems takes a list of file URIs and a startup id, left empty here.
    call << QStringList {uri} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, filePath](QDBusPendingCallWatcher *w) {
        const bool shown = !w->isError();
        // Any error reply, whether no file manager owns the name or none answered in time, opens
        // the folder instead.
        if (!shown)
            openFolderOf(filePath);
        w->deleteLater();
        Q_EMIT settled(filePath, shown);
    });
}
