#pragma once

#include "common/filereveal.h"

#include <QObject>

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// to show the file selected; when no file manager answers, opens the folder
// that holds it.
class DesktopFileReveal final : public QObject, public FileReveal {
    Q_OBJECT
public:
    using QObject::QObject;
    void reveal(const QString &filePath) override;

Q_SIGNALS:
    // The request has had its answer: the file manager showed the file, or
    // the folder was opened instead.
    void settled(const QString &filePath, bool shownByFileManager);
};
