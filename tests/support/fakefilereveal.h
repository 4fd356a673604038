#pragma once

#include "common/filereveal.h"

#include <QStringList>

// Records what would have been shown in the file manager.
class FakeFileReveal final : public FileReveal {
public:
    void reveal(const QString &filePath) override { revealed.append(filePath); }
    QStringList revealed;
};
