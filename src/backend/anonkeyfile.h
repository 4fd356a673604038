#pragma once

#include <QDateTime>
#include <QString>

// The anon key a local backend writes into its data folder, read when a
// request needs it rather than once at start: the backend may start after the
// program (a login session starts both), and a new data folder brings a new key.
class AnonKeyFile {
public:
    explicit AnonKeyFile(QString path);

    const QString &path() const { return m_path; }
    // The key, read again whenever the file's time or size changed; empty
    // while there is no file.
    QString key();

private:
    QString m_path;
    QDateTime m_modified;
    qint64 m_size = -1;
    QString m_key;
};
