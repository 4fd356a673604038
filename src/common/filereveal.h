#pragma once

#include <QString>

// Shows a file selected in the user's file manager.
class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void reveal(const QString &filePath) = 0;
};
