#pragma once

#include <QString>

// Where copied text goes: the desktop's clipboard, or a fake in tests.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    // Clears the clipboard, then puts `text` on it as plain text.
    virtual void writeText(const QString &text) = 0;
};
