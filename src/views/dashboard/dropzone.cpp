/*
 * Paints the dashed drop box and turns clicks, keys and drops into clicked and filesDropped. A
 * drag is accepted on entry only when localFiles finds at least one local URL; that sets the
 * targeted flag, so the border repaints in the accent colour. Leaving the box or dropping clears
 * the flag again. A focus ring is drawn only when focus arrived by Tab, Backtab or a shortcut, as
 * recorded in focusInEvent.
 */
#include "views/dashboard/dropzone.h"

#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/symbols.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

// As wide as the dashboard between its edges (360 - 2 x 16), and this high.
constexpr QSize kPreferredSize {328, 88};

}  // namespace

DropZone::DropZone(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    // Only the height is fixed; the width follows the layout, with sizeHint giving the preferred
    // 328.
    setFixedHeight(kPreferredSize.height());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("파일을 끌어다 놓거나 클릭해서 선택"));
    setAccessibleDescription(tr("파일 업로드…"));
}

QSize DropZone::sizeHint() const
{
    return kPreferredSize;
}

QList<QUrl> DropZone::localFiles(const QMimeData *data)
{
    QList<QUrl> files;
    // Null data or data without URLs gives an empty list. Non-local URLs, such as web links, are
    // skipped.
    if (!data || !data->hasUrls()) {
        return files;
    }
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    return files;
}

void DropZone::setTargeted(bool targeted)
{
    // Repaints only when the flag actually changes, since drag events repeat.
    if (m_targeted != targeted) {
        m_targeted = targeted;
        update();
    }
}

void DropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the box: half the line width in from each edge.
    const qreal line = 1.5;
    QPainterPath shape;
    // With a 1.5 px line, each edge moves in by 0.75 px, so the outer edge of the stroke lies on
    // the widget's edge instead of being clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 14, 14);
    QPen pen(Palette::color(m_targeted ? PaletteRole::Accent : PaletteRole::Hairline, this), line);
    // 6 / 1.5 = 4 line widths, which gives 6 px dashes with 6 px gaps.
    pen.setDashPattern({6 / line, 6 / line});  // dash lengths are in line widths
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(shape);
    if (hasFocus() && m_keyboardFocus) {
        QPen focus(Palette::color(PaletteRole::Accent, this), 1);
        painter.setPen(focus);
        // The ring is inset 3 px with radius 11, so it sits inside the dashed border's 14 px
        // corners.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 11, 11);
    }

    const QColor secondary = Palette::color(PaletteRole::SecondaryText, this);
    QFont caption = font();
    caption.setPixelSize(Metrics::kSmallText);
    const QFontMetrics metrics(caption);
    const int iconSide = 20;
    const int block = iconSide + 4 + metrics.height();
    // The icon, a 4 px gap and one text line are centred as one block. With a text height of 16,
    // the block is 40 and top is (88 - 40) / 2 = 24.
    const int top = (height() - block) / 2;
    const QRect iconRect(width() / 2 - iconSide / 2, top, iconSide, iconSide);
    painter.drawPixmap(
        iconRect,
        Symbols::bundled(Symbol::UploadFile, secondary).pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    painter.setFont(caption);
    painter.setPen(secondary);
    painter.drawText(QRect(0, top + iconSide + 4, width(), metrics.height()), Qt::AlignCenter,
                     tr("파일을 끌어다 놓거나 클릭해서 선택"));
}

void DropZone::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    update();
}

void DropZone::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

void DropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that moves off the box before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}

void DropZone::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Space act like a click; other keys go on to the base handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setTargeted(true);
    } else {
        event->ignore();
    }
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setTargeted(false);
}

void DropZone::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    const QList<QUrl> files = localFiles(event->mimeData());
    // The drop is accepted as a copy even when it carries no local files, but filesDropped fires
    // only for a non-empty list.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!files.isEmpty()) {
        Q_EMIT filesDropped(files);
    }
}
