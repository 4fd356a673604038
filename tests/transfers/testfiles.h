#pragma once

#include "transfers/dropitem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// Writes `bytes` to `name` in `dir` and returns the file's URL; a fixture
// that cannot be written stops the test program.
inline QUrl writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file");
    return QUrl::fromLocalFile(f.fileName());
}

// The same, as the queued item of that file.
inline DropItem writeDropItem(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return *DropItem::fromUrl(writeTestFile(dir, name, bytes));
}
