#pragma once

#include "common/textclipboard.h"

#include <QStringList>

// Keeps what would have gone to the clipboard.
class FakeClipboard final : public TextClipboard {
public:
    QStringList written;
    void writeText(const QString &text) override { written << text; }
};
