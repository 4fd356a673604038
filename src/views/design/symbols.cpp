/*
 * Builds a QIcon for each Symbol. icon() prefers the desktop theme's icon of that name. forPanel()
 * tries the theme's symbolic variant, then the plain name. Both fall back to bundled(), which
 * wraps the SVG resource in a TintedSvgEngine and memoises the QIcon per symbol and tint. The
 * engine renders the SVG at exactly the requested pixel size and recolours it to one tint. It
 * greys disabled icons through the style and keeps rendered pixmaps in the global QPixmapCache.
 * themeName and resourcePath are plain switch tables, and an empty theme name means go straight to
 * the bundled drawing.
 */
#include "views/design/symbols.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {

// One of our drawings in one colour, rendered at whatever size and device
// pixel ratio it is asked for (no set of pre-rendered sizes to scale from).
class TintedSvgEngine final : public QIconEngine {
public:
    TintedSvgEngine(QString path, QColor tint) : m_path(std::move(path)), m_tint(std::move(tint)) { }

    // Carries the path and tint over, so a copied icon draws the same symbol in the same colour.
    QIconEngine *clone() const override { return new TintedSvgEngine(m_path, m_tint); }
    QString key() const override { return QStringLiteral("TintedSvgEngine"); }
    // A vector drawing can fill any size, so the requested size is always the actual one.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // Sizes for those who must list some (a tray sends its host a few).
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    // resourcePath returns an empty path only for a value outside the enum, which makes the icon
    // null.
    bool isNull() override { return m_path.isEmpty(); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // A zero or negative size yields a null pixmap before anything is allocated or rendered.
        if (size.isEmpty()) {
            return QPixmap();
        }
        // The key holds the path, the tint including alpha, both dimensions and the mode.
        // Differently tinted or disabled renderings therefore get separate entries. State is left
        // out because the engine draws every state the same. If the cache evicts an entry, it is
        // simply rendered again.
        const QString cacheKey = QStringLiteral("cv-symbol:%1:%2:%3x%4:%5")
                                     .arg(m_path)
                                     .arg(m_tint.rgba())
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(mode));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap)) {
            return pixmap;
        }
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing is rendered into the whole pixmap rect on a transparent fill.
        QSvgRenderer(m_path).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        // SourceIn keeps each pixel's coverage and replaces its colour. An edge pixel at half
        // coverage becomes the tint at half alpha, and every pixel of the drawing takes the one
        // tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), m_tint);
        // Painting must end before the style reads the pixmap to grey it and before it is cached.
        painter.end();
        if (mode == QIcon::Disabled) {
            // Greyed the way the style greys any other icon.
            QStyleOption option;
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter with no device counts as ratio 1. A 16×16 rect at ratio 2 requests 32×32
        // pixels. Setting the ratio on the result then makes drawPixmap fit it into 16×16 logical
        // pixels.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

private:
    QString m_path;
    QColor m_tint;
};

}  // namespace

namespace Symbols {

namespace {

// The freedesktop icon name tried first; empty when only our drawing fits.
QString themeName(Symbol symbol)
{
    // Every enumerator has a case. The return after the switch covers only a value outside the
    // enum.
    switch (symbol) {
    case Symbol::Dashboard:
        return QStringLiteral("view-grid");
    case Symbol::UploadFile:
        return QStringLiteral("document-send");
    case Symbol::Clipboard:
        return QStringLiteral("edit-paste");
    case Symbol::TextEdit:
        return QStringLiteral("document-edit");
    case Symbol::Web:
        return QStringLiteral("web-browser");
    case Symbol::Settings:
        return QStringLiteral("preferences-system");
    case Symbol::Update:
        return QStringLiteral("view-refresh");
    case Symbol::Quit:
        return QStringLiteral("application-exit");
    case Symbol::Lock:
        return QStringLiteral("changes-prevent");
    case Symbol::Uploading:
        return QString();  // our own, like the idle tray mark
    case Symbol::Download:
        return QStringLiteral("folder-download");
    case Symbol::DownloadDone:
        return QString();  // drawn in the accent colour
    case Symbol::DownloadRetry:
        return QString();  // drawn in the danger colour
    case Symbol::Trash:
        return QStringLiteral("edit-delete");
    case Symbol::Copy:
        return QStringLiteral("edit-copy");
    case Symbol::Previous:
        return QStringLiteral("go-previous");
    case Symbol::Next:
        return QStringLiteral("go-next");
    case Symbol::Link:
        return QStringLiteral("insert-link");
    case Symbol::Photo:
        return QStringLiteral("image-x-generic");
    case Symbol::QrCode:
        return QString();  // few themes have one
    }
    return QString();
}

// The resource path of our drawing.
QString resourcePath(Symbol symbol)
{
    switch (symbol) {
    case Symbol::Dashboard:
        return QStringLiteral(":/icons/dashboard.svg");
    case Symbol::UploadFile:
        return QStringLiteral(":/icons/upload-file.svg");
    case Symbol::Clipboard:
        return QStringLiteral(":/icons/clipboard.svg");
    case Symbol::TextEdit:
        return QStringLiteral(":/icons/text-edit.svg");
    case Symbol::Web:
        return QStringLiteral(":/icons/web.svg");
    case Symbol::Settings:
        return QStringLiteral(":/icons/settings.svg");
    case Symbol::Update:
        return QStringLiteral(":/icons/update.svg");
    case Symbol::Quit:
        return QStringLiteral(":/icons/quit.svg");
    case Symbol::Lock:
        return QStringLiteral(":/icons/lock.svg");
    case Symbol::Uploading:
        return QStringLiteral(":/icons/uploading.svg");
    case Symbol::Download:
        return QStringLiteral(":/icons/download.svg");
    case Symbol::DownloadDone:
        return QStringLiteral(":/icons/download-done.svg");
    case Symbol::DownloadRetry:
        return QStringLiteral(":/icons/download-retry.svg");
    case Symbol::Trash:
        return QStringLiteral(":/icons/trash.svg");
    case Symbol::Copy:
        return QStringLiteral(":/icons/copy.svg");
    case Symbol::Previous:
        return QStringLiteral(":/icons/chevron-left.svg");
    case Symbol::Next:
        return QStringLiteral(":/icons/chevron-right.svg");
    case Symbol::Link:
        return QStringLiteral(":/icons/link.svg");
    case Symbol::Photo:
        return QStringLiteral(":/icons/photo.svg");
    case Symbol::QrCode:
        return QStringLiteral(":/icons/qr-code.svg");
    }
    return QString();
}

// Our drawing on a menu the panel draws: a grey that reads on light and
// dark menus alike.
QColor panelGrey()
{
    return QColor(0x8a, 0x8a, 0x8a);
}

}  // namespace

QIcon bundled(Symbol symbol, const QColor &tint)
{
    // The hash lives until the program exits and gains one entry per distinct symbol and tint
    // pair. Repeated paints of the same mark then reuse one QIcon and its cached pixmaps.
    static QHash<QPair<int, QRgb>, QIcon> made;
    const auto key = qMakePair(int(symbol), tint.rgba());
    if (auto found = made.constFind(key); found != made.constEnd()) {
        return *found;
    }
    // The QIcon takes ownership of the engine.
    const QIcon icon(new TintedSvgEngine(resourcePath(symbol), tint));
    made.insert(key, icon);
    return icon;
}

QIcon icon(Symbol symbol, const QColor &tint)
{
    const QString name = themeName(symbol);
    // The name is checked first because fromTheme gives a null icon for a name the theme lacks. A
    // theme icon ignores the tint.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    return bundled(symbol, tint);
}

QIcon forPanel(Symbol symbol)
{
    const QString name = themeName(symbol);
    if (!name.isEmpty()) {
        // For Trash this tries the symbolic variant of its name first, then the plain name.
        for (const QString &candidate : {name + QStringLiteral("-symbolic"), name}) {
            if (QIcon::hasThemeIcon(candidate)) {
                return QIcon::fromTheme(candidate);
            }
        }
    }
    // The fallback is always the fixed grey, whatever colour the caller's surroundings use.
    return bundled(symbol, panelGrey());
}

}  // namespace Symbols
