/*
 * Fetches an image with PreviewFetch, keeps its raw bytes, and decodes them on a worker thread at
 * the widget's current size in device pixels, then paints the result centred in a rounded,
 * outlined frame. show() clears, starts the fetch and enters Loading. onFetched stores the bytes
 * and calls decodeForSize, which bumps m_generation and hands copies of the bytes and bounds to
 * OffThread::run. accept keeps the image only if no clear or newer decode has bumped the
 * generation since. A resize that grows the area by more than a quarter past m_decodedFor decodes
 * the same bytes again.
 */
#include "views/viewer/imagepreview.h"

#include "views/design/busyindicator.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"

#include "common/offthread.h"
#include "transfers/previewfetch.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// The picture stands as far in as the header's text.
constexpr int kPadding = Metrics::kEdge;
constexpr qreal kRadius = 18;

}  // namespace

ImagePreview::ImagePreview(QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_fetch(new PreviewFetch(network, this)), m_busy(new BusyIndicator(20, this))
{
    // Shown only while the state is Loading (see setState).
    m_busy->hide();
    setMinimumSize(80, 80);
    // By name, as tools that look the window over (its tests among them)
    // find it.
    m_fetch->setObjectName(QStringLiteral("imageFetch"));
    connect(m_fetch, &PreviewFetch::fetched, this, &ImagePreview::onFetched);
    connect(m_fetch, &PreviewFetch::failed, this, [this] { setState(State::Failed); });
}

ImagePreview::~ImagePreview() = default;

void ImagePreview::setState(State state)
{
    // Setting the same state again neither repaints nor emits stateChanged.
    if (m_state != state) {
        m_state = state;
        m_busy->setVisible(state == State::Loading);
        update();
        Q_EMIT stateChanged(state);
    }
}

void ImagePreview::clear()
{
    // Any decode still running on the worker reaches accept with an older generation and is
    // dropped.
    ++m_generation;
    m_fetch->cancel();
    m_bytes.clear();
    m_image = QImage();
    m_decodedFor = QSize();
    setState(State::Empty);
}

void ImagePreview::show(const QUrl &url, const QString &placeholderText)
{
    clear();
    m_placeholder = placeholderText;
    // With Overflow::Fail, a body over kMaxBytes fails rather than being cut short. A fetch that
    // cannot start fails at once, without a spinner.
    if (!m_fetch->start(url, kMaxBytes, PreviewFetch::Overflow::Fail)) {
        setState(State::Failed);
        return;
    }
    setState(State::Loading);
}

void ImagePreview::onFetched(const QByteArray &bytes)
{
    m_bytes = bytes;
    decodeForSize();
}

QSize ImagePreview::deviceBounds() const
{
    // Padding larger than half the widget gives a negative size, clamped to 1x1. Example: 400x300
    // logical at ratio 2 gives 800x600 device pixels.
    const QSize area = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding).size().expandedTo(QSize(1, 1));
    return area * devicePixelRatioF();
}

QImage ImagePreview::decode(const QByteArray &bytes, const QSize &bounds)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (!full.isValid()) {
        return QImage();
    }
    // A 90° turn swaps width and height on display, so the stored size is turned to compare it
    // with the bounds as shown.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        full.transpose();
    }
    // Only shrinks; an image within the bounds is read at its own size, never enlarged.
    if (full.width() > bounds.width() || full.height() > bounds.height()) {
        // Example: 4000x3000 is exactly 12,000,000 pixels and is read whole; 4001x3000 is refused.
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)
            && qint64(full.width()) * full.height() > kMaxWholePixels) {
            return QImage();
        }
        // Example: 4000x3000 in 800x800 bounds gives 800x600. The 1x1 floor keeps a very thin
        // image from scaling to zero.
        QSize scaled = full.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // The size was fitted in display orientation and is turned back to the stored orientation,
        // as the scaled size is set before the reader's transform.
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
            scaled.transpose();
        }
        // The reader decodes straight to this size where the format can (JPEG
        // does), so the full-size picture is never in memory.
        reader.setScaledSize(scaled);
    }
    return reader.read();
}

void ImagePreview::decodeForSize()
{
    if (m_bytes.isEmpty()) {
        // Still Loading with no bytes and the fetch no longer running means it ended with nothing
        // to decode.
        if (m_state == State::Loading && !m_fetch->isRunning()) {
            setState(State::Failed);
        }
        return;
    }
    const QSize bounds = deviceBounds();
    // Lets resizeEvent measure growth since this decode.
    m_decodedFor = bounds;
    const quint64 generation = ++m_generation;
    const QByteArray bytes = m_bytes;
    OffThread::run(
        this, [bytes, bounds] { return decode(bytes, bounds); },
        [this, generation](QImage image) { accept(generation, image); });
}

void ImagePreview::accept(quint64 generation, const QImage &image)
{
    if (generation != m_generation) {
        return;
    }
    if (image.isNull()) {
        // Dropped so a later resize does not decode the same bytes again.
        m_bytes.clear();
        setState(State::Failed);
        return;
    }
    m_image = image;
    setState(State::Shown);
    update();
}

void ImagePreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_busy->move(width() / 2 - m_busy->width() / 2, height() / 2 - m_busy->height() / 2);
    // Grown past what was decoded: decode again, sharper.
    if (m_state == State::Shown && !m_bytes.isEmpty() && m_image.size() != QSize()) {
        const QSize bounds = deviceBounds();
        // Example: decoded for 800x600, it decodes again once width passes 1000 or height passes
        // 750. Shrinking never does; painting scales down.
        if (bounds.width() > m_decodedFor.width() * 5 / 4 || bounds.height() > m_decodedFor.height() * 5 / 4) {
            decodeForSize();
        }
    }
}

void ImagePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (m_state == State::Failed) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(Metrics::kSmallText);
        painter.setFont(mono);
        painter.setPen(Palette::color(PaletteRole::SecondaryText, this));
        painter.drawText(area, Qt::AlignCenter, m_placeholder);
        return;
    }
    if (m_state != State::Shown || m_image.isNull()) {
        return;
    }
    const QSizeF logical = QSizeF(m_image.size()) / devicePixelRatioF();
    const QSizeF fitted = logical.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    // Shown at natural size when it fits, otherwise scaled down; never enlarged.
    const QSizeF shown = (logical.width() <= area.width() && logical.height() <= area.height()) ? logical : fitted;
    const QRectF target(area.left() + (area.width() - shown.width()) / 2,
                        area.top() + (area.height() - shown.height()) / 2, shown.width(), shown.height());
    QPainterPath clip;
    clip.addRoundedRect(target, kRadius, kRadius);
    // Saved and restored so the outline drawn next is not clipped.
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(target, m_image);
    painter.restore();
    painter.setPen(QPen(Palette::color(PaletteRole::FrameLine, this), 1));
    // Inset by half a pixel so the 1-pixel line falls on pixel centres inside the picture.
    painter.drawRoundedRect(target.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
