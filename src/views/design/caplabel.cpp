/*
 * Sets up a caption label in the system's fixed-width font at caption size, tracked by one pixel,
 * shown in capitals, and tied to the muted text role.
 */
#include "views/design/caplabel.h"

#include "views/design/metrics.h"
#include "views/design/rolecolour.h"

#include <QFontDatabase>

CapLabel::CapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(Metrics::kCaptionText);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    f.setCapitalization(QFont::AllUppercase);
    setFont(f);
    RoleColour::text(this, PaletteRole::MutedText);
}
