#pragma once

#include "backend/sessionstorage.h"

#include <QString>

// Session storage that keeps, in a small file of its own, which keys it
// holds, so a start with nothing to restore never touches the keyring. On
// KDE the keyring is KWallet, whose first use opens a set-up wizard: a fresh
// install then shows the sign-in first, and the wallet is asked for when the
// user signs in, not before. The file holds key names only, never a value.
class MarkedSessionStorage final : public SessionStorage {
public:
    // `inner` keeps the values; `markerPath` names the file. With
    // `unknownMeansAsk` a key the file does not list is still asked for (a
    // session stored by an earlier version, which kept no file; the terminal
    // client, which always needs the session), and the file then follows
    // what the keyring said. An empty file means the keyring was asked and
    // holds nothing.
    MarkedSessionStorage(SessionStorage *inner, QString markerPath, bool unknownMeansAsk);

    // The file's place beside the programs' settings.
    static QString defaultMarkerPath(const QString &settingsDirectory);
    // Whether a program that keeps no session of its own should still ask:
    // no file yet, but someone signed in before (an earlier version).
    static bool askWithoutMarker(const QString &markerPath, bool signedInBefore);

    bool marks(const QString &key) const;

    QCoro::Task<std::optional<KeychainError>> store(QString key, QByteArray value) override;
    QCoro::Task<KeychainRead> retrieve(QString key) override;
    QCoro::Task<std::optional<KeychainError>> remove(QString key) override;

private:
    QStringList marked() const;
    void setMarked(const QString &key, bool held);

    SessionStorage *m_inner;
    QString m_markerPath;
    bool m_unknownMeansAsk;
};
