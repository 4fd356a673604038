#include "caplabel.h"

#include "rolecolour.h"

CapLabel::CapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(11);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    f.setCapitalization(QFont::AllUppercase);
    setFont(f);
    RoleColour::text(this, PaletteRole::MutedText);
}
