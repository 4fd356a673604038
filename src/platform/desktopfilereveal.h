#pragma once

#include "filereveal.h"

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// to show the file selected; when no file manager answers, opens the folder
// that holds it.
class DesktopFileReveal final : public FileReveal {
public:
    void reveal(const QString &filePath) override;
};
