#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

// The small progress mark: an accent arc turning while it is shown, or the
// share done once a fraction is known. It animates only while visible and
// turning, so a hidden window costs nothing.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int side = 16, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // The share done, 0 to 1; none turns the arc as an indeterminate mark.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_side;
    int m_angle = 0;
    std::optional<double> m_fraction;
    QVariantAnimation *m_spin;
};
