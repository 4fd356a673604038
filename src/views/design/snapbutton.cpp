/*
 * Draws a chromeless push button whose label shrinks and fades with a press amount between 0 and
 * 1. The pressed and released signals call pressAnimate, which eases that amount over a
 * QVariantAnimation. Each animation step stores the amount and repaints. paintEvent turns the
 * amount into a scale and an opacity, applies them, and calls the virtual paintContent so
 * subclasses draw under the same transform. It then draws the focus frame without the transform.
 */
#include "views/design/snapbutton.h"

#include "views/design/motion.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVariantAnimation>

namespace {
// The room round the label, both sides together.
constexpr int kLabelPadding = 4;
}  // namespace

SnapButton::SnapButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_animation(new QVariantAnimation(this))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    m_animation->setDuration(Motion::kPressMs);
    m_animation->setEasingCurve(Motion::easeOut());
    // Each eased value becomes m_pressAmount, which scale() and contentOpacity() read on the next
    // paint.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressAmount = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { pressAnimate(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressAnimate(false); });
}

void SnapButton::setTextRole(PaletteRole role)
{
    m_textRole = role;
    update();
}

void SnapButton::pressAnimate(bool down)
{
    // Stopping and restarting from the current amount lets a release during the shrink reverse
    // from where it reached. For example, a release at 0.4 animates 0.4 to 0 with no jump to 1.
    m_animation->stop();
    m_animation->setStartValue(m_pressAmount);
    m_animation->setEndValue(down ? 1.0 : 0.0);
    m_animation->start();
}

QSize SnapButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The padding is the total for both sides. A label 60 wide and 16 tall gives a hint of 64 by
    // 20.
    return QSize(metrics.horizontalAdvance(text()) + kLabelPadding, metrics.height() + kLabelPadding);
}

void SnapButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Translate, scale, translate back scales about the centre. At full press the scale is 0.97,
    // so 100 px of content draws 97 px wide, still centred.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    // When disabled and fully pressed this gives 0.92 × 0.6 = 0.552.
    painter.setOpacity(contentOpacity() * (isEnabled() ? 1.0 : 0.6));
    paintContent(painter, rect());
    // The focus frame is drawn at full size and full opacity, outside the press effect.
    painter.resetTransform();
    painter.setOpacity(1.0);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void SnapButton::paintContent(QPainter &painter, const QRect &rect)
{
    painter.setPen(Palette::color(m_textRole, this));
    painter.setFont(font());
    painter.drawText(rect, Qt::AlignCenter, text());
}
