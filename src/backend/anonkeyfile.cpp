#include "anonkeyfile.h"

#include <QFile>
#include <QFileInfo>

AnonKeyFile::AnonKeyFile(QString path) : m_path(std::move(path)) { }

QString AnonKeyFile::key()
{
    const QFileInfo info(m_path);
    if (!info.exists()) {
        m_key.clear();
        m_size = -1;
        return {};
    }
    if (info.size() == m_size && info.lastModified() == m_modified)
        return m_key;
    QFile file(m_path);
    // A key is a few hundred bytes; more is not a key file.
    if (!file.open(QIODevice::ReadOnly) || info.size() > 4096)
        return {};
    m_key = QString::fromLatin1(file.readAll()).trimmed();
    m_size = info.size();
    m_modified = info.lastModified();
    return m_key;
}
