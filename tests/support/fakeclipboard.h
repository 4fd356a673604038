#pragma once

#include "common/textclipboard.h"

#include <QStringList>

// Keeps what would have gone to the clipboard.
class FakeClipboard final : public TextClipboard {
public:
    QStringList written;
    QList<QUrl> links;
    void writeText(const QString &text) override { written << text; }
    void writeLink(const QUrl &url) override { links << url; }
};
