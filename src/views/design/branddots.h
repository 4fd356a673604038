#pragma once

#include "views/design/palette.h"

#include <QList>
#include <QWidget>

// The brand mark: a row of filled circles, one per colour, `size` wide each
// with `gap` between them. Colours are palette roles so the mark follows the
// appearance.
class BrandDots : public QWidget {
    Q_OBJECT
public:
    BrandDots(qreal size, qreal gap, QList<PaletteRole> colours, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Width of the row: n × size + (n − 1) × gap, 0 for no colours.
    static qreal rowWidth(qsizetype count, qreal size, qreal gap);

    qreal m_size;
    qreal m_gap;
    QList<PaletteRole> m_colours;
};
