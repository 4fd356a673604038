#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QPainter;

// One screen of the area picker: the screen as it was when the picker
// opened (a still picture, so nothing moves under the user's drag), dimmed
// except for the rectangle being dragged, whose size in pixels is shown
// beside it. The rectangle is kept in the picture's own pixels, so a scaled
// screen gives the pixels the user saw, not its logical size.
class AreaPickerWindow : public QWidget {
    Q_OBJECT
public:
    // `frozen` carries the screen's device pixel ratio; `screenGeometry` is
    // where the window goes, in the desktop's logical coordinates.
    AreaPickerWindow(QPixmap frozen, QRect screenGeometry, QWidget *parent = nullptr);

    // The dragged rectangle in the picture's pixels; empty before a drag.
    QRect selectionInPixels() const;
    void clearSelection();
    // The dragged rectangle's pixels, or the whole screen without one.
    QImage selectedImage() const;

Q_SIGNALS:
    void dragStarted();
    // The mouse let go of a rectangle at least a pixel wide and high.
    void released();
    // Return or Enter.
    void confirmed();
    // Escape or the right button.
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintSizeLabel(QPainter &painter, const QRectF &selection, const QSize &pixels);
    // Light text on a dark rounded box, readable over any screen.
    static void paintTag(QPainter &painter, const QRectF &box, const QString &text, qreal radius);

    QPixmap m_frozen;
    QPointF m_anchor;
    QPointF m_current;
    bool m_dragging = false;
    bool m_hasSelection = false;
};
