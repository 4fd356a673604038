#pragma once

#include <QString>
#include <QUrl>

// Where copied text goes: the desktop's clipboard, or a fake in tests.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // Clears the clipboard, then puts `text` on it as plain text.
    virtual void writeText(const QString &text) = 0;
    // Clears the clipboard, then puts `url` on it both as a link and as its text.
    virtual void writeLink(const QUrl &url) = 0;
    // Whether a write now reaches the clipboard. Wayland gives the clipboard
    // only to the program with the keyboard focus: a write from a program
    // working in the background is dropped there without a word.
    virtual bool isWritableNow() const { return true; }
};
