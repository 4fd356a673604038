#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <optional>

class Clock;

// Where clipboard images wait for their upload: one folder
// ("corvane-clipboard" under the user's runtime folder), each image a PNG named
// "클립보드 이미지 <milliseconds since 1970>.png" so two images a moment apart
// never share a name. Before each new image, files older than a day go.
class ClipboardImageFolder {
public:
    static constexpr qint64 kKeepSeconds = 86'400;

    ClipboardImageFolder(QString path, Clock *clock);
    static QString defaultPath();

    QString path() const { return m_path; }
    QString fileNameAt(const QDateTime &instant) const;

    // Removes every entry modified before now minus a day. Entries whose date
    // cannot be read, and failures to list or remove, are passed over.
    void clean() const;
    // Cleans, then writes `png` under a fresh name. The file's path, or none
    // when the folder or the file could not be written.
    std::optional<QString> save(const QByteArray &png) const;
    // The same under a name of the caller's (a screenshot's), kept apart from
    // a file of that name already waiting by " (2)", " (3)", ...
    std::optional<QString> save(const QByteArray &png, const QString &fileName) const;

private:
    QString m_path;
    Clock *m_clock;

    // Its texts' context in the catalogues.
    Q_DECLARE_TR_FUNCTIONS(ClipboardImageFolder)
};
