/*
 * Shows one screen's frozen picture over the whole screen and lets the user drag a rectangle on
 * it. The anchor and current point are kept in logical window coordinates and turned into the
 * picture's pixels by selectionInPixels, which painting, the release check and selectedImage all
 * go through. The signals tell the owning picker that a drag started, a drag finished, Return or
 * Enter was pressed, or the pick was cancelled.
 */
#include "views/capture/areapickerwindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kShade(0, 0, 0, 110);
const QColor kFrame(255, 255, 255);
const QColor kTag(20, 20, 20, 215);
// The hint at the top of the screen: the room around its text, its distance
// from the top and its corners.
constexpr QMargins kHintPadding(12, 8, 12, 8);
constexpr qreal kHintTop = 24;
constexpr qreal kHintRadius = 6;
// The size beside the rectangle: the room around its text, its distance from
// the rectangle and its corners.
constexpr QMargins kSizePadding(6, 3, 6, 3);
constexpr qreal kSizeGap = 6;
constexpr qreal kSizeRadius = 4;
}  // namespace

// The window is frameless, kept above other windows and outside the window manager, so it covers
// the whole screen. WA_OpaquePaintEvent fits because each paint draws the full picture first.
AreaPickerWindow::AreaPickerWindow(QPixmap frozen, QRect screenGeometry, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_frozen(std::move(frozen))
{
    setWindowTitle(tr("스크린샷 영역 선택"));
    setAccessibleName(tr("스크린샷 영역 선택"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    setGeometry(screenGeometry);
}

QRect AreaPickerWindow::selectionInPixels() const
{
    if (!m_hasSelection) {
        return QRect();
    }
    const qreal ratio = m_frozen.devicePixelRatio();
    // Example: at ratio 2, anchor (10, 10) and current (5, 30) give a = (20, 20) and b = (10, 60).
    // The rectangle is then at (10, 20), 10 by 40 pixels, whichever way the drag went.
    const QPoint a = (m_anchor * ratio).toPoint();
    const QPoint b = (m_current * ratio).toPoint();
    const QRect rect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
    // A drag carried past the window's edge is cut to the picture.
    return rect.intersected(QRect(QPoint(0, 0), m_frozen.size()));
}

void AreaPickerWindow::clearSelection()
{
    m_hasSelection = false;
    m_dragging = false;
    update();
}

QImage AreaPickerWindow::selectedImage() const
{
    QImage picture = m_frozen.toImage();
    // With the ratio at 1, the copy rectangle counts raw pixels and the image comes back at its
    // full pixel size.
    picture.setDevicePixelRatio(1);
    const QRect rect = selectionInPixels();
    return rect.isEmpty() ? picture : picture.copy(rect);
}

void AreaPickerWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), m_frozen);
    const QRect pixels = selectionInPixels();
    const qreal ratio = m_frozen.devicePixelRatio();
    // Converted back from pixels to logical coordinates, so the hole and the frame match what
    // selectionInPixels would copy.
    const QRectF selection(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);

    QPainterPath shade;
    shade.addRect(QRectF(rect()));
    if (!pixels.isEmpty()) {
        QPainterPath hole;
        hole.addRect(selection);
        shade = shade.subtracted(hole);
    }
    painter.fillPath(shade, kShade);

    if (pixels.isEmpty()) {
        // What to do, once, at the top of the screen.
        const QString hint = tr("끌어서 영역을 고르세요 · Enter 화면 전체 · Esc 취소");
        const QRectF tag = painter.fontMetrics().boundingRect(hint).marginsAdded(kHintPadding);
        paintTag(painter, QRectF(QPointF((width() - tag.width()) / 2, kHintTop), tag.size()), hint, kHintRadius);
        return;
    }
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(Qt::NoBrush);
    // Widened by half a pixel so the 1-pixel frame runs around the hole rather than through the
    // chosen pixels.
    painter.drawRect(selection.adjusted(-0.5, -0.5, 0.5, 0.5));
    paintSizeLabel(painter, selection, pixels.size());
}

void AreaPickerWindow::paintSizeLabel(QPainter &painter, const QRectF &selection, const QSize &pixels)
{
    const QString text = QStringLiteral("%1 \u00D7 %2").arg(pixels.width()).arg(pixels.height());
    const QRectF tag = painter.fontMetrics().boundingRect(text).marginsAdded(kSizePadding);
    // Below the rectangle's lower right corner, or inside it at the screen's edge.
    QPointF at(selection.right() - tag.width(), selection.bottom() + kSizeGap);
    // Example: with the rectangle's bottom at 1070 on a 1080-high window and a 20-high tag, 1070 +
    // 6 + 20 passes 1080, so the tag moves up to 1044, inside the rectangle.
    if (at.y() + tag.height() > height()) {
        at.setY(selection.bottom() - tag.height() - kSizeGap);
    }
    // Keeps the tag on screen when it is wider than the room to the left of the rectangle's right
    // edge.
    at.setX(std::max<qreal>(at.x(), 0));
    paintTag(painter, QRectF(at, tag.size()), text, kSizeRadius);
}

void AreaPickerWindow::paintTag(QPainter &painter, const QRectF &box, const QString &text, qreal radius)
{
    // Antialiasing is for the rounded corners, and it stays on for whatever this painter draws
    // afterwards.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTag);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(kFrame);
    painter.drawText(box, Qt::AlignCenter, text);
}

void AreaPickerWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT cancelled();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Each press starts a new rectangle, and dragStarted lets the picker clear the selections on
    // the other screens.
    m_anchor = event->position();
    m_current = m_anchor;
    m_dragging = true;
    m_hasSelection = true;
    Q_EMIT dragStarted();
    update();
}

void AreaPickerWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        return;
    }
    m_current = event->position();
    update();
}

void AreaPickerWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        return;
    }
    m_current = event->position();
    m_dragging = false;
    const QRect pixels = selectionInPixels();
    if (pixels.width() < 1 || pixels.height() < 1) {
        // A click without a drag chooses nothing; the picker stays.
        clearSelection();
        return;
    }
    update();
    Q_EMIT released();
}

void AreaPickerWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT confirmed();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
