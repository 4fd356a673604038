/*
 * Helpers that build the program's common labels and hairline, each tied to a palette role so the
 * text keeps following light and dark.
 */
#include "views/design/labels.h"

#include "views/design/metrics.h"
#include "views/design/rolecolour.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>

namespace Labels {

QLabel *text(const QString &text, int pixels, QFont::Weight weight, PaletteRole role, Face face)
{
    auto *label = new QLabel(text);
    // Labels show titles, names and messages from the server: never markup.
    label->setTextFormat(Qt::PlainText);
    // The fixed face starts from the system's fixed-width font; otherwise the label's own default
    // font is kept. In both cases only the size and weight are then set.
    QFont font = face == Face::Fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    RoleColour::text(label, role);
    return label;
}

QLabel *caption(const QString &text, PaletteRole role)
{
    QLabel *label = Labels::text(text, Metrics::kCaptionText, QFont::Normal, role);
    // Captions wrap, so long messages grow in height instead of widening their window.
    label->setWordWrap(true);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    RoleColour::text(line, PaletteRole::Hairline);
    return line;
}

}  // namespace Labels
