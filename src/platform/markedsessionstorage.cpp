/*
 * Wraps another SessionStorage and keeps a newline-separated list of key names in a marker file,
 * changed only after the inner store, retrieve or remove has succeeded. retrieve checks the list
 * first, so without m_unknownMeansAsk an unlisted key yields an empty read and the inner storage
 * is never called. Every change reads the whole list through marked(), edits it and writes it back
 * in full with setMarked().
 */
#include "markedsessionstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

MarkedSessionStorage::MarkedSessionStorage(SessionStorage *inner, QString markerPath, bool unknownMeansAsk)
    : m_inner(inner), m_markerPath(std::move(markerPath)), m_unknownMeansAsk(unknownMeansAsk)
{
}

QString MarkedSessionStorage::defaultMarkerPath(const QString &settingsDirectory)
{
    return QDir(settingsDirectory).filePath(QStringLiteral("keyring-items"));
}

bool MarkedSessionStorage::askWithoutMarker(const QString &markerPath, bool signedInBefore)
{
    // A marker file that exists, even an empty one, answers false: only a sign-in with no file at
    // all still asks.
    return signedInBefore && !QFile::exists(markerPath);
}

QStringList MarkedSessionStorage::marked() const
{
    QFile file(m_markerPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable file reads as no keys, the same as an empty file.
        return {};
    }
    // Key names are short; anything longer than a few lines is not ours.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool MarkedSessionStorage::marks(const QString &key) const
{
    return marked().contains(key);
}

void MarkedSessionStorage::setMarked(const QString &key, bool held)
{
    QStringList keys = marked();
    // The write is skipped only when the key's membership already matches and the file exists.
    // With no file, even removing an absent key writes, leaving an empty file: file missing,
    // setMarked("a", false) gives keys {}, contains false == held false, but exists is false, so
    // an empty file is written.
    if (keys.contains(key) == held && QFile::exists(m_markerPath)) {
        return;
    }
    if (held) {
        keys.append(key);
    } else {
        keys.removeAll(key);
    }
    // An empty file stays: it says the keyring was asked and holds nothing.
    QDir().mkpath(QFileInfo(m_markerPath).absolutePath());
    QSaveFile file(m_markerPath);
    // A failed open or commit keeps the old file and reports nothing to the caller.
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString &held : std::as_const(keys)) {
            file.write(held.toUtf8() + '\n');
        }
        file.commit();
    }
}

QCoro::Task<std::optional<KeychainError>> MarkedSessionStorage::store(QString key, QByteArray value)
{
    const std::optional<KeychainError> error = co_await m_inner->store(key, value);
    if (!error) {
        setMarked(key, true);
    }
    co_return error;
}

QCoro::Task<KeychainRead> MarkedSessionStorage::retrieve(QString key)
{
    if (!m_unknownMeansAsk && !marks(key)) {
        co_return KeychainRead {};
    }
    const KeychainRead read = co_await m_inner->retrieve(key);
    // A failed read says nothing about what the keyring holds.
    if (!read.error) {
        // A successful read with no value unmarks the key; one with a value marks it.
        setMarked(key, read.value.has_value());
    }
    co_return KeychainRead(read);
}

QCoro::Task<std::optional<KeychainError>> MarkedSessionStorage::remove(QString key)
{
    const std::optional<KeychainError> error = co_await m_inner->remove(key);
    if (!error) {
        setMarked(key, false);
    }
    co_return error;
}
