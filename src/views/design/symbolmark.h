#pragma once

#include "views/design/palette.h"
#include "views/design/symbols.h"

#include <QLabel>

// A symbol shown on its own (the viewer's trash and lock, the upload sheet's
// done mark), tinted with a colour of the widget's palette when it is painted,
// so it follows a change between light and dark.
class SymbolMark : public QLabel {
    Q_OBJECT
public:
    SymbolMark(Symbol symbol, PaletteRole role, int side, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_side, m_side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    PaletteRole m_role;
    int m_side;
};
