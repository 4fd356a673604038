/*
 * Writes clipboard images as PNG files into one folder and prunes old entries from it. Each save
 * first deletes entries older than kKeepSeconds by the injected clock, then creates the folder
 * with owner-only permissions. It then picks a free name and writes through QSaveFile.
 */
#include "clipboardimagefolder.h"

#include "common/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

ClipboardImageFolder::ClipboardImageFolder(QString path, Clock *clock) : m_path(std::move(path)), m_clock(clock) { }

QString ClipboardImageFolder::defaultPath()
{
    // The user's own runtime folder (0700, never shared), not the common
    // temporary folder, where other users could read the images or plant the
    // folder first.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("corvane-clipboard"));
}

QString ClipboardImageFolder::fileNameAt(const QDateTime &instant) const
{
    // The name is the translated prefix, a space and the instant in milliseconds since the epoch.
    // Two saves in the same millisecond share a name, so the second gets a counter.
    return tr("클립보드 이미지") + QLatin1Char(' ') + QString::number(instant.toMSecsSinceEpoch())
        + QStringLiteral(".png");
}

void ClipboardImageFolder::clean() const
{
    const QDateTime cutoff = m_clock->now().addSecs(-kKeepSeconds);
    const QDir dir(m_path);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QDateTime modified = entry.fileTime(QFileDevice::FileModificationTime);
        if (!modified.isValid() || modified >= cutoff) {
            continue;
        }
        // A symbolic link is removed itself, not followed into.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

std::optional<QString> ClipboardImageFolder::save(const QByteArray &png) const
{
    return save(png, fileNameAt(m_clock->now()));
}

std::optional<QString> ClipboardImageFolder::save(const QByteArray &png, const QString &fileName) const
{
    clean();
    QDir().mkpath(m_path);
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir dir(m_path);
    QString filePath = dir.filePath(fileName);
    const QFileInfo name(fileName);
    // Taken names get a counter: x.png becomes x (2).png, then x (3).png.
    for (int n = 2; QFileInfo::exists(filePath); ++n) {
        filePath = dir.filePath(QStringLiteral("%1 (%2).%3").arg(name.completeBaseName()).arg(n).arg(name.suffix()));
    }
    QSaveFile file(filePath);
    // An open, short-write or commit failure gives nullopt, and QSaveFile leaves no partial file
    // at filePath.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return std::nullopt;
    }
    return filePath;
}
