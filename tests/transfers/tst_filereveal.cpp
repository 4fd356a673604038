#include "platform/desktopfilereveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QtTest>

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown = uris;
        Q_EMIT called();
    }
Q_SIGNALS:
    void called();
};

// Receives what would have been opened with the desktop's default handler.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url)
    {
        urls << url;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

class TestFileReveal : public QObject {
    Q_OBJECT
    OpenedUrls opened;
    const QString file = QString::fromUtf8("/tmp/다운로드 폴더/보고서 (2).pdf");

private Q_SLOTS:
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // No file manager answers: the folder that holds the file opens instead.
    void withoutAFileManagerTheFolderOpens()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
            QSKIP("a real file manager is on this session bus");
        DesktopFileReveal reveal;
        QSignalSpy settled(&reveal, &DesktopFileReveal::settled);
        reveal.reveal(file);
        QVERIFY(settled.count() == 1 || settled.wait(10000));
        QCOMPARE(settled.first().at(1).toBool(), false);
        QCOMPARE(opened.urls.last(), QUrl::fromLocalFile(QString::fromUtf8("/tmp/다운로드 폴더")));
    }

    // The file manager gets the file's URI, percent-encoded, and nothing opens.
    void theFileManagerShowsTheFile()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests through scripts/with-test-services.sh)");
        // A connection of its own, as another process's would be.
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager"));
        FakeFileManager manager;
        if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
            QSKIP("the file manager's name is taken on this bus");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        const qsizetype openedBefore = opened.urls.size();
        DesktopFileReveal reveal;
        QSignalSpy settled(&reveal, &DesktopFileReveal::settled);
        reveal.reveal(file);
        // Only once the file manager's answer is back is "nothing opened" the final word.
        QVERIFY(settled.wait(10000));
        QCOMPARE(settled.first().at(1).toBool(), true);
        QCOMPARE(manager.shown,
                 QStringList {"file:///tmp/%EB%8B%A4%EC%9A%B4%EB%A1%9C%EB%93%9C%20%ED%8F%B4%EB%8D%94/"
                              "%EB%B3%B4%EA%B3%A0%EC%84%9C%20(2).pdf"});
        QCOMPARE(opened.urls.size(), openedBefore);
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }
};

QTEST_MAIN(TestFileReveal)
#include "tst_filereveal.moc"
