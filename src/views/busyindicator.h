#pragma once

#include <QWidget>

class QVariantAnimation;

// The small indeterminate progress mark: an accent arc turning while it is
// shown. It animates only while visible, so a hidden window costs nothing.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int side = 16, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_side;
    int m_angle = 0;
    QVariantAnimation *m_spin;
};
