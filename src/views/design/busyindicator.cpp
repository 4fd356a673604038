/*
 * Draws a faint full ring and a solid accent arc over it. With no fraction set, a looping
 * animation turns a 100° arc once every 900 ms. With a fraction, the arc shows that share and the
 * animation stops. Showing and hiding start and stop the animation, and setFraction starts it only
 * while the widget is visible.
 */
#include "views/design/busyindicator.h"

#include "views/design/palette.h"

#include <QPainter>
#include <QVariantAnimation>

BusyIndicator::BusyIndicator(int side, QWidget *parent)
    : QWidget(parent), m_side(side), m_spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("진행 중"));
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    // A loop count of −1 repeats the animation until it is stopped.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return QSize(m_side, m_side);
}

void BusyIndicator::setFraction(std::optional<double> fraction)
{
    if (fraction) {
        // Clamping happens before the comparison, so, for example, 1.3 after 1.0 counts as no
        // change and causes no repaint.
        fraction = qBound(0.0, *fraction, 1.0);
    }
    if (fraction == m_fraction) {
        return;
    }
    m_fraction = fraction;
    if (m_fraction) {
        m_spin->stop();
    } else if (isVisible()) {
        m_spin->start();
    }
    update();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_fraction) {
        m_spin->start();
    }
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the side, at least 1.5. A side of 16 gives 2, and a side of 8
    // gives 1.5.
    const qreal pen = qMax(1.5, m_side / 8.0);
    const QRectF ring = QRectF(0, 0, m_side, m_side)
                            .adjusted(pen, pen, -pen, -pen)
                            .translated((width() - m_side) / 2.0, (height() - m_side) / 2.0);
    QColor faint = Palette::color(PaletteRole::Accent, this);
    faint.setAlphaF(0.2f);
    painter.setPen(QPen(faint, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::color(PaletteRole::Accent, this), pen, Qt::SolidLine, Qt::RoundCap));
    if (m_fraction) {
        // Clockwise from the top, as far as the share done.
        painter.drawArc(ring, 90 * 16, -int(*m_fraction * 360 * 16));
    } else {
        // Qt arc angles are in sixteenths of a degree, with positive meaning anticlockwise. A
        // growing m_angle therefore moves the arc's start clockwise.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }
}
