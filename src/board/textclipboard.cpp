/*
 * Supplies the process-wide clipboard writer behind TextClipboard::system(), which puts text on
 * the system clipboard only while a GUI application is running.
 */
#include "textclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
class SystemTextClipboard final : public TextClipboard {
public:
    void writeText(const QString &text) override
    {
        // A console QCoreApplication has no clipboard, so the write is skipped.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setText(text, QClipboard::Clipboard);
    }
};
} // namespace

TextClipboard &TextClipboard::system()
{
    static SystemTextClipboard clipboard;
    return clipboard;
}
