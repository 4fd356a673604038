#include "views/viewer/monotextview.h"

#include <QFontDatabase>

MonoTextView::MonoTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    setFont(mono);
    document()->setDocumentMargin(16);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("내용"));
}
