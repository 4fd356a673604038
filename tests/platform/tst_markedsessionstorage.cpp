#include "memorysessionstorage.h"

#include "platform/markedsessionstorage.h"

#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {

// The keyring underneath, counting how often it is asked to read.
class CountingStorage final : public SessionStorage {
public:
    MemorySessionStorage memory;
    int reads = 0;

    QCoro::Task<std::optional<KeychainError>> store(QString key, QByteArray value) override
    {
        return memory.store(std::move(key), std::move(value));
    }
    QCoro::Task<KeychainRead> retrieve(QString key) override
    {
        ++reads;
        return memory.retrieve(std::move(key));
    }
    QCoro::Task<std::optional<KeychainError>> remove(QString key) override { return memory.remove(std::move(key)); }
};

const QString kKey = QStringLiteral("session");

}  // namespace

// The keyring is read at start only when a session was stored there: a
// fresh install, or one signed out, never asks it (on KDE that would open
// the wallet's set-up wizard before the user asked for anything).
class TestMarkedSessionStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asksOnlyWhenASessionWasStored()
    {
        QTemporaryDir dir;
        const QString marker = MarkedSessionStorage::defaultMarkerPath(dir.path());
        CountingStorage keyring;
        // A fresh install: nothing stored, nobody signed in before.
        QVERIFY(!MarkedSessionStorage::askWithoutMarker(marker, false));
        {
            MarkedSessionStorage storage(&keyring, marker, false);
            const KeychainRead read = QCoro::waitFor(storage.retrieve(kKey));
            QVERIFY(!read.value && !read.error);
            QCOMPARE(keyring.reads, 0);

            // Signed in: the next start asks, and finds it.
            QVERIFY(!QCoro::waitFor(storage.store(kKey, "token")));
        }
        {
            MarkedSessionStorage storage(&keyring, marker, MarkedSessionStorage::askWithoutMarker(marker, true));
            const KeychainRead read = QCoro::waitFor(storage.retrieve(kKey));
            QCOMPARE(read.value, std::optional<QByteArray>("token"));
            QCOMPARE(keyring.reads, 1);

            // Signed out: the next start does not ask, though someone signed in before.
            QVERIFY(!QCoro::waitFor(storage.remove(kKey)));
        }
        QVERIFY(!MarkedSessionStorage::askWithoutMarker(marker, true));
        MarkedSessionStorage storage(&keyring, marker, false);
        QVERIFY(!QCoro::waitFor(storage.retrieve(kKey)).value);
        QCOMPARE(keyring.reads, 1);
    }

    void anEarlierVersionsSessionIsFoundOnce_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("a session in the keyring") << true;
        QTest::newRow("none") << false;
    }
    void anEarlierVersionsSessionIsFoundOnce()
    {
        // Signed in with a version that kept no list: asked once, then the
        // list says what the keyring holds.
        QFETCH(bool, stored);
        QTemporaryDir dir;
        const QString marker = MarkedSessionStorage::defaultMarkerPath(dir.path());
        CountingStorage keyring;
        if (stored)
            keyring.memory.items.insert(kKey, "token");
        QVERIFY(MarkedSessionStorage::askWithoutMarker(marker, true));
        MarkedSessionStorage storage(&keyring, marker, true);
        QCOMPARE(QCoro::waitFor(storage.retrieve(kKey)).value.has_value(), stored);
        QCOMPARE(keyring.reads, 1);
        QVERIFY(!MarkedSessionStorage::askWithoutMarker(marker, true));
        QCOMPARE(MarkedSessionStorage(&keyring, marker, false).marks(kKey), stored);
    }

    void failuresLeaveTheListAlone()
    {
        QTemporaryDir dir;
        const QString marker = MarkedSessionStorage::defaultMarkerPath(dir.path());
        CountingStorage keyring;
        MarkedSessionStorage storage(&keyring, marker, false);
        QVERIFY(!QCoro::waitFor(storage.store(kKey, "token")));

        // A locked keyring: the read fails, the session is still listed.
        keyring.memory.failRetrieve = KeychainError {9};
        QVERIFY(QCoro::waitFor(storage.retrieve(kKey)).error);
        QVERIFY(storage.marks(kKey));
        keyring.memory.failRetrieve.reset();

        // A removal that failed leaves it listed; a store that failed adds nothing.
        keyring.memory.failRemove = KeychainError {9};
        QVERIFY(QCoro::waitFor(storage.remove(kKey)));
        QVERIFY(storage.marks(kKey));
        keyring.memory.failStore = KeychainError {9};
        QVERIFY(QCoro::waitFor(storage.store(QStringLiteral("other"), "x")));
        QVERIFY(!storage.marks(QStringLiteral("other")));
    }
};

QTEST_GUILESS_MAIN(TestMarkedSessionStorage)
#include "tst_markedsessionstorage.moc"
