/*
 * Shows a PDF one page at a time: a canvas painted through the event filter, with previous/next
 * buttons, a page counter and Page Up/Down shortcuts below it. show() clears, keeps the bytes and
 * asks PdfPageRenderer for page 0 at the canvas's size in device pixels. The rendered signal lands
 * in accept, which keeps the image and learns the page count. On a null image it drops the bytes
 * and fails instead. step() moves within the known page count and asks for that page, and a canvas
 * grown by more than a quarter is rendered again.
 */
#include "views/viewer/pdfpreview.h"

#include "views/design/metrics.h"
#include "views/design/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The page stands as far in as the header's text.
constexpr int kPadding = Metrics::kEdge;

}  // namespace

PdfPreview::PdfPreview(const QString &renderer, QWidget *parent)
    : QWidget(parent),
      m_renderer(new PdfPageRenderer(renderer, this)),
      m_canvas(new QWidget),
      m_previous(new QPushButton(tr("이전 페이지"))),
      m_next(new QPushButton(tr("다음 페이지"))),
      m_indicator(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kTightGap);
    // Stretch 1 gives the canvas all spare height; the controls row keeps its natural height.
    column->addWidget(m_canvas, 1);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(kPadding, 0, kPadding, 0);
    controls->addStretch();
    controls->addWidget(m_previous);
    m_indicator->setTextFormat(Qt::PlainText);
    m_indicator->setAlignment(Qt::AlignCenter);
    m_indicator->setMinimumWidth(64);
    controls->addWidget(m_indicator);
    controls->addWidget(m_next);
    controls->addStretch();
    column->addLayout(controls);
    m_previous->setAccessibleName(m_previous->text());
    m_next->setAccessibleName(m_next->text());
    for (QPushButton *button : {m_previous, m_next}) {
        // Pressing Enter elsewhere in the window never clicks these buttons.
        button->setAutoDefault(false);
    }
    // The canvas is resized and painted through eventFilter rather than a subclass.
    m_canvas->installEventFilter(this);
    m_canvas->setMinimumSize(80, 80);

    connect(m_renderer, &PdfPageRenderer::rendered, this, &PdfPreview::accept);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(+1); });
    // Wherever the focus is in the window, as the arrow keys step the cards.
    auto *pageUp = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    auto *pageDown = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(pageUp, &QShortcut::activated, this, [this] { step(-1); });
    connect(pageDown, &QShortcut::activated, this, [this] { step(+1); });
    // Starts with the controls hidden, as no page count is known yet.
    refreshControls();

    // The parts by name, as tools that look the window over (its tests
    // among them) find them.
    m_previous->setObjectName(QStringLiteral("previousPageButton"));
    m_next->setObjectName(QStringLiteral("nextPageButton"));
    m_indicator->setObjectName(QStringLiteral("indicator"));
    m_renderer->setObjectName(QStringLiteral("pageRenderer"));
    m_canvas->setObjectName(QStringLiteral("canvas"));
}

void PdfPreview::setState(State state)
{
    if (m_state != state) {
        m_state = state;
        refreshControls();
        m_canvas->update();
        Q_EMIT stateChanged(state);
    }
}

void PdfPreview::clear()
{
    // A page still coming for an earlier file never arrives.
    m_renderer->stop();
    m_bytes.clear();
    m_image = QImage();
    m_renderedFor = QSize();
    m_page = 0;
    m_pageCount = 0;
    setState(State::Empty);
    // Called again because setState does nothing when the state was already Empty, yet the page
    // and count have just been reset.
    refreshControls();
}

void PdfPreview::show(const QByteArray &bytes)
{
    clear();
    m_bytes = bytes;
    setState(State::Loading);
    renderPage();
}

void PdfPreview::step(int offset)
{
    const int target = m_page + offset;
    // Until the first page arrives the count is 0, so nothing steps. Example: with 3 pages, on
    // index 2, +1 gives 3 and is ignored.
    if (m_state == State::Empty || m_state == State::Failed || target < 0 || target >= m_pageCount) {
        return;
    }
    m_page = target;
    // The counter moves at once; the old page stays drawn until the new one arrives.
    refreshControls();
    renderPage();
}

QSize PdfPreview::deviceBounds() const
{
    const QRect area = m_canvas->rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    return area.size().expandedTo(QSize(1, 1)) * devicePixelRatioF();
}

void PdfPreview::renderPage()
{
    // Empty after clear or a failure, so nothing is asked for.
    if (m_bytes.isEmpty()) {
        return;
    }
    const QSize bounds = deviceBounds();
    m_renderedFor = bounds;
    // The page asked for before, if it is still coming, is not wanted now.
    m_renderer->render(m_bytes, m_page, bounds);
}

void PdfPreview::accept(const Page &page)
{
    // Any failure of the helper, for any page, fails the whole file.
    if (page.image.isNull()) {
        m_bytes.clear();
        m_image = QImage();
        setState(State::Failed);
        return;
    }
    m_image = page.image;
    // Example: a 1600x2000 image at ratio 2 has a device-independent size of 800x1000 in
    // eventFilter.
    m_image.setDevicePixelRatio(devicePixelRatioF());
    m_pageCount = page.pageCount;
    setState(State::Shown);
    // Needed even when the state stays Shown, as after a step, since setState then skips it.
    refreshControls();
    m_canvas->update();
}

void PdfPreview::refreshControls()
{
    const bool open = m_pageCount > 0 && m_state != State::Failed;
    m_previous->setEnabled(open && m_page > 0);
    m_next->setEnabled(open && m_page + 1 < m_pageCount);
    // Pages count from one: index 0 of 5 shows "1 / 5".
    m_indicator->setText(open ? QStringLiteral("%1 / %2").arg(m_page + 1).arg(m_pageCount) : QString());
    m_indicator->setAccessibleName(m_indicator->text());
    for (QWidget *control :
         {static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_indicator)}) {
        control->setVisible(open);
    }
}

bool PdfPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_canvas) {
        return false;
    }
    if (event->type() == QEvent::Resize && m_state == State::Shown) {
        // Grown well past what was rendered: render again, sharper.
        const QSize bounds = deviceBounds();
        // Example: rendered for 800x1000, it renders again once width passes 1000 or height passes
        // 1250.
        if (bounds.width() > m_renderedFor.width() * 5 / 4 || bounds.height() > m_renderedFor.height() * 5 / 4) {
            renderPage();
        }
        return false;
    }
    // Other events, and painting with no page yet, go to the canvas as usual.
    if (event->type() != QEvent::Paint || m_image.isNull()) {
        return false;
    }
    QPainter painter(m_canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = m_canvas->rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QSizeF logical = m_image.deviceIndependentSize();
    const QSizeF shown = logical.width() <= area.width() && logical.height() <= area.height()
        ? logical
        : logical.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - shown.width()) / 2,
                        area.top() + (area.height() - shown.height()) / 2, shown.width(), shown.height());
    // Pages are drawn on white whatever the theme, as on paper.
    painter.fillRect(target, Qt::white);
    painter.drawImage(target, m_image);
    painter.setPen(QPen(Palette::color(PaletteRole::FrameLine, this), 1));
    // Grown by half a pixel so the line lies just outside the page.
    painter.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
    // The canvas's own paint is skipped.
    return true;
}
