#include "symbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The drawings live in a static library: their resource must be registered
// by hand, since nothing refers to its initialiser.
static void registerDrawings()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace Symbols {

QString themeName(Symbol symbol)
{
    switch (symbol) {
    case Symbol::Dashboard: return QStringLiteral("view-grid");
    case Symbol::UploadFile: return QStringLiteral("document-send");
    case Symbol::Clipboard: return QStringLiteral("edit-paste");
    case Symbol::TextEdit: return QStringLiteral("document-edit");
    case Symbol::Web: return QStringLiteral("web-browser");
    case Symbol::Settings: return QStringLiteral("preferences-system");
    case Symbol::Update: return QStringLiteral("view-refresh");
    case Symbol::Quit: return QStringLiteral("application-exit");
    case Symbol::Lock: return QStringLiteral("changes-prevent");
    case Symbol::Uploading: return QString();  // our own, like the idle tray mark
    case Symbol::Download: return QStringLiteral("folder-download");
    case Symbol::DownloadDone: return QString();  // drawn in the accent colour
    case Symbol::DownloadRetry: return QString();  // drawn in the danger colour
    case Symbol::Trash: return QStringLiteral("edit-delete");
    case Symbol::Copy: return QStringLiteral("edit-copy");
    case Symbol::Previous: return QStringLiteral("go-previous");
    case Symbol::Next: return QStringLiteral("go-next");
    case Symbol::Link: return QStringLiteral("insert-link");
    case Symbol::Photo: return QStringLiteral("image-x-generic");
    case Symbol::QrCode: return QString();  // few themes have one
    }
    return QString();
}

QString resourcePath(Symbol symbol)
{
    switch (symbol) {
    case Symbol::Dashboard: return QStringLiteral(":/icons/dashboard.svg");
    case Symbol::UploadFile: return QStringLiteral(":/icons/upload-file.svg");
    case Symbol::Clipboard: return QStringLiteral(":/icons/clipboard.svg");
    case Symbol::TextEdit: return QStringLiteral(":/icons/text-edit.svg");
    case Symbol::Web: return QStringLiteral(":/icons/web.svg");
    case Symbol::Settings: return QStringLiteral(":/icons/settings.svg");
    case Symbol::Update: return QStringLiteral(":/icons/update.svg");
    case Symbol::Quit: return QStringLiteral(":/icons/quit.svg");
    case Symbol::Lock: return QStringLiteral(":/icons/lock.svg");
    case Symbol::Uploading: return QStringLiteral(":/icons/uploading.svg");
    case Symbol::Download: return QStringLiteral(":/icons/download.svg");
    case Symbol::DownloadDone: return QStringLiteral(":/icons/download-done.svg");
    case Symbol::DownloadRetry: return QStringLiteral(":/icons/download-retry.svg");
    case Symbol::Trash: return QStringLiteral(":/icons/trash.svg");
    case Symbol::Copy: return QStringLiteral(":/icons/copy.svg");
    case Symbol::Previous: return QStringLiteral(":/icons/chevron-left.svg");
    case Symbol::Next: return QStringLiteral(":/icons/chevron-right.svg");
    case Symbol::Link: return QStringLiteral(":/icons/link.svg");
    case Symbol::Photo: return QStringLiteral(":/icons/photo.svg");
    case Symbol::QrCode: return QStringLiteral(":/icons/qr-code.svg");
    }
    return QString();
}

QIcon bundled(Symbol symbol, const QColor &tint)
{
    static QHash<QPair<int, QRgb>, QIcon> made;
    const auto key = qMakePair(int(symbol), tint.rgba());
    if (auto found = made.constFind(key); found != made.constEnd()) {
        return *found;
    }
    registerDrawings();
    QSvgRenderer renderer(resourcePath(symbol));
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        painter.end();
        icon.addPixmap(pixmap);
    }
    made.insert(key, icon);
    return icon;
}

QIcon icon(Symbol symbol, const QColor &tint)
{
    const QString name = themeName(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    return bundled(symbol, tint);
}

} // namespace Symbols
