#include "views/design/caplabel.h"

#include <QFontDatabase>

#include "views/design/rolecolour.h"

CapLabel::CapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(11);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    f.setCapitalization(QFont::AllUppercase);
    setFont(f);
    RoleColour::text(this, PaletteRole::MutedText);
}
