#pragma once

#include <QString>

// Shows a file selected in the user's file manager.
class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void reveal(const QString &filePath) = 0;

    // The desktop's file manager (DesktopFileReveal), for the whole process.
    static FileReveal &desktop();
};
