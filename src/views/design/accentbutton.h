#pragma once

#include "views/design/snapbutton.h"

// The filled call-to-action button: an optional symbol and the title in white
// on the accent colour, a rounded rectangle as wide as its row and 54 high.
class AccentButton : public SnapButton {
    Q_OBJECT
public:
    explicit AccentButton(const QString &title, const QIcon &icon = QIcon(), QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRect &rect) override;
};
