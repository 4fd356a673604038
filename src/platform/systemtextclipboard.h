#pragma once

#include "common/textclipboard.h"

// The desktop clipboard of the running QGuiApplication; does nothing without
// one, as in the terminal program.
class SystemTextClipboard final : public TextClipboard {
public:
    void writeText(const QString &text) override;
    void writeLink(const QUrl &url) override;
    bool isWritableNow() const override;
};
