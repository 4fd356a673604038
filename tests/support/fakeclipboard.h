#pragma once

#include "common/textclipboard.h"

#include <QStringList>

// Keeps what would have gone to the clipboard.
class FakeClipboard final : public TextClipboard {
public:
    QStringList written;
    QList<QUrl> links;
    bool writable = true;  // false: as on Wayland with no window of ours in focus
    void writeText(const QString &text) override { written << text; }
    void writeLink(const QUrl &url) override { links << url; }
    bool isWritableNow() const override { return writable; }
};
