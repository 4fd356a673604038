/*
 * Sets up a read-only, frameless plain-text view in the system's fixed-width font at body size,
 * selectable by mouse and keyboard, with the edge margin.
 */
#include "views/viewer/monotextview.h"

#include "views/design/metrics.h"

#include <QFontDatabase>

MonoTextView::MonoTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Metrics::kBodyText);
    setFont(mono);
    document()->setDocumentMargin(Metrics::kEdge);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(tr("내용"));
}
