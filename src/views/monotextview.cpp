/*
 * Read-only plain-text view, selectable by mouse and keyboard, in a 13-pixel monospace font with a
 * 16-pixel document margin and no frame.
 */
#include "monotextview.h"

#include "common/texts.h"

MonoTextView::MonoTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    setFont(mono);
    document()->setDocumentMargin(16);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(cvTr("내용"));
}
