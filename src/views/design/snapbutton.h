#pragma once

#include "views/design/palette.h"

#include <QPushButton>

class QVariantAnimation;

// A button without chrome: its label only, which shrinks to 97 % and fades to
// 92 % while pressed and comes back when released, both eased over the press
// animation. Used for the text links of the forms and, through AccentButton,
// for the filled buttons. The label colour is a palette role, so it follows
// light and dark.
class SnapButton : public QPushButton {
    Q_OBJECT
public:
    explicit SnapButton(const QString &text, QWidget *parent = nullptr);

    void setTextRole(PaletteRole role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the label (and what a subclass adds) with the press transform applied.
    virtual void paintContent(QPainter &painter, const QRect &rect);
    void pressAnimate(bool down);

private:
    qreal scale() const { return 1.0 - 0.03 * m_pressAmount; }
    qreal contentOpacity() const { return 1.0 - 0.08 * m_pressAmount; }

    PaletteRole m_textRole = PaletteRole::Accent;
    // 0 released, 1 fully pressed; animated between the two.
    qreal m_pressAmount = 0;
    QVariantAnimation *m_animation;
};
