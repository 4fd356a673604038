#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QWidget>

class BusyIndicator;
class PreviewFetch;
class QNetworkAccessManager;

// A card's image in the viewer: fetched from its file address, decoded on a
// worker thread at the size it is shown (a large photo is never held at
// full size, and the window never waits for it), kept at its aspect ratio
// in a rounded, outlined frame. While it loads a spinner turns; what cannot
// be fetched or is not an image shows the placeholder, and so does a fetch
// that stops moving for as long as a download may (a body that never ends
// does not keep the spinner turning).
class ImagePreview : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Shown, Failed };

    // Bytes beyond this are not an image anyone previews; the fetch stops.
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
    // The most pixels of a picture whose format cannot be read scaled (BMP,
    // GIF, ICO, PPM: read whole, then scaled): a run-length BMP of 270 KiB at
    // the image reader's own limit grew the program by 192 MiB; at this bound
    // it grows by 69 MiB. PNG, JPEG and SVG are read at the size shown,
    // whatever their size.
    static constexpr qint64 kMaxWholePixels = 12'000'000;

    ImagePreview(QNetworkAccessManager *network, QWidget *parent = nullptr);
    ~ImagePreview() override;

    // Shows the image at `url` (http or https only), `placeholderText` when it
    // cannot be shown.
    void show(const QUrl &url, const QString &placeholderText);
    void clear();

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

    // Decodes `bytes` to fit within `bounds` (device pixels), never larger
    // than the image itself; a null image when the bytes are not an image, or
    // one too large to read whole that would have to be.
    static QImage decode(const QByteArray &bytes, const QSize &bounds);

Q_SIGNALS:
    void stateChanged(State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onFetched(const QByteArray &bytes);
    void decodeForSize();
    void accept(quint64 generation, const QImage &image);
    void setState(State state);
    QSize deviceBounds() const;

    PreviewFetch *m_fetch;
    BusyIndicator *m_busy;
    QString m_placeholder;
    QByteArray m_bytes;
    QImage m_image;
    QSize m_decodedFor;
    State m_state = State::Empty;
    quint64 m_generation = 0;
};
